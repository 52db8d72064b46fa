// The coverage dump reader on arbitrary bytes, with a fixed test-case mapping so that keys resolve.
#include "CoverageInputReaders.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TestcaseNameMap* const names = [] {
        auto* map = new TestcaseNameMap;
        map->set("7", "alpha");
        map->set("8", "beta");
        return map;
    }();
    // fmemopen refuses an empty buffer; a null stream reads as an empty dump.
    FILE* stream = size == 0 ? nullptr : fmemopen(const_cast<uint8_t*>(data), size, "r");
    GoalCoverageMap coverages;
    readCoverageDump(stream, *names, coverages);
    if (stream != nullptr) {
        std::fclose(stream);
    }
    return 0;
}
