// Whole files read and written in one go, every write checked; streams copied and closed.
#ifndef GOALCOV_FILEUTIL_FILEIO_H
#define GOALCOV_FILEUTIL_FILEIO_H

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

// Writes all of data to file: 0, or the errno of the failure (EIO when the library gives none).
int writeAll(FILE* file, const char* data, std::size_t size);
// Writes all of data through descriptor, over short writes and EINTR: 0, or the errno of the
// failure (EIO when a write takes nothing).
int writeAll(int descriptor, const char* data, std::size_t size);

// Writes text to path exactly as given (created or truncated), checking every write and the close,
// so a full disk is seen. 1 on success; 0 after "Failed to write file <path>".
int writeWholeFile(const std::string& path, const std::string& text);
// writeWholeFile without the message, for a caller that reports the failure later or not at all.
int writeWholeFileQuietly(const std::string& path, const std::string& text);
// writeWholeFile for a text that write puts on the open stream; write returns false when it
// could not write everything (a stream error counts as well).
int writeWholeFileWith(const std::string& path, const std::function<bool(FILE*)>& write);

// Reads the whole file at path into text (emptied first), bytes unchanged. False, with errno
// set, when it cannot be opened or read; text then holds what was read before the failure.
bool readWholeFile(const std::string& path, std::string& text);

// How a stream copy ended.
enum class StreamCopy { Done, ReadFailed, WriteFailed };
// Copies the rest of in, bytes unchanged, in blocks of 64 KiB handed to write, which returns false
// when it could not take a block; the copy stops there (WriteFailed). ReadFailed when in failed.
StreamCopy copyStreamWith(FILE* in,
                          const std::function<bool(const char* data, size_t size)>& write);
// copyStreamWith onto out, which is neither flushed nor closed.
StreamCopy copyStream(FILE* in, FILE* out);

// A stream that closes itself on every road out of a function.
struct FileClose
{
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileClose>;

#endif
