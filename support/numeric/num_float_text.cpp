/* Decimal text from the exact binary value: scale to an integer, round once in decimal. */
#include "num_float_text.h"

namespace {

// Throws std::bad_alloc from num_power before multiplying when the power could not fit in any
// value.
NumInteger power_of(uint64_t base, uint64_t exponent)
{
  return num_power(NumInteger(base), int64_t(exponent));
}

/* t / p rounded half away from zero (t, p > 0, p even). */
NumInteger divide_half_away(const NumInteger &t, const NumInteger &p)
{
  // Because p is even, half is exact, and a remainder of at least half rounds up. For example, t =
  // 25 and p = 10 give quotient 2 and remainder 5, and 5 >= 5 makes it 3.
  NumInteger quotient, rest;
  t.divide_with_remainder(p, quotient, rest);
  NumInteger half(p);
  half.divide(uint64_t(2));
  if (rest.compare(half) >= 0) {
    quotient.add(uint64_t(1));
  }
  return quotient;
}

/* The sign and the special values' text; true when that is the whole text. */
bool special_text(const NumFloat &value, std::string &text)
{
  // Every NaN and infinity is written with an explicit sign. Finite values get "-" only when
  // negative, and a negative zero keeps it.
  if (value.is_nan || value.is_infinite) {
    text = value.negative ? "-" : "+";
    text += value.is_nan ? "NaN" : "inf";
    return true;
  }
  text = value.negative ? "-" : "";
  return false;
}

// Counts whole zero limbs, then the trailing zeros of the first non-zero limb. The length check
// keeps __builtin_ctz from ever seeing 0; a zero value yields 0.
uint64_t trailing_zero_bits(const NumInteger &value)
{
  uint64_t count = 0;
  uint32_t i = 0;
  while (i < value.length && value.limbs[i] == 0) {
    count += 32;
    i++;
  }
  if (i < value.length) {
    count += uint64_t(__builtin_ctz(value.limbs[i]));
  }
  return count;
}

} // namespace

void binary_parts(const NumFloat &value, NumInteger &m, NumInteger &x)
{
  if (value.is_nan || value.is_infinite || value.significand.is_zero()) {
    m.assign_uint64(0);
    x.assign_uint64(0);
    return;
  }
  // The magnitude is M * 2^(E - f). Stripping z trailing zeros makes m odd and adds z to the
  // exponent. For example, M = 12 with E - f = -3 gives z = 2, m = 3 and x = -1, which is 1.5.
  uint64_t zeros = trailing_zero_bits(value.significand);
  NumInteger exponent(value.exponent);
  exponent.subtract(uint64_t(value.format.fraction_bits)).add(zeros);
  m = num_shift_right(value.significand, zeros);
  x = exponent;
}

void decimal_parts(const NumFloat &value, NumInteger &d, NumInteger &k)
{
  NumInteger m, x;
  binary_parts(value, m, x);
  if (m.is_zero()) {
    d.assign_uint64(0);
    k.assign_uint64(0);
    return;
  }
  // With m odd, m * 5^-x has no factor 2, so no factor 10 either.
  if (x.is_negative()) {
    NumInteger count(x);
    count.negate();
    d = m.multiply(power_of(5, num_size_count(count)));
    k = x;
    return;
  }
  // A non-negative x makes an integer; trailing factors of 10 move into k one division at a time.
  // For example, m = 5 and x = 3 give 40, so d = 4 and k = 1.
  d = num_shift_left(m, num_size_count(x));
  k.assign_uint64(0);
  NumInteger quotient, rest;
  for (;;) {
    d.divide_with_remainder(NumInteger(10), quotient, rest);
    if (!rest.is_zero()) {
      break;
    }
    d.assign(quotient);
    k.add(int64_t(1));
  }
}

// A negative x writes the value as t / 10^d with t = m * 5^d. For example, 0.375 with q = 2: t =
// 375, d = 3, rounded to t = 38 and d = 2, padded to "038", written "0.38".
std::string to_fixed_text(const NumFloat &value, uint32_t q)
{
  std::string text;
  if (special_text(value, text)) {
    return text;
  }
  NumInteger m, x;
  binary_parts(value, m, x);
  // An integer value, or zero, is exact: its digits then q zeros.
  if (m.is_zero() || !x.is_negative()) {
    text += m.is_zero() ? "0" : num_integer_to_text(num_shift_left(m, num_size_count(x)), 10);
    if (q > 0) {
      text += '.';
      text.append(q, '0');
    }
    return text;
  }
  NumInteger count(x);
  count.negate();
  uint64_t d = num_size_count(count);
  NumInteger t = m.multiply(power_of(5, d));
  if (d > q) {
    t = divide_half_away(t, power_of(10, d - q));
    d = q;
  }
  std::string digits = num_integer_to_text(t, 10);
  // Pads so that at least one digit stays in front of the point. Without it, a value below 1 would
  // start with the point.
  if (digits.size() <= d) {
    digits.insert(0, d + 1 - digits.size(), '0');
  }
  text.append(digits, 0, digits.size() - d);
  if (q > 0) {
    text += '.';
    text.append(digits, digits.size() - d, d);
    // When the value has fewer than q exact decimals, zeros fill the rest.
    text.append(q - d, '0');
  }
  return text;
}

std::string to_scientific_text(const NumFloat &value, uint32_t q)
{
  std::string text;
  if (special_text(value, text)) {
    return text;
  }
  NumInteger d, k;
  decimal_parts(value, d, k);
  if (d.is_zero()) {
    text += '0';
    if (q > 0) {
      text += '.';
      text.append(q, '0');
    }
    return text + "e0";
  }
  std::string digits = num_integer_to_text(d, 10);
  // q + 1 significant digits are kept. For example, 0.375 with q = 1: d = 375 and k = -3; one
  // digit is dropped, so k = -2 and the digits become "38". The exponent is -2 + 2 - 1, so the
  // text is "3.8e-1".
  uint64_t c = uint64_t(q) + 1;
  if (digits.size() > c) {
    uint64_t dropped = digits.size() - c;
    k.add(dropped);
    digits = num_integer_to_text(divide_half_away(d, power_of(10, dropped)), 10);
  }
  text += digits[0];
  if (q > 0) {
    text += '.';
    // substr stops at the end of a shorter digit string; the append below pads it to q digits.
    std::string following = digits.substr(1, q);
    following.append(q - following.size(), '0');
    text += following;
  }
  // A carry (9.99 to 10.0) adds a digit, and so one to the exponent.
  NumInteger exponent(k);
  exponent.add(uint64_t(digits.size())).subtract(uint64_t(1));
  text += exponent.is_negative() ? "e" : "e+";
  text += num_integer_to_text(exponent, 10);
  return text;
}

std::string format_text(const NumFloat &value, const NumTextFormat &format)
{
  std::string text;
  switch (format.style) {
  case NUM_TEXT_FIXED:
    text = to_fixed_text(value, format.precision);
    break;
  case NUM_TEXT_SCIENTIFIC:
    text = to_scientific_text(value, format.precision);
    break;
  case NUM_TEXT_GENERAL: {
    NumInteger d, k;
    decimal_parts(value, d, k);
    // magnitude counts the integer digits of an integral value. With precision 6, 123000 (d = 123,
    // k = 3, magnitude 6) goes scientific. 12000 (magnitude 5) stays fixed as "12000.000000". Zero
    // has magnitude 0, so it is fixed.
    NumInteger magnitude = num_decimal_digits(d);
    magnitude.add(k);
    bool scientific = k.is_negative() || magnitude.compare_uint64(format.precision) >= 0;
    text = scientific ? to_scientific_text(value, format.precision)
                      : to_fixed_text(value, format.precision);
    break;
  }
  default:
    break;
  }
  // Padding only widens the text; longer text is never cut to min_width.
  if (text.size() < format.min_width) {
    text.insert(0, format.min_width - text.size(), ' ');
  }
  return text;
}

void num_write_float(FILE *stream, const NumFloat &value)
{
  const NumTextFormat general = {0, 6, NUM_TEXT_GENERAL};
  fputs(format_text(value, general).c_str(), stream);
}
