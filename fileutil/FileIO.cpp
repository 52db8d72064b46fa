// Whole files read and written in one go; stream copies.
#include "FileIO.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Opens path for writing, which truncates or creates it, and reports true only when fopen, write,
// the stream's error flag and fclose all succeed; the stream is closed whenever it was opened.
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

// The writer holds text by reference, so it must run while text lives; writeWholeFile and
// writeWholeFileQuietly use it within the same call.
std::function<bool(FILE*)> textWriter(const std::string& text)
{
    return [&text](FILE* file) { return writeAll(file, text.data(), text.size()) == 0; };
}

} // namespace

int writeAll(FILE* file, const char* data, std::size_t size)
{
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        // A short fwrite that leaves errno at 0 still reports failure, as EIO.
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

int writeAll(int descriptor, const char* data, std::size_t size)
{
    while (size > 0) {
#ifdef _WIN32
        // _write takes an unsigned count, so each call writes at most 1 GiB; 3 GiB goes out in
        // three pieces.
        const unsigned piece = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
        const long written = _write(descriptor, data, piece);
#else
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
#endif
        // A write that takes nothing would loop forever, so zero counts as a failure (EIO).
        if (written <= 0) {
            return written < 0 && errno != 0 ? errno : EIO;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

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

namespace {

// Blocks of this size live on the stack in readWholeFile and copyStreamWith.
constexpr size_t kBlockSize = 64 * 1024;

#ifdef _WIN32
int openForReading(const std::string& path)
{
    return _open(path.c_str(), _O_RDONLY | _O_BINARY);
}
long readBlock(int descriptor, char* block)
{
    return _read(descriptor, block, static_cast<unsigned>(kBlockSize));
}
void closeDescriptor(int descriptor)
{
    _close(descriptor);
}
#else
int openForReading(const std::string& path)
{
    // O_CLOEXEC keeps the descriptor out of programs started with exec.
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}
long readBlock(int descriptor, char* block)
{
    return static_cast<long>(read(descriptor, block, kBlockSize));
}
void closeDescriptor(int descriptor)
{
    close(descriptor);
}
#endif

} // namespace

bool readWholeFile(const std::string& path, std::string& text)
{
    text.clear();
    const int descriptor = openForReading(path);
    if (descriptor < 0) {
        return false;
    }
    char block[kBlockSize];
    for (;;) {
        const long got = readBlock(descriptor, block);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            // An interrupted read is retried, not treated as a failure.
            if (errno == EINTR) {
                continue;
            }
            // errno is saved across the close, so the caller sees the read's reason, not the
            // close's.
            const int reason = errno;
            closeDescriptor(descriptor);
            errno = reason;
            return false;
        }
        text.append(block, static_cast<size_t>(got));
    }
    closeDescriptor(descriptor);
    return true;
}

StreamCopy copyStreamWith(FILE* in, const std::function<bool(const char* data, size_t size)>& write)
{
    char block[kBlockSize];
    size_t got;
    // fread returns 0 both at end of file and on error; ferror below tells them apart, and an
    // empty input gives Done.
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) {
        if (!write(block, got)) {
            return StreamCopy::WriteFailed;
        }
    }
    return std::ferror(in) ? StreamCopy::ReadFailed : StreamCopy::Done;
}

StreamCopy copyStream(FILE* in, FILE* out)
{
    return copyStreamWith(
        in, [out](const char* data, size_t size) { return writeAll(out, data, size) == 0; });
}
