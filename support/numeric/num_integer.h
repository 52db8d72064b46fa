/* Arbitrary-precision signed integers in sign and magnitude form with 32-bit limbs, and free
 * functions over them. Nothing here reports errors through errorlib; division by zero prints
 * "Division by zero." to stderr and changes nothing. Memory exhaustion ends an operation with
 * the allocator's failure (std::bad_alloc). */
#ifndef GOALCOV_SUPPORT_NUMERIC_NUM_INTEGER_H
#define GOALCOV_SUPPORT_NUMERIC_NUM_INTEGER_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <string_view>

/* Invariants after every operation (check_invariant asserts them): limbs[length - 1] != 0 (zero
 * has length 0), zero is non-negative, nonnegative is 0 or 1; capacity is 0 (borrowed limbs,
 * never released: a two-limb view, or none after a move) or follows num_capacity_for, and
 * length fits the limbs. Owned limbs are cleared to zero before they are released on
 * destruction. */
class NumInteger {
public:
  uint32_t capacity;
  uint32_t length;
  uint32_t *limbs;
  uint8_t nonnegative;

  NumInteger();
  NumInteger(int value);
  NumInteger(unsigned value);
  NumInteger(long value);
  NumInteger(long long value);
  NumInteger(unsigned long value);
  NumInteger(unsigned long long value);
  NumInteger(const NumInteger &other);
  /* Takes over the other's limbs; the other is left zero with no limbs (capacity 0). */
  NumInteger(NumInteger &&other) noexcept;
  /* Zero, then scan_text(text, base). */
  NumInteger(const char *text, uint32_t base);
  ~NumInteger();

  NumInteger &operator=(const NumInteger &other) { return assign(other); }
  /* Swaps owned limbs with the other's. A target without owned limbs takes over the other's as
   * the move constructor does; owned limbs take a copy of borrowed ones (at most two, so there is
   * nothing to allocate). */
  NumInteger &operator=(NumInteger &&other) noexcept;

  /* Copies other; nothing when other is this object; grows when the capacity is too small. */
  NumInteger &assign(const NumInteger &other);
  /* Reuse the limbs when capacity >= 2, otherwise allocate 6 owned limbs. */
  NumInteger &assign_int64(int64_t value);
  NumInteger &assign_uint64(uint64_t value);
  /* Write into the existing limbs without a capacity check: the caller guarantees >= 2. */
  void store_int64(int64_t value);
  void store_uint64(uint64_t value);

  /* Appends digits of base (2..36; "0"-"9", "A"-"Z" in either case) to the value: value times
   * base plus digit. Stops at the first character that is no digit below base; returns it. */
  const char *scan_digits(const char *text, uint32_t base);
  /* A leading "-" makes the value negative, a leading "+" is skipped, then scan_digits. */
  const char *scan_decimal(const char *text);
  const char *scan_text(const char *text, uint32_t base);

  /* c = L + 32 * length - 1 with L = floor(log2(base)): *quotient = c / L, *remainder = c % L;
   * *quotient bounds the number of digits of the value in base. */
  void digit_estimate(uint32_t base, uint32_t *quotient, uint32_t *remainder) const;
  /* Writes the digits (and a "-") into the end of buffer, zero-terminated; returns the first
   * character, or NULL when size <= 1 or the text does not fit. */
  char *write_digits(char *buffer, size_t size, uint32_t base) const;

  /* The magnitude big-endian, right-aligned in exactly n bytes; 0 and n zero bytes when it does
   * not fit, else 1. The sign is ignored. */
  int to_bytes(uint8_t *buffer, size_t n) const;
  /* The magnitude from big-endian bytes; the sign flag is kept (zero becomes non-negative). */
  void from_bytes(const uint8_t *bytes, size_t n);

  bool fits_int64() const;
  /* The magnitude modulo 2^64 (two names for one thing). */
  uint64_t low_uint64() const;
  uint64_t to_uint64() const { return low_uint64(); }
  /* low_uint64, negated for a negative value: wraps outside the 64-bit range. */
  int64_t to_int64() const;

  bool is_zero() const { return length == 0; }
  bool is_negative() const { return nonnegative == 0; }
  /* Number of significant bits of the magnitude; 0 for zero. */
  uint64_t bit_length() const;
  bool is_odd() const { return length != 0 && (limbs[0] & 1u) != 0; }

  /* -1, 0, 1 for less, equal, greater. A negative value is below every unsigned value. */
  int compare_uint64(uint64_t other) const;
  int compare_int64(int64_t other) const;
  int compare(const NumInteger &other) const;

  /* In place; each returns the value. */
  NumInteger &add(int64_t operand);
  NumInteger &add(uint64_t operand);
  NumInteger &add(const NumInteger &operand);
  NumInteger &subtract(int64_t operand);
  NumInteger &subtract(uint64_t operand);
  NumInteger &subtract(const NumInteger &operand);
  NumInteger &multiply(int64_t operand);
  NumInteger &multiply(uint64_t operand);
  NumInteger &multiply(const NumInteger &operand);
  /* Truncated division: quotient toward zero, remainder with the dividend's sign. A zero
   * divisor prints "Division by zero." and leaves everything unchanged. */
  NumInteger &divide(int64_t divisor);
  NumInteger &divide(uint64_t divisor);
  NumInteger &divide(const NumInteger &divisor);
  NumInteger &remainder(int64_t divisor);
  NumInteger &remainder(uint64_t divisor);
  NumInteger &remainder(const NumInteger &divisor);
  /* Leaves the value alone and writes both results; quotient and remainder must be distinct
   * objects (either may be the divisor or the value itself). */
  void divide_with_remainder(const NumInteger &divisor, NumInteger &quotient,
                             NumInteger &remainder) const;

  /* The value with its sign inverted (zero stays non-negative). */
  NumInteger &negate();

  /* A borrowed two-limb view of a 64-bit magnitude over the caller's storage. */
  static NumInteger view(uint32_t storage[2], uint64_t magnitude, bool nonnegative);

  /* Grows the owned limbs (by the capacity rule) to hold needed limbs, keeping the value; never
   * shrinks. Borrowed limbs are replaced by owned ones. More than kNumMaxLimbs throws
   * std::bad_alloc, as a failed allocation does, and leaves the value unchanged. */
  void reserve(uint64_t needed);
  /* Drops leading zero limbs; zero becomes non-negative. */
  void trim();
  /* Asserts the invariants; nothing with NDEBUG. For code that writes the fields directly, once
   * the value is whole again. */
  void check_invariant() const;

private:
  NumInteger(uint32_t *storage, uint64_t magnitude, bool is_nonnegative);
  void add_signed(const NumInteger &operand, bool operand_nonnegative);
  void divide_general(const NumInteger &divisor, NumInteger *quotient, NumInteger *remainder) const;
  /* The storage part of the invariants, which also holds in the middle of an operation. */
  void check_storage() const;
};

/* The most limbs a value can hold: the largest capacity of the rule within 32 bits. */
const uint64_t kNumMaxLimbs = 0xFFFFFFFEu;

/* The capacity rule: 6 limbs for up to 6, else the smallest 8k - 2 that is at least needed
 * (needed at most kNumMaxLimbs). */
uint32_t num_capacity_for(uint32_t needed);

/* base^exponent; 1 for exponent 0. A negative exponent gives the truncated reciprocal: 0 unless
 * the base is 1 or -1. Powers of 0, 1 and -1 are given at once; a power too large for any value
 * throws std::bad_alloc at once. */
NumInteger num_power(const NumInteger &base, int64_t exponent);
/* A non-negative count of bits or of factors held in a value, as 64 bits. A count beyond
 * INT64_MAX throws std::bad_alloc: the shift or power it sizes is beyond any value. */
uint64_t num_size_count(const NumInteger &count);
/* value * 2^count; a result too large for any value throws std::bad_alloc. */
NumInteger num_shift_left(const NumInteger &value, uint64_t count);
/* value / 2^count rounded toward minus infinity. */
NumInteger num_shift_right(const NumInteger &value, uint64_t count);
/* target becomes other when other is smaller (larger). */
void num_min_into(NumInteger &target, const NumInteger &other);
void num_max_into(NumInteger &target, const NumInteger &other);
/* Number of decimal digits of the magnitude; 0 for 0. */
NumInteger num_decimal_digits(const NumInteger &value);
/* The smallest k >= 1 with 2^k >= value. */
NumInteger num_ceil_log2(const NumInteger &value);
/* The text in base (2..36), "-" in front of a negative value. */
std::string num_integer_to_text(const NumInteger &value, uint32_t base);
/* The decimal text on stream. */
void num_write_integer(FILE *stream, const NumInteger &value);
/* 0 unless every character is a letter or digit (a "-" allowed first); else the value read. */
NumInteger num_integer_from_text(std::string_view text, uint32_t base);
/* Two's complement bits in exactly width characters, most significant first: sign-extended on
 * the left, or cut to the last width bits; "" for width 0. */
std::string num_integer_to_binary(const NumInteger &value, uint32_t width);
/* "0"/"1" text, most significant first; with is_signed a first "1" weighs -2^(n-1). Any other
 * character, or an empty text, gives 0. */
NumInteger num_binary_to_integer(std::string_view text, bool is_signed);

#endif
