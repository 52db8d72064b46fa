#include "CoverageInputReaders.h"

#include <algorithm>
#include <vector>

#include "Counting.h"

namespace {

const std::string_view mappingWord = "TESTCASE ";

using LongLine = LineBlockReader::LongLine;

// A mapping line too long for the reader's buffer, by its text so far: what follows its key
// changes nothing, and a line that does not open with the word is ignored.
LongLine judgeMappingLine(std::string_view text) {
    const size_t opening = std::min(text.size(), mappingWord.size());
    if (text.substr(0, opening) != mappingWord.substr(0, opening))
        return {LongLine::PassOver, 0};
    const size_t nameEnd = text.find(' ', mappingWord.size());
    if (nameEnd == std::string_view::npos)
        return {};
    const size_t keyEnd = text.find(' ', nameEnd + 1);
    return keyEnd == std::string_view::npos ? LongLine{} : LongLine{LongLine::Cut, keyEnd};
}

// A dump line too long for the reader's buffer, by its text so far. Its name, once complete, or
// longer than every goal's, tells whether a goal holds it; a key longer than every mapped key
// names no test case, which the line cut before its key says as well.
LongLine judgeDumpLine(std::string_view text, const CoverageLineReader& reader) {
    const size_t nameEnd = text.find(' ');
    if (reader.knownGoalsOnly &&
        (nameEnd == std::string_view::npos ? text.size() > reader.goalCoverages.longestKey()
                                           : !reader.goalCoverages.find(text.substr(0, nameEnd))))
        return {LongLine::PassOver, 0};
    if (nameEnd == std::string_view::npos)
        return {};
    const size_t countEnd = text.find(' ', nameEnd + 1);
    if (countEnd == std::string_view::npos ||
        text.size() - countEnd - 1 <= reader.testcaseNames.longestKey())
        return {};
    return {LongLine::Cut, countEnd};
}

} // namespace

void applyMappingLine(std::string_view line, TestcaseNameMap& names, LineBlockReader::Block block) {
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
    if (block)
        names.set(key, rest.substr(0, nameEnd), std::move(block));
    else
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

void readTestcaseMapping(FILE* stream, TestcaseNameMap& names, size_t blockSize) {
    LineBlockReader reader(stream, blockSize);
    reader.judgeLongLines(judgeMappingLine);
    std::vector<std::string_view> lines;
    while (reader.nextLines(lines)) {
        // A line as long as a block is most likely a long name: its memory becomes the name's.
        LineBlockReader::Block first = reader.takeFirstLine(lines);
        for (size_t i = 0; i < lines.size(); ++i)
            applyMappingLine(lines[i], names, i == 0 ? std::move(first) : nullptr);
    }
}

void readCoverageDump(FILE* stream, const TestcaseNameMap& names, GoalCoverageMap& coverages,
                      bool knownGoalsOnly, size_t blockSize) {
    CoverageLineReader reader{names, coverages, knownGoalsOnly};
    LineBlockReader blocks(stream, blockSize);
    blocks.judgeLongLines([&reader](std::string_view text) { return judgeDumpLine(text, reader); });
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
