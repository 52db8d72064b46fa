// The decimal text of exact values against an oracle that rounds the exact rational half away
// from zero, in the fixed, scientific and general styles with widths; then the fixed rules.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <string>

#include "num_float_text.h"
#include "numeric_oracle.h"

namespace {

// Exact 10^k as a GMP integer.
mpz_class pow10(unsigned long k)
{
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, k);
    return p;
}

// |v| as an exact rational.
mpq_class exactMagnitude(double v)
{
    // frexp gives m in [0.5, 1) even for subnormals, so m·2^53 is an exact integer, and the value
    // is that integer times 2^(e-53). Example: 0.75 gives m = 0.75 and e = 0, so the result is
    // 3·2^51 / 2^53 = 3/4. Zero gives 0.
    int e = 0;
    double m = std::frexp(std::fabs(v), &e);
    mpz_class significand(std::ldexp(m, 53)); // exact: 53 bits
    mpq_class r(significand);
    e -= 53;
    if (e >= 0)
        r *= mpq_class(mpz_class(1) << e);
    else
        r /= mpq_class(mpz_class(1) << -e);
    return r;
}

// The callers pass only nonnegative values, so integer division rounds down, and a remaining
// fraction of at least 1/2 rounds up. Example: 2.5 gives t = 2, then 0.5 ≥ 1/2, so the result is
// 3.
mpz_class roundHalfAway(const mpq_class& a)
{
    mpz_class t = a.get_num() / a.get_den();
    if (mpq_class(a - t) >= mpq_class(1, 2))
        t += 1;
    return t;
}

std::string sign(double v)
{
    return std::signbit(v) ? "-" : "";
}

// Scales the magnitude by 10^q, rounds, and pads to at least q + 1 digits so one integer digit
// remains. Example: 0.125 with q = 2 gives 12.5, which rounds to 13, pads to "013", and prints as
// "0.13". The sign comes from signbit, so -0.0 prints as "-0.00".
std::string oracleFixed(double v, unsigned q)
{
    mpz_class t = roundHalfAway(exactMagnitude(v) * pow10(q));
    std::string digits = t.get_str();
    if (digits.size() <= q)
        digits.insert(0, q + 1 - digits.size(), '0');
    std::string text = sign(v) + digits.substr(0, digits.size() - q);
    if (q > 0)
        text += "." + digits.substr(digits.size() - q);
    return text;
}

std::string oracleScientific(double v, unsigned q)
{
    // Zero keeps its sign but writes its exponent as "e0", with no plus sign.
    if (v == 0)
        return sign(v) + (q > 0 ? "0." + std::string(q, '0') : "0") + "e0";
    mpq_class a = exactMagnitude(v);
    // The two loops move e until 10^e ≤ a < 10^(e+1). Values below 1 are compared against 1/10^-e.
    long e = 0; // 10^e <= a < 10^(e+1)
    while (a >= mpq_class(pow10(unsigned(e + 1))))
        e++;
    while (a < (e >= 0 ? mpq_class(pow10(unsigned(e))) : mpq_class(1, pow10(unsigned(-e)))))
        e--;
    long shift = long(q) - e;
    mpq_class scaled =
        shift >= 0 ? mpq_class(a * pow10(unsigned(shift))) : mpq_class(a / pow10(unsigned(-shift)));
    mpz_class t = roundHalfAway(scaled);
    // Rounding can carry up to 10^(q+1). Example: 9.999 with q = 2 scales to 999.9, which rounds
    // to 1000, becomes 100 with e = 1, and prints as "1.00e+1".
    if (t == pow10(q + 1)) {
        t /= 10;
        e++;
    }
    std::string digits = t.get_str();
    std::string text = sign(v) + digits.substr(0, 1);
    if (q > 0)
        text += "." + digits.substr(1);
    return text + (e < 0 ? "e" : "e+") + std::to_string(e);
}

// Digits of the exact decimal expansion without trailing zeros, and the power of ten after them.
void oracleDecimalParts(double v, std::string& digits, long& k)
{
    // 10^1100 makes every finite double an integer: the smallest subnormal 2^-1074 times 10^1100
    // is 5^1100·2^26. The trailing zeros are then stripped, and k rises by one for each.
    mpz_class scaled = mpz_class(exactMagnitude(v) * pow10(1100));
    k = -1100;
    digits = scaled.get_str();
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        k++;
    }
}

std::string oracleGeneral(double v, unsigned precision)
{
    if (v == 0)
        return oracleFixed(v, precision);
    std::string digits;
    long k = 0;
    oracleDecimalParts(v, digits, k);
    // Scientific style is used when the value has a fractional digit (k < 0) or at least precision
    // integer digits. With precision 6: 123 has digits "123", k = 0, so it is fixed; 1234567 has 7
    // digits, so it is scientific; 0.5 has k = -1, so it is scientific.
    bool scientific = k < 0 || long(digits.size()) + k >= long(precision);
    return scientific ? oracleScientific(v, precision) : oracleFixed(v, precision);
}

NumFloat exact(double v)
{
    NumFloat value;
    value.from_double(v);
    return value;
}

// Random patterns, and short binary fractions whose decimal expansions end in ties.
double randomFinite(std::mt19937_64& rng)
{
    for (;;) {
        double v;
        if (rng() % 2) {
            uint64_t bits = rng();
            std::memcpy(&v, &bits, sizeof v);
        } else {
            // Example: 5·2^-3 = 0.625. With q = 2 this scales to 62.5, an exact tie, which rounds
            // away from zero to 0.63.
            v = std::ldexp(double(rng() % 2000000), -int(rng() % 14));
            if (rng() % 2)
                v = -v;
        }
        if (std::isfinite(v))
            return v;
    }
}

TEST(NumFloatTextVsOracle, FixedScientificAndGeneralWithWidths)
{
    std::mt19937_64 rng(1911);
    long cases = numtest::caseCount(1500);
    for (long i = 0; i < cases; i++) {
        double v = randomFinite(rng);
        unsigned q = unsigned(rng() % 25);
        unsigned width = unsigned(rng() % 40);
        NumFloat value = exact(v);
        SCOPED_TRACE(::testing::Message() << std::hexfloat << v << " q " << q);
        ASSERT_EQ(to_fixed_text(value, q), oracleFixed(v, q));
        ASSERT_EQ(to_scientific_text(value, q), oracleScientific(v, q));
        std::string general = oracleGeneral(v, q);
        // Pads on the left with spaces up to width. A width below the text's length adds nothing.
        if (general.size() < width)
            general.insert(0, width - general.size(), ' ');
        ASSERT_EQ(format_text(value, NumTextFormat{width, q, NUM_TEXT_GENERAL}), general);

        // The parts describe the value exactly.
        std::string digits;
        long k = 0;
        NumInteger d, dk, m, x;
        // The decimal parts should equal the oracle's digits without trailing zeros and their
        // power of ten. The binary parts should have an odd significand, so the pair is fully
        // reduced. Both describe the magnitude, so the round trip is compared with fabs(v).
        decimal_parts(value, d, dk);
        binary_parts(value, m, x);
        if (v == 0) {
            ASSERT_TRUE(d.is_zero() && dk.is_zero() && m.is_zero() && x.is_zero());
        } else {
            oracleDecimalParts(v, digits, k);
            ASSERT_EQ(num_integer_to_text(d, 10), digits);
            ASSERT_EQ(dk.to_int64(), k);
            ASSERT_TRUE(m.is_odd());
            NumFloat back(kNumDoubleFormat, 0);
            back.from_parts(m, x);
            ASSERT_EQ(back.to_double(), std::fabs(v));
        }
    }
}

TEST(NumFloatText, Cases)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double value;
        int style;
        unsigned precision, width;
        const char* text;
    } cases[] = {
        {0.1, 0, 20, 0, "0.10000000000000000555"},
        {0.1, 0, 1, 0, "0.1"},
        {2.5, 0, 0, 0, "3"},
        {0.125, 0, 2, 0, "0.13"},
        {-0.0, 0, 2, 0, "-0.00"},
        {1024, 0, 2, 0, "1024.00"},
        {0.5, 0, 3, 0, "0.500"},
        {1024, 1, 2, 0, "1.02e+3"},
        {9.999, 1, 2, 0, "1.00e+1"},
        {0.001, 1, 0, 0, "1e-3"},
        {0.0, 1, 2, 0, "0.00e0"},
        {nan, 1, 3, 0, "+NaN"},
        {-nan, 0, 3, 0, "-NaN"},
        {-inf, 1, 3, 0, "-inf"},
        {inf, 0, 0, 0, "+inf"},
        {123, 2, 6, 0, "123.000000"},
        {1234567, 2, 6, 0, "1.234567e+6"},
        {0.5, 2, 6, 0, "5.000000e-1"},
        {0.0, 2, 6, 0, "0.000000"},
        {1, 1, 1, 8, "  1.0e+0"},
        {1, 7, 1, 3, "   "},
    };
    // In this table, style 0 is fixed, 1 is scientific and 2 is general. The last row's style code
    // 7 yields only the width's three spaces.
    for (const auto& c : cases) {
        NumTextFormat format = {c.width, c.precision, uint32_t(c.style)};
        EXPECT_EQ(format_text(exact(c.value), format), c.text) << c.value << " style " << c.style;
    }
    // The stream writer is the general style with precision 6.
    char* buffer = nullptr;
    size_t size = 0;
    // open_memstream (POSIX) sets buffer and size when the stream is closed. The buffer is then
    // owned by the caller and released with free.
    FILE* stream = open_memstream(&buffer, &size);
    num_write_float(stream, exact(1234567));
    std::fclose(stream);
    EXPECT_STREQ(buffer, "1.234567e+6");
    std::free(buffer);

    // A single-format value is written from its own bits.
    NumFloat tenth;
    // 0.1f is a different value from the double 0.1. Its exact expansion begins 0.100000001490…,
    // which the text shows.
    tenth.from_float(0.1f);
    EXPECT_EQ(to_fixed_text(tenth, 12), "0.100000001490");
}

TEST(NumFloatText, ScalesBeyond64BitsFailAsTheAllocatorDoes)
{
    // In 70 exponent bits 2^(2^64) and 2^-(2^64) exist; taken modulo 2^64 their scales were 0
    // and gave the digits of 1. Their digits need 2^64 bits or 5^(2^64).
    NumInteger twoTo64 = num_shift_left(NumInteger(1), 64);
    NumInteger minusTwoTo64(twoTo64);
    minusTwoTo64.negate();
    for (const NumInteger* scale : {&twoTo64, &minusTwoTo64}) {
        NumFloat value(NumFormat{10, 70}, 0);
        value.from_parts(NumInteger(1), *scale);
        NumInteger d, k;
        EXPECT_THROW(decimal_parts(value, d, k), std::bad_alloc);
        EXPECT_THROW(to_fixed_text(value, 2), std::bad_alloc);
        EXPECT_THROW(to_scientific_text(value, 3), std::bad_alloc);
    }
}

} // namespace
