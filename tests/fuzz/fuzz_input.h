// The fuzz input as a file, for readers that take a path.
#ifndef GOALCOV_TESTS_FUZZ_FUZZ_INPUT_H
#define GOALCOV_TESTS_FUZZ_FUZZ_INPUT_H

#include "test_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzzsupport {

// Writes the input as a new file: truncating and rewriting the same file makes some file systems
// flush it at every close, which costs most of a run.
inline void writeInputFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::remove(path.c_str());
    testsupport::writeFile(path, std::string(reinterpret_cast<const char*>(data), size));
}

} // namespace fuzzsupport

#endif
