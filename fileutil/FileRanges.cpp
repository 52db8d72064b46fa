// Byte ranges of open files at given offsets.
#include "FileRanges.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// Sizes text to length before reading, so on failure text still has length bytes, and those past
// the last successful read stay zero.
bool readAt(int descriptor, off_t from, std::size_t length, std::string& text)
{
    text.assign(length, '\0');
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got =
            pread(descriptor, &text[done], length - done, from + static_cast<off_t>(done));
        // A zero return means the file ended before length bytes were read, so it fails rather
        // than looping forever.
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAt(int descriptor, off_t at, const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put =
            pwrite(descriptor, data + done, size - done, at + static_cast<off_t>(done));
        // A zero-byte write is treated as failure so the loop cannot spin without progress.
        if (put <= 0) {
            if (put < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool copyBytes(int from, off_t fromAt, int to, off_t toAt, off_t length)
{
    // Once the kernel refuses a copy (other file system, unsupported call), the rest of this call
    // goes through the buffer.
    bool inKernel = true;
    std::vector<char> buffer;
    while (length > 0) {
        // Each request is capped at 1 GiB, so the cast to size_t cannot overflow and one call
        // never asks for the whole length.
        const std::size_t step = static_cast<std::size_t>(std::min<off_t>(length, 1 << 30));
        ssize_t copied = -1;
        if (inKernel) {
            // Local copies keep fromAt and toAt unchanged by the kernel; they advance below by the
            // bytes actually copied.
            loff_t in = fromAt;
            loff_t out = toAt;
            copied = copy_file_range(from, &in, to, &out, step, 0);
            if (copied < 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                inKernel = false;
                continue;
            }
            if (copied < 0 && errno == EINTR) {
                continue;
            }
        } else {
            buffer.resize(kBlockSize);
            const std::size_t size = std::min(step, buffer.size());
            copied = pread(from, buffer.data(), size, fromAt);
            if (copied < 0 && errno == EINTR) {
                continue;
            }
            if (copied > 0 && !writeAt(to, toAt, buffer.data(), static_cast<std::size_t>(copied))) {
                return false;
            }
        }
        // Zero copied means the source ended early, which fails the copy.
        if (copied <= 0) {
            return false;
        }
        fromAt += copied;
        toAt += copied;
        length -= copied;
    }
    return true;
}

bool hashRange(int descriptor, off_t from, off_t to, ContentHash& hash)
{
    // The buffer is never larger than one block, and is empty for an empty range.
    std::vector<char> buffer(static_cast<std::size_t>(std::min<off_t>(to - from, kBlockSize)));
    hash = ContentHash();
    while (from < to) {
        const std::size_t size = static_cast<std::size_t>(std::min<off_t>(to - from, kBlockSize));
        const ssize_t got = pread(descriptor, buffer.data(), size, from);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        hash.add(buffer.data(), static_cast<std::size_t>(got));
        from += got;
    }
    return true;
}

bool hashParts(int descriptor, off_t size, const off_t bounds[2], ContentHash parts[3])
{
    // With bounds {100, 50} and size 200, the parts are [0,100), [100,100) (empty, because of the
    // max) and [100,200).
    const off_t ends[3] = {bounds[0], bounds[1], size};
    off_t at = 0;
    for (int part = 0; part < 3; ++part) {
        const off_t end = std::max(at, ends[part]);
        if (!hashRange(descriptor, at, end, parts[part])) {
            return false;
        }
        at = end;
    }
    return true;
}
