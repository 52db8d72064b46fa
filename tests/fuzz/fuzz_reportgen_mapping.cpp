// The test-case mapping reader on arbitrary bytes, followed by a fixed dump that looks the keys up.
// The bytes are read once more in small blocks, where lines outgrow the buffer and are cut or
// passed over: the mapping must come out the same.
#include "CoverageInputReaders.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Larger than the inputs the fuzzer makes, so that every line fits.
constexpr size_t wholeInputBlock = size_t{1} << 16;

TestcaseNameMap readMapping(const uint8_t* data, size_t size, size_t blockSize)
{
    FILE* stream = size == 0 ? nullptr : fmemopen(const_cast<uint8_t*>(data), size, "r");
    TestcaseNameMap names;
    readTestcaseMapping(stream, names, blockSize);
    if (stream != nullptr) {
        std::fclose(stream);
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TestcaseNameMap names = readMapping(data, size, wholeInputBlock);
    const TestcaseNameMap inSmallBlocks = readMapping(data, size, 1 + size % 23);
    if (inSmallBlocks.size() != names.size()) {
        std::abort();
    }
    for (const char* key : {"1", "7", "8", "10", "x"}) {
        const std::string_view* name = names.find(key);
        const std::string_view* other = inSmallBlocks.find(key);
        if ((name == nullptr) != (other == nullptr) || (name != nullptr && *name != *other)) {
            std::abort();
        }
    }
    static char dump[] = "QEV_G1 3 7\nQEV_G1 2 8\nQEV_G2 1 1\nQEV_G3\n";
    FILE* dumpStream = fmemopen(dump, std::strlen(dump), "r");
    GoalCoverageMap coverages;
    readCoverageDump(dumpStream, names, coverages, false, wholeInputBlock);
    std::fclose(dumpStream);
    return 0;
}
