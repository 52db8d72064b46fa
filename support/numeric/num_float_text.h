/* Exact decimal text of NumFloat values: the decimal expansion of the binary value rounded once,
 * half away from zero, whatever the value's rounding mode. Results are strings owned by the
 * caller; nothing here fails but the allocator (std::bad_alloc), also for a value whose digits
 * no value can hold. */
#ifndef GOALCOV_SUPPORT_NUMERIC_NUM_FLOAT_TEXT_H
#define GOALCOV_SUPPORT_NUMERIC_NUM_FLOAT_TEXT_H

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "num_float.h"
#include "num_integer.h"

/* The request of format_text. */
struct NumTextFormat {
  uint32_t min_width;
  uint32_t precision;
  uint32_t style; /* NUM_TEXT_FIXED, NUM_TEXT_SCIENTIFIC or NUM_TEXT_GENERAL */
};

enum { NUM_TEXT_FIXED = 0, NUM_TEXT_SCIENTIFIC = 1, NUM_TEXT_GENERAL = 2 };

/* For a finite non-zero value: magnitude = m * 2^x with m odd. NaN, infinities and zeros give 0
 * and 0. */
void binary_parts(const NumFloat &value, NumInteger &m, NumInteger &x);
/* For a finite non-zero value: magnitude = d * 10^k with d not divisible by 10. NaN, infinities
 * and zeros give 0 and 0. */
void decimal_parts(const NumFloat &value, NumInteger &d, NumInteger &k);
/* Exactly q digits after the point (no point when q is 0); "-" for a negative value, zeros
 * included; "+NaN", "-NaN", "+inf", "-inf" for the special values. */
std::string to_fixed_text(const NumFloat &value, uint32_t q);
/* One digit, the point and q digits (no point when q is 0), "e" and the exponent ("+" unless
 * negative; a zero writes "e0"). Special values as to_fixed_text. */
std::string to_scientific_text(const NumFloat &value, uint32_t q);
/* The style's text (general: scientific when the value has decimals or too many digits for the
 * precision, else fixed; an unknown style gives ""), blanks in front up to min_width. */
std::string format_text(const NumFloat &value, const NumTextFormat &format);
/* format_text with width 0, precision 6, general style, written to stream. */
void num_write_float(FILE *stream, const NumFloat &value);

#endif
