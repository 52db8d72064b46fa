// File and folder operations on the host file system.
#include "FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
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
    const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
    return (a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
            a.nFileIndexLow == b.nFileIndexLow)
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
    done = done && !std::ferror(staging) && ftruncate(descriptor, size) == 0;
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

FileReplacement::FileReplacement(const std::string& path, ReplaceFallback fallback)
{
    // Follow a link so the link itself survives; a missing target is created where it points.
    target_ = linkTarget(path);
    struct stat existing;
    if (stat(target_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
        !S_ISDIR(existing.st_mode)) {
        // A device or pipe is written to, never renamed over: replacing /dev/full or a FIFO
        // with a plain file would break it for everybody.
        file_ = std::fopen(target_.c_str(), "wb");
        direct_ = true;
        if (file_ == nullptr) {
            error_ = std::strerror(errno);
        }
        return;
    }
    std::string temporary = target_ + ".tmpXXXXXX";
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
    // No fsync: the promise is about interrupted runs and full disks, not power loss, and
    // the global files are rewritten for every unit.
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
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0) {
        abandon(systemReason(errno, "the content could not be written"));
        return false;
    }
    if (direct_) {
        return true;
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        abandon(systemReason(errno, "the content could not be written"));
        return false;
    }
    temporary_.clear();
    return true;
}

bool replaceFile(const std::string& path, const std::function<bool(FILE*)>& write,
                 ReplaceFallback fallback, std::string& error)
{
    FileReplacement replacement(path, fallback);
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
        return CopyFailure::Write;
    }
    return reachedEnd ? CopyFailure::None : CopyFailure::Read;
}

}  // namespace

int copyTextFile(const std::string& source, const std::string& destination)
{
    switch (copyTextFileSilently(source, destination)) {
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

int copyTextFileQuietly(const std::string& source, const std::string& destination)
{
    return copyTextFileSilently(source, destination) == CopyFailure::None ? 1 : 0;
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

LineBlockReader::LineBlockReader(FILE* stream, size_t blockSize)
    : stream_(stream), buffer_(blockSize > 0 ? blockSize : 1), atEnd_(stream == nullptr)
{
}

void LineBlockReader::refill()
{
    if (nextReturn_ < begin_) {
        const void* found = std::memchr(buffer_.data() + begin_, '\r', end_ - begin_);
        nextReturn_ = found ? static_cast<size_t>(static_cast<const char*>(found) - buffer_.data())
                            : end_;
    }
    // Keep the unfinished line; a line longer than the buffer makes the buffer grow.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        nextReturn_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) {
        buffer_.resize(buffer_.size() * 2);
    }
    const size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, stream_);
    if (got == 0) {
        atEnd_ = true;
        return;
    }
    // A carriage return not found before the new bytes may be among them.
    if (nextReturn_ >= end_) {
        const void* found = std::memchr(buffer_.data() + end_, '\r', got);
        nextReturn_ = found ? static_cast<size_t>(static_cast<const char*>(found) - buffer_.data())
                            : end_ + got;
    }
    end_ += got;
}

bool LineBlockReader::splitLine(size_t& next, std::string_view& line)
{
    const char* data = buffer_.data();
    const void* feed = std::memchr(data + begin_, '\n', end_ - begin_);
    const size_t feedAt = feed ? static_cast<size_t>(static_cast<const char*>(feed) - data) : end_;
    if (nextReturn_ < begin_) {
        const void* found = std::memchr(data + begin_, '\r', end_ - begin_);
        nextReturn_ = found ? static_cast<size_t>(static_cast<const char*>(found) - data) : end_;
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

bool LineBlockReader::nextLines(std::vector<std::string_view>& lines)
{
    lines.clear();
    for (;;) {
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
        // At the end of the stream the unfinished line is looked at once more: a carriage
        // return still ends it.
        refill();
    }
}
