// Number text: base detection, integer and real texts, scanners with suffixes.
#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <stdlib.h>

#include <string>

#include "num_text.h"
#include "test_text.h"

namespace {

using testsupport::take;

// Base comes from the first characters only. "0x" or "0X" means hex, and a leading 0 means octal
// only when the next character is an octal digit. So "08" reads as decimal 8, while "0189" reads
// octal "01", stops at 8 and gives 1. A sign or space before the prefix falls back to decimal:
// "-0x10" stops at x with 0, and "-010" gives -10. Out-of-range texts clamp to LLONG_MAX or
// LLONG_MIN.
TEST(NumText, TextToIntDetectsBase)
{
    const struct
    {
        const char* text;
        long long value;
    } cases[] = {
        {"0x1F", 31},
        {"0X1f", 31},
        {"017", 15},
        {"08", 8},
        {"09", 9},
        {"0189", 1},
        {"0", 0},
        {"", 0},
        {" 0x10", 0},
        {"-0x10", 0},
        {"-010", -10},
        {"+17", 17},
        {"  42abc", 42},
        {"0x", 0},
        {"99999999999999999999", LLONG_MAX},
        {"-99999999999999999999", LLONG_MIN},
        {"9223372036854775807", LLONG_MAX},
        {"-9223372036854775808", LLONG_MIN},
        {"0x7fffffffffffffff", LLONG_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(num_text_to_int(c.text), c.value) << '"' << c.text << '"';
    }
}

// The length function must match the text's size for both signs and the extremes, including
// LLONG_MIN, whose magnitude has no positive long long.
TEST(NumText, IntToTextAndLength)
{
    for (long long value : {0LL, 7LL, -7LL, 1234567890123LL, LLONG_MAX, LLONG_MIN}) {
        std::string text = take(num_int_to_text(value));
        EXPECT_EQ(text, std::to_string(value));
        EXPECT_EQ(num_int_text_length(value), static_cast<int>(text.size()));
    }
}

// "%#.12Lg" can end in the point, and then a 0 is appended. For example 1e11 prints
// "100000000000." (13 characters, the expected length) but comes back as "100000000000.0". So the
// length and the returned text differ by one there.
TEST(NumText, RealToTextAlwaysEndsInDigit)
{
    const struct
    {
        long double value;
        const char* text;
        int length; // of the "%#.12Lg" text alone
    } cases[] = {
        {0.5L, "0.500000000000", 14},         {1e11L, "100000000000.0", 13},
        {-1e11L, "-100000000000.0", 14},      {1e12L, "1.00000000000e+12", 17},
        {0.00001L, "1.00000000000e-05", 17},  {-0.0L, "-0.00000000000", 14},
        {123456.789L, "123456.789000", 13},   {1e-300L, "1.00000000000e-300", 18},
        {1e4000L, "1.00000000000e+4000", 19}, // beyond double: long double keeps it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(take(num_real_to_text(c.value)), c.text);
        EXPECT_EQ(num_real_text_length(c.value), c.length) << c.text;
    }
}

// Suffix f or F gives float kind and a value rounded to float, L or l gives long double, and no
// suffix gives double. "0x1F" ends in F, so it counts as float. The scan and parse forms must
// agree on every case.
TEST(NumText, ScannersAndSuffixes)
{
    const struct
    {
        const char* text;
        long double value;
        int kind;
    } cases[] = {
        {"2.5f", 2.5L, NUM_REAL_KIND_FLOAT},
        {"2.5F", 2.5L, NUM_REAL_KIND_FLOAT},
        {"2.5L", 2.5L, NUM_REAL_KIND_LDOUBLE},
        {"2.5l", 2.5L, NUM_REAL_KIND_LDOUBLE},
        {"2.5", 2.5L, NUM_REAL_KIND_DOUBLE},
        {"0x1F", 31.0L, NUM_REAL_KIND_FLOAT}, // a hexadecimal integer ending in F reads as a float
        {"0.1f", static_cast<long double>(0.1f), NUM_REAL_KIND_FLOAT},
        {"0.1", static_cast<long double>(0.1), NUM_REAL_KIND_DOUBLE},
        {"0.1L", 0.1L, NUM_REAL_KIND_LDOUBLE},
        {"1e4000L", 1e4000L, NUM_REAL_KIND_LDOUBLE},
        {"", 0.0L, NUM_REAL_KIND_DOUBLE},
    };
    for (const auto& c : cases) {
        // kind starts at -1, so a call that never writes it fails the check.
        int kind = -1;
        EXPECT_EQ(num_scan_suffixed(c.text, nullptr, &kind), c.value) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
        kind = -1;
        EXPECT_EQ(num_parse_suffixed(c.text, nullptr, &kind), c.value) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
    }
    // A null kind pointer is accepted.
    EXPECT_EQ(num_scan_suffixed("3.0", nullptr, nullptr), 3.0L);

    EXPECT_EQ(num_scan_float("0.1"), 0.1f);
    EXPECT_EQ(num_scan_double("0.1"), 0.1);
    EXPECT_EQ(num_scan_ldouble("0.1"), 0.1L);
    EXPECT_EQ(num_text_to_real("0.1"), static_cast<long double>(0.1));
    EXPECT_EQ(num_text_to_real("1e400"), HUGE_VALL); // read as a double, then widened
    // A text with no number gives 0.
    EXPECT_EQ(num_scan_double("no number"), 0.0);
}

TEST(NumText, ParseNullGivesZero)
{
    // kind starts at 7 to show that a null text leaves it untouched.
    int kind = 7;
    EXPECT_EQ(num_parse_float(nullptr, nullptr), 0.0f);
    EXPECT_EQ(num_parse_double(nullptr, nullptr), 0.0);
    EXPECT_EQ(num_parse_ldouble(nullptr, nullptr), 0.0L);
    EXPECT_EQ(num_parse_suffixed(nullptr, nullptr, &kind), 0.0L);
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(num_parse_double("-4.25", nullptr), -4.25);
    EXPECT_EQ(num_parse_float("1.5", nullptr), 1.5f);
    EXPECT_EQ(num_parse_ldouble("1.5", nullptr), 1.5L);
}

} // namespace
