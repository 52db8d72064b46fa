// Byte ranges of open files, read, written, copied and hashed at given offsets (POSIX only), for
// in-place appends to large files. Each loops over short reads and writes and
// over EINTR.
#ifndef GOALCOV_FILEUTIL_FILERANGES_H
#define GOALCOV_FILEUTIL_FILERANGES_H

#include <cstddef>
#include <string>

#include <sys/types.h>

#include "ContentHash.h"

// How much the range functions read at a time.
const std::size_t kBlockSize = 1 << 20;

// Reads length bytes from offset from into text; false when the file ends first or a read fails.
bool readAt(int descriptor, off_t from, std::size_t length, std::string& text);
// Writes size bytes at offset at; false when a write fails (the bytes written so far stay).
bool writeAt(int descriptor, off_t at, const char* data, std::size_t size);
// Copies length bytes between two files in the kernel where it can, through a buffer otherwise.
// False when a read or write fails (a full disk, a file cut short); the bytes written so far stay.
bool copyBytes(int from, off_t fromAt, int to, off_t toAt, off_t length);
// Hashes the bytes [from, to) of the file; false when it cannot read them all.
bool hashRange(int descriptor, off_t from, off_t to, ContentHash& hash);
// Hashes the parts of the file that bounds divide it into (before bounds[0], up to bounds[1],
// up to size), in one pass; false when the file cannot be read or is not as long as the parts.
bool hashParts(int descriptor, off_t size, const off_t bounds[2], ContentHash parts[3]);

#endif
