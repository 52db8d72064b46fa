#include "CoverageInputReaders.h"

#include <vector>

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
        // A dump holds one test case after the other: most lines repeat the key before them.
        const std::string_view key = rest.substr(countEnd + 1);
        if (!keyLookedUp || key != lastKey) {
            lastKey.assign(key);
            lastKeyName = testcaseNames.find(key);
            keyLookedUp = true;
        }
        if (lastKeyName)
            record.addTestcaseName(*lastKeyName);
    }
    record.addHitCount(parseDecimalPrefix(rest.substr(0, countEnd)));
}

void readTestcaseMapping(FILE* stream, TestcaseNameMap& names) {
    LineBlockReader reader(stream);
    std::vector<std::string_view> lines;
    while (reader.nextLines(lines))
        for (std::string_view line : lines)
            applyMappingLine(line, names);
}

void readCoverageDump(FILE* stream, const TestcaseNameMap& names, GoalCoverageMap& coverages,
                      bool knownGoalsOnly) {
    CoverageLineReader reader{names, coverages, knownGoalsOnly};
    LineBlockReader blocks(stream);
    std::vector<std::string_view> lines;
    // In a big dump nearly every lookup misses the cache: each line's record is prefetched a few
    // lines before it is applied, so that the misses overlap.
    constexpr size_t ahead = 64;
    struct Pending {
        size_t nameEnd;
        uint64_t hash;
    };
    Pending pending[ahead];
    while (blocks.nextLines(lines)) {
        const size_t count = lines.size();
        for (size_t i = 0; i < count + ahead; ++i) {
            if (i >= ahead) {
                const Pending& due = pending[(i - ahead) % ahead];
                reader.apply(lines[i - ahead], due.nameEnd, due.hash);
            }
            if (i < count) {
                Pending& next = pending[i % ahead];
                next.nameEnd = lines[i].find(' ');
                next.hash = GoalCoverageMap::hashOf(lines[i].substr(0, next.nameEnd));
                coverages.prefetch(next.hash);
            }
        }
    }
}
