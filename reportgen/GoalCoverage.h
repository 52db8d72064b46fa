// What the coverage dump says about one goal variable.
#ifndef REPORTGEN_GOAL_COVERAGE_H
#define REPORTGEN_GOAL_COVERAGE_H

#include <cstdint>
#include <string>
#include <unordered_map>

class GoalCoverage {
public:
    explicit GoalCoverage(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    int64_t hitCount() const { return hitCount_; }
    // Sums saturate instead of wrapping.
    void addHitCount(int64_t n);

    // The report only ever shows the first test-case name of a goal in byte order, so the record
    // keeps that one name instead of every test case that hit the goal: a big dump would
    // otherwise hold goals x test cases strings.
    void addTestcaseName(const std::string& name);
    bool hasTestcaseName() const { return hasTestcaseName_; }
    const std::string& firstTestcaseName() const { return firstTestcaseName_; }

private:
    std::string name_;
    int64_t hitCount_ = 0;
    bool hasTestcaseName_ = false;
    std::string firstTestcaseName_;
};

// Goal variable name -> its record. Hashed: the dump is looked up once per line.
using GoalCoverageMap = std::unordered_map<std::string, GoalCoverage>;
// Test-case key (number as written in the dump) -> test-case name.
using TestcaseNameMap = std::unordered_map<std::string, std::string>;

#endif
