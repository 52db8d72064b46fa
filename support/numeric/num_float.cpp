/* Exact floating values: every operation computes an exact integer result (or a quotient with a
 * sticky bit) and normalize rounds it once into the format. */
#include "num_float.h"

#include <string.h>

const NumFormat kNumSingleFormat = {23, 8};
const NumFormat kNumDoubleFormat = {52, 11};

namespace {

NumInteger power_of_two(uint64_t count) { return num_shift_left(NumInteger(1), count); }

/* In-place magnitude shifts and bit masks: the rounding path must not allocate per step. */
void shift_right_magnitude(NumInteger &value, uint64_t count)
{
  uint64_t whole = count / 32;
  uint32_t bits = uint32_t(count % 32);
  if (whole >= value.length) {
    value.length = 0;
    value.trim();
    return;
  }
  uint32_t n = value.length - uint32_t(whole);
  for (uint32_t i = 0; i < n; i++) {
    uint64_t pair = value.limbs[i + whole];
    if (i + whole + 1 < value.length) {
      pair |= uint64_t(value.limbs[i + whole + 1]) << 32;
    }
    value.limbs[i] = uint32_t(pair >> bits);
  }
  value.length = n;
  value.trim();
}

void shift_left_magnitude(NumInteger &value, uint64_t count)
{
  if (value.is_zero() || count == 0) {
    return;
  }
  // Sizes in 64 bits: a count too large for any value ends in reserve's bad_alloc.
  value.reserve(uint64_t(value.length) + count / 32 + 1);
  uint32_t whole = uint32_t(count / 32);
  uint32_t bits = uint32_t(count % 32);
  uint32_t n = value.length + whole + 1;
  for (uint32_t i = n; i-- > 0;) {
    uint64_t high = i >= whole && i - whole < value.length ? value.limbs[i - whole] : 0;
    uint64_t low = i >= whole + 1 && i - whole - 1 < value.length ? value.limbs[i - whole - 1] : 0;
    value.limbs[i] = uint32_t(((high << 32 | low) << bits) >> 32);
  }
  value.length = n;
  value.trim();
}

void set_power_of_two(NumInteger &value, uint64_t count)
{
  value.reserve(count / 32 + 1);
  value.length = 0;
  uint32_t n = uint32_t(count / 32) + 1;
  memset(value.limbs, 0, n * sizeof(uint32_t));
  value.limbs[n - 1] = 1u << (count % 32);
  value.length = n;
  value.nonnegative = 1;
  value.check_invariant();
}

void keep_low_bits(NumInteger &value, uint64_t count)
{
  uint64_t whole = count / 32;
  if (whole < value.length) {
    uint32_t bits = uint32_t(count % 32);
    value.length = uint32_t(whole) + (bits != 0 ? 1 : 0);
    if (bits != 0) {
      value.limbs[whole] &= (1u << bits) - 1;
    }
    value.trim();
  }
}

bool bit_at(const NumInteger &value, uint64_t index)
{
  uint64_t limb = index / 32;
  return limb < value.length && ((value.limbs[limb] >> (index % 32)) & 1u) != 0;
}

/* Whether any bit below index is set. */
bool any_below(const NumInteger &value, uint64_t index)
{
  uint64_t whole = index / 32;
  for (uint64_t i = 0; i < whole && i < value.length; i++) {
    if (value.limbs[i] != 0) {
      return true;
    }
  }
  uint32_t bits = uint32_t(index % 32);
  return bits != 0 && whole < value.length && (value.limbs[whole] & ((1u << bits) - 1)) != 0;
}

/* Bits beyond the format's significand that a quotient keeps: a round bit and a sticky bit
 * below it, so that a quotient rounds as the exact value would. */
const uint64_t kQuotientExtraBits = 3;

/* Sets the lowest bit: the quotient stands for a value strictly between two such quotients. */
void fold_sticky(NumInteger &quotient, const NumInteger &remainder)
{
  if (!remainder.is_zero()) {
    if (quotient.is_zero()) {
      quotient.assign_uint64(1);
    } else {
      quotient.limbs[0] |= 1u;
    }
  }
  quotient.check_invariant();
}

/* Shift that gives a quotient of magnitude / divisor at least the significand plus the extra bits.
 */
uint64_t quotient_shift(const NumInteger &dividend, const NumInteger &divisor,
                        uint32_t fraction_bits)
{
  int64_t shift = int64_t(fraction_bits + 1 + kQuotientExtraBits) + int64_t(divisor.bit_length()) -
                  int64_t(dividend.bit_length());
  return shift > 0 ? uint64_t(shift) : 0;
}

} // namespace

NumInteger NumFormat::exponent_bias() const
{
  NumInteger bias;
  set_power_of_two(bias, exponent_bits - 1);
  bias.subtract(uint64_t(1));
  return bias;
}

NumInteger NumFormat::max_biased_exponent() const
{
  NumInteger field;
  set_power_of_two(field, exponent_bits);
  field.subtract(uint64_t(1));
  return field;
}

NumInteger NumFormat::max_fraction() const
{
  NumInteger field;
  set_power_of_two(field, fraction_bits);
  field.subtract(uint64_t(1));
  return field;
}

NumFloat::NumFloat() : rounding(0), format{0, 0}, negative(0), is_nan(0), is_infinite(0) {}

NumFloat::NumFloat(NumFormat value_format, uint32_t mode)
    : rounding(mode), format(value_format), negative(0), is_nan(0), is_infinite(0)
{
}

/* ---- bit patterns ---- */

void NumFloat::decode_bits(const NumInteger &pattern)
{
  uint32_t f = format.fraction_bits;
  uint32_t e = format.exponent_bits;
  if (uint64_t(f) + e < 63 && pattern.length <= 2 && !pattern.is_negative()) {
    // Patterns of up to 64 bits (single and double among them) in machine words.
    uint64_t bits = pattern.low_uint64();
    uint64_t fraction = bits & ((uint64_t(1) << f) - 1);
    uint64_t field = (bits >> f) & ((uint64_t(1) << e) - 1);
    int64_t bias = (int64_t(1) << (e - 1)) - 1;
    negative = (bits >> (f + e)) != 0 ? 1 : 0;
    is_nan = 0;
    is_infinite = 0;
    if (field == (uint64_t(1) << e) - 1) {
      is_nan = fraction != 0 ? 1 : 0;
      is_infinite = fraction == 0 ? 1 : 0;
      significand.assign_uint64(0);
      exponent.assign_uint64(is_nan ? 0 : field);
    } else if (field == 0) {
      significand.assign_uint64(fraction);
      exponent.assign_int64(fraction == 0 ? 0 : 1 - bias);
    } else {
      significand.assign_uint64(fraction | (uint64_t(1) << f));
      exponent.assign_int64(int64_t(field) - bias);
    }
    return;
  }
  NumInteger fraction(pattern);
  keep_low_bits(fraction, f);
  NumInteger field(pattern);
  shift_right_magnitude(field, f);
  negative = field.bit_length() > e ? 1 : 0;
  keep_low_bits(field, e);
  is_nan = 0;
  is_infinite = 0;
  if (field.compare(format.max_biased_exponent()) == 0) {
    significand.assign_uint64(0);
    if (!fraction.is_zero()) {
      is_nan = 1;
      exponent.assign_uint64(0);
    } else {
      is_infinite = 1;
      exponent.assign(field);
    }
  } else if (field.is_zero() && fraction.is_zero()) {
    exponent.assign_uint64(0);
    significand.assign_uint64(0);
  } else if (!field.is_zero()) {
    NumInteger hidden;
    set_power_of_two(hidden, f);
    significand.assign(fraction.add(hidden));
    exponent.assign(field.subtract(format.exponent_bias()));
  } else {
    significand.assign(fraction);
    exponent.assign_int64(1);
    exponent.subtract(format.exponent_bias());
  }
}

void NumFloat::encode_bits(NumInteger &pattern) const
{
  uint32_t f = format.fraction_bits;
  uint32_t e = format.exponent_bits;
  if (uint64_t(f) + e < 63 && significand.length <= 2 && exponent.fits_int64()) {
    // Patterns of up to 64 bits in machine words, by the same formula.
    __int128 bits = 0;
    __int128 largest_field = (int64_t(1) << e) - 1;
    if (is_nan || is_infinite) {
      bits = (largest_field << f) + (is_nan ? 1 : 0);
    } else if (!significand.is_zero() || !exponent.is_zero()) {
      __int128 m = significand.low_uint64();
      if (m < (__int128(1) << f)) {
        bits = m;
      } else {
        __int128 bias = (int64_t(1) << (e - 1)) - 1;
        bits = m - (__int128(1) << f) + ((exponent.to_int64() + bias) << f);
      }
    }
    if (negative) {
      bits += __int128(1) << (f + e);
    }
    if (bits >= 0 && bits <= __int128(UINT64_MAX)) {
      pattern.assign_uint64(uint64_t(bits));
      return;
    }
  }
  pattern.assign_uint64(0);
  NumInteger power;
  if (is_nan || is_infinite) {
    pattern.assign(format.max_biased_exponent());
    shift_left_magnitude(pattern, f);
    if (is_nan) {
      pattern.add(uint64_t(1));
    }
  } else if (!significand.is_zero() || !exponent.is_zero()) {
    if (significand.bit_length() <= f) {
      pattern.assign(significand);
    } else {
      pattern.assign(exponent).add(format.exponent_bias());
      shift_left_magnitude(pattern, f);
      set_power_of_two(power, f);
      pattern.add(significand).subtract(power);
    }
  }
  if (negative) {
    set_power_of_two(power, uint64_t(f) + e);
    pattern.add(power);
  }
}

void NumFloat::from_float(float value)
{
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  format = kNumSingleFormat;
  decode_bits(NumInteger(bits));
}

void NumFloat::from_double(double value)
{
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  format = kNumDoubleFormat;
  decode_bits(NumInteger(bits));
}

float NumFloat::to_float() const
{
  uint32_t bits;
  if (is_nan) {
    bits = negative ? 0xFFC00000u : 0x7FC00000u;
  } else if (is_infinite) {
    bits = negative ? 0xFF800000u : 0x7F800000u;
  } else {
    NumInteger pattern;
    encode_bits(pattern);
    bits = uint32_t(pattern.low_uint64());
  }
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

double NumFloat::to_double() const
{
  uint64_t bits;
  if (is_nan) {
    bits = negative ? 0xFFF8000000000000ull : 0x7FF8000000000000ull;
  } else if (is_infinite) {
    bits = negative ? 0xFFF0000000000000ull : 0x7FF0000000000000ull;
  } else {
    NumInteger pattern;
    encode_bits(pattern);
    bits = pattern.low_uint64();
  }
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

/* ---- integers and parts ---- */

void NumFloat::from_integer(const NumInteger &n)
{
  negative = 0;
  is_nan = 0;
  is_infinite = 0;
  exponent.assign_uint64(format.fraction_bits);
  significand.assign(n);
  normalize();
}

void NumFloat::from_parts(const NumInteger &n, const NumInteger &x)
{
  negative = n.is_negative() ? 1 : 0;
  NumInteger shifted(x);
  shifted.add(uint64_t(format.fraction_bits));
  significand.assign(n);
  if (significand.is_negative()) {
    significand.negate();
  }
  exponent.assign(shifted);
  normalize();
}

void NumFloat::from_decimal(const NumInteger &n, const NumInteger &k)
{
  is_nan = 0;
  is_infinite = 0;
  negative = n.is_negative() ? 1 : 0;
  significand.assign(n);
  if (significand.is_negative()) {
    significand.negate();
  }
  exponent.assign_uint64(format.fraction_bits);
  exponent.add(k);
  if (significand.is_zero()) {
    exponent.assign_uint64(0);
    return;
  }
  if (decided_by_scale(k)) {
    return;
  }
  NumInteger magnitude(k);
  if (magnitude.is_negative()) {
    magnitude.negate();
  }
  int64_t power = int64_t(num_size_count(magnitude));
  if (k.is_negative()) {
    // Divide by 5^-K with enough quotient bits and a sticky bit, so the one rounding in
    // normalize sees the exact value's side of every rounding boundary.
    NumInteger divisor = num_power(NumInteger(5), power);
    uint64_t shift = quotient_shift(significand, divisor, format.fraction_bits);
    NumInteger scaled = num_shift_left(significand, shift);
    NumInteger rest;
    scaled.divide_with_remainder(divisor, significand, rest);
    fold_sticky(significand, rest);
    exponent.subtract(shift);
  } else if (power > 0) {
    significand.multiply(num_power(NumInteger(5), power));
  }
  normalize();
}

/* 10^|K| >= 2^(3|K|): with a significand N of L bits, 3K >= bias + 1 puts N * 10^K at or beyond
 * 2^(emax + 1), and 3|K| >= L + f + bias puts it below 2^(L - 3|K|) <= 2^(emin - f - 1), half
 * the smallest subnormal. Either way K's size alone decides, without 5^|K|. */
bool NumFloat::decided_by_scale(const NumInteger &k)
{
  NumInteger scale(k);
  scale.multiply(int64_t(3));
  NumInteger bound = format.exponent_bias();
  if (!k.is_negative()) {
    bound.add(uint64_t(1));
    if (scale.compare(bound) < 0) {
      return false;
    }
    overflow();
    return true;
  }
  scale.negate();
  bound.add(significand.bit_length()).add(uint64_t(format.fraction_bits));
  if (scale.compare(bound) < 0) {
    return false;
  }
  // Zero or the smallest subnormal of the value's sign, by the mode.
  bool away = (rounding == NUM_ROUND_UP && !negative) || (rounding == NUM_ROUND_DOWN && negative);
  significand.assign_uint64(away ? 1 : 0);
  if (away) {
    exponent.assign_int64(1);
    exponent.subtract(format.exponent_bias());
  } else {
    exponent.assign_uint64(0);
  }
  return true;
}

void NumFloat::change_format(NumFormat new_format)
{
  if (is_nan || is_infinite || significand.is_zero()) {
    format = new_format;
    return;
  }
  NumInteger n(significand);
  if (negative) {
    n.negate();
  }
  NumInteger x(exponent);
  x.subtract(uint64_t(format.fraction_bits));
  format = new_format;
  from_parts(n, x);
}

void NumFloat::to_integer(NumInteger &result) const
{
  result.assign_uint64(0);
  if (is_nan || is_infinite || significand.is_zero()) {
    return;
  }
  NumInteger scale(exponent);
  scale.subtract(uint64_t(format.fraction_bits));
  if (scale.is_negative()) {
    NumInteger count(scale);
    count.negate();
    // Beyond 64 bits every bit is shifted out.
    result.assign(
        num_shift_right(significand, count.bit_length() > 64 ? UINT64_MAX : count.low_uint64()));
  } else {
    result.assign(num_shift_left(significand, num_size_count(scale)));
  }
  if (negative) {
    result.negate();
  }
}

/* ---- special values ---- */

void NumFloat::make_nan()
{
  is_nan = 1;
  is_infinite = 0;
  exponent.assign_uint64(0);
  significand.assign_uint64(0);
}

void NumFloat::make_plus_infinity()
{
  is_infinite = 1;
  is_nan = 0;
  negative = 0;
  exponent.assign_uint64(0);
  significand.assign_uint64(0);
}

void NumFloat::make_minus_infinity()
{
  make_plus_infinity();
  negative = 1;
}

void NumFloat::make_largest()
{
  NumInteger pattern = power_of_two(uint64_t(format.fraction_bits) + format.exponent_bits);
  pattern.subtract(uint64_t(1)).subtract(power_of_two(format.fraction_bits));
  decode_bits(pattern);
}

void NumFloat::make_smallest_normal() { decode_bits(power_of_two(format.fraction_bits)); }

bool NumFloat::is_double_format() const
{
  return format.fraction_bits == 52 && format.exponent_bits == 11;
}

bool NumFloat::is_single_format() const
{
  return format.fraction_bits == 23 && format.exponent_bits == 8;
}

void NumFloat::next_toward(bool up)
{
  if (is_nan) {
    return;
  }
  if (is_infinite) {
    if (up == (negative != 0)) {
      bool was_negative = negative != 0;
      make_largest();
      negative = was_negative ? 1 : 0;
    }
    return;
  }
  bool was_negative = negative != 0;
  if (significand.is_zero()) {
    decode_bits(NumInteger(1));
    negative = up ? 0 : 1;
    return;
  }
  NumFloat magnitude(*this);
  magnitude.negative = 0;
  NumInteger pattern;
  magnitude.encode_bits(pattern);
  if (up != was_negative) {
    pattern.add(uint64_t(1));
  } else {
    pattern.subtract(uint64_t(1));
  }
  decode_bits(pattern);
  negative = was_negative ? 1 : 0;
}

/* ---- rounding ---- */

/* Drops the lowest count bits of the significand, rounding in the value's mode; returns whether
 * the significand was increased. */
bool NumFloat::round_off(uint64_t count)
{
  bool half = count > 0 && bit_at(significand, count - 1);
  bool below_half = count > 1 && any_below(significand, count - 1);
  bool inexact = half || below_half;
  shift_right_magnitude(significand, count);
  if (!inexact) {
    return false;
  }
  bool away;
  switch (rounding) {
  case NUM_ROUND_DOWN:
    away = negative != 0;
    break;
  case NUM_ROUND_UP:
    away = negative == 0;
    break;
  case NUM_ROUND_TOWARD_ZERO:
    away = false;
    break;
  default:
    away = half && (below_half || significand.is_odd());
    break;
  }
  if (away) {
    significand.add(uint64_t(1));
  }
  return away;
}

void NumFloat::overflow()
{
  bool to_infinity;
  switch (rounding) {
  case NUM_ROUND_DOWN:
    to_infinity = negative != 0;
    break;
  case NUM_ROUND_UP:
    to_infinity = negative == 0;
    break;
  case NUM_ROUND_TOWARD_ZERO:
    to_infinity = false;
    break;
  default:
    to_infinity = true;
    break;
  }
  bool was_negative = negative != 0;
  if (to_infinity) {
    make_plus_infinity();
  } else {
    make_largest();
  }
  negative = was_negative ? 1 : 0;
}

void NumFloat::normalize()
{
  if (is_nan) {
    exponent.assign_uint64(0);
    significand.assign_uint64(0);
    negative = 0;
    return;
  }
  if (significand.is_negative()) {
    negative = negative ? 0 : 1;
    significand.negate();
  }
  if (significand.is_zero()) {
    exponent.assign_uint64(0);
    return;
  }
  uint32_t f = format.fraction_bits;
  int64_t shift = int64_t(significand.bit_length()) - int64_t(f + 1);
  bool carry_overflows = false;
  if (exponent.fits_int64() && format.exponent_bits < 63) {
    // The common case: exponent arithmetic in 128 bits, no temporaries.
    __int128 bias = (int64_t(1) << (format.exponent_bits - 1)) - 1;
    __int128 largest_field = (int64_t(1) << format.exponent_bits) - 1;
    __int128 e = exponent.to_int64();
    __int128 biased = e + shift + bias;
    if (biased >= largest_field) {
      overflow();
      return;
    }
    if (biased <= 0) {
      // Below the normal range: the smallest normal exponent, a subnormal significand. Beyond
      // the significand's length every bit is lost, and the rounding sees the same.
      __int128 subnormal_shift = 1 - bias - e;
      int64_t limit = int64_t(significand.bit_length()) + 2;
      shift = subnormal_shift > limit ? limit : int64_t(subnormal_shift);
      e = 1 - bias;
    } else {
      e += shift;
    }
    exponent.assign_int64(int64_t(e));
    carry_overflows = e + 1 + bias >= largest_field;
  } else {
    NumInteger bias = format.exponent_bias();
    NumInteger biased(exponent);
    biased.add(shift).add(bias);
    if (biased.compare(format.max_biased_exponent()) >= 0) {
      overflow();
      return;
    }
    if (biased.compare_int64(0) <= 0) {
      NumInteger subnormal_shift(1);
      subnormal_shift.subtract(bias).subtract(exponent);
      int64_t limit = int64_t(significand.bit_length()) + 2;
      shift = subnormal_shift.compare_int64(limit) > 0 ? limit : subnormal_shift.to_int64();
      exponent.assign_int64(1);
      exponent.subtract(bias);
    } else {
      exponent.add(shift);
    }
    NumInteger field(exponent);
    field.add(int64_t(1)).add(bias);
    carry_overflows = field.compare(format.max_biased_exponent()) >= 0;
  }
  if (shift > 0) {
    if (round_off(uint64_t(shift)) && significand.bit_length() > f + 1) {
      // A carry out of the largest binade is an overflow to infinity.
      if (carry_overflows) {
        bool was_negative = negative != 0;
        make_plus_infinity();
        negative = was_negative ? 1 : 0;
        return;
      }
      set_power_of_two(significand, f);
      exponent.add(int64_t(1));
    }
  } else if (shift < 0) {
    shift_left_magnitude(significand, uint64_t(-shift));
  }
  if (significand.is_zero()) {
    exponent.assign_uint64(0);
  }
}

/* ---- arithmetic ---- */

void NumFloat::multiply(const NumFloat &operand)
{
  if (is_nan) {
    return;
  }
  if (operand.is_nan) {
    make_nan();
    return;
  }
  bool sign = (negative != 0) != (operand.negative != 0);
  if ((is_infinite && operand.is_zero()) || (is_zero() && operand.is_infinite)) {
    make_nan();
    return;
  }
  if (is_infinite || operand.is_infinite) {
    make_plus_infinity();
    negative = sign ? 1 : 0;
    return;
  }
  exponent.add(operand.exponent).subtract(uint64_t(format.fraction_bits));
  significand.multiply(operand.significand);
  negative = sign ? 1 : 0;
  normalize();
}

void NumFloat::add(const NumFloat &operand)
{
  if (is_nan) {
    return;
  }
  if (operand.is_nan) {
    make_nan();
    return;
  }
  if (is_infinite) {
    if (operand.is_infinite && operand.negative != negative) {
      make_nan();
    }
    return;
  }
  if (operand.is_infinite) {
    make_plus_infinity();
    negative = operand.negative;
    return;
  }
  if (is_zero() && operand.is_zero()) {
    if (negative != operand.negative) {
      negative = rounding == NUM_ROUND_DOWN ? 1 : 0;
    }
    return;
  }
  NumInteger other(operand.significand);
  if (significand.is_zero()) {
    // The sum is the operand: nothing to align, however far apart the exponents are.
    exponent.assign(operand.exponent);
  } else if (!other.is_zero()) {
    align(other, operand.exponent);
  }
  if (negative) {
    significand.negate();
  }
  if (operand.negative) {
    other.negate();
  }
  significand.add(other);
  negative = 0;
  if (significand.is_zero()) {
    negative = rounding == NUM_ROUND_DOWN ? 1 : 0;
  }
  normalize();
}

/* Let A be the term of the larger exponent, its significand shifted left by room to at least
 * f + 3 bits, and u its unit then. Every point where the rounding of a value near A changes (a
 * value of the format or a midpoint) is a multiple of u, so none lies strictly between A and
 * A + u or A - u. A + B with 0 < |B| < u therefore rounds as A + u/2 with B's sign does: B is
 * folded into that sticky half unit instead of A being shifted by the whole distance. */
void NumFloat::align(NumInteger &other, const NumInteger &other_exponent)
{
  int order = exponent.compare(other_exponent);
  if (order == 0) {
    return;
  }
  NumInteger &high = order > 0 ? significand : other;
  NumInteger &low = order > 0 ? other : significand;
  NumInteger distance(order > 0 ? exponent : other_exponent);
  distance.subtract(order > 0 ? other_exponent : exponent);
  uint64_t wanted = uint64_t(format.fraction_bits) + 3;
  uint64_t room = high.bit_length() < wanted ? wanted - high.bit_length() : 0;
  if (distance.compare_uint64(low.bit_length() + room) >= 0) {
    shift_left_magnitude(high, room + 1);
    low.assign_uint64(1);
    if (order < 0) {
      exponent.assign(other_exponent);
    }
    exponent.subtract(room + 1);
  } else {
    // A distance below the lower term's length plus room: a short exact shift.
    shift_left_magnitude(high, distance.low_uint64());
    if (order > 0) {
      exponent.assign(other_exponent);
    }
  }
}

void NumFloat::subtract(const NumFloat &operand)
{
  NumFloat inverted(operand);
  inverted.negative = operand.negative ? 0 : 1;
  add(inverted);
}

void NumFloat::divide(const NumFloat &operand)
{
  if (is_nan) {
    return;
  }
  if (operand.is_nan) {
    make_nan();
    return;
  }
  bool sign = (negative != 0) != (operand.negative != 0);
  bool zero = is_zero();
  if ((zero && operand.is_zero()) || (is_infinite && operand.is_infinite)) {
    make_nan();
    return;
  }
  if (is_infinite || (!zero && operand.is_zero())) {
    make_plus_infinity();
    negative = sign ? 1 : 0;
    return;
  }
  if (operand.is_infinite) {
    is_infinite = 0;
    exponent.assign_uint64(0);
    significand.assign_uint64(0);
    negative = sign ? 1 : 0;
    return;
  }
  // Enough quotient bits for the significand, a round bit and a sticky bit from the remainder.
  uint32_t f = format.fraction_bits;
  uint64_t shift = quotient_shift(significand, operand.significand, f);
  NumInteger scaled = num_shift_left(significand, shift);
  NumInteger rest;
  scaled.divide_with_remainder(operand.significand, significand, rest);
  fold_sticky(significand, rest);
  exponent.subtract(operand.exponent).subtract(shift).add(uint64_t(f));
  negative = sign ? 1 : 0;
  normalize();
}

void NumFloat::apply(const NumFloat &operand, int code)
{
  switch (code) {
  case NUM_OP_MULTIPLY:
    multiply(operand);
    break;
  case NUM_OP_ADD:
    add(operand);
    break;
  case NUM_OP_DIVIDE:
    divide(operand);
    break;
  case NUM_OP_SUBTRACT:
    subtract(operand);
    break;
  default:
    break;
  }
}

/* ---- comparisons ---- */

namespace {

/* -1, 0, 1 for two values that are not NaN. */
int order_of(const NumFloat &a, const NumFloat &b)
{
  bool a_zero = a.is_zero();
  bool b_zero = b.is_zero();
  if (a_zero && b_zero) {
    return 0;
  }
  int a_sign = a_zero ? 0 : (a.negative ? -1 : 1);
  int b_sign = b_zero ? 0 : (b.negative ? -1 : 1);
  if (a_sign != b_sign) {
    return a_sign < b_sign ? -1 : 1;
  }
  int magnitude;
  if (a.is_infinite || b.is_infinite) {
    magnitude = a.is_infinite == b.is_infinite ? 0 : (a.is_infinite ? 1 : -1);
  } else {
    magnitude = a.exponent.compare(b.exponent);
    if (magnitude == 0) {
      magnitude = a.significand.compare(b.significand);
    }
  }
  return a_sign < 0 ? -magnitude : magnitude;
}

} // namespace

bool NumFloat::less(const NumFloat &a, const NumFloat &b)
{
  return !a.is_nan && !b.is_nan && order_of(a, b) < 0;
}

bool NumFloat::less_equal(const NumFloat &a, const NumFloat &b)
{
  return !a.is_nan && !b.is_nan && order_of(a, b) <= 0;
}

bool NumFloat::greater(const NumFloat &a, const NumFloat &b) { return less(b, a); }

bool NumFloat::greater_equal(const NumFloat &a, const NumFloat &b) { return less_equal(b, a); }

bool NumFloat::equal(const NumFloat &a, const NumFloat &b)
{
  return !a.is_nan && !b.is_nan && order_of(a, b) == 0;
}

bool NumFloat::not_equal(const NumFloat &a, const NumFloat &b) { return !equal(a, b); }

bool NumFloat::identical(const NumFloat &a, const NumFloat &b)
{
  if (a.is_nan || b.is_nan) {
    return a.is_nan && b.is_nan;
  }
  if (a.is_infinite || b.is_infinite) {
    return a.is_infinite && b.is_infinite && a.negative == b.negative;
  }
  return a.negative == b.negative && a.exponent.compare(b.exponent) == 0 &&
         a.significand.compare(b.significand) == 0;
}

bool NumFloat::not_identical(const NumFloat &a, const NumFloat &b) { return !identical(a, b); }

bool NumFloat::equals_integer(const NumFloat &value, int integer)
{
  NumFloat converted(value.format, NUM_ROUND_NEAREST);
  converted.from_integer(NumInteger(integer));
  return identical(converted, value);
}
