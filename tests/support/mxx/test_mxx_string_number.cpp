// mxx numbers: classification, reading and writing of number texts.
#include <gtest/gtest.h>

#include <float.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>

#include <string>

#include "mxx_number.h"
#include "test_text.h"

namespace {

using testsupport::take;

TEST(MxxNumbers, NumberKindClassifiesTexts)
{
    // A sign alone is NONE, and any * makes CUT. A real is INTEGRAL when its value after the
    // exponent has no fraction: 1.5e1 is 15 and integral, 1.25e1 is 12.5, and 15e-1 is 1.5. A
    // trailing f or F is allowed and hex is NONE. 1.#INF, 1.#IND, Inf and NaN in either case are
    // special values.
    const struct
    {
        const char* text;
        int kind;
    } cases[] = {
        {"17", MXX_NUMBER_INTEGER},
        {"-17", MXX_NUMBER_INTEGER},
        {"+0", MXX_NUMBER_INTEGER},
        {"017", MXX_NUMBER_INTEGER},
        {"", MXX_NUMBER_NONE},
        {"+", MXX_NUMBER_NONE},
        {"-", MXX_NUMBER_NONE},
        {"*", MXX_NUMBER_CUT},
        {"12*", MXX_NUMBER_CUT},
        {"5.", MXX_NUMBER_REAL_INTEGRAL},
        {"5e", MXX_NUMBER_REAL_INTEGRAL},
        {"1.0", MXX_NUMBER_REAL_INTEGRAL},
        {"1.000f", MXX_NUMBER_REAL_INTEGRAL},
        {"1.5", MXX_NUMBER_REAL_FRACTION},
        {"-0.25", MXX_NUMBER_REAL_FRACTION},
        {"1.5e1", MXX_NUMBER_REAL_INTEGRAL},
        {"1.25e1", MXX_NUMBER_REAL_FRACTION},
        {"1.25e+2", MXX_NUMBER_REAL_INTEGRAL},
        {"15e-1", MXX_NUMBER_REAL_FRACTION},
        {"1e10", MXX_NUMBER_REAL_INTEGRAL},
        {"1e01", MXX_NUMBER_REAL_INTEGRAL},
        {"2.5F", MXX_NUMBER_REAL_FRACTION},
        {"1.#INF", MXX_NUMBER_POS_INF},
        {"-1.#INF", MXX_NUMBER_NEG_INF},
        {"-1.#IND", MXX_NUMBER_NAN},
        {"NaN", MXX_NUMBER_NAN},
        {"nan", MXX_NUMBER_NAN},
        {"Inf", MXX_NUMBER_POS_INF},
        {"-Inf", MXX_NUMBER_NEG_INF},
        {"0x1F", MXX_NUMBER_NONE},
        {"abc", MXX_NUMBER_NONE},
        {"1.5x", MXX_NUMBER_NONE},
        {"1.2*", MXX_NUMBER_CUT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mxx_number_kind(c.text), c.kind) << '"' << c.text << '"';
    }
    EXPECT_EQ(mxx_number_kind(nullptr), MXX_NUMBER_NONE);
}

TEST(MxxNumbers, StrToNumber)
{
    // A leading 0 reads octal (017 is 15), yet 08, which holds a non-octal digit, gives 8. A real
    // gives its value only when integral, otherwise 0, and huge values clamp to LLONG_MAX or
    // LLONG_MIN.
    const struct
    {
        const char* text;
        long long value;
    } cases[] = {
        {"17", 17},
        {"-17", -17},
        {"017", 15},
        {"0x1F", 0},
        {"1.0", 1},
        {"1.5", 0},
        {"15e-1", 0},
        {"1.5e1", 15},
        {"Inf", 0},
        {"", 0},
        {"08", 8},
        {"-2.0", -2},
        {"1e300", LLONG_MAX},
        {"-1e300", LLONG_MIN},
        {"99999999999999999999", LLONG_MAX},
        {"4.0e0", 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mxx_str_to_number(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(mxx_str_to_number(nullptr), 0);
}

TEST(MxxNumbers, StrIsReal)
{
    // The whole text must be a number, so a trailing space or letter fails. 1.#INF is not real
    // here even though mxx_number_kind accepts it.
    const struct
    {
        const char* text;
        int is_real;
    } cases[] = {
        {"NaN", 1}, {"Inf", 1},  {"-Inf", 1}, {"1.5", 1}, {"-3", 1},   {"1e5", 1},
        {"", 0},    {"1.5x", 0}, {"abc", 0},  {"1 ", 0},  {"NaNx", 0}, {"1.#INF", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mxx_str_is_real(c.text), c.is_real) << '"' << c.text << '"';
    }
    EXPECT_EQ(mxx_str_is_real(nullptr), 0);
}

TEST(MxxNumbers, StrToDoubleUnderstandsSpecialSpellings)
{
    EXPECT_EQ(mxx_str_to_double(""), 0.0);
    EXPECT_EQ(mxx_str_to_double(nullptr), 0.0);
    EXPECT_TRUE(isnan(mxx_str_to_double("NaN")));
    EXPECT_TRUE(isnan(mxx_str_to_double("nan")));
    EXPECT_EQ(mxx_str_to_double("inf"), HUGE_VAL);
    EXPECT_EQ(mxx_str_to_double("-INF"), -HUGE_VAL);
    // -0.0 compares equal to 0.0, so only signbit shows that the sign is kept.
    double negative_zero = mxx_str_to_double("-0.0");
    EXPECT_EQ(negative_zero, 0.0);
    EXPECT_TRUE(signbit(negative_zero));
    EXPECT_EQ(mxx_str_to_double("2.5"), 2.5);
    EXPECT_EQ(mxx_str_to_double("-1e3"), -1000.0);
    // The largest double must be read back exactly.
    EXPECT_EQ(mxx_str_to_double("1.7976931348623157e308"), DBL_MAX);
}

TEST(MxxNumbers, NormalizeRealText)
{
    // Only the signed -1.#IND becomes NaN. 1.#IND without a sign comes back unchanged.
    const struct
    {
        const char* text;
        const char* normal;
    } cases[] = {
        {"1.#INF", "Inf"},    {"inf", "Inf"},     {"-1.#inf", "-Inf"},
        {"-INF", "-Inf"},     {"-1.#IND", "NaN"}, {"nan", "NaN"},
        {"1.#IND", "1.#IND"}, {"2.5", "2.5"},     {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(take(mxx_normalize_real_text(c.text)), c.normal) << c.text;
    }
    EXPECT_EQ(mxx_normalize_real_text(nullptr), nullptr);
}

TEST(MxxNumbers, DoubleTexts)
{
    // text uses 12 significant digits, adding .0 to whole values, with exponent form for 1e12 and
    // 1e-5 and beyond. compact changes only exponent forms, dropping mantissa zeros, the plus and
    // exponent zeros (1.00000000000e+12 gives 1e12). trimmed cuts trailing zeros to one for most
    // rows but leaves -2.5e20 and the three-digit exponents as text writes them.
    const struct
    {
        double value;
        const char* text;
        const char* compact;
        const char* trimmed;
    } cases[] = {
        {0.5, "0.500000000000", "0.500000000000", "0.5"},
        {2.0, "2.00000000000", "2.00000000000", "2.0"},
        {0.0, "0.00000000000", "0.00000000000", "0.0"},
        {-0.0, "-0.00000000000", "-0.00000000000", "-0.0"},
        {1e11, "100000000000.0", "100000000000.0", "100000000000.0"},
        {123.456, "123.456000000", "123.456000000", "123.456"},
        {1e12, "1.00000000000e+12", "1e12", "1.0e+12"},
        {-2.5e20, "-2.50000000000e+20", "-2.5e20", "-2.50000000000e+20"},
        {-2.5e10, "-25000000000.0", "-25000000000.0", "-25000000000.0"},
        {1e-5, "1.00000000000e-05", "1e-5", "1.0e-05"},
        {1.5e-300, "1.50000000000e-300", "1.5e-300", "1.50000000000e-300"},
        {1e300, "1.00000000000e+300", "1e300", "1.00000000000e+300"},
        {NAN, "NaN", "NaN", "NaN"},
        {HUGE_VAL, "Inf", "Inf", "Inf"},
        {-HUGE_VAL, "-Inf", "-Inf", "-Inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(take(mxx_double_to_text(c.value)), c.text) << c.value;
        EXPECT_EQ(take(mxx_double_to_compact_text(c.value)), c.compact) << c.value;
        EXPECT_EQ(take(mxx_double_to_trimmed_text(c.value)), c.trimmed) << c.value;
    }
}

TEST(MxxNumbers, IntTextAndClassification)
{
    EXPECT_EQ(take(mxx_int_to_text(0)), "0");
    // LLONG_MIN has no positive counterpart in long long, yet it must print in full.
    EXPECT_EQ(take(mxx_int_to_text(LLONG_MIN)), "-9223372036854775808");
    EXPECT_EQ(take(mxx_int_to_text(LLONG_MAX)), "9223372036854775807");

    const struct
    {
        double value;
        int nan, pos_inf, neg_inf;
    } cases[] = {
        {NAN, 1, 0, 0},     {HUGE_VAL, 0, 1, 0}, {-HUGE_VAL, 0, 0, 1},
        {DBL_MAX, 0, 0, 0}, {-DBL_MAX, 0, 0, 0}, {0.0, 0, 0, 0},
    };
    // DBL_MAX and -DBL_MAX are finite, so no classifier may report them as infinite.
    for (const auto& c : cases) {
        EXPECT_EQ(mxx_is_nan(c.value), c.nan) << c.value;
        EXPECT_EQ(mxx_is_pos_inf(c.value), c.pos_inf) << c.value;
        EXPECT_EQ(mxx_is_neg_inf(c.value), c.neg_inf) << c.value;
    }
}

} // namespace
