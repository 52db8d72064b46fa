// The coverage dump reader on arbitrary bytes, with a fixed test-case mapping so that keys resolve.
// The bytes are read once more in small blocks, where lines outgrow the buffer and are cut or
// passed over, and with the databank's goals entered first: the records must come out the same.
#include "CoverageInputReaders.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Larger than the inputs the fuzzer makes, so that every line fits (and cheaper to allocate
// under the sanitizers than the reader's default block).
constexpr size_t wholeInputBlock = size_t{1} << 16;

GoalCoverageMap readDump(const uint8_t* data, size_t size, const TestcaseNameMap& names,
                         const char* const* goals, size_t blockSize)
{
    GoalCoverageMap coverages;
    for (const char* const* goal = goals; goal != nullptr && *goal != nullptr; ++goal) {
        coverages.findOrInsert(*goal, GoalCoverage::placeholder());
    }
    // fmemopen refuses an empty buffer; a null stream reads as an empty dump.
    FILE* stream = size == 0 ? nullptr : fmemopen(const_cast<uint8_t*>(data), size, "r");
    readCoverageDump(stream, names, coverages, goals != nullptr, blockSize);
    if (stream != nullptr) {
        std::fclose(stream);
    }
    return coverages;
}

// Records of the same goals with the same counts and names.
bool sameRecords(const GoalCoverageMap& actual, const GoalCoverageMap& expected)
{
    bool same = actual.size() == expected.size();
    expected.forEach([&](const std::string& goal, const GoalCoverage& record) {
        const GoalCoverage* found = actual.find(goal);
        same = same && found != nullptr && found->named() == record.named() &&
               found->hitCount() == record.hitCount() &&
               found->firstTestcaseName().data() == record.firstTestcaseName().data();
    });
    return same;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TestcaseNameMap* const names = [] {
        auto* map = new TestcaseNameMap;
        map->set("7", "alpha");
        map->set("8", "beta");
        return map;
    }();
    static const char* const goals[] = {"QEV_G1", "QEV_G2", "QEV_G10", nullptr};
    const size_t smallBlock = 1 + size % 23;
    const GoalCoverageMap all = readDump(data, size, *names, nullptr, wholeInputBlock);
    if (!sameRecords(readDump(data, size, *names, nullptr, smallBlock), all)) {
        std::abort();
    }
    const GoalCoverageMap known = readDump(data, size, *names, goals, wholeInputBlock);
    if (!sameRecords(readDump(data, size, *names, goals, smallBlock), known)) {
        std::abort();
    }
    // With the goals entered first, a goal's record is what reading everything gives it.
    for (const char* const* goal = goals; *goal != nullptr; ++goal) {
        const GoalCoverage* read = all.find(*goal);
        const GoalCoverage* kept = known.find(*goal);
        if (kept == nullptr || kept->named() != (read != nullptr) ||
            (read != nullptr &&
             (kept->hitCount() != read->hitCount() ||
              kept->firstTestcaseName().data() != read->firstTestcaseName().data()))) {
            std::abort();
        }
    }
    return 0;
}
