/*
 * Parses an atoi-style decimal prefix into 64 bits, saturating instead of overflowing.
 */
#include "Counting.h"

int64_t parseDecimalPrefix(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\v' ||
                     text[i] == '\f' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate as a negative number so that the minimum value fits.
    const int64_t min = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    bool saturated = false;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once saturated, later digits are still consumed but change nothing.
        if (saturated)
            continue;
        const int digit = text[i] - '0';
        // This test is true exactly when value*10 - digit would fall below min. For example,
        // "9223372036854775808" ends at exactly min.
        if (value < (min + digit) / 10) {
            saturated = true;
            value = min;
            continue;
        }
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // min has no positive counterpart, so an unsigned text that reached min saturates to max.
    if (value == min)
        return std::numeric_limits<int64_t>::max();
    return -value;
}
