/*
 * Keeps weighted test-case and goal counts for one kind. addTestcase picks the weight: 1, or the
 * statement weight for a statement test case. count then classifies the test case by its reached
 * and handled goals and raises every counter by saturating addition. operator+= merges another
 * record's counters the same way but leaves propertyCount alone.
 */
#include "TestCaseStatistics.h"

#include <cassert>

#include "Counting.h"
#include "TestcaseKinds.h"

namespace {

// Goals per test case of each kind, as the databank writer creates them.
int64_t propertyCountOf(int32_t kind) {
    switch (kind) {
    case KindRelOp:
        return 5;
    case KindCast:
    case KindDec:
    case KindCond:
        return 2;
    default:
        return 1;
    }
}

void bump(int64_t& counter, int64_t amount) {
    counter = saturatingAdd(counter, amount);
}

} // namespace

void TestCaseStatistics::count(const Testcase& testcase, int64_t weight) {
    // Both classifications first: a failing one leaves the record as it was.
    const GoalClass reach = testcase.reachClass();
    const GoalClass handling = testcase.handledClass();
    bump(total_, weight);
    bump(byReach_[reach], weight);
    bump(byHandling_[handling], weight);
    // Overwritten on every count, so the record holds the goal count of the kind of the last test
    // case counted.
    propertyCount_ = propertyCountOf(testcase.kind());
    goals_.addScaled(testcase.statusCounts(), weight);
    assert(classesAddUp());
}

void TestCaseStatistics::addStmTestcase(const TestcaseStm& testcase) {
    count(testcase, testcase.statementWeight());
}

void TestCaseStatistics::addTestcase(const Testcase& testcase) {
    if (testcase.kind() == KindStm) {
        addStmTestcase(static_cast<const TestcaseStm&>(testcase));
        return;
    }
    count(testcase, 1);
}

TestCaseStatistics& TestCaseStatistics::operator+=(const TestCaseStatistics& other) {
    bump(total_, other.total_);
    // byReach_ and byHandling_ have the same three GoalClass slots, so one loop merges both.
    for (size_t i = 0; i < byReach_.size(); ++i) {
        bump(byReach_[i], other.byReach_[i]);
        bump(byHandling_[i], other.byHandling_[i]);
    }
    goals_ += other.goals_;
    assert(classesAddUp());
    return *this;
}

bool TestCaseStatistics::classesAddUp() const {
    // Classes are summed with saturation, as the counters themselves were.
    auto sum = [](const ClassCounts& counts) {
        return saturatingAdd(saturatingAdd(counts[0], counts[1]), counts[2]);
    };
    return sum(byReach_) == total_ && sum(byHandling_) == total_;
}
