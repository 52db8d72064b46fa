// File and folder operations on the host file system.
#include "FileUtil.h"

#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
#include <climits>
#include <cstdlib>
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

bool statusOf(const std::string& path)
{
#ifdef _WIN32
    struct _stat64i32 info;
    return _stat64i32(path.c_str(), &info) == 0;
#else
    struct stat info;
    return stat(path.c_str(), &info) == 0;
#endif
}

bool makeFolder(const std::string& path)
{
#ifdef _WIN32
    return _mkdir(path.c_str()) == 0;
#else
    return mkdir(path.c_str(), 0777) == 0;
#endif
}

}  // namespace

int isSameFile(const std::string& pathA, const std::string& pathB)
{
    if (pathA == pathB) {
        return 1;
    }
#ifdef _WIN32
    struct _stat64i32 a;
    struct _stat64i32 b;
    if (_stat64i32(pathA.c_str(), &a) != 0 || _stat64i32(pathB.c_str(), &b) != 0) {
        return 0;
    }
#else
    struct stat a;
    struct stat b;
    if (stat(pathA.c_str(), &a) != 0 || stat(pathB.c_str(), &b) != 0) {
        return 0;
    }
#endif
    // Inode numbers are only unique within one device.
    return (a.st_dev == b.st_dev && a.st_ino == b.st_ino) ? 1 : 0;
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
        return 1;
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
        return 1;
    }
    return makeFolder(path) ? 1 : 0;
}

int writeWholeFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    bool written = false;
    if (file != nullptr) {
        written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // A full disk often shows only when the buffer is flushed on close.
        written = std::fclose(file) == 0 && written;
    }
    if (!written) {
        std::fprintf(stderr, "Failed to write file %s\n", path.c_str());
        std::fflush(stderr);
        return 0;
    }
    return 1;
}

#ifndef _WIN32
int replaceFileAtomically(const std::string& path, const std::function<bool(FILE*)>& write)
{
    // Follow a link so the link itself survives; a missing target is created where it points.
    std::string target = path;
    char resolved[PATH_MAX];
    struct stat linkInfo;
    if (lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode) &&
        realpath(path.c_str(), resolved) != nullptr) {
        target = resolved;
    }
    std::string temporary = target + ".tmpXXXXXX";
    const int descriptor = mkstemp(&temporary[0]);
    FILE* file = descriptor < 0 ? nullptr : fdopen(descriptor, "wb");
    bool written = false;
    if (file != nullptr) {
        struct stat old;
        mode_t mode = 0666 & ~currentUmask();
        if (stat(target.c_str(), &old) == 0) {
            mode = old.st_mode & 07777;
        }
        // No fsync: the promise is about interrupted runs and full disks, not power loss, and
        // the global files are rewritten for every unit.
        written = fchmod(descriptor, mode) == 0 && write(file) && std::fflush(file) == 0;
        written = std::fclose(file) == 0 && written;
        written = written && std::rename(temporary.c_str(), target.c_str()) == 0;
    } else if (descriptor >= 0) {
        close(descriptor);
    }
    if (!written) {
        if (descriptor >= 0) {
            std::remove(temporary.c_str());
        }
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
#endif

#ifdef _WIN32

int copyTextFile(const std::string& source, const std::string& destination)
{
    const std::string from = normalizePath(source);
    const std::string to = normalizePath(destination);
    return CopyFileA(from.c_str(), to.c_str(), FALSE) ? 1 : 0;
}

#else

namespace {

void printPathMessage(const char* text, const std::string& path)
{
    std::fprintf(stderr, "%s%s\n", text, path.c_str());
    std::fflush(stderr);
}

}  // namespace

int copyTextFile(const std::string& source, const std::string& destination)
{
    FILE* in = std::fopen(source.c_str(), "r");
    if (in == nullptr) {
        printPathMessage("Failed to open file ", source);
        return 0;
    }
    FILE* out = std::fopen(destination.c_str(), "w+");
    if (out == nullptr) {
        printPathMessage("Failed to open file for writing", destination);
        std::fclose(in);
        return 0;
    }
    // Text and binary mode are the same here, so large blocks copy the bytes unchanged.
    static const size_t kBlockSize = 64 * 1024;
    char buffer[kBlockSize];
    bool writeFailed = false;
    size_t got;
    while ((got = std::fread(buffer, 1, kBlockSize, in)) > 0) {
        if (std::fwrite(buffer, 1, got, out) != got) {
            writeFailed = true;
            break;
        }
    }
    const bool reachedEnd = !writeFailed && std::feof(in) && !std::ferror(in);
    std::fclose(in);
    // A full disk often shows only when the last buffer is flushed.
    if (std::fclose(out) != 0) {
        writeFailed = true;
    }
    if (writeFailed) {
        printPathMessage("Failed to write to file ", destination);
        return 0;
    }
    if (!reachedEnd) {
        printPathMessage("Failed to read file ", source);
        return 0;
    }
    return 1;
}

int copyFileAtomically(const std::string& source, const std::string& destination)
{
    FILE* in = std::fopen(source.c_str(), "rb");
    if (in == nullptr) {
        printPathMessage("Failed to open file ", source);
        return 0;
    }
    bool readFailed = false;
    const int copied = replaceFileAtomically(destination, [in, &readFailed](FILE* out) {
        static const size_t kBlockSize = 64 * 1024;
        char buffer[kBlockSize];
        size_t got;
        while ((got = std::fread(buffer, 1, kBlockSize, in)) > 0) {
            if (std::fwrite(buffer, 1, got, out) != got) {
                return false;
            }
        }
        readFailed = std::ferror(in) != 0;
        return !readFailed;
    });
    std::fclose(in);
    if (readFailed) {
        printPathMessage("Failed to read file ", source);
    }
    return copied;
}

int copyFolder(const std::string& source, const std::string& destination)
{
    const std::string command =
        "cp -rf '" + shellQuoteSingle(source) + "' '" + shellQuoteSingle(destination) + "'";
    std::fflush(nullptr);
    return std::system(command.c_str()) == -1 ? 0 : 1;
}

#endif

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
    while (std::fgets(piece, sizeof piece, stream) != nullptr) {
        const size_t length = std::strlen(piece);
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
