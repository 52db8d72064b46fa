// The project's one content hash, for files whose bytes are recorded to be recognised later (the
// summaries of the global files, the records of an append under way, the records of probe reuse).
// Not for adversaries: an accidental change of a file of some megabytes goes unnoticed with a
// chance far below 2^-64.
#ifndef GOALCOV_FILEUTIL_CONTENTHASH_H
#define GOALCOV_FILEUTIL_CONTENTHASH_H

#include <cstddef>
#include <cstdint>
#include <string>

// A hash of a byte string (polynomial, modulo 2^61 - 1, under two bases): the hash of a
// concatenation follows from the hashes of its parts, so a summary can follow every splice into
// its file without reading it again.
struct ContentHash
{
    std::uint64_t value[2] = {0, 0};
    std::uint64_t length = 0;

    void add(const char* data, std::size_t size);
    void add(const ContentHash& after);
    // Takes the bytes that suffix hashes off the end: what remains is the hash of the head alone,
    // found without reading the head again. False, unchanged, when suffix is longer.
    bool dropSuffix(const ContentHash& suffix);
    bool operator==(const ContentHash& other) const;
    // Both values as 32 hex digits, for a record that keeps the hash in one word.
    std::string hex() const;
};

#endif
