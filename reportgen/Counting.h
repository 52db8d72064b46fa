// Saturating arithmetic for hit counts and statistics: real runs can sum very large counts, and a
// wrapped total would silently report nonsense.
#ifndef GOALCOV_REPORTGEN_COUNTING_H
#define GOALCOV_REPORTGEN_COUNTING_H

#include <cstdint>
#include <limits>
#include <string_view>

inline int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

inline int64_t saturatingMul(int64_t a, int64_t b) {
    int64_t product;
    if (__builtin_mul_overflow(a, b, &product))
        return ((a < 0) != (b < 0)) ? std::numeric_limits<int64_t>::min()
                                    : std::numeric_limits<int64_t>::max();
    return product;
}

// Reads a number the way the C library's atoi does (leading white space, one optional sign,
// decimal digits up to the first other character, 0 without digits), in 64 bits; a value out of
// range saturates instead of being undefined.
int64_t parseDecimalPrefix(std::string_view text);

#endif
