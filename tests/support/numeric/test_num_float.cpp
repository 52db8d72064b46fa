// NumFloat in tiny formats against an exact rational oracle: every operation in every rounding
// mode over pairs of bit patterns (all pairs when the case count allows), format changes,
// neighbours, comparisons and decimal pairs; then the rules the oracle does not reach.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <cstdint>
#include <limits>
#include <new>
#include <random>
#include <string>

#include "num_float.h"
#include "numeric_oracle.h"

namespace {

// ---- the oracle: IEEE rounding of an exact rational, written from the standard's rules ----

struct Format
{
    // The field widths: f fraction bits and e exponent bits, plus one sign bit. For {4,4} the bias
    // is 7, emin -6 and emax 7; there are 2^9 = 512 patterns, the sign bit is 0x100 and infinity
    // is 0xF0.
    int f, e;
    int bias() const { return (1 << (e - 1)) - 1; }
    int emin() const { return 1 - bias(); }
    int emax() const { return bias(); }
    uint32_t patterns() const { return 1u << (1 + e + f); }
    uint32_t signBit() const { return 1u << (e + f); }
    // The all-ones exponent field with a zero fraction. One pattern less, 0xEF for {4,4}, is the
    // largest finite magnitude, which roundExact returns on an overflow that must stop short of
    // infinity.
    uint32_t infinity() const { return ((1u << e) - 1) << f; }
    NumFormat num() const { return NumFormat{uint32_t(f), uint32_t(e)}; }
};

// The meaning of one pattern. nan or inf take precedence; otherwise value is the exact magnitude
// and neg the sign, so a minus zero is value 0 with neg set.
struct Exact
{
    bool nan = false, inf = false, neg = false;
    mpq_class value; // magnitude of a finite value
};

// Exact 2^k for either sign of k: the integer power of |k|, inverted when k is negative, so
// pow2(-3) is 1/8.
mpq_class pow2(long k)
{
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 2, static_cast<unsigned long>(k < 0 ? -k : k));
    return k < 0 ? mpq_class(mpz_class(1), p) : mpq_class(p);
}

// Splits a pattern into sign, exponent field and fraction. An all-ones field is a NaN or an
// infinity, and a zero field is a subnormal, fraction * 2^(emin - f). Any other field is (2^f +
// fraction) * 2^(field - bias - f); in {4,4}, 0x70 has field 7 and fraction 0, giving 16 * 2^-4 =
// 1.
Exact decode(const Format& fm, uint32_t bits)
{
    Exact x;
    x.neg = (bits & fm.signBit()) != 0;
    uint32_t field = (bits >> fm.f) & ((1u << fm.e) - 1);
    uint32_t fraction = bits & ((1u << fm.f) - 1);
    if (field == (1u << fm.e) - 1) {
        x.nan = fraction != 0;
        x.inf = fraction == 0;
    } else if (field == 0) {
        x.value = mpq_class(fraction) * pow2(fm.emin() - fm.f);
    } else {
        x.value = mpq_class((1u << fm.f) + fraction) * pow2(long(field) - fm.bias() - fm.f);
    }
    return x;
}

// Floor of log2 for a positive rational. The difference of the bit lengths of numerator and
// denominator is either the answer or one too high, and one comparison decides. For 1/3 the
// lengths 1 and 2 give -1, and since 1/3 < 1/2 the result is -2.
long floorLog2(const mpq_class& a)
{
    long k =
        long(mpz_sizeinbase(a.get_num_mpz_t(), 2)) - long(mpz_sizeinbase(a.get_den_mpz_t(), 2));
    return a < pow2(k) ? k - 1 : k;
}

// Every NaN, whatever its sign or payload, is reported as this one value by both patternOf and
// oracle. In the tiny formats it lies above every real pattern.
const uint32_t kNanPattern = 0xFFFFFFFFu; // compared by kind only

// The pattern of the exact value rounded into the format; a zero takes the sign neg.
uint32_t roundExact(const Format& fm, const mpq_class& signedValue, bool neg, int mode)
{
    // Rounds once with exact rational arithmetic, so no intermediate rounding can creep into the
    // reference result.
    mpq_class a = abs(signedValue);
    // A nonzero value's own sign replaces neg, so neg only decides the sign of an exact zero.
    if (signedValue < 0)
        neg = true;
    else if (signedValue > 0)
        neg = false;
    uint32_t sign = neg ? fm.signBit() : 0;
    if (a == 0)
        return sign;
    // Modes are 0 nearest with ties to even, 1 toward minus infinity, 2 toward plus infinity and 3
    // toward zero. magnitudeUp is set when the directed mode moves away from zero for this sign.
    bool magnitudeUp = (mode == 2 && !neg) || (mode == 1 && neg);
    // q is the binade of a, held at emin so that subnormals are cut on the same grid of 2^(emin -
    // f) as the lowest normal binade.
    long q = std::max(floorLog2(a), long(fm.emin()));
    // Scaling by 2^(f - q) puts the kept bits before the point: t is the truncated significand and
    // rest the discarded part. In {4,4}, a = 1/3 has q = -2, scaled = 64/3, t = 21 and rest = 1/3.
    mpq_class scaled = a / pow2(q - fm.f);
    mpz_class t = scaled.get_num() / scaled.get_den();
    mpq_class rest = scaled - t;
    if (rest != 0) {
        bool up;
        // Directed modes ignore the size of rest. Toward zero never rounds up, and modes 1 and 2
        // round up exactly when magnitudeUp. Nearest rounds up above one half, and on an exact
        // half only when t is odd, which gives ties to even.
        if (mode == 3 || mode == 1 || mode == 2)
            up = mode == 3 ? false : magnitudeUp;
        else
            up = rest > mpq_class(1, 2) || (rest == mpq_class(1, 2) && mpz_odd_p(t.get_mpz_t()));
        if (up)
            t += 1;
    }
    // r is the rounded magnitude. The carry from t += 1 may reach 2^(q+1); the normal path below
    // handles that by taking the binade again.
    mpq_class r = t * pow2(q - fm.f);
    // The largest finite magnitude, (2^(f+1) - 1) * 2^(emax - f), is 31 * 2^3 = 248 in {4,4}.
    mpq_class largest = mpq_class((2u << fm.f) - 1) * pow2(fm.emax() - fm.f);
    if (r > largest) {
        // Past it, nearest and rounding away from zero give infinity. Rounding toward zero gives
        // the largest finite value, one pattern below infinity.
        bool toInfinity = mode == 0 || magnitudeUp;
        return sign | (toInfinity ? fm.infinity() : fm.infinity() - 1);
    }
    // Only a value below the smallest subnormal that is not rounded up reaches zero here, and it
    // keeps its sign.
    if (r == 0)
        return sign;
    // A subnormal pattern is its magnitude counted in units of 2^(emin - f), with a zero field. A
    // subnormal that rounded up to 2^emin falls through and becomes field 1.
    if (r < pow2(fm.emin()))
        return sign | uint32_t(mpz_class(r / pow2(fm.emin() - fm.f)).get_ui());
    // The binade is taken from r, not q, so a carry such as t = 31 rounding to 32 in {4,4} moves
    // to the next field with a zero fraction.
    long k = floorLog2(r);
    uint32_t field = uint32_t(k + fm.bias());
    // Subtracting 2^f removes the hidden bit, leaving only the stored fraction.
    uint32_t fraction = uint32_t(mpz_class(r / pow2(k - fm.f)).get_ui()) - (1u << fm.f);
    return sign | (field << fm.f) | fraction;
}

// IEEE's result of x op y: special values first, then the exact result rounded once.
uint32_t oracle(const Format& fm, const Exact& x, const Exact& y, int op, int mode)
{
    // A NaN on either side wins over every other rule.
    if (x.nan || y.nan)
        return kNanPattern;
    // xor_ is the sign of a product or quotient, also given to any zero or infinity they produce.
    bool xor_ = x.neg != y.neg;
    uint32_t inf = fm.infinity();
    uint32_t signBit = fm.signBit();
    mpq_class sx = x.neg ? -x.value : x.value;
    mpq_class sy = y.neg ? -y.value : y.value;
    switch (op) {
    case NUM_OP_MULTIPLY:
        // An infinity times a zero is invalid. The !inf checks keep an infinity's value field,
        // which is 0, from counting as a zero.
        if ((x.inf && !y.inf && y.value == 0) || (y.inf && !x.inf && x.value == 0))
            return kNanPattern;
        if (x.inf || y.inf)
            return (xor_ ? signBit : 0) | inf;
        // Passing xor_ gives a zero product the product's sign, so -0 * 3 is -0, and an underflow
        // to zero keeps it too.
        return roundExact(fm, sx * sy, xor_, mode);
    case NUM_OP_DIVIDE:
        // Infinity over infinity and zero over zero are invalid; the guards keep an infinity's 0
        // value field out of the zero test.
        if ((x.inf && y.inf) || (!x.inf && !y.inf && x.value == 0 && y.value == 0))
            return kNanPattern;
        // An infinite dividend, or a zero divisor under a finite nonzero dividend, gives a signed
        // infinity.
        if (x.inf || (!y.inf && y.value == 0))
            return (xor_ ? signBit : 0) | inf;
        // A finite value over infinity is a zero with the quotient's sign.
        if (y.inf)
            return xor_ ? signBit : 0;
        return roundExact(fm, sx / sy, xor_, mode);
    default: {
        // Subtraction is addition of y with its sign flipped, so yneg is the sign y takes in the
        // sum.
        bool yneg = op == NUM_OP_SUBTRACT ? !y.neg : y.neg;
        if (op == NUM_OP_SUBTRACT)
            sy = -sy;
        // Infinities of opposite effective signs cancel to NaN; otherwise any infinite term
        // decides the result.
        if (x.inf && y.inf && x.neg != yneg)
            return kNanPattern;
        if (x.inf)
            return (x.neg ? signBit : 0) | inf;
        if (y.inf)
            return (yneg ? signBit : 0) | inf;
        mpq_class sum = sx + sy;
        if (sum == 0) {
            // An exact zero sum keeps the sign only when both terms are zeros of one sign, as in
            // -0 + -0 = -0. Any other cancellation, such as 1 - 1, is +0, except in mode 1, toward
            // minus infinity, where it is -0.
            bool neg = (x.neg == yneg && x.value == 0 && y.value == 0) ? x.neg : mode == 1;
            return neg ? signBit : 0;
        }
        // The sum is nonzero here, so its own sign is used and the false passed for neg is never
        // read.
        return roundExact(fm, sum, false, mode);
    }
    }
}

// A NumFloat of the tiny format, carrying the given rounding mode, set from the pattern.
NumFloat numValue(const Format& fm, uint32_t bits, int mode)
{
    NumFloat v(fm.num(), uint32_t(mode));
    v.decode_bits(NumInteger(bits));
    return v;
}

// The pattern as encode_bits writes it, with every NaN reduced to kNanPattern. The low 64 bits
// hold any tiny or single pattern whole.
uint32_t patternOf(const NumFloat& v)
{
    if (v.is_nan)
        return kNanPattern;
    NumInteger pattern;
    v.encode_bits(pattern);
    return uint32_t(pattern.low_uint64());
}

// Checks the normal form of a result: flags agree with the pattern, zero and NaN have E = M = 0.
::testing::AssertionResult wellFormed(const Format& fm, const NumFloat& v)
{
    // A NaN must have both exponent and significand cleared and the infinity flag off.
    if (v.is_nan)
        return v.exponent.is_zero() && v.significand.is_zero() && !v.is_infinite
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "NaN not cleared";
    uint32_t bits = patternOf(v);
    // The infinity flag must match the pattern: ignoring the sign, the pattern is exactly the
    // infinity one.
    bool infPattern = (bits & ~fm.signBit()) == fm.infinity();
    if (infPattern != (v.is_infinite != 0))
        return ::testing::AssertionFailure() << "infinity flag " << int(v.is_infinite);
    // A finite result must match, field for field, what decode_bits builds from its own pattern.
    // An unnormalised significand or exponent that still encodes correctly therefore fails here.
    if (!v.is_infinite) {
        NumFloat again = numValue(fm, bits, 0);
        if (!NumFloat::identical(again, v))
            return ::testing::AssertionFailure() << "not normalised";
    }
    return ::testing::AssertionSuccess();
}

// Three-way order of two non-NaN values as -1, 0 or 1. Infinities map to ±2^4096, beyond any tiny
// finite value, so one rational comparison orders everything. Both zeros map to 0 and compare
// equal.
int compareExact(const Exact& x, const Exact& y)
{
    auto key = [](const Exact& v) {
        mpq_class big = pow2(4096);
        mpq_class m = v.inf ? big : v.value;
        return v.neg ? -m : m;
    };
    mpq_class a = key(x), b = key(y);
    return (a > b) - (a < b);
}

// Parameterised by the tiny format; each TEST_P runs once per instantiated format.
class TinyFormat : public ::testing::TestWithParam<Format>
{
};

// For each pair, all four operations in all four modes must give the oracle's pattern in normal
// form, and the six comparisons must agree with the exact order.
TEST_P(TinyFormat, OperationsInEveryModeMatchTheRationalOracle)
{
    const Format fm = GetParam();
    const uint64_t n = fm.patterns();
    // Every ordered pair of patterns: 512^2 = 262,144 for {4,4} and 2048^2 = 4,194,304 for {5,5}.
    // Both exceed the default 6000 cases, so CI samples and only a long run covers every pair.
    const uint64_t pairs = n * n;
    const uint64_t cases = uint64_t(numtest::caseCount(6000));
    const bool every = cases >= pairs;
    ::testing::Test::RecordProperty("cases", std::to_string(every ? pairs : cases));
    // A fixed seed per format keeps a sampled run repeatable.
    std::mt19937_64 rng(1903 + fm.f);
    const char* names[] = {"mul", "add", "div", "sub"};
    for (uint64_t i = 0; i < (every ? pairs : cases); i++) {
        // A pair number: a = pick / n is the left pattern and b = pick % n the right, so full
        // enumeration steps b fastest.
        uint64_t pick = every ? i : rng() % pairs;
        uint32_t a = uint32_t(pick / n), b = uint32_t(pick % n);
        Exact x = decode(fm, a), y = decode(fm, b);
        for (int op = 0; op < 4; op++) {
            for (int mode = 0; mode < 4; mode++) {
                // apply changes value in place, so each operation and mode starts from freshly
                // decoded operands.
                NumFloat value = numValue(fm, a, mode);
                value.apply(numValue(fm, b, mode), op);
                uint32_t want = oracle(fm, x, y, op, mode);
                ASSERT_EQ(patternOf(value), want) << std::hex << "0x" << a << " " << names[op]
                                                  << " 0x" << b << std::dec << " mode " << mode;
                ASSERT_TRUE(wellFormed(fm, value)) << a << " " << names[op] << " " << b;
            }
        }
        // The comparisons do not round, so operands in mode 0 suffice.
        NumFloat p = numValue(fm, a, 0), q = numValue(fm, b, 0);
        bool unordered = x.nan || y.nan;
        // An unordered pair gets 2, which makes less, less_equal, greater and equal false and
        // not_equal true.
        int order = unordered ? 2 : compareExact(x, y);
        ASSERT_EQ(NumFloat::less(p, q), order == -1) << a << " " << b;
        ASSERT_EQ(NumFloat::less_equal(p, q), order == -1 || order == 0) << a << " " << b;
        ASSERT_EQ(NumFloat::greater(p, q), order == 1) << a << " " << b;
        ASSERT_EQ(NumFloat::equal(p, q), order == 0) << a << " " << b;
        ASSERT_EQ(NumFloat::not_equal(p, q), order != 0) << a << " " << b;
        // identical compares patterns, except that any two NaNs are identical whatever their sign
        // or payload.
        ASSERT_EQ(NumFloat::identical(p, q), (x.nan && y.nan) || a == b) << a << " " << b;
    }
}

// Every pattern alone: a format change in each mode, a step to each neighbour, and truncation
// toward zero.
TEST_P(TinyFormat, SingleValuesMatchTheRationalOracle)
{
    const Format fm = GetParam();
    // One bit fewer of fraction and of exponent turns {4,4} into {3,3}. Values then lose
    // precision, and the largest ones overflow while the smallest underflow.
    const Format smaller{fm.f - 1, fm.e - 1};
    for (uint32_t a = 0; a < fm.patterns(); a++) {
        Exact x = decode(fm, a);
        for (int mode = 0; mode < 4; mode++) {
            // Format change: one rounding into a format with fewer bits of both kinds.
            NumFloat value = numValue(fm, a, mode);
            value.change_format(smaller.num());
            // NaN stays NaN and an infinity keeps its sign. A finite value, minus zero included,
            // is rounded into the smaller format in this mode.
            uint32_t want =
                x.nan   ? kNanPattern
                : x.inf ? (x.neg ? smaller.signBit() : 0) | smaller.infinity()
                        : roundExact(smaller, x.neg ? mpq_class(-x.value) : x.value, x.neg, mode);
            ASSERT_EQ(patternOf(value), want) << a << " mode " << mode;
        }
        // Neighbours step one pattern; infinities step back to the largest value.
        for (bool up : {false, true}) {
            NumFloat value = numValue(fm, a, 0);
            // next_toward(up) steps toward plus infinity when up is set, otherwise toward minus
            // infinity.
            value.next_toward(up);
            uint32_t magnitude = a & ~fm.signBit();
            // away is set when the step increases the magnitude: up from a positive value or down
            // from a negative one.
            bool away = up != x.neg;
            uint32_t want;
            if (x.nan)
                want = kNanPattern;
            else if (magnitude == 0)
                want = up ? 1u : fm.signBit() | 1u;
            else if (x.inf)
                want = away ? a : a - 1;
            else
                want = (a & fm.signBit()) | (away ? magnitude + 1 : magnitude - 1);
            ASSERT_EQ(patternOf(value), want) << a << (up ? " up" : " down");
        }
        // Truncation toward zero.
        if (!x.nan && !x.inf) {
            NumInteger truncated;
            numValue(fm, a, 0).to_integer(truncated);
            // The magnitude's truncated quotient, signed afterwards, so a minus zero and any
            // magnitude below 1 give 0.
            mpz_class t = x.value.get_num() / x.value.get_den();
            ASSERT_EQ(truncated.to_int64(), (x.neg ? -t : t).get_si()) << a;
        }
    }
}

// Random n * 10^k, and n alone, each converted with a single rounding and checked against
// roundExact.
TEST_P(TinyFormat, IntegersAndDecimalPairsRoundOnce)
{
    const Format fm = GetParam();
    std::mt19937_64 rng(1904 + fm.f);
    long cases = numtest::caseCount(4000);
    for (long i = 0; i < cases; i++) {
        // 0 to 11 digits, so n may be 0 and can reach 10^11 - 1.
        long digits = long(rng() % 12);
        mpz_class n = 0;
        for (long d = 0; d < digits; d++)
            n = n * 10 + int(rng() % 10);
        if (rng() % 2)
            n = -n;
        // k runs from -15 to 9, giving values far beyond both ends of the tiny ranges.
        int k = int(rng() % 25) - 15;
        int mode = int(rng() % 4);
        NumFloat value(fm.num(), uint32_t(mode));
        value.from_decimal(NumInteger(n.get_str().c_str(), 10), NumInteger(k));
        mpz_class ten;
        mpz_ui_pow_ui(ten.get_mpz_t(), 10, static_cast<unsigned long>(k < 0 ? -k : k));
        // The exact value: n * 10^k, or n / 10^-k for a negative k.
        mpq_class exact = k >= 0 ? mpq_class(n * ten) : mpq_class(n, ten);
        // An mpq_class built from a numerator and a denominator is not reduced, and GMP's rational
        // operations need the canonical form.
        exact.canonicalize();
        // n < 0 is false whenever the exact value is zero, so a zero input must give +0; an
        // underflow takes its sign from the value itself.
        ASSERT_EQ(patternOf(value), roundExact(fm, exact, n < 0, mode))
            << n.get_str() << "e" << k << " mode " << mode;

        NumFloat integer(fm.num(), uint32_t(mode));
        integer.from_integer(NumInteger(n.get_str().c_str(), 10));
        // The integer alone, rounded once; n = 0 must give +0.
        ASSERT_EQ(patternOf(integer), roundExact(fm, n, false, mode)) << n.get_str();
    }
}

// Two tiny formats, shown in test names as f4e4 and f5e5.
INSTANTIATE_TEST_SUITE_P(Formats, TinyFormat, ::testing::Values(Format{4, 4}, Format{5, 5}),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             return "f" + std::to_string(info.param.f) + "e" +
                                    std::to_string(info.param.e);
                         });

// ---- rules of the representation the oracle does not see ----

NumFloat single(uint32_t bits)
{
    // Decodes a single-format pattern in rounding mode 0.
    NumFloat v(kNumSingleFormat, 0);
    v.decode_bits(NumInteger(bits));
    return v;
}

TEST(NumFloat, DecodedFieldsOfSinglePatterns)
{
    // A value is significand * 2^(exponent - 23), with the hidden bit included for normals. So 1.0
    // is 2^23 with exponent 0, a subnormal keeps exponent -126 with its bare fraction, and NaN and
    // zeros hold zero fields.
    const struct
    {
        uint32_t bits;
        bool nan, inf, neg;
        int64_t e, m;
    } cases[] = {
        {0x00000001u, false, false, false, -126, 1},
        {0x00800000u, false, false, false, -126, 1 << 23},
        {0x7F800000u, false, true, false, -1, 0},
        {0xFF800001u, true, false, true, 0, 0},
        {0x80000000u, false, false, true, 0, 0},
        {0x3F800000u, false, false, false, 0, 1 << 23},
    };
    for (const auto& c : cases) {
        NumFloat v = single(c.bits);
        EXPECT_EQ(v.is_nan != 0, c.nan) << std::hex << c.bits;
        EXPECT_EQ(v.is_infinite != 0, c.inf) << std::hex << c.bits;
        EXPECT_EQ(v.negative != 0, c.neg) << std::hex << c.bits;
        // The fields of an infinity are not checked.
        if (!c.inf) {
            EXPECT_EQ(v.exponent.to_int64(), c.e) << std::hex << c.bits;
            EXPECT_EQ(v.significand.to_int64(), c.m) << std::hex << c.bits;
        }
        NumInteger back;
        v.encode_bits(back);
        // Each pattern in the table encodes back to itself, the NaN's sign and payload included.
        EXPECT_EQ(back.low_uint64(), c.nan ? 0xFF800001u : c.bits);
    }
    NumFloat largest(kNumDoubleFormat, 0);
    // The largest finite double, then the smallest normal one, each compared with its exact double
    // value.
    largest.make_largest();
    EXPECT_EQ(largest.to_double(), 1.7976931348623157e308);
    largest.make_smallest_normal();
    EXPECT_EQ(largest.to_double(), 2.2250738585072014e-308);
    EXPECT_TRUE(largest.is_double_format());
    EXPECT_FALSE(largest.is_single_format());
}

TEST(NumFloat, QuotientsAndDecimalsRoundOnce)
{
    // The quotient keeps a sticky bit: with too few bits this rounds one ulp low.
    NumFloat x(kNumDoubleFormat, 0), y(kNumDoubleFormat, 0);
    x.from_double(0x1.512d7ece9a3efp+0);
    y.from_double(0x1.0266d7242e707p+0);
    x.divide(y);
    EXPECT_EQ(x.to_double(), 0x1.4e0b372da14a5p+0);

    // A subnormal dividend is normalised before the quotient is taken.
    NumFloat tiny(kNumDoubleFormat, 0), three(kNumDoubleFormat, 0);
    // 0x1.8p-1073 is 3 * 2^-1074, a subnormal, and 0x1.8p-1 is 0.75, so the exact quotient 4 *
    // 2^-1074 = 2^-1072 needs no rounding.
    tiny.from_double(0x1.8p-1073);
    three.from_double(0x1.8p-1);
    tiny.divide(three);
    EXPECT_EQ(tiny.to_double(), 0x1p-1072);

    NumFloat tenth(kNumDoubleFormat, 0);
    // 1 * 10^-1 must round to the same double as the literal 0.1.
    tenth.from_decimal(NumInteger(1), NumInteger(-1));
    EXPECT_EQ(tenth.to_double(), 0.1);

    // Far below the subnormals the remainder still decides a directed rounding.
    NumFloat far(kNumDoubleFormat, NUM_ROUND_UP);
    // 321 * 10^-889 lies hundreds of orders below the smallest subnormal, about 4.9e-324.
    // NUM_ROUND_UP still gives that subnormal because the value is nonzero.
    far.from_decimal(NumInteger(321), NumInteger(-889));
    EXPECT_EQ(far.to_double(), std::numeric_limits<double>::denorm_min());
}

TEST(NumFloat, OverflowCarryIsAnInfinity)
{
    // Rounding up out of the largest binade gives a real infinity, not a finite value whose
    // pattern only looks like one.
    NumFloat sum(kNumDoubleFormat, 0), half(kNumDoubleFormat, 0);
    // The largest double is (2^53 - 1) * 2^971, and 2^970 is exactly half its last unit. The tie
    // goes to even, and because that significand is odd, it rounds up out of the format.
    sum.from_double(1.7976931348623157e308);
    half.from_double(0x1p970);
    sum.add(half);
    EXPECT_TRUE(sum.is_infinite);
    // A real infinity orders above every finite value.
    EXPECT_TRUE(NumFloat::greater(sum, half));
    NumInteger truncated;
    // The truncation of an infinity gives zero.
    sum.to_integer(truncated);
    EXPECT_TRUE(truncated.is_zero());
}

TEST(NumFloat, ZerosNaNsAndEquality)
{
    // Signed zeros compare equal but are not identical, while a NaN is identical to itself yet
    // never equal.
    NumFloat plus = single(0), minus = single(0x80000000u), nan = single(0x7FC00000u);
    EXPECT_FALSE(NumFloat::less(minus, plus));
    EXPECT_TRUE(NumFloat::equal(minus, plus));
    EXPECT_FALSE(NumFloat::identical(minus, plus));
    EXPECT_TRUE(NumFloat::identical(nan, nan));
    EXPECT_FALSE(NumFloat::equal(nan, nan));
    EXPECT_TRUE(NumFloat::not_equal(nan, nan));
    EXPECT_TRUE(NumFloat::not_identical(minus, plus));
    // equals_integer accepts the first pattern as 3 but rejects minus zero as 0, so the sign of a
    // zero counts.
    EXPECT_TRUE(NumFloat::equals_integer(single(0x40400000u), 3));
    EXPECT_FALSE(NumFloat::equals_integer(minus, 0));

    NumFloat v(kNumDoubleFormat, 0);
    v.from_double(-2.5);
    NumInteger t;
    v.to_integer(t);
    // Conversion to an integer truncates toward zero, so -2.5 gives -2.
    EXPECT_EQ(t.to_int64(), -2);

    // A NaN keeps its sign through multiply; normalize clears it.
    NumFloat m(kNumDoubleFormat, 0), minusOne(kNumDoubleFormat, 0);
    m.from_double(-std::numeric_limits<double>::quiet_NaN());
    minusOne.from_double(-1.0);
    // Multiplying by -1 leaves the NaN's sign set; normalize then clears it.
    m.multiply(minusOne);
    EXPECT_TRUE(m.is_nan && m.negative);
    m.normalize();
    EXPECT_FALSE(m.negative);
}

// ---- exponents far apart and decimal exponents beyond the range ----

// A format whose exponents reach 2^38 and beyond.
const NumFormat kWideFormat = {10, 40};
// With 40 exponent bits the bias is 2^39 - 1, which is emax, and emin = 1 - bias = 2 - 2^39.
const int64_t kWideEmax = (int64_t(1) << 39) - 1;
const int64_t kWideEmin = 2 - (int64_t(1) << 39);
// 2^37: terms this far apart in exponent differ by far more than the 11 significant bits.
const int64_t kHuge = int64_t(1) << 37;

// n * 2^x, an infinity of n's sign ('i'), or minus zero ('z').
struct Term
{
    // n is a signed integer and x a binary exponent; kind 'f' is a plain finite n * 2^x.
    int64_t n, x;
    char kind;
};

NumFloat termValue(NumFormat format, int mode, const Term& t)
{
    NumFloat v(format, uint32_t(mode));
    // from_parts rounds n * 2^x into the format in its mode; a 'z' term uses n = 0 before its sign
    // is set.
    v.from_parts(NumInteger(t.kind == 'z' ? 0 : t.n), NumInteger(t.x));
    if (t.kind == 'i') {
        // An 'i' term replaces the value by an infinity, then takes n's sign.
        v.make_plus_infinity();
        v.negative = t.n < 0;
    }
    if (t.kind == 'z')
        v.negative = 1;
    return v;
}

// Text of the raw fields (sign, significand and exponent), not the value, so a failure shows which
// field differs.
std::string describe(const NumFloat& v)
{
    if (v.is_nan)
        return "NaN";
    std::string sign = v.negative ? "-" : "+";
    if (v.is_infinite)
        return sign + "inf";
    return sign + num_integer_to_text(v.significand, 10) + " E " +
           num_integer_to_text(v.exponent, 10);
}

// Sums and differences of exponents far apart must match the exact sum rounded once, with one
// expected term per mode.
TEST(NumFloatWideExponents, FarTermsRoundAsTheExactSum)
{
    // 2047 = 2^11 - 1 fills all 11 significant bits, so largest is the largest finite value.
    // smallest, 1 * 2^(emin - 10), is the smallest subnormal.
    const Term largest = {2047, kWideEmax - 10, 'f'};
    const Term smallest = {1, kWideEmin - 10, 'f'};
    const struct
    {
        Term a;
        int op;
        Term b;
        // For 2^kHuge + 1 the exact sum lies just above 2^kHuge. Three modes give 2^kHuge, and
        // rounding up gives 1025 * 2^(kHuge - 10), one unit higher; for 2^kHuge - 1 the step below
        // is 2047 * 2^(kHuge - 11).
        Term want[4]; // by mode: nearest, down, up, toward zero
    } cases[] = {
        // 2^(2^37) + 1 once gave 2, and minus 1 gave +0.
        {{1, kHuge, 'f'},
         NUM_OP_ADD,
         {1, 0, 'f'},
         {{1, kHuge, 'f'}, {1, kHuge, 'f'}, {1025, kHuge - 10, 'f'}, {1, kHuge, 'f'}}},
        {{1, kHuge, 'f'},
         NUM_OP_SUBTRACT,
         {1, 0, 'f'},
         {{1, kHuge, 'f'}, {2047, kHuge - 11, 'f'}, {1, kHuge, 'f'}, {2047, kHuge - 11, 'f'}}},
        {{-1, kHuge, 'f'},
         NUM_OP_ADD,
         {1, 0, 'f'},
         {{-1, kHuge, 'f'}, {-1, kHuge, 'f'}, {-2047, kHuge - 11, 'f'}, {-2047, kHuge - 11, 'f'}}},
        {{-1, kHuge, 'f'},
         NUM_OP_SUBTRACT,
         {1, 0, 'f'},
         {{-1, kHuge, 'f'}, {-1025, kHuge - 10, 'f'}, {-1, kHuge, 'f'}, {-1, kHuge, 'f'}}},
        // The far term first.
        {{1, 0, 'f'},
         NUM_OP_ADD,
         {1, kHuge, 'f'},
         {{1, kHuge, 'f'}, {1, kHuge, 'f'}, {1025, kHuge - 10, 'f'}, {1, kHuge, 'f'}}},
        {{1, 0, 'f'},
         NUM_OP_SUBTRACT,
         {1, kHuge, 'f'},
         {{-1, kHuge, 'f'}, {-1, kHuge, 'f'}, {-2047, kHuge - 11, 'f'}, {-2047, kHuge - 11, 'f'}}},
        // A significand that is not a power of two, and a tiny term that is not one either.
        {{-1537, kHuge - 10, 'f'},
         NUM_OP_ADD,
         {-3, -kHuge, 'f'},
         {{-1537, kHuge - 10, 'f'},
          {-1538, kHuge - 10, 'f'},
          {-1537, kHuge - 10, 'f'},
          {-1537, kHuge - 10, 'f'}}},
        // The smallest subnormal beside 1, across the whole range.
        {smallest,
         NUM_OP_ADD,
         {1, 0, 'f'},
         {{1, 0, 'f'}, {1, 0, 'f'}, {1025, -10, 'f'}, {1, 0, 'f'}}},
        {{1, 0, 'f'},
         NUM_OP_SUBTRACT,
         smallest,
         {{1, 0, 'f'}, {2047, -11, 'f'}, {1, 0, 'f'}, {2047, -11, 'f'}}},
        // The largest value and 1: a carry out of the top binade by the mode.
        {largest, NUM_OP_ADD, {1, 0, 'f'}, {largest, largest, {1, 0, 'i'}, largest}},
        {{-2047, kWideEmax - 10, 'f'},
         NUM_OP_SUBTRACT,
         {1, 0, 'f'},
         {{-2047, kWideEmax - 10, 'f'},
          {-1, 0, 'i'},
          {-2047, kWideEmax - 10, 'f'},
          {-2047, kWideEmax - 10, 'f'}}},
        // Zeros far from the other term: the term itself, with no alignment.
        {{1, kHuge, 'f'},
         NUM_OP_ADD,
         {0, 0, 'z'},
         {{1, kHuge, 'f'}, {1, kHuge, 'f'}, {1, kHuge, 'f'}, {1, kHuge, 'f'}}},
        {{0, 0, 'z'},
         NUM_OP_SUBTRACT,
         smallest,
         {{-1, smallest.x, 'f'},
          {-1, smallest.x, 'f'},
          {-1, smallest.x, 'f'},
          {-1, smallest.x, 'f'}}},
        // Terms near each other keep the exact road and its zero signs.
        {{1, kHuge, 'f'},
         NUM_OP_ADD,
         {1, kHuge - 11, 'f'},
         {{1, kHuge, 'f'}, {1, kHuge, 'f'}, {1025, kHuge - 10, 'f'}, {1, kHuge, 'f'}}},
        {{1, kHuge, 'f'},
         NUM_OP_SUBTRACT,
         {1, kHuge, 'f'},
         {{0, 0, 'f'}, {0, 0, 'z'}, {0, 0, 'f'}, {0, 0, 'f'}}},
    };
    for (const auto& c : cases) {
        for (int mode = 0; mode < 4; mode++) {
            // Operands and the expected result are built in the same mode, and the result must
            // match field for field.
            NumFloat value = termValue(kWideFormat, mode, c.a);
            value.apply(termValue(kWideFormat, mode, c.b), c.op);
            NumFloat want = termValue(kWideFormat, mode, c.want[mode]);
            EXPECT_TRUE(NumFloat::identical(value, want))
                << c.a.n << "*2^" << c.a.x << (c.op == NUM_OP_ADD ? " + " : " - ") << c.b.n << "*2^"
                << c.b.x << " mode " << mode << ": got " << describe(value) << ", want "
                << describe(want);
        }
    }
}

// A random significand of exactly bits bits (1 to 2^bits - 1 when subnormal is set), with
// the two ends of a binade among them.
NumInteger randomSignificand(std::mt19937_64& rng, uint32_t bits, bool subnormal)
{
    if (subnormal)
        bits = 1 + uint32_t(rng() % bits);
    // The leading 1 fixes the length. The rest is all zeros (a power of two) or all ones (the top
    // of a binade), one chance in four each, and otherwise random.
    std::string text(bits, '0');
    text[0] = '1';
    int shape = int(rng() % 4);
    for (uint32_t i = 1; i < bits; i++)
        text[i] = shape == 0 ? '0' : shape == 1 ? '1' : char('0' + rng() % 2);
    return NumInteger(text.c_str(), 2);
}

// Random pairs with a chosen exponent gap in five formats, compared with the exact integer sum
// rounded by from_parts.
TEST(NumFloatWideExponents, FoldedSumsMatchTheExactRoad)
{
    // Distances from 0 to a little beyond twice the significand: the far term is folded into a
    // sticky bit above some distance and shifted into place below it; both must round alike.
    const NumFormat formats[] = {{4, 4}, {10, 40}, {23, 8}, {52, 11}, {112, 15}};
    std::mt19937_64 rng(1911);
    long cases = numtest::caseCount(20000);
    for (long i = 0; i < cases; i++) {
        const NumFormat format = formats[i % 5];
        const uint32_t f = format.fraction_bits;
        const int64_t bias = (int64_t(1) << (format.exponent_bits - 1)) - 1;
        const int64_t emin = 1 - bias, emax = bias;
        int mode = int(rng() % 4);
        int op = rng() % 2 ? NUM_OP_ADD : NUM_OP_SUBTRACT;
        // distance runs from 0 to 2f + 11, covering terms that overlap, that just touch and that
        // lie apart by more than twice the significand.
        int64_t distance = int64_t(rng() % (2 * f + 12));
        // The higher term near the top, the bottom or anywhere; the lower one distance below.
        int64_t span = emax - emin - distance;
        // Skips distances the exponent range cannot hold, such as 19 in {4,4}, where emax - emin
        // is 13.
        if (span < 0)
            continue;
        int64_t where = rng() % 3;
        // Choice 0 puts the higher term within 3 of emax, choice 1 within 3 above emin + distance,
        // and choice 2 anywhere that leaves room for the lower one.
        int64_t highE = where == 0   ? emax - int64_t(rng() % 4)
                        : where == 1 ? emin + distance + int64_t(rng() % 4)
                                     : emin + distance + int64_t(rng() % uint64_t(span + 1));
        highE = std::min(highE, emax);
        int64_t lowE = highE - distance;
        if (lowE < emin)
            continue;
        // A subnormal term needs exponent emin; half of those get a short significand.
        bool highSub = highE == emin && rng() % 2;
        bool lowSub = lowE == emin && rng() % 2;
        NumFloat high(format, uint32_t(mode)), low(format, uint32_t(mode));
        // The fields are set directly, not by rounding. A normal significand has f + 1 bits,
        // hidden bit included; a subnormal has at most f.
        high.significand = randomSignificand(rng, highSub ? f : f + 1, highSub);
        high.exponent = NumInteger(highE);
        high.negative = rng() % 2;
        low.significand = randomSignificand(rng, lowSub ? f : f + 1, lowSub);
        low.exponent = NumInteger(lowE);
        low.negative = rng() % 2;
        // The lower term goes first half the time, so both operand orders are tried.
        bool lowFirst = rng() % 2;
        NumFloat value(lowFirst ? low : high);
        value.apply(lowFirst ? high : low, op);

        // The exact road: the whole sum in units of the lower term, rounded once.
        NumInteger h = num_shift_left(high.significand, uint64_t(distance));
        NumInteger l(low.significand);
        // The second term is the one subtracted.
        bool highMinus = (high.negative != 0) != (lowFirst && op == NUM_OP_SUBTRACT);
        bool lowMinus = (low.negative != 0) != (!lowFirst && op == NUM_OP_SUBTRACT);
        if (highMinus)
            h.negate();
        if (lowMinus)
            l.negate();
        h.add(l);
        // Exact cancellation is skipped because a zero's sign depends on the mode and the operand
        // signs, not on this integer.
        if (h.is_zero())
            continue;
        NumFloat want(format, uint32_t(mode));
        // from_parts rounds the exact integer sum once, and value must be identical to that
        // result.
        want.from_parts(h, NumInteger(lowE - int64_t(f)));
        ASSERT_TRUE(NumFloat::identical(value, want))
            << "format " << f << "/" << format.exponent_bits << ": "
            << describe(lowFirst ? low : high) << (op == NUM_OP_ADD ? " + " : " - ")
            << describe(lowFirst ? high : low) << " mode " << mode << ": got " << describe(value)
            << ", want " << describe(want);
    }
}

TEST(NumFloatWideExponents, ScalesBeyond64BitsAreTakenWhole)
{
    // In 70 exponent bits: 2^-(2^64) truncates to 0, not to the 1 of its scale modulo 2^64;
    // 1536 * 2^(2^64 + 5) has no integer a value can hold.
    const NumFormat wider = {10, 70};
    // 2^64, a scale no 64-bit integer holds.
    NumInteger twoTo64 = num_shift_left(NumInteger(1), 64);
    NumInteger scale(twoTo64);
    scale.negate();
    NumFloat tiny(wider, 0);
    // 1 * 2^-(2^64) fits the 70-bit exponent range, and its truncation must be 0.
    tiny.from_parts(NumInteger(1), scale);
    // It starts at 7 so the assertion shows that to_integer overwrote it.
    NumInteger truncated(7);
    tiny.to_integer(truncated);
    EXPECT_TRUE(truncated.is_zero()) << num_integer_to_text(truncated, 10);
    NumFloat huge(wider, 0);
    // 1536 * 2^(2^64 + 5): its integer would need more than 2^64 bits, so to_integer is expected
    // to throw std::bad_alloc.
    huge.from_parts(NumInteger(1536), NumInteger(twoTo64).add(uint64_t(5)));
    EXPECT_THROW(huge.to_integer(truncated), std::bad_alloc);
}

TEST(NumFloat, DecimalExponentsDecidedBySizeAlone)
{
    // 2^63 and 10^29, decimal exponents that no 64-bit signed integer holds.
    const std::string k2p63 = "9223372036854775808";
    const std::string k10p29 = "100000000000000000000000000000";
    // Results by mode (nearest, down, up, toward zero): 'i' infinity, 'l' largest finite, 'z'
    // zero, 't' smallest subnormal, each with the sign of N; 'v' the double value; 'x'
    // std::bad_alloc; '?' not checked.
    const struct
    {
        NumFormat format;
        std::string n, k;
        // One letter per mode, in the order nearest, down, up, toward zero. For example, 1e2^63 as
        // "ilil" overflows to infinity in nearest and up, and to the largest finite value
        // otherwise.
        const char* want;
        double value;
    } cases[] = {
        {kNumDoubleFormat, "1", k2p63, "ilil", 0},
        {kNumDoubleFormat, "-1", k2p63, "iill", 0},
        {kNumDoubleFormat, "1", "-" + k2p63, "zztz", 0},
        {kNumDoubleFormat, "-7", "-" + k2p63, "ztzz", 0},
        {kNumDoubleFormat, "1", "2000000", "ilil", 0},
        {kNumDoubleFormat, "1", "-2000000", "zztz", 0},
        {kNumDoubleFormat, "3", k10p29, "ilil", 0},
        {kNumDoubleFormat, "-3", "-" + k10p29, "ztzz", 0},
        // Taken whole: modulo 2^64 these would be 10^5 and 10^1.
        {kNumDoubleFormat, "1", "18446744073709551621", "ilil", 0},
        {kNumDoubleFormat, "1", "-18446744073709551615", "zztz", 0},
        {kNumDoubleFormat, "0", k10p29, "zzzz", 0},
        {kNumDoubleFormat, "0", "-" + k2p63, "zzzz", 0},
        // Either side of the bounds, computed or decided.
        {kNumDoubleFormat, "1", "342", "ilil", 0},
        {kNumDoubleFormat, "1", "341", "ilil", 0},
        {kNumDoubleFormat, "1", "308", "v???", 1e308},
        {kNumDoubleFormat, "25", "-325", "tztz", 0},
        {kNumDoubleFormat, "1", "-324", "zztz", 0},
        {kNumDoubleFormat, "1", "-359", "zztz", 0},
        // A long N moves the lower bound: 10^400 * 10^-700.
        {kNumDoubleFormat, "1" + std::string(400, '0'), "-700", "v???", 1e-300},
        {kNumSingleFormat, "1", k2p63, "ilil", 0},
        {kNumSingleFormat, "-1", "-" + k2p63, "ztzz", 0},
        {kWideFormat, "1", k2p63, "ilil", 0},
        {kWideFormat, "1", "-" + k2p63, "zztz", 0},
        {kWideFormat, "1", "1000000000000", "ilil", 0},
        // Not decided by K alone, and 5^K is beyond any value.
        {kWideFormat, "1", "100000000000", "xxxx", 0},
    };
    // Captures stderr so the final check can require that no case writes anything there.
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        for (int mode = 0; mode < 4; mode++) {
            char kind = c.want[mode];
            NumFloat value(c.format, uint32_t(mode));
            NumInteger n(c.n.c_str(), 10), k(c.k.c_str(), 10);
            // N is cut to 20 characters because one N has 401 digits.
            std::string what = c.n.substr(0, 20) + "e" + c.k + " mode " + std::to_string(mode);
            if (kind == 'x') {
                EXPECT_THROW(value.from_decimal(n, k), std::bad_alloc) << what;
                continue;
            }
            value.from_decimal(n, k);
            // The expected value uses the same format and mode; a 'z' case leaves it as
            // constructed.
            NumFloat want(c.format, uint32_t(mode));
            if (kind == 'i')
                want.make_plus_infinity();
            else if (kind == 'l')
                want.make_largest();
            else if (kind == 't')
                want.decode_bits(NumInteger(1));
            else if (kind == 'v')
                want.from_double(c.value);
            else if (kind == '?')
                continue;
            // Each expected result takes N's sign, so "-1" gives a negative infinity or largest
            // value, and "0" a plus zero.
            want.negative = n.is_negative();
            EXPECT_TRUE(NumFloat::identical(value, want))
                << what << ": got " << describe(value) << ", want " << describe(want);
        }
    }
    // No case may write to stderr.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
