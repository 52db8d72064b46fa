/*
 * Hands out merge numbers, each against a counter the caller owns, and rebuilds goal variable
 * texts and pls labels.
 */
#include "MergeNumbers.h"

#include "FileUtil.h"

#include <climits>

std::string goalVariableNumber(std::string_view name)
{
    // The first prefix found anywhere in the name counts, so "QEV_G17" gives "17".
    const std::string_view::size_type at = name.find(kGoalVariablePrefix);
    return at == std::string_view::npos ? std::string()
                                        : std::string(name.substr(at + kGoalVariablePrefix.size()));
}

int assignNumber(std::int32_t& number, std::int64_t& counter)
{
    // Example: number 5 with counter 3 keeps 5 and sets the counter to 6. Number 2 with counter 6
    // becomes 6 and sets the counter to 7.
    if (number > counter) {
        counter = std::int64_t{number} + 1;
        return 0;
    }
    // The counter reaches INT32_MAX + 1 only after the largest 32-bit number has been given out.
    if (counter > INT32_MAX) {
        return -1;
    }
    number = static_cast<std::int32_t>(counter);
    counter = std::int64_t{number} + 1;
    return 1;
}

void raiseTo(std::int64_t& counter, std::int32_t number)
{
    if (number > counter) {
        counter = number;
    }
}

std::string relabel(const std::string& label, const std::string& uidNumber)
{
    std::string rest = label;
    const std::string tag = splitFirstToken(rest, ":");
    // The second token, the old uid number, is dropped.
    splitFirstToken(rest, ":");
    return tag + ":" + uidNumber + ":" + rest;
}
