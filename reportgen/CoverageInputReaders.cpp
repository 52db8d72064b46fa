#include "CoverageInputReaders.h"

#include <FileUtil.h>

#include "Counting.h"

namespace {

const std::string_view mappingWord = "TESTCASE ";

}  // namespace

void applyMappingLine(std::string_view line, TestcaseNameMap& names) {
    if (line.size() <= mappingWord.size() || line.substr(0, mappingWord.size()) != mappingWord)
        return;
    const std::string_view rest = line.substr(mappingWord.size());
    const size_t nameEnd = rest.find(' ');
    if (nameEnd == std::string_view::npos)
        return;
    std::string_view key = rest.substr(nameEnd + 1);
    const size_t keyEnd = key.find(' ');
    if (keyEnd != std::string_view::npos)
        key = key.substr(0, keyEnd);
    if (key.empty())
        return;
    names.set(key, rest.substr(0, nameEnd));
}

void CoverageLineReader::apply(std::string_view line) {
    const size_t nameEnd = line.find(' ');
    apply(line, nameEnd, GoalCoverageMap::hashOf(line.substr(0, nameEnd)));
}

void CoverageLineReader::apply(std::string_view line, size_t nameEnd, uint64_t nameHash) {
    const std::string_view goalName = line.substr(0, nameEnd);
    GoalCoverage* found = knownGoalsOnly ? goalCoverages.find(goalName, nameHash)
                                         : &goalCoverages.findOrInsert(goalName, nameHash);
    if (!found)
        return;
    GoalCoverage& record = *found;
    record.markNamed();
    if (nameEnd == std::string_view::npos) {
        record.addHitCount(1);
        return;
    }
    const std::string_view rest = line.substr(nameEnd + 1);
    const size_t countEnd = rest.find(' ');
    if (countEnd != std::string_view::npos && !testcaseNames.empty()) {
        if (const std::string* name = testcaseNames.find(rest.substr(countEnd + 1)))
            record.addTestcaseName(*name);
    }
    record.addHitCount(parseDecimalPrefix(rest.substr(0, countEnd)));
}

void readTestcaseMapping(FILE* stream, TestcaseNameMap& names) {
    if (!stream)
        return;
    std::string line;
    while (readLine(stream, line))
        applyMappingLine(line, names);
}

void readCoverageDump(FILE* stream, const TestcaseNameMap& names, GoalCoverageMap& coverages,
                      bool knownGoalsOnly) {
    if (!stream)
        return;
    CoverageLineReader reader{names, coverages, knownGoalsOnly};
    // Lines are taken in small batches whose records are prefetched first: in a big dump nearly
    // every lookup misses the cache, and overlapping the misses is most of the reading time.
    constexpr size_t batchSize = 16;
    struct Pending {
        std::string line;
        size_t nameEnd;
        uint64_t hash;
    };
    Pending batch[batchSize];
    bool more = true;
    while (more) {
        size_t filled = 0;
        while (filled < batchSize && (more = readLine(stream, batch[filled].line) != 0)) {
            Pending& pending = batch[filled++];
            const std::string_view line(pending.line);
            pending.nameEnd = line.find(' ');
            pending.hash = GoalCoverageMap::hashOf(line.substr(0, pending.nameEnd));
            coverages.prefetch(pending.hash);
        }
        for (size_t i = 0; i < filled; ++i)
            reader.apply(batch[i].line, batch[i].nameEnd, batch[i].hash);
    }
}
