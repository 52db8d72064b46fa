// Readers of the two text files of a test run: the test-case mapping and the coverage dump.
// Both read their stream once, line by line; malformed lines are skipped (mapping) or read by the
// dump's rules, never errors.
#ifndef GOALCOV_REPORTGEN_COVERAGEINPUTREADERS_H
#define GOALCOV_REPORTGEN_COVERAGEINPUTREADERS_H

#include <cstdio>
#include <string>
#include <string_view>

#include <FileUtil.h>

#include "GoalCoverage.h"

// One mapping line "TESTCASE <name> <key>[ ...]": sets names[key] = name; other lines are ignored.
// With a block that holds the line, the name stays in it and the map keeps the block.
void applyMappingLine(std::string_view line, TestcaseNameMap& names,
                      LineBlockReader::Block block = nullptr);

// The dump reader; a line costs no allocation beyond a new record.
struct CoverageLineReader {
    const TestcaseNameMap& testcaseNames;
    GoalCoverageMap& goalCoverages;
    // Skip lines whose goal has no record (the caller entered one for every goal it knows), so
    // that names no goal holds cost no memory.
    bool knownGoalsOnly = false;

    // One dump line "<goal>[ <count>[ <key>]]": finds or creates the goal's record, marks it
    // named, adds the count (1 without a blank) and the mapped test-case name of the key, when
    // there is one.
    void apply(std::string_view line);
    // The same for a line whose goal name ends at nameEnd (npos: the whole line) and whose name
    // hash is known.
    void apply(std::string_view line, size_t nameEnd, uint64_t nameHash);

    // The last test-case key looked up and its name (null: not mapped).
    std::string lastKey = {};
    const std::string_view* lastKeyName = nullptr;
    bool keyLookedUp = false;
};

// Read every line of the stream, by readLine's rules but in blocks of blockSize bytes; a null
// stream reads nothing. knownGoalsOnly as in CoverageLineReader. A line longer than a block is
// kept only as far as it can count: a mapping line that is no "TESTCASE " line, or a dump line
// whose name no goal holds (knownGoalsOnly), is read on to its end without being kept; a line
// that can count costs its length once, without what follows the key of a mapping line or the
// count of a dump line whose key no mapped key is as long as.
void readTestcaseMapping(FILE* stream, TestcaseNameMap& names,
                         size_t blockSize = LineBlockReader::defaultBlockSize);
void readCoverageDump(FILE* stream, const TestcaseNameMap& names, GoalCoverageMap& coverages,
                      bool knownGoalsOnly = false,
                      size_t blockSize = LineBlockReader::defaultBlockSize);

#endif
