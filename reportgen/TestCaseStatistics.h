// Counts of the test cases of one kind and of their goals by status. Statement test cases count
// with their statement weight. Counters are 64 bits wide and saturate, since weights multiply.
#ifndef GOALCOV_REPORTGEN_TESTCASESTATISTICS_H
#define GOALCOV_REPORTGEN_TESTCASESTATISTICS_H

#include <array>
#include <cstdint>

#include "GoalStatusCounts.h"
#include "Testcase.h"

class TestcaseStm;

// Invariant: reached + reached_p + notReached == total == handled + handled_p + notHandled; the
// goal counts keep their own (GoalStatusCounts).
class TestCaseStatistics {
public:
    TestCaseStatistics() = default;
    TestCaseStatistics(const TestCaseStatistics&) = default;
    TestCaseStatistics& operator=(const TestCaseStatistics&) = default;

    // Counts one statement test case with its weight w (which may be -1 or 0).
    virtual void addStmTestcase(const TestcaseStm& testcase);
    // Counts one test case; a statement test case goes on to addStmTestcase. Passes on
    // "Invalid coverage data" from the classification and then counts nothing.
    virtual void addTestcase(const Testcase& testcase);
    virtual ~TestCaseStatistics() = default;

    // Sums the counts of other into this one. propertyCount stays: it describes a single kind.
    TestCaseStatistics& operator+=(const TestCaseStatistics& other);

    // Test-case values: weighted test cases, split by how many of their goals are reached and
    // by how many are handled.
    int64_t total() const { return total_; }
    int64_t reached() const { return byReach_[ClassAll]; }
    int64_t reached_p() const { return byReach_[ClassSome]; }
    int64_t notReached() const { return byReach_[ClassNone]; }
    int64_t handled() const { return byHandling_[ClassAll]; }
    int64_t handled_p() const { return byHandling_[ClassSome]; }
    int64_t notHandled() const { return byHandling_[ClassNone]; }
    // Goals per test case of the kind: set by each count, not summed; 0 before any.
    int64_t propertyCount() const { return propertyCount_; }

    // Property values: the goals of the counted test cases, weighted likewise.
    const GoalStatusCounts& goals() const { return goals_; }

private:
    using ClassCounts = std::array<int64_t, 3>; // indexed by GoalClass

    void count(const Testcase& testcase, int64_t weight);
    bool classesAddUp() const;

    int64_t total_ = 0;
    ClassCounts byReach_{};
    ClassCounts byHandling_{};
    int64_t propertyCount_ = 0;
    GoalStatusCounts goals_;
};

// One record per kind, in kind order.
using KindStatistics = TestCaseStatistics[KindCount];

#endif
