// Goals counted by status: the one counting rule of test cases and statistics.
#ifndef GOALCOV_REPORTGEN_GOALSTATUSCOUNTS_H
#define GOALCOV_REPORTGEN_GOALSTATUSCOUNTS_H

#include <array>
#include <cstdint>

#include "Goal.h"

// The number of goals and how many of them stand in each status. A goal whose status is outside
// the table counts as a goal only. Counts may be weighted (a statement block counts once per
// statement); a negative weight, as a statement item without a statement number has, subtracts.
// Sums saturate instead of wrapping.
//
// Invariant while no negative weight was added: every count, and the sum of all counts, lies
// between 0 and the number of goals.
class GoalStatusCounts {
public:
    // Counts one goal of the status.
    void addGoal(int32_t status);
    // Adds other, each count multiplied by weight.
    void addScaled(const GoalStatusCounts& other, int64_t weight);
    GoalStatusCounts& operator+=(const GoalStatusCounts& other);

    int64_t goals() const { return goals_; }
    // Goals of the status; 0 for a status outside the table.
    int64_t of(int32_t status) const;
    int64_t reached() const { return of(StatusReached); }
    // Reached or proven unreachable.
    int64_t handled() const;
    // Either kind of inconsistency.
    int64_t inconsistent() const;

private:
    static constexpr int32_t slots = StatusUnreachableInf + 1;
    bool withinGoals() const;

    std::array<int64_t, slots> byStatus_{};
    int64_t goals_ = 0;
    bool subtracted_ = false; // a negative weight was added: the bounds no longer apply
};

#endif
