// What the coverage dump says about one goal variable, and the two maps the text readers fill.
#ifndef GOALCOV_REPORTGEN_GOALCOVERAGE_H
#define GOALCOV_REPORTGEN_GOALCOVERAGE_H

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "FileUtil.h"
#include "FlatStringMap.h"

// The record of one goal variable; the variable name is its key in GoalCoverageMap.
class GoalCoverage {
public:
    // A record entered for a goal of the databank before the dump is read: it stands for nothing
    // until a dump line names its goal (markNamed). A record made any other way is named.
    static GoalCoverage placeholder();
    bool named() const { return named_; }
    void markNamed() { named_ = true; }

    int64_t hitCount() const { return hitCount_; }
    // Sums saturate instead of wrapping.
    void addHitCount(int64_t n);

    // The report only ever shows the first test-case name of a goal in byte order, so the record
    // keeps that one name instead of every test case that hit the goal: a big dump would
    // otherwise hold goals x test cases strings. The name is referred to, not copied; it must
    // outlive the record (names come from the test-case mapping, which does).
    void addTestcaseName(const std::string_view& name);
    void addTestcaseName(std::string_view&& name) = delete; // would refer to a temporary
    bool hasTestcaseName() const { return firstTestcaseName_ != nullptr; }
    std::string_view firstTestcaseName() const;

private:
    int64_t hitCount_ = 0;
    const std::string_view* firstTestcaseName_ = nullptr;
    bool named_ = true;
};

// Goal variable name -> its record.
using GoalCoverageMap = FlatStringMap<GoalCoverage>;

// Test-case key (the number as written in the dump) -> test-case name. A later entry for a key
// replaces the earlier name; names stay where they are for the records that refer to them.
class TestcaseNameMap {
public:
    void set(std::string_view key, std::string_view name);
    // As set, with name lying in block, which the map keeps instead of a copy of the name.
    void set(std::string_view key, std::string_view name, LineBlockReader::Block block);
    // The name of the key, or null.
    const std::string_view* find(std::string_view key) const;
    size_t size() const { return byKey.size(); }
    bool empty() const { return byKey.empty(); }
    size_t longestKey() const { return byKey.longestKey(); }

private:
    FlatStringMap<const std::string_view*> byKey;
    std::deque<std::string_view> names;
    // What the names lie in: copies of short names, and the long lines a long name was read in.
    std::deque<std::string> copies;
    std::deque<LineBlockReader::Block> blocks;
};

#endif
