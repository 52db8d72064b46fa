// The test-case mapping reader on arbitrary bytes, followed by a fixed dump that looks the keys up.
#include "CoverageInputReaders.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* stream = size == 0 ? nullptr : fmemopen(const_cast<uint8_t*>(data), size, "r");
    TestcaseNameMap names;
    readTestcaseMapping(stream, names);
    if (stream != nullptr) {
        std::fclose(stream);
    }
    static char dump[] = "QEV_G1 3 7\nQEV_G1 2 8\nQEV_G2 1 1\nQEV_G3\n";
    FILE* dumpStream = fmemopen(dump, std::strlen(dump), "r");
    GoalCoverageMap coverages;
    readCoverageDump(dumpStream, names, coverages);
    std::fclose(dumpStream);
    return 0;
}
