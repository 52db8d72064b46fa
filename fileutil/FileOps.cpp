// File and folder operations on the host file system.
#include "FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
mode_t currentUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}
#endif

void removeTrailingSlashes(std::string& path)
{
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
}

#ifdef _WIN32
// The C run time's stat fails on a folder named with a trailing separator ("C:/work/"), which
// POSIX accepts; only the root of a drive keeps it ("C:/", as "C:" is that drive's working folder).
std::string withoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\') &&
           !(path.size() == 3 && path[1] == ':')) {
        path.pop_back();
    }
    return path;
}
#endif

bool statusOf(const std::string& path)
{
#ifdef _WIN32
    struct _stat64i32 info;
    return _stat64i32(withoutTrailingSeparators(path).c_str(), &info) == 0;
#else
    struct stat info;
    return stat(path.c_str(), &info) == 0;
#endif
}

bool isFolderPath(const std::string& path)
{
#ifdef _WIN32
    struct _stat64i32 info;
    return _stat64i32(withoutTrailingSeparators(path).c_str(), &info) == 0 &&
           (info.st_mode & _S_IFDIR) != 0;
#else
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

// An existing path counts only when it is a folder: a file there must not pass for one, so the
// caller's message names the path where the file stands.
int existingFolder(const std::string& path)
{
    return isFolderPath(path) ? 1 : 0;
}

bool makeFolder(const std::string& path)
{
#ifdef _WIN32
    return _mkdir(path.c_str()) == 0;
#else
    return mkdir(path.c_str(), 0777) == 0;
#endif
}

#ifdef _WIN32
// The identity of the file or folder at path; false when it cannot be opened.
bool fileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& information)
{
    // No access asked and every sharing mode allowed, so a file open elsewhere is seen as well;
    // the backup flag lets a folder be opened.
    const HANDLE handle =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    return known;
}
#endif

}  // namespace

int isSameFile(const std::string& pathA, const std::string& pathB)
{
    if (pathA == pathB) {
        return 1;
    }
#ifdef _WIN32
    // The C run time's stat gives every file the inode number 0: the volume and the file index
    // tell the files apart.
    BY_HANDLE_FILE_INFORMATION a;
    BY_HANDLE_FILE_INFORMATION b;
    if (!fileIdentity(pathA, a) || !fileIdentity(pathB, b)) {
        return 0;
    }
    return (a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
            a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow)
               ? 1
               : 0;
#else
    struct stat a;
    struct stat b;
    if (stat(pathA.c_str(), &a) != 0 || stat(pathB.c_str(), &b) != 0) {
        return 0;
    }
    // Inode numbers are only unique within one device.
    return (a.st_dev == b.st_dev && a.st_ino == b.st_ino) ? 1 : 0;
#endif
}

int pathExists(std::string& path)
{
    if (path.empty()) {
        return 0;
    }
    const std::string normalized = normalizePath(path);
    removeTrailingSlashes(path);
    return statusOf(normalized) ? 1 : 0;
}

int createDirectories(std::string& path)
{
    path = normalizePath(path);
    removeTrailingSlashes(path);
    std::string probe = path;
    if (pathExists(probe)) {
        return existingFolder(path);
    }
    const std::string::size_type slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        std::string parent = path.substr(0, slash);
        if (!createDirectories(parent)) {
            return 0;
        }
    }
    probe = path;
    if (pathExists(probe)) {
        return existingFolder(path);
    }
    if (makeFolder(path)) {
        return 1;
    }
    // Another process may have made it in the meantime (units annotated at the same time).
    return errno == EEXIST && isFolderPath(path) ? 1 : 0;
}

namespace {

bool writeWholeFileSilently(const std::string& path, const std::function<bool(FILE*)>& write)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    bool written = false;
    if (file != nullptr) {
        written = write(file) && std::ferror(file) == 0;
        // A full disk often shows only when the buffer is flushed on close.
        written = std::fclose(file) == 0 && written;
    }
    return written;
}

std::function<bool(FILE*)> textWriter(const std::string& text)
{
    return [&text](FILE* file) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    };
}

}  // namespace

int writeWholeFileWith(const std::string& path, const std::function<bool(FILE*)>& write)
{
    if (!writeWholeFileSilently(path, write)) {
        std::fprintf(stderr, "Failed to write file %s\n", path.c_str());
        std::fflush(stderr);
        return 0;
    }
    return 1;
}

int writeWholeFile(const std::string& path, const std::string& text)
{
    return writeWholeFileWith(path, textWriter(text));
}

int writeWholeFileQuietly(const std::string& path, const std::string& text)
{
    return writeWholeFileSilently(path, textWriter(text)) ? 1 : 0;
}

#ifndef _WIN32
namespace {

// The file a path names once symbolic links are followed; for a dangling link the path the link
// points to, so that a replacement is created there and the link stays.
std::string linkTarget(const std::string& path)
{
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            break;
        }
        char text[PATH_MAX];
        const ssize_t length = readlink(target.c_str(), text, sizeof text);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof text) {
            break;
        }
        std::string next(text, static_cast<size_t>(length));
        const std::string::size_type slash = target.rfind('/');
        if (next[0] != '/' && slash != std::string::npos) {
            next = target.substr(0, slash + 1) + next;
        }
        target = next;
    }
    return target;
}

std::string systemReason(int number, const char* otherwise)
{
    return number != 0 ? std::strerror(number) : otherwise;
}

bool writeAll(int descriptor, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// A replacement's temporary file is its target's name, this mark and six characters of mkstemp.
constexpr char kTemporaryMark[] = ".tmp";
constexpr size_t kTemporaryLetters = 6;

// The name of the file whose replacement made the temporary file name, or "" when name is not
// one of those.
std::string replacedName(const std::string& name)
{
    const size_t mark = sizeof kTemporaryMark - 1;
    if (name.size() <= mark + kTemporaryLetters) {
        return "";
    }
    const size_t at = name.size() - kTemporaryLetters - mark;
    if (name.compare(at, mark, kTemporaryMark) != 0) {
        return "";
    }
    for (size_t i = at + mark; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return "";
        }
    }
    return name.substr(0, at);
}

// Removes the plain file at path unless a running replacement still holds its lock.
void removeIfAbandoned(const std::string& path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    struct stat opened;
    struct stat named;
    // Still the file under that name once the lock is ours: never another one put there since.
    if (fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) &&
        flock(descriptor, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
        unlink(path.c_str());
    }
    close(descriptor);
}

// The folder that holds path: "." for a bare name.
std::string folderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Puts what was written through descriptor on the disk. A file system that cannot sync (EINVAL)
// has nothing more to offer, so that counts as done.
bool syncDescriptor(int descriptor)
{
    int synced;
    do {
        synced = fsync(descriptor);
    } while (synced != 0 && errno == EINTR);
    return synced == 0 || errno == EINVAL || errno == ENOTSUP;
}

// Syncs the folder that holds path, so that a rename into it survives a power loss. A folder
// that cannot be opened for reading is left as it is: the rename itself is done.
bool syncFolderOf(const std::string& path)
{
    const int descriptor = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return true;
    }
    const bool synced = syncDescriptor(descriptor);
    const int reason = errno;
    close(descriptor);
    errno = reason;
    return synced;
}

// Copies the finished staging file over target in place: space beyond the old end is reserved
// before anything is overwritten, so a full disk leaves the old content whole.
bool overwriteInPlace(const std::string& target, FILE* staging, std::string& error)
{
    // Opened without truncation: the old content stays until the new one overwrites it.
    const int descriptor = open(target.c_str(), O_WRONLY);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return false;
    }
    const off_t size = ftello(staging);
    struct stat old;
    bool done = true;
    if (size < 0 || fstat(descriptor, &old) != 0) {
        done = false;
    } else if (size > old.st_size) {
        const int reserved = posix_fallocate(descriptor, old.st_size, size - old.st_size);
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
            errno = reserved;
            done = false;
        }
    }
    if (!done) {
        error = std::strerror(errno);
        close(descriptor);
        return false;
    }
    std::rewind(staging);
    char block[64 * 1024];
    size_t got;
    while (done && (got = std::fread(block, 1, sizeof block, staging)) > 0) {
        done = writeAll(descriptor, block, got);
    }
    done = done && !std::ferror(staging) && ftruncate(descriptor, size) == 0 &&
           syncDescriptor(descriptor);
    if (!done) {
        error = systemReason(errno, "the content could not be copied");
    }
    if (close(descriptor) != 0 && done) {
        error = std::strerror(errno);
        done = false;
    }
    return done;
}

}  // namespace

FileReplacement::FileReplacement(const std::string& path, ReplaceFallback fallback,
                                 ReplaceSync sync)
    : synced_(sync == ReplaceSync::Synced)
{
    // Follow a link so the link itself survives; a missing target is created where it points.
    target_ = linkTarget(path);
    struct stat existing;
    const bool exists = stat(target_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        // No file can be renamed over a folder: refused before anything is written.
        error_ = std::strerror(EISDIR);
        return;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or pipe is written to, never renamed over: replacing /dev/full or a FIFO
        // with a plain file would break it for everybody.
        file_ = std::fopen(target_.c_str(), "wb");
        direct_ = true;
        if (file_ == nullptr) {
            error_ = std::strerror(errno);
        }
        return;
    }
    std::string temporary = target_ + kTemporaryMark + "XXXXXX";
    const int descriptor = mkstemp(&temporary[0]);
    if (descriptor < 0) {
        const int reason = errno;
        // Only where the folder refuses new names: on a full disk the old file must stay whole.
        const bool refused = reason == EACCES || reason == EPERM || reason == ENAMETOOLONG;
        struct stat old;
        if (fallback == ReplaceFallback::WriteInPlace && refused && stat(target_.c_str(), &old) == 0 &&
            S_ISREG(old.st_mode)) {
            file_ = std::tmpfile();
            inPlace_ = true;
            if (file_ == nullptr) {
                error_ = systemReason(errno, "no temporary file could be made");
            }
            return;
        }
        error_ = std::strerror(reason);
        return;
    }
    // Held until the file is renamed or removed: a later run that clears the temporary files of
    // killed runs leaves this one alone.
    flock(descriptor, LOCK_EX | LOCK_NB);
    file_ = fdopen(descriptor, "wb");
    if (file_ == nullptr) {
        error_ = std::strerror(errno);
        close(descriptor);
        std::remove(temporary.c_str());
        return;
    }
    temporary_ = temporary;
    struct stat old;
    mode_t mode = 0666 & ~currentUmask();
    if (stat(target_.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    }
    if (fchmod(descriptor, mode) != 0) {
        abandon(systemReason(errno, "the content could not be written"));
    }
}

FileReplacement::~FileReplacement()
{
    if (file_ != nullptr) {
        abandon("");
    }
}

void FileReplacement::abandon(const std::string& reason)
{
    if (!reason.empty() || error_.empty()) {
        error_ = reason;
    }
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::remove(temporary_.c_str());
        temporary_.clear();
    }
}

bool FileReplacement::commit()
{
    if (file_ == nullptr) {
        if (error_.empty()) {
            error_ = "the content could not be written";
        }
        return false;
    }
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) {
        abandon(systemReason(errno, "the content could not be written"));
        return false;
    }
    if (inPlace_) {
        std::string error;
        const bool done = overwriteInPlace(target_, file_, error);
        std::fclose(file_);
        file_ = nullptr;
        error_ = error;
        return done;
    }
    if (direct_) {
        const int closed = std::fclose(file_);
        file_ = nullptr;
        if (closed != 0) {
            error_ = systemReason(errno, "the content could not be written");
            return false;
        }
        return true;
    }
    // The data before the name: on many file systems a rename reaches the disk first, and a
    // power loss would then leave the target empty.
    if (synced_ && !syncDescriptor(fileno(file_))) {
        abandon(systemReason(errno, "the content could not be written"));
        return false;
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        abandon(systemReason(errno, "the content could not be written"));
        return false;
    }
    temporary_.clear();
    // Closed only now, so the lock on the temporary file lasts until its name is gone.
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0 || (synced_ && !syncFolderOf(target_))) {
        error_ = systemReason(errno, "the content could not be written");
        return false;
    }
    return true;
}

void removeStaleReplacements(const std::string& folder,
                             const std::function<bool(const std::string&)>& isTarget)
{
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        const std::string target = replacedName(name);
        if (!target.empty() && isTarget(target)) {
            stale.push_back(name);
        }
    }
    closedir(listing);
    for (const std::string& name : stale) {
        removeIfAbandoned(folder + "/" + name);
    }
}

void removeStaleReplacementsOf(const std::string& path)
{
    // Replacements are made beside the file a link points to.
    const std::string target = linkTarget(path);
    const std::string name = target.substr(target.rfind('/') + 1);
    removeStaleReplacements(folderOf(target),
                            [&name](const std::string& candidate) { return candidate == name; });
}

bool replaceFile(const std::string& path, const std::function<bool(FILE*)>& write,
                 ReplaceFallback fallback, std::string& error, ReplaceSync sync)
{
    FileReplacement replacement(path, fallback, sync);
    if (replacement.file() == nullptr) {
        error = replacement.error();
        return false;
    }
    errno = 0;
    if (!write(replacement.file())) {
        error = systemReason(errno, "the content could not be written");
        return false;
    }
    if (!replacement.commit()) {
        error = replacement.error();
        return false;
    }
    return true;
}

int replaceFileQuietly(const std::string& path, const std::function<bool(FILE*)>& write)
{
    std::string error;
    return replaceFile(path, write, ReplaceFallback::Fail, error) ? 1 : 0;
}

int replaceFileAtomically(const std::string& path, const std::function<bool(FILE*)>& write)
{
    if (!replaceFileQuietly(path, write)) {
        std::fprintf(stderr, "Failed to write file %s\n", path.c_str());
        std::fflush(stderr);
        return 0;
    }
    return 1;
}

int writeWholeFileAtomic(const std::string& path, const std::string& text)
{
    return replaceFileAtomically(path, [&text](FILE* file) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    });
}

int syncFolder(const std::string& path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return 0;
    }
    const bool synced = syncDescriptor(descriptor);
    return close(descriptor) == 0 && synced ? 1 : 0;
}
#endif

#ifdef _WIN32

int copyTextFile(const std::string& source, const std::string& destination)
{
    const std::string from = normalizePath(source);
    const std::string to = normalizePath(destination);
    return CopyFileA(from.c_str(), to.c_str(), FALSE) ? 1 : 0;
}

int copyTextFileQuietly(const std::string& source, const std::string& destination)
{
    return copyTextFile(source, destination);
}

#else

namespace {

void printPathMessage(const char* text, const std::string& path)
{
    std::fprintf(stderr, "%s%s\n", text, path.c_str());
    std::fflush(stderr);
}

// Why a copy failed, for the caller that reports it.
enum class CopyFailure { None, OpenSource, OpenDestination, Write, Read };

// Copies in to out in large blocks: text and binary mode are the same here, so the bytes stay
// unchanged. None, Write or Read; out is neither flushed nor closed.
CopyFailure copyBlocks(FILE* in, FILE* out)
{
    static const size_t kBlockSize = 64 * 1024;
    char buffer[kBlockSize];
    size_t got;
    while ((got = std::fread(buffer, 1, kBlockSize, in)) > 0) {
        if (std::fwrite(buffer, 1, got, out) != got) {
            return CopyFailure::Write;
        }
    }
    return std::feof(in) && !std::ferror(in) ? CopyFailure::None : CopyFailure::Read;
}

CopyFailure copyTextFileSilently(const std::string& source, const std::string& destination)
{
    FILE* in = std::fopen(source.c_str(), "r");
    if (in == nullptr) {
        return CopyFailure::OpenSource;
    }
    FILE* out = std::fopen(destination.c_str(), "w+");
    if (out == nullptr) {
        std::fclose(in);
        return CopyFailure::OpenDestination;
    }
    CopyFailure failure = copyBlocks(in, out);
    std::fclose(in);
    // A full disk often shows only when the last buffer is flushed.
    if (std::fclose(out) != 0) {
        failure = CopyFailure::Write;
    }
    return failure;
}

// Copies source over destination through a FileReplacement: destination keeps its old content
// unless the whole copy reached the disk.
CopyFailure copyTextFileReplacing(const std::string& source, const std::string& destination)
{
    FILE* in = std::fopen(source.c_str(), "r");
    if (in == nullptr) {
        return CopyFailure::OpenSource;
    }
    FileReplacement replacement(destination, ReplaceFallback::Fail);
    CopyFailure failure = CopyFailure::OpenDestination;
    if (replacement.file() != nullptr) {
        failure = copyBlocks(in, replacement.file());
        if (failure == CopyFailure::None && !replacement.commit()) {
            failure = CopyFailure::Write;
        }
    }
    std::fclose(in);
    return failure;
}

// copyTextFile's message for failure; 1 for none, else 0.
int reportTextCopy(CopyFailure failure, const std::string& source, const std::string& destination)
{
    switch (failure) {
    case CopyFailure::None:
        return 1;
    case CopyFailure::OpenSource:
        printPathMessage("Failed to open file ", source);
        break;
    case CopyFailure::OpenDestination:
        printPathMessage("Failed to open file for writing", destination);
        break;
    case CopyFailure::Write:
        printPathMessage("Failed to write to file ", destination);
        break;
    case CopyFailure::Read:
        printPathMessage("Failed to read file ", source);
        break;
    }
    return 0;
}

}  // namespace

int copyTextFile(const std::string& source, const std::string& destination)
{
    return reportTextCopy(copyTextFileSilently(source, destination), source, destination);
}

int copyTextFileQuietly(const std::string& source, const std::string& destination)
{
    return copyTextFileSilently(source, destination) == CopyFailure::None ? 1 : 0;
}

int copyTextFileAtomically(const std::string& source, const std::string& destination)
{
    return reportTextCopy(copyTextFileReplacing(source, destination), source, destination);
}

int copyFileAtomically(const std::string& source, const std::string& destination)
{
    const CopyFailure failure = copyTextFileReplacing(source, destination);
    if (failure == CopyFailure::OpenSource) {
        printPathMessage("Failed to open file ", source);
        return 0;
    }
    if (failure != CopyFailure::None) {
        printPathMessage("Failed to write file ", destination);
    }
    if (failure == CopyFailure::Read) {
        printPathMessage("Failed to read file ", source);
    }
    return failure == CopyFailure::None ? 1 : 0;
}

namespace {

// The shell command both folder copies run, source and destination each one literal word.
std::string copyFolderCommand(const std::string& source, const std::string& destination)
{
    return "cp -rf " + shellWord(source) + " " + shellWord(destination);
}

}  // namespace

int copyFolder(const std::string& source, const std::string& destination)
{
    std::fflush(nullptr);
    return std::system(copyFolderCommand(source, destination).c_str()) == -1 ? 0 : 1;
}

int copyFolderQuietly(const std::string& source, const std::string& destination)
{
    std::fflush(nullptr);
    const int status = std::system((copyFolderCommand(source, destination) + " 2>/dev/null").c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
}

#endif

namespace {

// One fgets piece and the number of bytes it holds. Zero bytes from the stream are data: the
// buffer is filled with line feeds first, so the zero that ends the piece is the one followed by
// filler (or by nothing), and a line feed read from the stream is the one followed by that zero.
// 0 when nothing could be read.
size_t readPiece(FILE* stream, char* piece, size_t size)
{
    std::memset(piece, '\n', size);
    if (std::fgets(piece, static_cast<int>(size), stream) == nullptr) {
        return 0;
    }
    const char* feed = static_cast<const char*>(std::memchr(piece, '\n', size));
    if (feed == nullptr) {
        return size - 1;
    }
    const size_t at = static_cast<size_t>(feed - piece);
    if (at + 1 < size && piece[at + 1] == '\0') {
        return at + 1;
    }
    return at - 1;
}

}  // namespace

int readLine(FILE* stream, std::string& line)
{
    if (stream == nullptr) {
        return 0;
    }
    line.clear();
#ifdef FILEUTIL_REPORTGEN_BUILD
    char piece[200];
#else
    char piece[100];
#endif
    int result = 0;
    size_t length;
    while ((length = readPiece(stream, piece, sizeof piece)) != 0) {
        line.append(piece, length);
        if (std::memchr(piece, '\r', length) != nullptr || std::memchr(piece, '\n', length) != nullptr) {
            result = 1;
            break;
        }
    }
#ifdef FILEUTIL_REPORTGEN_BUILD
    // reportgen's readers want the bare line.
    std::string::size_type end = line.find('\r');
    if (end != std::string::npos) {
        line.erase(end);
    }
    end = line.find('\n');
    if (end != std::string::npos) {
        line.erase(end);
    }
#endif
    return result;
}

namespace {

#ifdef FILEUTIL_REPORTGEN_BUILD
constexpr size_t kLinePiece = 199;
#else
constexpr size_t kLinePiece = 99;
#endif

}  // namespace

void LineBlockReader::Release::operator()(char* block) const
{
    std::free(block);
}

LineBlockReader::LineBlockReader(FILE* stream, size_t blockSize)
    : stream_(stream), blockSize_(blockSize > 0 ? blockSize : 1), atEnd_(stream == nullptr)
{
    if (stream_ != nullptr) {
        buffer_.reset(static_cast<char*>(std::malloc(blockSize_)));
        if (!buffer_) {
            throw std::bad_alloc();
        }
        capacity_ = blockSize_;
    }
}

void LineBlockReader::judgeLongLines(std::function<LongLine(std::string_view text)> judge)
{
    judge_ = std::move(judge);
}

void LineBlockReader::findReturn()
{
    const void* found = std::memchr(buffer_.get() + begin_, '\r', end_ - begin_);
    nextReturn_ =
        found ? static_cast<size_t>(static_cast<const char*>(found) - buffer_.get()) : end_;
}

void LineBlockReader::refill()
{
    if (nextReturn_ < begin_) {
        findReturn();
    }
    // Keep the unfinished line, behind the first bytes of a line being cut.
    const size_t front = cut_ ? cutLength_ : 0;
    if (begin_ > front) {
        std::memmove(buffer_.get() + front, buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_ - front;
        nextReturn_ -= begin_ - front;
        feedsSearched_ = feedsSearched_ > begin_ ? feedsSearched_ - (begin_ - front) : front;
        begin_ = front;
    }
    // Grown for a long line, the buffer goes back to one block once that line is done. realloc
    // rather than a copy: a big block is remapped, so a long line is held once, not twice.
    size_t wanted = capacity_;
    if (capacity_ > blockSize_ && end_ < blockSize_) {
        wanted = blockSize_;
    } else if (end_ == capacity_) {
        wanted = capacity_ + std::max(capacity_ / 2, blockSize_);
    }
    if (wanted != capacity_) {
        char* moved = static_cast<char*>(std::realloc(buffer_.get(), wanted));
        if (moved == nullptr) {
            throw std::bad_alloc();
        }
        buffer_.release();
        buffer_.reset(moved);
        capacity_ = wanted;
    }
    // At most a block at a time: what follows a long line is handed out block by block as usual.
    const size_t room = std::min(capacity_ - end_, blockSize_);
    const size_t got = std::fread(buffer_.get() + end_, 1, room, stream_);
    if (got == 0) {
        atEnd_ = true;
        return;
    }
    // A carriage return not found before the new bytes may be among them.
    if (nextReturn_ >= end_) {
        const void* found = std::memchr(buffer_.get() + end_, '\r', got);
        nextReturn_ = found ? static_cast<size_t>(static_cast<const char*>(found) - buffer_.get())
                            : end_ + got;
    }
    end_ += got;
}

bool LineBlockReader::splitLine(size_t& next, std::string_view& line)
{
    const char* data = buffer_.get();
    // A long line is searched for its line feed once, not again after every block read.
    const size_t from = std::max(begin_, feedsSearched_);
    const void* feed = std::memchr(data + from, '\n', end_ - from);
    if (feed == nullptr) {
        feedsSearched_ = end_;
    }
    const size_t feedAt = feed ? static_cast<size_t>(static_cast<const char*>(feed) - data) : end_;
    if (nextReturn_ < begin_) {
        findReturn();
    }
    if (nextReturn_ < feedAt) {
        // The line ends with the piece that holds the carriage return; what follows that piece
        // up to the line feed is the next line.
        const size_t pieceEnd = begin_ + ((nextReturn_ - begin_) / kLinePiece + 1) * kLinePiece;
        if (feed != nullptr) {
            next = std::min(pieceEnd, feedAt + 1);
        } else if (pieceEnd <= end_) {
            next = pieceEnd;
        } else if (atEnd_) {
            next = end_;
        } else {
            return false;
        }
#ifdef FILEUTIL_REPORTGEN_BUILD
        line = std::string_view(data + begin_, nextReturn_ - begin_);
#else
        line = std::string_view(data + begin_, next - begin_);
#endif
        return true;
    }
    if (feed == nullptr) {
        return false;
    }
    next = feedAt + 1;
#ifdef FILEUTIL_REPORTGEN_BUILD
    line = std::string_view(data + begin_, feedAt - begin_);
#else
    line = std::string_view(data + begin_, next - begin_);
#endif
    return true;
}

void LineBlockReader::startPassingOver(bool cut, size_t cutLength)
{
    passing_ = true;
    cut_ = cut;
    cutLength_ = cut ? cutLength : 0;
    // The cut bytes stay where they are; the rest is read on behind them.
    begin_ += cutLength_;
    passed_ = cutLength_;
    passEnd_ = SIZE_MAX;
}

bool LineBlockReader::passOver()
{
    const char* data = buffer_.get();
    const size_t available = end_ - begin_;
    // The line ends where readLine's piece with its first carriage return ends, or earlier at a
    // line feed; pieces are counted from the line's start.
    if (passEnd_ == SIZE_MAX) {
        if (const void* found = std::memchr(data + begin_, '\r', available)) {
            const size_t at =
                passed_ + static_cast<size_t>(static_cast<const char*>(found) - (data + begin_));
            passEnd_ = (at / kLinePiece + 1) * kLinePiece;
        }
    }
    const size_t left = passEnd_ == SIZE_MAX ? available : std::min(available, passEnd_ - passed_);
    if (const void* feed = std::memchr(data + begin_, '\n', left)) {
        begin_ = static_cast<size_t>(static_cast<const char*>(feed) - data) + 1;
        return true;
    }
    if (passEnd_ != SIZE_MAX && passEnd_ - passed_ <= available) {
        begin_ += passEnd_ - passed_;
        return true;
    }
    passed_ += available;
    begin_ = end_;
    return false;
}

LineBlockReader::Block LineBlockReader::takeFirstLine(std::vector<std::string_view>& lines)
{
    if (lines.empty() || lines.front().data() != buffer_.get() ||
        lines.front().size() < blockSize_) {
        return nullptr;
    }
    // What follows the line (the other lines and the unfinished one) is at most about a block.
    const size_t from = lines.size() > 1 ? static_cast<size_t>(lines[1].data() - buffer_.get())
                                         : begin_;
    const size_t rest = end_ - from;
    const size_t capacity = std::max(blockSize_, rest);
    Block fresh(static_cast<char*>(std::malloc(capacity)));
    if (!fresh) {
        throw std::bad_alloc();
    }
    std::memcpy(fresh.get(), buffer_.get() + from, rest);
    for (size_t i = 1; i < lines.size(); ++i) {
        lines[i] = std::string_view(fresh.get() + (lines[i].data() - buffer_.get() - from),
                                    lines[i].size());
    }
    Block taken = std::move(buffer_);
    buffer_ = std::move(fresh);
    capacity_ = capacity;
    feedsSearched_ = std::max(feedsSearched_, begin_) - from;
    begin_ -= from;
    end_ -= from;
    findReturn();
    // Shrunk to the line: a grown buffer is remapped in place, so this frees without copying.
    const size_t length = lines.front().size();
    if (char* shrunk = static_cast<char*>(std::realloc(taken.get(), length))) {
        taken.release();
        taken.reset(shrunk);
    }
    lines.front() = std::string_view(taken.get(), length);
    return taken;
}

bool LineBlockReader::nextLines(std::vector<std::string_view>& lines)
{
    lines.clear();
    for (;;) {
        if (passing_) {
            const bool ended = passOver();
            if (!ended && !atEnd_) {
                refill();
                continue;
            }
            passing_ = false;
            // A cut line counts only when it has an end: at the end of the stream, only a
            // carriage return gives it one.
            if (cut_ && (ended || passEnd_ != SIZE_MAX)) {
                lines.emplace_back(buffer_.get(), cutLength_);
            }
            cut_ = false;
            cutLength_ = 0;
            if (!ended) {
                return !lines.empty();
            }
            feedsSearched_ = begin_;
            findReturn();
        }
        size_t next = 0;
        std::string_view line;
        while (begin_ < end_ && splitLine(next, line)) {
            lines.push_back(line);
            begin_ = next;
        }
        if (!lines.empty()) {
            return true;
        }
        if (atEnd_) {
            return false;
        }
        if (judge_ && begin_ == 0 && end_ == capacity_) {
            const size_t textEnd = std::min(nextReturn_, end_);
            const std::string_view text(buffer_.get(), textEnd);
            const LongLine verdict = judge_(text);
            if (verdict.action != LongLine::Keep) {
                startPassingOver(verdict.action == LongLine::Cut,
                                 std::min(verdict.length, text.size()));
                continue;
            }
        }
        // At the end of the stream the unfinished line is looked at once more: a carriage
        // return still ends it.
        refill();
    }
}
