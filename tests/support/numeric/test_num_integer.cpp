// NumInteger against GMP over generated operands, and the fixed rules GMP cannot show
// (capacities, borrowed views, the division-by-zero message).
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "num_integer.h"
#include "numeric_oracle.h"

namespace {

using numtest::Mpz;
using numtest::toMpz;

// A capacity is either 0, as a borrowed view has, or one of 6, 14, 22, 30…, that is 8n − 2 for n ≥
// 1.
bool capacityByRule(uint32_t capacity)
{
    return capacity == 0 || (capacity >= 6 && (capacity + 2) % 8 == 0);
}

// The invariants and the value, checked against GMP.
::testing::AssertionResult same(const NumInteger& value, const mpz_t expected)
{
    // The representation is checked before the value: no leading zero limb, zero is never
    // negative, and the capacity follows the rule and holds the length unless it is a view.
    if (value.length != 0 && value.limbs[value.length - 1] == 0)
        return ::testing::AssertionFailure() << "leading zero limb";
    if (value.length == 0 && !value.nonnegative)
        return ::testing::AssertionFailure() << "negative zero";
    if (!capacityByRule(value.capacity) || (value.capacity != 0 && value.capacity < value.length))
        return ::testing::AssertionFailure() << "capacity " << value.capacity;
    Mpz got;
    toMpz(got.v, value);
    if (mpz_cmp(got.v, expected) != 0)
        return ::testing::AssertionFailure()
               << "got " << numtest::mpzText(got.v) << ", want " << numtest::mpzText(expected);
    return ::testing::AssertionSuccess();
}

int sign(int x)
{
    // mpz_cmp may return any negative or positive int, so it is reduced to -1, 0 or 1 before being
    // compared with compare().
    return (x > 0) - (x < 0);
}

int64_t randomInt64(std::mt19937_64& rng)
{
    static const int64_t kBoundary[] = {
        0, 1, -1, INT64_MIN, INT64_MAX, 0xFFFFFFFFll, -0x80000000ll};
    // A third of the draws are boundary values, including the 32-bit limb edges 0xFFFFFFFF and
    // -2^31. The rest are random words shifted right by 0 to 63 bits, so every magnitude appears.
    return rng() % 3 == 0 ? kBoundary[rng() % 7] : int64_t(rng() >> (rng() % 64));
}

TEST(NumIntegerVsGmp, ArithmeticComparisonAndDivision)
{
    std::mt19937_64 rng(1901);
    long cases = numtest::caseCount(4000);
    Mpz a, b, want, q, r, check;
    for (long i = 0; i < cases; i++) {
        NumInteger x = numtest::randomInteger(rng, 10);
        NumInteger y = numtest::randomInteger(rng, 10);
        int64_t s = randomInt64(rng);
        // Reusing the signed generator gives u the values 2^64 − 1 (from -1) and 2^63 (from
        // INT64_MIN).
        uint64_t u = uint64_t(randomInt64(rng));
        toMpz(a.v, x);
        toMpz(b.v, y);
        SCOPED_TRACE("case " + std::to_string(i) + ": " + numtest::mpzText(a.v) + ", " +
                     numtest::mpzText(b.v) + ", " + std::to_string(s) + ", " + std::to_string(u));

        ASSERT_EQ(x.compare(y), sign(mpz_cmp(a.v, b.v)));
        ASSERT_EQ(x.compare_int64(s), sign(mpz_cmp_si(a.v, s)));
        ASSERT_EQ(x.compare_uint64(u), sign(mpz_cmp_ui(a.v, u)));
        ASSERT_EQ(x.fits_int64(), mpz_fits_slong_p(a.v) != 0);
        // to_int64 is expected to give the low 64 bits of |x| with the sign applied in two's
        // complement. Example: x = -(2^64 + 3) leaves remainder -3, mpz_get_ui gives 3, and
        // multiplying by -1ull wraps to 2^64 − 3, which is -3 as int64_t.
        mpz_tdiv_r_2exp(want.v, a.v, 64);
        ASSERT_EQ(x.to_int64(), int64_t(mpz_get_ui(want.v) * (mpz_sgn(a.v) < 0 ? -1ull : 1ull)));

        mpz_add(want.v, a.v, b.v);
        ASSERT_TRUE(same(NumInteger(x).add(y), want.v));
        mpz_sub(want.v, a.v, b.v);
        ASSERT_TRUE(same(NumInteger(x).subtract(y), want.v));
        mpz_mul(want.v, a.v, b.v);
        ASSERT_TRUE(same(NumInteger(x).multiply(y), want.v));
        mpz_add(want.v, a.v, a.v);
        NumInteger twice(x);
        // The operand is the target itself, so this checks that add, and multiply below, work when
        // source and target alias.
        ASSERT_TRUE(same(twice.add(twice), want.v));
        mpz_mul(want.v, a.v, a.v);
        NumInteger square(x);
        ASSERT_TRUE(same(square.multiply(square), want.v));

        mpz_add_ui(want.v, a.v, u);
        ASSERT_TRUE(same(NumInteger(x).add(u), want.v));
        mpz_sub_ui(want.v, a.v, u);
        ASSERT_TRUE(same(NumInteger(x).subtract(u), want.v));
        mpz_mul_ui(want.v, a.v, u);
        ASSERT_TRUE(same(NumInteger(x).multiply(u), want.v));
        mpz_set_si(check.v, s);
        // check holds s as an mpz, so the signed overloads are compared with the same GMP
        // operations as the NumInteger ones.
        mpz_add(want.v, a.v, check.v);
        ASSERT_TRUE(same(NumInteger(x).add(s), want.v));
        mpz_sub(want.v, a.v, check.v);
        ASSERT_TRUE(same(NumInteger(x).subtract(s), want.v));
        mpz_mul(want.v, a.v, check.v);
        ASSERT_TRUE(same(NumInteger(x).multiply(s), want.v));

        if (!y.is_zero()) {
            // tdiv truncates toward zero, so the remainder takes the dividend's sign. Example: -7
            // / 2 gives -3 remainder -1.
            mpz_tdiv_qr(q.v, r.v, a.v, b.v);
            ASSERT_TRUE(same(NumInteger(x).divide(y), q.v));
            ASSERT_TRUE(same(NumInteger(x).remainder(y), r.v));
            NumInteger quotient, rest;
            x.divide_with_remainder(y, quotient, rest);
            ASSERT_TRUE(same(quotient, q.v));
            ASSERT_TRUE(same(rest, r.v));
            // q * d + r = n, |r| < |d|, r takes the dividend's sign.
            NumInteger back(quotient);
            back.multiply(y).add(rest);
            ASSERT_EQ(back.compare(x), 0);
            ASSERT_TRUE(rest.is_zero() || rest.is_negative() == x.is_negative());
            NumInteger self(y);
            // Dividend, divisor and remainder are one object. The expected quotient 1 and
            // remainder 0 show the call handles that aliasing.
            self.divide_with_remainder(self, quotient, self);
            ASSERT_EQ(quotient.compare_int64(1), 0);
            ASSERT_TRUE(self.is_zero());
        }
        if (s != 0) {
            mpz_tdiv_qr(q.v, r.v, a.v, check.v);
            ASSERT_TRUE(same(NumInteger(x).divide(s), q.v));
            ASSERT_TRUE(same(NumInteger(x).remainder(s), r.v));
        }
        if (u != 0) {
            mpz_tdiv_qr_ui(q.v, r.v, a.v, u);
            ASSERT_TRUE(same(NumInteger(x).divide(u), q.v));
            ASSERT_TRUE(same(NumInteger(x).remainder(u), r.v));
        }

        NumInteger low(x), high(x);
        // The target is replaced by the smaller, or the larger, of itself and y.
        num_min_into(low, y);
        num_max_into(high, y);
        mpz_set(want.v, mpz_cmp(a.v, b.v) < 0 ? a.v : b.v);
        ASSERT_TRUE(same(low, want.v));
        mpz_set(want.v, mpz_cmp(a.v, b.v) < 0 ? b.v : a.v);
        ASSERT_TRUE(same(high, want.v));
    }
}

// Upper-case digits of GMP's text.
std::string gmpText(const mpz_t v, int base)
{
    // The two extra bytes hold a sign and the terminator. A negative base makes mpz_get_str write
    // upper-case digits.
    std::vector<char> buffer(mpz_sizeinbase(v, base) + 2);
    mpz_get_str(buffer.data(), -base, v);
    return buffer.data();
}

TEST(NumIntegerVsGmp, TextShiftsPowersAndBits)
{
    std::mt19937_64 rng(1902);
    long cases = numtest::caseCount(3000);
    Mpz a, want;
    for (long i = 0; i < cases; i++) {
        NumInteger x = numtest::randomInteger(rng, 10);
        toMpz(a.v, x);
        SCOPED_TRACE("case " + std::to_string(i) + ": " + numtest::mpzText(a.v));
        // Bases run from 2 to 36.
        int base = 2 + int(rng() % 35);
        std::string text = num_integer_to_text(x, uint32_t(base));
        ASSERT_EQ(text, gmpText(a.v, base)) << "base " << base;
        std::string lower = text;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // Parsing is expected to accept lower-case digits as well.
        ASSERT_TRUE(same(num_integer_from_text(lower, uint32_t(base)), a.v));
        ASSERT_TRUE(same(NumInteger(text.c_str(), uint32_t(base)), a.v));
        // The buffer one byte short of the text gives null.
        std::vector<char> buffer(text.size() + 1);
        ASSERT_STREQ(x.write_digits(buffer.data(), buffer.size(), uint32_t(base)), text.c_str());
        ASSERT_EQ(x.write_digits(buffer.data(), buffer.size() - 1, uint32_t(base)), nullptr);

        std::string decimal = numtest::mpzText(a.v);
        // Expected to count the decimal digits of |x|, and to give 0 for zero.
        ASSERT_EQ(num_decimal_digits(x).to_int64(),
                  x.is_zero() ? 0 : int64_t(decimal.size() - (decimal[0] == '-' ? 1 : 0)));

        uint64_t count = rng() % 200;
        mpz_mul_2exp(want.v, a.v, count);
        ASSERT_TRUE(same(num_shift_left(x, count), want.v)) << "shift " << count;
        // fdiv rounds toward minus infinity, so the right shift acts as an arithmetic shift: -5 >>
        // 1 is -3.
        mpz_fdiv_q_2exp(want.v, a.v, count);
        ASSERT_TRUE(same(num_shift_right(x, count), want.v)) << "shift " << count;

        NumInteger small = numtest::randomInteger(rng, 2);
        mpz_t smallMpz;
        mpz_init(smallMpz);
        toMpz(smallMpz, small);
        unsigned long exponent = rng() % 24;
        mpz_pow_ui(want.v, smallMpz, exponent);
        mpz_clear(smallMpz);
        ASSERT_TRUE(same(num_power(small, int64_t(exponent)), want.v)) << "exponent " << exponent;

        // Two's complement text, GMP's bit test reads negatives the same way.
        uint32_t width = uint32_t(rng() % 360) + 1;
        // The width runs from 1 to 360. The text is written most significant bit first, so bit k
        // sits at index width − 1 − k.
        std::string bits = num_integer_to_binary(x, width);
        ASSERT_EQ(bits.size(), width);
        for (uint32_t k = 0; k < width; k++)
            ASSERT_EQ(bits[width - 1 - k], mpz_tstbit(a.v, k) ? '1' : '0') << "bit " << k;
        // The round trip is tested only when the width exceeds the bit length plus one, which
        // leaves room for the sign bit. A nonnegative x read as unsigned also gives |x|.
        if (width > mpz_sizeinbase(a.v, 2) + 1) {
            ASSERT_TRUE(same(num_binary_to_integer(bits, true), a.v));
            mpz_abs(want.v, a.v);
            if (!x.is_negative()) {
                ASSERT_TRUE(same(num_binary_to_integer(bits, false), want.v));
            }
        }

        // Bytes of the magnitude, one byte too few fails.
        size_t bytes = (mpz_sizeinbase(a.v, 2) + 7) / 8 + size_t(rng() % 3);
        std::vector<uint8_t> raw(bytes + 1, 0xAA);
        ASSERT_EQ(x.to_bytes(raw.data(), bytes), 1);
        NumInteger fromBytes;
        fromBytes.from_bytes(raw.data(), bytes);
        mpz_abs(want.v, a.v);
        ASSERT_TRUE(same(fromBytes, want.v));
        if (!x.is_zero() && bytes > 0) {
            size_t exact = (mpz_sizeinbase(a.v, 2) + 7) / 8;
            // With one byte too few, to_bytes returns 0 and the bytes checked here come back
            // zeroed.
            ASSERT_EQ(x.to_bytes(raw.data(), exact - 1), 0);
            for (size_t k = 0; k + 1 < exact; k++)
                ASSERT_EQ(raw[k], 0);
        }

        // Values up to 2 (including zero and negatives) are expected to give 1. Otherwise the
        // expected result is the bit length of x − 1. Example: x = 5 gives 4, whose bit length is
        // 3, which is ceil(log2 5).
        if (mpz_cmp_ui(a.v, 2) <= 0) {
            ASSERT_EQ(num_ceil_log2(x).to_int64(), 1);
        } else {
            mpz_sub_ui(want.v, a.v, 1);
            ASSERT_EQ(num_ceil_log2(x).to_int64(), int64_t(mpz_sizeinbase(want.v, 2)));
        }
    }
}

TEST(NumInteger, CapacityRuleAndStorage)
{
    const struct
    {
        uint32_t needed, capacity;
    } rule[] = {{0, 6}, {2, 6}, {3, 6}, {6, 6}, {7, 14}, {14, 14}, {15, 22}, {23, 30}};
    for (const auto& c : rule) {
        // The expected capacity is the smallest 8n − 2 that holds the needed limbs, and never less
        // than 6.
        EXPECT_EQ(num_capacity_for(c.needed), c.capacity) << c.needed;
        if (c.needed == 0)
            continue;
        // 2^(32·needed − 1) sets the top bit of the top limb, so it fills exactly needed 32-bit
        // limbs.
        NumInteger value = num_shift_left(NumInteger(1), 32ull * c.needed - 1);
        NumInteger copy(value);
        EXPECT_EQ(copy.length, c.needed);
        EXPECT_EQ(copy.capacity, num_capacity_for(copy.length));
    }
    NumInteger zero;
    EXPECT_EQ(zero.capacity, 6u);
    EXPECT_EQ(zero.length, 0u);
    EXPECT_TRUE(zero.nonnegative);

    // A borrowed view is never released; assigning a 64-bit value into it takes owned limbs.
    uint32_t storage[2];
    // Capacity 0 marks storage the value does not own. The next assignment moves it onto owned
    // limbs with capacity 6.
    NumInteger view = NumInteger::view(storage, 0x123456789ull, false);
    EXPECT_EQ(view.capacity, 0u);
    EXPECT_EQ(view.limbs, storage);
    EXPECT_EQ(view.to_int64(), -0x123456789ll);
    view.assign_int64(5);
    EXPECT_EQ(view.capacity, 6u);
    EXPECT_NE(view.limbs, storage);

    // Growth never shrinks.
    NumInteger big = num_shift_left(NumInteger(1), 500);
    // Assigning a smaller value keeps the larger capacity.
    uint32_t grown = big.capacity;
    big.assign_uint64(3);
    EXPECT_EQ(big.capacity, grown);
    big.assign(NumInteger(-7));
    EXPECT_EQ(big.capacity, grown);
    EXPECT_EQ(big.to_int64(), -7);
}

// Moves never allocate, so containers move values rather than copy them. A target without limbs
// of its own takes the source's over, as the move constructor does.
TEST(NumInteger, MovesTakeOverLimbsWithoutAllocating)
{
    static_assert(std::is_nothrow_move_constructible_v<NumInteger>);
    static_assert(std::is_nothrow_move_assignable_v<NumInteger>);
    // -2^300 in hex is "-1" followed by 75 zeros, since 300 = 4 · 75.
    const std::string minus_two_to_300 = "-1" + std::string(75, '0');

    NumInteger big = num_shift_left(NumInteger(-1), 300);
    const uint32_t* limbs = big.limbs;
    NumInteger moved(std::move(big));
    EXPECT_EQ(moved.limbs, limbs);
    EXPECT_EQ(big.capacity, 0u);
    EXPECT_EQ(big.limbs, nullptr);
    EXPECT_TRUE(big.is_zero() && !big.is_negative());

    // Into the moved-from value: its limbs are the source's, the source is left empty.
    big = std::move(moved);
    EXPECT_EQ(big.limbs, limbs);
    EXPECT_EQ(num_integer_to_text(big, 16), minus_two_to_300);
    EXPECT_EQ(moved.capacity, 0u);
    EXPECT_EQ(moved.limbs, nullptr);
    EXPECT_TRUE(moved.is_zero() && !moved.is_negative());

    // Owned limbs swap; a borrowed view is copied into the target's own limbs.
    NumInteger small(5);
    const uint32_t* small_limbs = small.limbs;
    // Moving between two owned values swaps their limbs, so big now holds small's old limbs and
    // value.
    small = std::move(big);
    EXPECT_EQ(small.limbs, limbs);
    EXPECT_EQ(big.limbs, small_limbs);
    EXPECT_EQ(big.to_int64(), 5);
    uint32_t storage[2];
    // Moving a view into an owned target copies the digits into the target's existing limbs.
    big = NumInteger::view(storage, 0x123456789ull, false);
    EXPECT_EQ(big.limbs, small_limbs);
    EXPECT_EQ(big.to_int64(), -0x123456789ll);

    std::vector<NumInteger> values;
    // reserve(1) makes emplace_back reallocate. The first element keeps its limbs, which shows the
    // vector moved it.
    values.reserve(1);
    values.push_back(std::move(small));
    values.emplace_back(7);
    EXPECT_EQ(values[0].limbs, limbs);
    EXPECT_EQ(num_integer_to_text(values[0], 16), minus_two_to_300);
}

TEST(NumInteger, SizesBeyondAnyValueFailAsTheAllocatorDoes)
{
    // Limb counts past 32 bits once wrapped: 2^37 gave 1, 32 * (2^32 - 1) crashed.
    const struct
    {
        const char* value;
        uint64_t count;
    } tooLarge[] = {
        {"1", uint64_t(1) << 37},
        {"1", 32 * uint64_t(0xFFFFFFFFu)},
        {"1", 32 * (kNumMaxLimbs - 1)},                     // one limb more than a value holds
        {"-18446744073709551617", 32 * (kNumMaxLimbs - 3)}, // three limbs, one too many
        {"5", UINT64_MAX},
    };
    for (const auto& c : tooLarge)
        EXPECT_THROW(num_shift_left(NumInteger(c.value, 10), c.count), std::bad_alloc)
            << c.value << " << " << c.count;

    NumInteger kept(7);
    // A failed reserve leaves the value as it was.
    EXPECT_THROW(kept.reserve(kNumMaxLimbs + 1), std::bad_alloc);
    EXPECT_EQ(kept.to_int64(), 7);

    // Powers that no value can hold fail at once instead of multiplying for hours.
    EXPECT_THROW(num_power(NumInteger(5), int64_t(1) << 40), std::bad_alloc);
    EXPECT_THROW(num_power(NumInteger("-12345678901234567890123", 10), INT64_MAX), std::bad_alloc);

    // Powers of 0, 1 and -1 never grow: known at once, however large the exponent.
    const struct
    {
        int64_t base;
        int64_t exponent;
        int64_t power;
    } small[] = {
        {0, INT64_MAX, 0},      {0, 1, 0},          {0, 0, 1},
        {1, INT64_MAX, 1},      {1, INT64_MIN, 1},  {-1, INT64_MAX, -1},
        {-1, INT64_MAX - 1, 1}, {-1, INT64_MIN, 1}, {-1, 0, 1},
    };
    for (const auto& c : small) {
        EXPECT_EQ(num_power(NumInteger(c.base), c.exponent).to_int64(), c.power)
            << c.base << "^" << c.exponent;
    }

    // Counts of more than 2^20 limbs are exact.
    Mpz want;
    // Shifts of 2^25 and 2^26 + 31 bits. The operand is -(2^128 + 1), so it spans five limbs.
    for (uint64_t count : {uint64_t(32) << 20, (uint64_t(32) << 21) + 31}) {
        NumInteger x("-340282366920938463463374607431768211457", 10);
        toMpz(want.v, x);
        mpz_mul_2exp(want.v, want.v, count);
        EXPECT_TRUE(same(num_shift_left(x, count), want.v)) << count;
    }
}

TEST(NumInteger, DivisionByZeroChangesNothing)
{
    // Each of the three calls writes the message once and leaves value, quotient and rest
    // unchanged, for a zero dividend as well.
    for (int64_t dividend : {int64_t(5), int64_t(0)}) {
        NumInteger value(dividend), quotient(11), rest(13);
        testing::internal::CaptureStderr();
        value.divide(NumInteger());
        value.remainder(int64_t(0));
        value.divide_with_remainder(NumInteger(), quotient, rest);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Division by zero.\nDivision by zero.\nDivision by zero.\n");
        EXPECT_EQ(value.to_int64(), dividend);
        EXPECT_EQ(quotient.to_int64(), 11);
        EXPECT_EQ(rest.to_int64(), 13);
    }
}

TEST(NumInteger, TextRules)
{
    // The constructor accepts a leading sign, and "-0" gives a nonnegative zero.
    // num_integer_from_text accepts only a leading minus: "+12" and "1-2" both give 0 rather than
    // a prefix value. "12a" in hex is 298.
    EXPECT_TRUE(NumInteger("-0", 10).nonnegative);
    EXPECT_EQ(NumInteger("-12", 10).to_int64(), -12);
    EXPECT_EQ(NumInteger("+12", 10).to_int64(), 12);
    EXPECT_EQ(num_integer_from_text("12a", 16).to_int64(), 298);
    EXPECT_EQ(num_integer_from_text("+12", 10).to_int64(), 0);
    EXPECT_EQ(num_integer_from_text("-12", 10).to_int64(), -12);
    EXPECT_EQ(num_integer_from_text("1-2", 10).to_int64(), 0);
    EXPECT_EQ(num_binary_to_integer("1010", false).to_int64(), 10);
    // Read as signed, 1010 is 10 − 16 = -6. An invalid digit or empty text gives 0.
    EXPECT_EQ(num_binary_to_integer("1010", true).to_int64(), -6);
    EXPECT_EQ(num_binary_to_integer("102", false).to_int64(), 0);
    EXPECT_EQ(num_binary_to_integer("", true).to_int64(), 0);
    EXPECT_EQ(num_integer_to_binary(NumInteger(-1), 8), "11111111");
    // Only the low width bits are kept: 5 in 2 bits is "01", and width 0 gives "".
    EXPECT_EQ(num_integer_to_binary(NumInteger(5), 2), "01");
    EXPECT_EQ(num_integer_to_binary(NumInteger(-6), 4), "1010");
    EXPECT_EQ(num_integer_to_binary(NumInteger(-6), 0), "");

    // Digits continue the value held before.
    NumInteger value(12);
    // Digits continue the old value, 12 then "34" giving 1234. The call returns a pointer to the
    // first character that is not a digit.
    EXPECT_STREQ(value.scan_digits("34x", 10), "x");
    EXPECT_EQ(value.to_int64(), 1234);

    char buffer[3];
    // Three bytes hold "FF" and the terminator. "-FF" needs 4 bytes, and "0" needs 2, so a 1-byte
    // buffer gives null.
    EXPECT_STREQ(NumInteger(255).write_digits(buffer, 3, 16), "FF");
    EXPECT_EQ(NumInteger(-255).write_digits(buffer, 3, 16), nullptr);
    EXPECT_EQ(NumInteger(0).write_digits(buffer, 1, 10), nullptr);
    uint32_t q = 0, r = 0;
    NumInteger(7).digit_estimate(10, &q, &r);
    EXPECT_EQ(q, 11u);
    EXPECT_EQ(r, 1u);

    uint8_t bytes[4];
    EXPECT_EQ(NumInteger(0x1234).to_bytes(bytes, 4), 1);
    EXPECT_EQ(std::memcmp(bytes, "\x00\x00\x12\x34", 4), 0);
    EXPECT_EQ(NumInteger(0x1234).to_bytes(bytes, 1), 0);
    EXPECT_EQ(bytes[0], 0);

    // INT64_MIN fits, while 2^63 is one past INT64_MAX and does not.
    EXPECT_TRUE(NumInteger(INT64_MIN).fits_int64());
    EXPECT_FALSE(NumInteger(uint64_t(1) << 63).fits_int64());
    EXPECT_EQ(num_shift_right(NumInteger(-5), 1).to_int64(), -3);
    EXPECT_EQ(num_shift_right(NumInteger(5), 1).to_int64(), 2);
    // Negative exponents: (-1)^-3 is -1, and 7^-1 truncates to 0.
    EXPECT_EQ(num_power(NumInteger(-1), -3).to_int64(), -1);
    EXPECT_EQ(num_power(NumInteger(7), -1).to_int64(), 0);
}

} // namespace
