/*
 * Counts goals overall and per status, saturating every sum. Weighted adds fold one set of counts
 * into another. The bounds check holds only until a negative weight has been added.
 */
#include "GoalStatusCounts.h"

#include <cassert>

#include "Counting.h"

namespace {

// Rejects status 2 and anything outside 0 to 8. Such goals count toward the total only.
bool inTable(int32_t status) {
    return status >= StatusUnknown && status <= StatusUnreachableInf && status != 2;
}

} // namespace

void GoalStatusCounts::addGoal(int32_t status) {
    goals_ = saturatingAdd(goals_, 1);
    if (inTable(status))
        byStatus_[status] = saturatingAdd(byStatus_[status], 1);
    assert(subtracted_ || withinGoals());
}

// Example: other has 3 goals, 2 of them reached. Weight 2 adds 6 goals and 4 reached, while weight
// -1 subtracts them and switches the bounds check off.
void GoalStatusCounts::addScaled(const GoalStatusCounts& other, int64_t weight) {
    goals_ = saturatingAdd(goals_, saturatingMul(other.goals_, weight));
    for (int32_t status = 0; status < slots; ++status)
        byStatus_[status] =
            saturatingAdd(byStatus_[status], saturatingMul(other.byStatus_[status], weight));
    subtracted_ = subtracted_ || other.subtracted_ || weight < 0;
    assert(subtracted_ || withinGoals());
}

GoalStatusCounts& GoalStatusCounts::operator+=(const GoalStatusCounts& other) {
    addScaled(other, 1);
    return *this;
}

int64_t GoalStatusCounts::of(int32_t status) const {
    return inTable(status) ? byStatus_[status] : 0;
}

int64_t GoalStatusCounts::handled() const {
    return saturatingAdd(saturatingAdd(of(StatusReached), of(StatusUnreachable)),
                         of(StatusUnreachableInf));
}

int64_t GoalStatusCounts::inconsistent() const {
    return saturatingAdd(of(StatusInconsistentKivra), of(StatusInconsistentCv));
}

// Each status count must lie between 0 and the goal count, and so must their sum.
bool GoalStatusCounts::withinGoals() const {
    int64_t sum = 0;
    for (int64_t count : byStatus_) {
        if (count < 0 || count > goals_)
            return false;
        sum = saturatingAdd(sum, count);
    }
    return sum <= goals_;
}
