/*
 * Provides file helpers for the tests: folders made with mkdtemp and removed with all their
 * content, whole-file reads and writes, existence checks, sorted folder listings and text
 * replacement. removeTree does two nftw walks. First, makeWritable passes give the owner full
 * rights on each folder, and they repeat while the shared counter unreadFolders shows a folder
 * that could not be entered. Then removeEntry deletes depth first. TempDir's destructor and
 * makeEmptyFolder both rely on removeTree.
 */
#include "test_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Folders the last makeWritable pass could not read: opened up now, entered by the next pass.
int unreadFolders = 0;

// The walk runs top down, without FTW_DEPTH, so a folder is opened up before its children are
// visited. A folder that could not be read gets opened here, but its content waits for the next
// pass.
int makeWritable(const char* path, const struct stat* info, int kind, struct FTW*)
{
    if (kind == FTW_D || kind == FTW_DNR) {
        ::chmod(path, (info->st_mode & 07777) | S_IRWXU);
    }
    if (kind == FTW_DNR) {
        ++unreadFolders;
    }
    return 0;
}

// Goes on past an entry it cannot remove; removeTree tells from what is left.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    // Returning nonzero would stop nftw, so every entry is tried.
    return 0;
}

} // namespace

TempDir::TempDir(const std::string& prefix)
{
    // mkdtemp replaces the six X characters in place, so the string's own writable buffer is
    // passed to it.
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    if (::mkdtemp(&pattern[0]) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    path_ = pattern;
}

TempDir::~TempDir()
{
    removeTree(path_);
}

bool removeTree(const std::string& path)
{
    struct stat info;
    // A path that is not there counts as removed. lstat is used so that a dangling link still
    // counts as present.
    if (path.empty() || ::lstat(path.c_str(), &info) != 0) {
        return true;
    }
    // Folders made read-only by a test must be opened up first, top down, to be emptied.
    for (int pass = 0; pass < 64; ++pass) {
        unreadFolders = 0;
        ::nftw(path.c_str(), makeWritable, 16, FTW_PHYS);
        // Each pass reaches one more level of unreadable folders. For a/b/c, all with mode 0,
        // three passes each count one folder and a fourth counts none. The 64 passes bound the
        // depth.
        if (unreadFolders == 0) {
            break;
        }
    }
    ::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    // FTW_DEPTH removes children before their folder, and FTW_PHYS removes links rather than their
    // targets. Success is judged only by whether the path is gone.
    return ::lstat(path.c_str(), &info) != 0;
}

void makeEmptyFolder(const std::string& path)
{
    std::error_code error;
    // The comma expression calls create_directories and then tests its error. The old tree is
    // already gone at that point.
    if (!removeTree(path) || (std::filesystem::create_directories(path, error), error)) {
        throw std::runtime_error("cannot make an empty folder " + path);
    }
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string takeStreamText(std::FILE* stream)
{
    std::string text;
    // The writer left the position at the end, so reading starts from the beginning. The stream is
    // closed afterwards and must not be used again.
    std::rewind(stream);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        text.append(buffer, n);
    }
    std::fclose(stream);
    return text;
}

void writeFile(const std::string& path, const std::string& text, bool executable)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the check makes a failed flush count as a failed write.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
    // Mode 0755 is set explicitly, whatever the umask was at creation.
    if (executable) {
        ::chmod(path.c_str(), 0755);
    }
}

bool fileExists(const std::string& path)
{
    struct stat info;
    // stat follows links, so a dangling link gives false here, unlike removeTree's lstat.
    return ::stat(path.c_str(), &info) == 0;
}

bool isFolder(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> folderEntries(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code error;
    // An error ends the listing quietly. Sorting makes the result independent of the file system's
    // order.
    for (std::filesystem::directory_iterator entry(path, error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // An empty from would match at every position and the loop would never end.
    if (from.empty()) {
        return text;
    }
    // The search resumes after the inserted text, so a to that contains from is not replaced
    // again: ("aa", "a", "ba") gives "baba".
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

} // namespace testsupport
