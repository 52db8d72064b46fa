// The plain floating functions against the hardware under fesetround in each mode (NaNs compared
// by kind, zeros by sign), and against MPFR for decimal pairs, which the hardware cannot round.
#include <gtest/gtest.h>

#include <mpfr.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "num_float.h"
#include "num_float_ops.h"
#include "numeric_oracle.h"

namespace {

// Index i is the mode code passed to the functions under test: 0 nearest, 1 downward, 2 upward, 3
// toward zero. The same index drives hardware() here and the MPFR table in mpfrDecimal, so the
// three orders must agree.
const int kHardwareMode[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};
// Indexed by the same op code as hardware(): 0 mul, 1 add, 2 div, 3 sub. It is used only in
// failure messages.
const char* const kOpName[] = {"mul", "add", "div", "sub"};

// Computes a op b on the hardware in the requested mode, then puts the mode back to nearest. This
// keeps every other computation in the test, including gtest's own, in the default mode.
template <typename T> T hardware(int op, int mode, T a, T b)
{
    // The volatile copies keep the compiler from folding the operation at compile time or moving
    // it outside the fesetround window, where it would be rounded to nearest instead of in the
    // requested mode.
    volatile T x = a, y = b;
    fesetround(kHardwareMode[mode]);
    T r = op == 0 ? x * y : op == 1 ? x + y : op == 2 ? x / y : x - y;
    // Storing into a volatile T forces the rounded result into memory while the requested mode is
    // still set.
    volatile T out = r;
    fesetround(FE_TONEAREST);
    return out;
}

// Writes the value as a hexadecimal floating literal, so failures show the exact bits. Widening
// float to double is exact, so nothing is lost.
template <typename T> std::string hex(T v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", double(v));
    return text;
}

// Any NaN matches any NaN, regardless of sign or payload. Other values must match bit for bit, so
// +0 and -0 differ, which operator== would not catch.
template <typename T>::testing::AssertionResult sameValue(T got, T want)
{
    if (std::isnan(want) ? std::isnan(got) : std::memcmp(&got, &want, sizeof got) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << hex(got) << ", want " << hex(want);
}

// Random patterns, boundary values, subnormals and operands near each other (cancellation).
template <typename T, typename Bits> T randomValue(std::mt19937_64& rng, T other)
{
    // The stored significand width: 52 for double, 23 for float.
    const int fraction = std::numeric_limits<T>::digits - 1;
    const int width = int(sizeof(T) * 8);
    const Bits one = 1;
    Bits bits = Bits(rng());
    switch (rng() % 6) {
    case 0: {
        const T special[] = {T(0),
                             -T(0),
                             std::numeric_limits<T>::infinity(),
                             -std::numeric_limits<T>::infinity(),
                             std::numeric_limits<T>::quiet_NaN(),
                             std::numeric_limits<T>::denorm_min(),
                             -std::numeric_limits<T>::max(),
                             std::numeric_limits<T>::min(),
                             T(1),
                             T(-3)};
        return special[rng() % 10];
    }
    case 1: // subnormal
        // Keeping only fraction bits leaves the exponent field zero, so the result is a subnormal,
        // or a zero when all kept bits are clear. The next line gives it a random sign.
        bits &= (one << fraction) - 1;
        bits |= Bits(rng() % 2) << (width - 1);
        break;
    case 2: { // near the other operand
        Bits near;
        std::memcpy(&near, &other, sizeof near);
        // Offsets the other operand's bit pattern by up to ±1000, sometimes scaled by up to 64, so
        // results can cross into neighbouring exponents. Negative offsets wrap in the unsigned
        // Bits. Example: other = 1.0 (0x3FF0000000000000) with offset -3 gives 0x3FEFFFFFFFFFFFFD,
        // just under 1. Then a - b cancels almost every bit.
        bits = near + Bits(int64_t(rng() % 2000) - 1000) * Bits(rng() % 2 ? 1 : (rng() % 64 + 1));
        break;
    }
    case 3: // small exponents around 1, both signs
        // max_exponent - 1 is the exponent bias (1023 or 127). A biased exponent of bias-30 to
        // bias+29 gives magnitudes from 2^-30 up to just below 2^30. The fraction bits stay
        // random.
        bits = (bits & ((one << fraction) - 1)) |
               (Bits((std::numeric_limits<T>::max_exponent - 1) + (rng() % 60) - 30) << fraction) |
               (Bits(rng() % 2) << (width - 1));
        break;
    // Cases 4 and 5 keep the raw random pattern, which covers NaNs, infinities, and huge and tiny
    // normals.
    default:
        break;
    }
    T v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

template <typename T, typename Bits, typename Apply>
void compareWithHardware(uint64_t seed, Apply apply)
{
    std::mt19937_64 rng(seed);
    long cases = numtest::caseCount(20000);
    // Chains the cases: a may be drawn near the previous b, and b near a.
    T previous = T(1);
    for (long i = 0; i < cases; i++) {
        T a = randomValue<T, Bits>(rng, previous);
        T b = randomValue<T, Bits>(rng, a);
        previous = b;
        // Each pair is checked in all 4 operations × 4 modes, 16 comparisons. apply gets the same
        // op and mode codes as hardware().
        for (int op = 0; op < 4; op++) {
            for (int mode = 0; mode < 4; mode++) {
                ASSERT_TRUE(sameValue(apply(op, mode, a, b), hardware(op, mode, a, b)))
                    << hex(a) << " " << kOpName[op] << " " << hex(b) << " mode " << mode;
            }
        }
    }
}

TEST(NumFloatOpsVsHardware, DoublesInEveryMode)
{
    compareWithHardware<double, uint64_t>(1905, num_double_apply);
}

TEST(NumFloatOpsVsHardware, FloatsInEveryMode)
{
    compareWithHardware<float, uint32_t>(1906, num_float_apply);
}

TEST(NumFloatOpsVsHardware, NamedEntriesForwardToTheWorkers)
{
    typedef double (*DoubleOp)(double, double);
    typedef double (*DoubleRounded)(int, double, double);
    typedef float (*FloatOp)(float, float);
    typedef float (*FloatRounded)(int, float, float);
    typedef long double (*LongOp)(long double, long double);
    typedef long double (*LongRounded)(int, long double, long double);
    const DoubleOp doubleOps[] = {num_double_mul, num_double_add, num_double_div, num_double_sub};
    const DoubleRounded doubleRounded[] = {num_double_mul_rounded, num_double_add_rounded,
                                           num_double_div_rounded, num_double_sub_rounded};
    const FloatOp floatOps[] = {num_float_mul, num_float_add, num_float_div, num_float_sub};
    const FloatRounded floatRounded[] = {num_float_mul_rounded, num_float_add_rounded,
                                         num_float_div_rounded, num_float_sub_rounded};
    const LongOp longOps[] = {num_ldouble_mul, num_ldouble_add, num_ldouble_div, num_ldouble_sub};
    const LongRounded longRounded[] = {num_ldouble_mul_rounded, num_ldouble_add_rounded,
                                       num_ldouble_div_rounded, num_ldouble_sub_rounded};
    std::mt19937_64 rng(1907);
    for (int i = 0; i < 200; i++) {
        double a = randomValue<double, uint64_t>(rng, 1.0);
        double b = randomValue<double, uint64_t>(rng, a);
        float fa = float(a), fb = float(b);
        // Long doubles differing only beyond double precision act as their doubles.
        long double la = (long double)a * (1 + 0x1p-60L), lb = b;
        for (int op = 0; op < 4; op++) {
            // i % 5 cycles through codes 0 to 4. The rounded entries are expected to treat 4,
            // which names no mode, as nearest, so hw maps it to table index 0.
            int mode = i % 5; // 4 is no mode: nearest
            int hw = mode == 4 ? 0 : mode;
            ASSERT_TRUE(sameValue(doubleOps[op](a, b), hardware(op, 0, a, b)));
            ASSERT_TRUE(sameValue(doubleRounded[op](mode, a, b), hardware(op, hw, a, b)));
            ASSERT_TRUE(sameValue(floatOps[op](fa, fb), hardware(op, 0, fa, fb)));
            ASSERT_TRUE(sameValue(floatRounded[op](mode, fa, fb), hardware(op, hw, fa, fb)));
            // Both sides are narrowed to double, so the long-double entries are checked only as
            // far as double precision shows.
            ASSERT_TRUE(sameValue(double(longOps[op](la, lb)), hardware(op, 0, double(la), b)));
            ASSERT_TRUE(
                sameValue(double(longRounded[op](mode, la, lb)), hardware(op, hw, double(la), b)));
        }
        // An unknown code returns the first operand, a NaN as the quiet NaN of its sign.
        ASSERT_TRUE(sameValue(num_double_apply(7, 0, a, b), a));
    }
    double negativeNan = -std::numeric_limits<double>::quiet_NaN();
    double back = num_double_apply(9, 0, negativeNan, 1.0);
    uint64_t bits;
    std::memcpy(&bits, &back, sizeof bits);
    // The raw bits are compared because sameValue accepts any NaN. The pattern is the sign bit, an
    // all-ones exponent and only the top fraction bit set.
    EXPECT_EQ(bits, 0xFFF8000000000000ull);
}

template <typename T> T convertUnder(int mode, T (*convert)(int64_t), int64_t value)
{
    fesetround(kHardwareMode[mode]);
    volatile T out = convert(value);
    fesetround(FE_TONEAREST);
    return out;
}

TEST(NumFloatOpsVsHardware, ConversionsInEveryMode)
{
    std::mt19937_64 rng(1908);
    long cases = numtest::caseCount(20000);
    for (long i = 0; i < cases; i++) {
        // Shifting right by a random count spreads values over every bit length. This gives exact
        // small integers as well as values that must round: above 2^53 for double and above 2^24
        // for float.
        int64_t s = int64_t(rng() >> (rng() % 64));
        if (rng() % 2)
            s = -s;
        uint64_t u = rng() >> (rng() % 64);
        double d = randomValue<double, uint64_t>(rng, 1.0);
        for (int mode = 0; mode < 4; mode++) {
            // Volatile inputs make the conversions run at run time, under the mode set on the next
            // line.
            volatile int64_t vs = s;
            volatile uint64_t vu = u;
            volatile double vd = d;
            fesetround(kHardwareMode[mode]);
            double sd = double(vs);
            float sf = float(vs);
            double ud = double(vu);
            float uf = float(vu);
            float df = float(vd);
            // The results are stored through volatile before the mode is reset, so they keep the
            // mode's rounding.
            volatile double outSd = sd, outUd = ud;
            volatile float outSf = sf, outUf = uf, outDf = df;
            fesetround(FE_TONEAREST);
            ASSERT_TRUE(sameValue(num_int_to_double(s, mode), double(outSd))) << s << " " << mode;
            ASSERT_TRUE(sameValue(num_int_to_float(s, mode), float(outSf))) << s << " " << mode;
            ASSERT_TRUE(sameValue(num_uint_to_double(u, mode), double(outUd))) << u << " " << mode;
            ASSERT_TRUE(sameValue(num_uint_to_float(u, mode), float(outUf))) << u << " " << mode;
            ASSERT_TRUE(sameValue(num_double_to_float(mode, d), float(outDf)))
                << hex(d) << " " << mode;
            // num_int_to_real with selector 0 is expected to match the float conversion, and with
            // selector 1 the double conversion. Both sides are widened to double for the
            // comparison.
            ASSERT_TRUE(sameValue(double(num_int_to_real(s, 0, mode)), double(float(outSf))));
            ASSERT_TRUE(sameValue(double(num_int_to_real(s, 1, mode)), double(outSd)));
            ASSERT_TRUE(sameValue(double(num_uint_to_ldouble(u, mode)), double(outUd)));
        }
        // Truncation: the hardware's conversion within range, the narrowing as C casts.
        if (std::fabs(d) < 0x1p63) {
            int64_t t = int64_t(d);
            ASSERT_EQ(num_double_to_int(d), t) << hex(d);
            // The narrow kinds are expected to equal the 64-bit truncation cast to the narrow
            // type, which wraps modulo 2^8, 2^16 or 2^32.
            ASSERT_EQ(num_double_to_int_kind(NUM_INT_KIND_S8, d), int8_t(t)) << hex(d);
            ASSERT_EQ(num_double_to_int_kind(NUM_INT_KIND_U16, d), uint16_t(t)) << hex(d);
            ASSERT_EQ(num_double_to_int_kind(NUM_INT_KIND_U32, d), uint32_t(t)) << hex(d);
            ASSERT_EQ(num_float_to_int(float(d)), int64_t(float(d))) << hex(d);
        }
    }
}

// MPFR rounding of a decimal text into a binary format, subnormals included.
template <typename T> T mpfrDecimal(const std::string& text, int mode)
{
    // Same order as kHardwareMode, so a mode index means the same direction for MPFR and for the
    // hardware.
    const mpfr_rnd_t rnd[] = {MPFR_RNDN, MPFR_RNDD, MPFR_RNDU, MPFR_RNDZ};
    const bool isDouble = sizeof(T) == sizeof(double);
    mpfr_exp_t oldMin = mpfr_get_emin(), oldMax = mpfr_get_emax();
    // MPFR writes a number as m·2^e with 0.5 ≤ m < 1. For double, the smallest subnormal 2^-1074
    // then has e = -1073, and every finite value is below 2^1024 (e = 1024). For float the bounds
    // are 2^-149 (e = -148) and 2^128.
    mpfr_set_emin(isDouble ? -1073 : -148);
    mpfr_set_emax(isDouble ? 1024 : 128);
    mpfr_t x;
    mpfr_init2(x, isDouble ? 53 : 24);
    // strtofr rounds to 53 or 24 bits. check_range applies overflow and underflow against the
    // narrowed range. subnormalize then re-rounds tiny values to the fewer bits a subnormal has,
    // using the ternary result so nothing is rounded twice.
    int inexact = mpfr_strtofr(x, text.c_str(), nullptr, 10, rnd[mode]);
    inexact = mpfr_check_range(x, inexact, rnd[mode]);
    mpfr_subnormalize(x, inexact, rnd[mode]);
    // x already fits the target format, so this conversion is exact.
    T result = isDouble ? T(mpfr_get_d(x, rnd[mode])) : T(mpfr_get_flt(x, rnd[mode]));
    mpfr_clear(x);
    // MPFR's exponent range is shared state, so the caller's range is restored.
    mpfr_set_emin(oldMin);
    mpfr_set_emax(oldMax);
    return result;
}

template <typename T>
void compareDecimalsWithMpfr(uint64_t seed, NumFormat format, int exponentSpan, int exponentLow)
{
    std::mt19937_64 rng(seed);
    long cases = numtest::caseCount(3000);
    for (long i = 0; i < cases; i++) {
        std::string digits;
        int count = 1 + int(rng() % 40);
        for (int d = 0; d < count; d++)
            digits.push_back(char('0' + rng() % 10));
        if (rng() % 4 == 0) // a halfway-looking tail
            digits += "5000000000000000000000000000";
        // An integer has no negative zero: a zero significand gets no sign.
        bool zero = digits.find_first_not_of('0') == std::string::npos;
        std::string n = (!zero && rng() % 2 ? "-" : "") + digits;
        // Double exponents run from -960 to 359 and float exponents from -130 to 49. With up to 68
        // digits, the cases reach underflow to zero, subnormals, normals and overflow.
        int k = exponentLow + int(rng() % uint64_t(exponentSpan));
        std::string text = n + "e" + std::to_string(k);
        for (int mode = 0; mode < 4; mode++) {
            // The mode index doubles as NumFloat's rounding code, matching the MPFR mode chosen in
            // mpfrDecimal.
            NumFloat value(format, uint32_t(mode));
            value.from_decimal(NumInteger(n.c_str(), 10), NumInteger(k));
            T got = sizeof(T) == sizeof(double) ? T(value.to_double()) : T(value.to_float());
            ASSERT_TRUE(sameValue(got, mpfrDecimal<T>(text, mode))) << text << " mode " << mode;
        }
    }
}

TEST(NumFloatVsMpfr, DecimalPairsToDoubleInEveryMode)
{
    compareDecimalsWithMpfr<double>(1909, kNumDoubleFormat, 1320, -960);
}

TEST(NumFloatVsMpfr, DecimalPairsToFloatInEveryMode)
{
    compareDecimalsWithMpfr<float>(1910, kNumSingleFormat, 180, -130);
}

TEST(NumFloatOps, RoundingModeCases)
{
    EXPECT_EQ(num_double_div(0x1.512d7ece9a3efp+0, 0x1.0266d7242e707p+0), 0x1.4e0b372da14a5p+0);
    EXPECT_EQ(num_float_add(std::numeric_limits<float>::denorm_min(), 0.0f),
              std::numeric_limits<float>::denorm_min());
    // Mode 1 (downward) makes an exact zero sum negative, as IEEE 754 requires.
    EXPECT_TRUE(std::signbit(num_float_add_rounded(1, 1.0f, -1.0f)));
    // Nearest, upward, toward zero and the out-of-range code 17 all give +0.
    for (int mode : {0, 2, 3, 17})
        EXPECT_FALSE(std::signbit(num_float_add_rounded(mode, 1.0f, -1.0f))) << mode;
    // 1/3 truncated to 53 bits. The dropped tail 0x0.555… of an ulp is below one half, so nearest,
    // downward and toward zero give this value, and only upward gives the next double.
    const double third = 0x1.5555555555555p-2;
    for (int mode : {0, 1, 3})
        EXPECT_EQ(num_double_div_rounded(mode, 1.0, 3.0), third) << mode;
    EXPECT_EQ(num_double_div_rounded(2, 1.0, 3.0), std::nextafter(third, 1.0));
    const double largest = std::numeric_limits<double>::max();
    // DBL_MAX is far above FLT_MAX. Nearest overflows to infinity, while toward zero stops at
    // FLT_MAX.
    EXPECT_EQ(num_double_to_float(0, largest), std::numeric_limits<float>::infinity());
    EXPECT_EQ(num_double_to_float(3, largest), std::numeric_limits<float>::max());
    // 2^24 + 1 needs 25 bits and lies halfway between 2^24 and 2^24 + 2. Nearest-even picks 2^24,
    // and upward (mode 2) picks 2^24 + 2.
    EXPECT_EQ(num_int_to_float((1 << 24) + 1, 0), 16777216.0f);
    EXPECT_EQ(num_int_to_float((1 << 24) + 1, 2), 16777218.0f);
    // 300.7 truncates to 300, which wraps modulo 256 to 44.
    EXPECT_EQ(num_double_to_int_kind(NUM_INT_KIND_U8, 300.7), 44);
    // -129.5 truncates to -129, which wraps to -129 + 256 = 127.
    EXPECT_EQ(num_double_to_int_kind(NUM_INT_KIND_S8, -129.5), 127);
    for (int kind = 0; kind < 7; kind++)
        EXPECT_EQ(num_double_to_int_kind(kind, std::nan("")), 0);
    EXPECT_EQ(num_double_to_int(1e30), int64_t(0x4675000000000000ull)); // low 64 bits wrap
    EXPECT_EQ(num_ldouble_to_double(1.5L), 1.5);
    // Upward rounding lifts 1 + 2^-40 to the next float above 1, which is 1 + 2^-23.
    EXPECT_EQ(num_ldouble_to_float(2, 1.0L + 0x1p-40L), 1.0f + 0x1p-23f);
    EXPECT_EQ(num_return_zero(), 0);
    num_do_nothing();
}

} // namespace
