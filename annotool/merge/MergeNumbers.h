// The numbers a merge gives: goal variable names, and new numbers for subsystems, uids, goals
// and goal variables that a later folder brings.
#ifndef GOALCOV_ANNOTOOL_MERGE_MERGENUMBERS_H
#define GOALCOV_ANNOTOOL_MERGE_MERGENUMBERS_H

#include <cstdint>
#include <string>
#include <string_view>

// A goal variable is this prefix followed by the goal variable number, in the databank's varName
// and in the coverage dump.
constexpr std::string_view kGoalVariablePrefix = "QEV_G";

// The text after the first kGoalVariablePrefix of a goal variable name ("" when it has none).
std::string goalVariableNumber(std::string_view name);

// Gives a new subsystem, item or goal its number: one the merge may already use (not above the
// counter) is taken, and number becomes the counter's value; a higher one stays. Either way the
// counter moves past the number given, so no later renumbered element can take it. 1 when the
// number was taken (renumbered, possibly to the same value), 0 when it stays, -1 when it is taken
// and no number is left.
int assignNumber(std::int32_t& number, std::int64_t& counter);

// Raises counter to number when that is larger.
void raiseTo(std::int64_t& counter, std::int32_t number);

// A goal's new pls label: the tag, the item's uid number and what followed the old uid number.
std::string relabel(const std::string& label, const std::string& uidNumber);

#endif
