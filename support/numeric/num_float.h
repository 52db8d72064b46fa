/* Exact binary floating values of any format (fraction and exponent widths chosen at run time)
 * with IEEE special values, and arithmetic rounded once into the format. Nothing here reports
 * errors: invalid operations give NaN, overflow and underflow follow the rounding mode. */
#ifndef GOALCOV_SUPPORT_NUMERIC_NUM_FLOAT_H
#define GOALCOV_SUPPORT_NUMERIC_NUM_FLOAT_H

#include <stdint.h>

#include "num_integer.h"

/* Rounding modes. */
enum { NUM_ROUND_NEAREST = 0, NUM_ROUND_DOWN = 1, NUM_ROUND_UP = 2, NUM_ROUND_TOWARD_ZERO = 3 };

/* Operation codes of NumFloat::apply and the plain functions. */
enum { NUM_OP_MULTIPLY = 0, NUM_OP_ADD = 1, NUM_OP_DIVIDE = 2, NUM_OP_SUBTRACT = 3 };

/* A binary format: stored fraction bits (without the hidden bit) and exponent bits. */
struct NumFormat {
  uint32_t fraction_bits;
  uint32_t exponent_bits;

  /* 2^(e-1) - 1 */
  NumInteger exponent_bias() const;
  /* 2^e - 1 */
  NumInteger max_biased_exponent() const;
  /* 2^f - 1 */
  NumInteger max_fraction() const;
};

extern const NumFormat kNumSingleFormat; /* 23, 8 */
extern const NumFormat kNumDoubleFormat; /* 52, 11 */

/* The value is (-1)^negative * significand * 2^(exponent - f) unless a flag is set. Normalised:
 * a normal value has 2^f <= M < 2^(f+1); a subnormal one E = 1 - bias and M < 2^f; zero and NaN
 * have E = M = 0 (a zero keeps its sign); an infinity counts only by its sign. */
class NumFloat {
public:
  uint32_t rounding;
  NumFormat format;
  uint8_t negative;
  NumInteger exponent;
  NumInteger significand;
  uint8_t is_nan;
  uint8_t is_infinite;

  /* Zero of format 0, 0 in mode 0; set format and rounding before use. */
  NumFloat();
  NumFloat(NumFormat value_format, uint32_t mode);

  /* Reads a bit pattern (a non-negative integer) in the value's format. */
  void decode_bits(const NumInteger &pattern);
  /* The bit pattern of the value; a NaN encodes with fraction 1. */
  void encode_bits(NumInteger &pattern) const;
  /* Set the single or double format and decode the argument's bits. */
  void from_float(float value);
  void from_double(double value);
  /* The value as the type; the value must be in that format. NaN becomes the quiet NaN of its
   * sign. */
  float to_float() const;
  double to_double() const;
  /* N rounded into the format. */
  void from_integer(const NumInteger &n);
  /* N * 2^X rounded into the format; the flags are left alone. */
  void from_parts(const NumInteger &n, const NumInteger &x);
  /* N * 10^K rounded once into the format. A K whose size alone decides the result is not
   * raised to a power; one that would need 5^|K| beyond any value throws std::bad_alloc. */
  void from_decimal(const NumInteger &n, const NumInteger &k);
  /* Rounds the value once into a new format (in the value's mode). */
  void change_format(NumFormat new_format);
  /* Truncated toward zero with the value's sign; NaN, infinities and zeros give 0. */
  void to_integer(NumInteger &result) const;

  void make_nan();
  void make_plus_infinity();
  void make_minus_infinity();
  /* The largest finite value and the smallest normal value, positive. */
  void make_largest();
  void make_smallest_normal();
  bool is_double_format() const;
  bool is_single_format() const;
  /* The neighbouring value of the format upward (up) or downward. */
  void next_toward(bool up);

  bool is_zero() const { return !is_nan && !is_infinite && significand.is_zero(); }

  /* In place; the result takes this value's format and mode. */
  void multiply(const NumFloat &operand);
  void add(const NumFloat &operand);
  void divide(const NumFloat &operand);
  void subtract(const NumFloat &operand);
  /* The operation of code (NUM_OP_*); any other code does nothing. */
  void apply(const NumFloat &operand, int code);

  /* Rounds M * 2^(E - f) into the format: the single rounding of every operation. A NaN
   * loses its sign; overflow gives an infinity or the largest value by the mode, and a rounding
   * carry out of the largest binade is an infinity (flag set) as well. */
  void normalize();

  /* IEEE comparisons of two values of one format; NaN is unordered, the two zeros are equal. */
  static bool less(const NumFloat &a, const NumFloat &b);
  static bool less_equal(const NumFloat &a, const NumFloat &b);
  static bool greater(const NumFloat &a, const NumFloat &b);
  static bool greater_equal(const NumFloat &a, const NumFloat &b);
  static bool equal(const NumFloat &a, const NumFloat &b);
  static bool not_equal(const NumFloat &a, const NumFloat &b);
  /* Same representation: NaNs are identical, the two zeros are not. */
  static bool identical(const NumFloat &a, const NumFloat &b);
  static bool not_identical(const NumFloat &a, const NumFloat &b);
  /* The integer, converted into the value's format in mode 0, is identical to the value. */
  static bool equals_integer(const NumFloat &value, int integer);

private:
  bool round_off(uint64_t count);
  void overflow();
  /* Brings the significand and other (a significand at other_exponent), both not zero, to one
   * exponent, which the value takes: exactly, or with the lower one folded into a sticky bit
   * when it lies wholly below the higher one's rounding position. Their sum rounds as the exact
   * sum does. */
  void align(NumInteger &other, const NumInteger &other_exponent);
  /* For from_decimal with a significand that is not zero: when the decimal exponent k alone
   * decides the result (an overflow, or zero or the smallest subnormal by the mode), sets it and
   * returns true. */
  bool decided_by_scale(const NumInteger &k);
};

#endif
