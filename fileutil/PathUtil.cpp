// Path helpers: splitting and normalising path text, and the few questions asked of the file
// system about a path (does it exist, is it the same file, make its folders).
#include "PathUtil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#endif

namespace {
// Separators that normalizePath replaces, in this order.
const char* const kSeparatorTable[] = {"\\", "/", nullptr};
} // namespace

char* duplicateOrNull(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    return strdup(text);
}

std::string defaultSeparator()
{
    return "/";
}

std::string normalizePath(const std::string& path, const std::string& separator)
{
    if (path.empty()) {
        return "";
    }
    const std::string wanted = separator.empty() ? defaultSeparator() : separator;
    std::string result = path;
    for (const char* const* entry = kSeparatorTable; *entry != nullptr; ++entry) {
        if (wanted == *entry) {
            continue;
        }
        const char from = (*entry)[0];
        std::string replaced;
        replaced.reserve(result.size());
        for (char c : result) {
            if (c == from) {
                replaced += wanted;
            } else {
                replaced += c;
            }
        }
        result.swap(replaced);
    }
    return result;
}

char* normalizePathCopy(const char* path, const std::string& separator)
{
    return strdup(normalizePath(path, separator).c_str());
}

std::string splitFirstToken(std::string& text, const std::string& separator)
{
    const std::string::size_type pos = text.find(separator);
    if (pos == std::string::npos) {
        std::string token;
        token.swap(text);
        return token;
    }
    std::string token = text.substr(0, pos);
    text.erase(0, pos + separator.size());
    return token;
}

std::string splitLastComponent(std::string& path, const std::string& separator)
{
    const std::string::size_type pos =
        separator.empty() ? std::string::npos : path.rfind(separator);
    if (pos == std::string::npos) {
        std::string component;
        component.swap(path);
        return component;
    }
    std::string component = path.substr(pos + separator.size());
    path.erase(pos);
    return component;
}

bool climbsOutOfFolder(const std::string& relative)
{
    std::string rest = normalizePath(relative);
    while (!rest.empty()) {
        if (splitFirstToken(rest, "/") == "..") {
            return true;
        }
    }
    return false;
}

namespace {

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

} // namespace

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
