#include "ProbeReuse.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "ContentHash.h"
#include "FileUtil.h"
#include "ProbeScripts.h"

extern char** environ;

namespace {

// Version 2: the digests are those of ContentHash. Version 3: by-products are stamped, and the
// record keeps the digests of settled programs after the file states.
const char* const recordHeader = "goalcov probe record 3\n";

std::string textDigest(const std::string& text)
{
    ContentHash digest;
    digest.add(text.data(), text.size());
    return digest.hex();
}

// False when the file cannot be read to its end. Read in pieces that stay in the cache while they
// are hashed: the compiler program is among the files, and mapping it costs a page fault per
// page. The piece is not cleared first: that alone would fault in every page of it.
bool fileDigest(const std::string& path, std::string& hex)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info;
    bool complete = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ContentHash digest;
    const std::size_t pieceSize = 64 * 1024;
    static const std::unique_ptr<char[]> piece(new char[pieceSize]);
    while (complete) {
        const ssize_t count = read(fd, piece.get(), pieceSize);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            complete = count == 0;
            break;
        }
        digest.add(piece.get(), static_cast<std::size_t>(count));
    }
    close(fd);
    hex = digest.hex();
    return complete;
}

std::vector<std::string> splitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) {
            words.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

// Options that make the compiler read files the probe's key does not describe, or leave files
// the probe's record does not cover.
bool readsFurtherInput(const std::string& word)
{
    static const char* const prefixes[] = {
        "@",        "-I",          "-i",        "-B",          "-L",
        "-l",       "-T",          "--sysroot", "-specs",      "--specs",
        "-fplugin", "-wrapper",    "--include", "--imacros",   "-Wp,",
        "-Wa,",     "-Wl,",        "-Xlinker",  "-Xassembler", "-Xpreprocessor",
        "-M",       "-save-temps", "-fdump"};
    for (const char* prefix : prefixes) {
        if (word.compare(0, std::strlen(prefix), prefix) == 0) {
            return true;
        }
    }
    return false;
}

bool wordsReusable(const std::vector<std::string>& words)
{
    for (const std::string& word : words) {
        if (!isShellLiteral(word) || readsFurtherInput(word)) {
            return false;
        }
    }
    return true;
}

bool isExecutableFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// The program as /bin/sh's PATH search finds it; false when not found or when the search passes
// an empty or relative PATH entry, which would name the probe's own working folder.
bool findOnPath(const std::string& name, std::string& found)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return false;
    }
    const std::string entries = path;
    std::size_t start = 0;
    while (start <= entries.size()) {
        const std::size_t end = std::min(entries.find(':', start), entries.size());
        const std::string folder = entries.substr(start, end - start);
        if (folder.empty() || folder[0] != '/') {
            return false;
        }
        const std::string candidate = folder + "/" + name;
        if (isExecutableFile(candidate)) {
            found = candidate;
            return true;
        }
        start = end + 1;
    }
    return false;
}

// A native program: its file begins with the ELF magic. Anything else runs through an
// interpreter (a "#!" script, or a file the shell runs as a script when it finds no magic), and
// what it starts and with which options can depend on files and variables the key does not
// hold.
bool isNativeProgram(const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    static const char elfMagic[4] = {0x7f, 'E', 'L', 'F'};
    char magic[sizeof elfMagic];
    ssize_t count;
    do {
        count = read(fd, magic, sizeof magic);
    } while (count < 0 && errno == EINTR);
    close(fd);
    return count == static_cast<ssize_t>(sizeof magic) &&
           std::memcmp(magic, elfMagic, sizeof magic) == 0;
}

std::string timeText(const struct timespec& time)
{
    return std::to_string(time.tv_sec) + "." + std::to_string(time.tv_nsec);
}

// What a file's content is recognised by while it stays: device, inode, size and both times.
std::string fileStamp(const struct stat& info)
{
    return std::to_string(info.st_dev) + " " + std::to_string(info.st_ino) + " " +
           std::to_string(info.st_size) + " " + timeText(info.st_mtim) + " " +
           timeText(info.st_ctim);
}

// A native program's content digest, taken once per process while its path, inode, size and
// times stay the same: the three probes of a unit usually start the same compiler. False for a
// program that is not native (see isNativeProgram) or cannot be read.
bool programDigest(const char* path, const struct stat& info, std::string& hex)
{
    static std::map<std::string, std::string> known;
    const std::string stamp = std::string(path) + "\n" + fileStamp(info);
    const auto found = known.find(stamp);
    if (found != known.end()) {
        hex = found->second;
        return true;
    }
    if (!isNativeProgram(path) || !fileDigest(path, hex)) {
        return false;
    }
    known[stamp] = hex;
    return true;
}

// A file's change time moves with every write, on a clock of one tick of the file system (up to
// two seconds); so once both its times lie further back than that, a write after now would give it
// another change time, and a digest taken now holds for as long as its device, inode, size and
// times stay. False for a file changed more recently (or in the future).
bool settledStamp(const struct stat& info, std::string& stamp)
{
    const long settleSeconds = 2;
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 ||
        now.tv_sec - std::max(info.st_mtim.tv_sec, info.st_ctim.tv_sec) <= settleSeconds) {
        return false;
    }
    stamp = fileStamp(info);
    return true;
}

void appendField(std::string& key, const std::string& value)
{
    key += std::to_string(value.size());
    key += ':';
    key += value;
    key += '\n';
}

// The field of text at at ("<length>:<value>\n"); at moves past it. False when there is none.
bool readField(const std::string& text, std::size_t& at, std::string& value)
{
    const std::size_t colon = text.find(':', at);
    if (colon == std::string::npos || colon == at || colon - at > 9 ||
        text.find_first_not_of("0123456789", at) != colon) {
        return false;
    }
    const std::size_t size = std::stoul(text.substr(at, colon - at));
    if (size > text.size() - colon - 1 || text.compare(colon + 1 + size, 1, "\n") != 0) {
        return false;
    }
    value = text.substr(colon + 1, size);
    at = colon + 2 + size;
    return true;
}

// The record's fields when the record is whole (its end line holds the digest of all before it)
// and of its form: the header, then the key, the file states and the settled programs' digests.
bool readRecord(const std::string& recordPath, std::string& key, std::string& states,
                std::string& programs)
{
    std::string record;
    if (!readWholeFile(recordPath, record)) {
        return false;
    }
    const std::size_t end = record.rfind("end ");
    const std::size_t header = std::strlen(recordHeader);
    if (end == std::string::npos || record.compare(0, header, recordHeader) != 0 ||
        record.compare(end, std::string::npos, "end " + textDigest(record.substr(0, end)) + "\n") !=
            0) {
        return false;
    }
    std::size_t at = header;
    return readField(record, at, key) && readField(record, at, states) &&
           readField(record, at, programs) && at == end;
}

// The digests of the settled programs this process has keyed: real path and stamp, digest. A
// record keeps them beside its key, so that the next unit takes them from there.
std::map<std::string, std::string>& settledDigests()
{
    static std::map<std::string, std::string> digests;
    return digests;
}

std::string settledKey(const std::string& real, const std::string& stamp)
{
    std::string text;
    appendField(text, real);
    appendField(text, stamp);
    return text;
}

// The digest the whole record at recordPath keeps for the program at real under stamp. False
// when it keeps none.
bool recordedProgramDigest(const std::string& recordPath, const std::string& real,
                           const std::string& stamp, std::string& hex)
{
    std::string key;
    std::string states;
    std::string programs;
    if (recordPath.empty() || !readRecord(recordPath, key, states, programs)) {
        return false;
    }
    const std::string wanted = settledKey(real, stamp);
    std::size_t at = 0;
    std::string entry;
    std::string digest;
    while (at < programs.size() && readField(programs, at, entry) &&
           readField(programs, at, digest)) {
        if (entry == wanted && digest.size() == 32 &&
            digest.find_first_not_of("0123456789abcdef") == std::string::npos) {
            hex = digest;
            return true;
        }
    }
    return false;
}

// The digests of settled programs, as a record keeps them.
std::string settledDigestsText()
{
    std::string text;
    for (const auto& program : settledDigests()) {
        appendField(text, program.first);
        appendField(text, program.second);
    }
    return text;
}

} // namespace

bool appendCompilerIdentity(const std::string& command, std::string& key,
                            const std::string& recordPath)
{
    const std::vector<std::string> words = splitWords(command);
    if (words.empty() || !isShellLiteral(words[0]) || words[0].find('=') != std::string::npos) {
        return false;
    }
    const std::vector<std::string> options(words.begin() + 1, words.end());
    if (!wordsReusable(options)) {
        return false;
    }
    // A later word that is not an option names a program or a file the key does not describe:
    // "ccache gcc" would be keyed by ccache alone.
    for (const std::string& option : options) {
        if (option[0] != '-') {
            return false;
        }
    }
    std::string found;
    if (words[0].find('/') != std::string::npos) {
        if (words[0][0] != '/' || !isExecutableFile(words[0])) {
            return false;
        }
        found = words[0];
    } else if (!findOnPath(words[0], found)) {
        return false;
    }
    char real[PATH_MAX];
    if (realpath(found.c_str(), real) == nullptr) {
        return false;
    }
    struct stat info;
    if (stat(real, &info) != 0) {
        return false;
    }
    // A settled program's digest is kept in the record under its stamp: the next unit need not
    // read it again (a compiler driver is a megabyte or more).
    std::string stamp;
    const bool settled = settledStamp(info, stamp);
    std::string digest;
    if (!(settled && recordedProgramDigest(recordPath, real, stamp, digest)) &&
        !programDigest(real, info, digest)) {
        return false;
    }
    if (settled) {
        settledDigests()[settledKey(real, stamp)] = digest;
    }
    key += "compiler\n";
    appendField(key, command);
    appendField(key, found);
    appendField(key, real);
    appendField(key, std::to_string(info.st_size) + " " + timeText(info.st_mtim) + " " + digest);
    return true;
}

bool probeOptionsReusable(const StringList& options)
{
    for (const std::string& option : options) {
        if (!wordsReusable(splitWords(option))) {
            return false;
        }
    }
    return true;
}

void appendProbeEnvironment(std::string& key)
{
    // The compiler, the shell and the tools of the probes read what they like from the
    // environment (gcc alone reads some twenty variables), so all of it counts but for these,
    // which differ between the units of one build or between two builds and change neither what
    // a compiler predefines nor where it searches:
    //  - MAKEFLAGS, MFLAGS, MAKELEVEL, MAKE_TERMOUT, MAKE_TERMERR: make sets them for every recipe
    //    (its flags and jobserver, its recursion depth, whether it writes to a terminal); a
    //    compiler reads MAKEFLAGS only for the jobserver of a link-time optimisation.
    //  - SHLVL and _: a bash's nesting depth and the last program it started.
    //  - PWD and OLDPWD: every probe starts the compiler behind a cd into the temp folder, whose
    //    shell sets both anew, and the working folder names nothing else in a kept probe: a
    //    relative compiler path or PATH entry and options that read files already mean probing.
    static const char* const ignored[] = {"MAKEFLAGS",    "MFLAGS", "MAKELEVEL", "MAKE_TERMOUT",
                                          "MAKE_TERMERR", "SHLVL",  "_",         "PWD",
                                          "OLDPWD"};
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        const std::size_t nameSize =
            equals == nullptr ? std::strlen(*entry) : static_cast<std::size_t>(equals - *entry);
        const bool skip =
            std::any_of(std::begin(ignored), std::end(ignored), [&](const char* name) {
                return std::strlen(name) == nameSize && std::strncmp(name, *entry, nameSize) == 0;
            });
        if (!skip) {
            entries.emplace_back(*entry);
        }
    }
    // Sorted by name: a parent may hand the same variables on in another order. Of two entries
    // of one name the first counts, so their order stays.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const std::string& a, const std::string& b) {
                         return a.compare(0, a.find('='), b, 0, b.find('=')) < 0;
                     });
    std::string text;
    for (const std::string& entry : entries) {
        appendField(text, entry);
    }
    // Only a digest goes into the record: the environment may hold credentials.
    key += "environment\n";
    appendField(key, textDigest(text));
}

bool appendFileStates(const std::vector<std::string>& paths, std::string& key,
                      const std::vector<std::string>& byProducts)
{
    for (const std::string& path : paths) {
        appendField(key, path);
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                return false;
            }
            key += "absent\n";
            continue;
        }
        if (!S_ISREG(info.st_mode)) {
            return false;
        }
        char mode[16];
        std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(info.st_mode & 07777));
        key += std::string(mode) + " " + std::to_string(info.st_size) + " ";
        if (std::find(byProducts.begin(), byProducts.end(), path) != byProducts.end()) {
            // A write gives the file a new modification time; a copy of the folder that keeps the
            // times (cp -a) keeps the record valid, as it does for the files that are read.
            key += "stamp " + std::to_string(info.st_mtim.tv_sec) + "." +
                   std::to_string(info.st_mtim.tv_nsec) + "\n";
            continue;
        }
        std::string digest;
        if (!fileDigest(path, digest)) {
            return false;
        }
        key += digest + "\n";
    }
    return true;
}

bool listFolderFiles(const std::string& folder, std::vector<std::string>& paths)
{
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        return false;
    }
    std::vector<std::string> names;
    bool plain = true;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info;
        if (lstat((folder + "/" + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            plain = false;
            break;
        }
        names.push_back(name);
    }
    closedir(directory);
    if (!plain) {
        return false;
    }
    std::sort(names.begin(), names.end());
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : names) {
        paths.push_back(prefix + name);
    }
    return true;
}

bool probeRecordMatches(const std::string& recordPath, const std::string& key,
                        const std::vector<std::string>& files,
                        const std::vector<std::string>& byProducts)
{
    std::string recordedKey;
    std::string recordedStates;
    std::string programs;
    if (!readRecord(recordPath, recordedKey, recordedStates, programs) || recordedKey != key) {
        return false;
    }
    std::string states;
    return appendFileStates(files, states, byProducts) && states == recordedStates;
}

void writeProbeRecord(const std::string& recordPath, const std::string& key,
                      const std::vector<std::string>& files,
                      const std::vector<std::string>& byProducts)
{
    std::string states;
    if (!appendFileStates(files, states, byProducts)) {
        dropProbeRecord(recordPath);
        return;
    }
    std::string record = recordHeader;
    appendField(record, key);
    appendField(record, states);
    appendField(record, settledDigestsText());
    record += "end " + textDigest(record) + "\n";
    std::string error;
    if (!replaceFile(
            recordPath,
            [&record](FILE* file) {
                return std::fwrite(record.data(), 1, record.size(), file) == record.size();
            },
            ReplaceFallback::Fail, error)) {
        dropProbeRecord(recordPath);
    }
}

void dropProbeRecord(const std::string& recordPath)
{
    unlink(recordPath.c_str());
}

bool filesHaveSameContent(const std::string& pathA, const std::string& pathB)
{
    std::string a;
    std::string b;
    return readWholeFile(pathA, a) && readWholeFile(pathB, b) && a == b;
}
