/* mxx numbers: number texts as other tools and platforms write them. */
#include "mxx_number.h"

#include <ctype.h>
#include <float.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "errorlib.h"
#include "mxx_string.h"
#include "num_text.h"
#include "util.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

/* The integer written right behind an exponent letter, 0 when there is none. */
int exponent_at(const char *text)
{
  int exponent = 0;
  if (sscanf(text, "%d", &exponent) != 1) {
    exponent = 0;
  }
  return exponent;
}

/* The classification of a text that holds a character no number text allows (c): spellings of
 * infinity and not-a-number, a cut number, or no number. */
int special_kind(const char *text, size_t length, char c)
{
  if (length > 2) {
    int third_last = toupper(static_cast<unsigned char>(text[length - 3]));
    if (third_last == 'I') {
      if (toupper(static_cast<unsigned char>(text[length - 1])) == 'D') {
        return MXX_NUMBER_NAN;
      }
      return text[0] == '-' ? MXX_NUMBER_NEG_INF : MXX_NUMBER_POS_INF;
    }
    if (third_last == 'N') {
      return MXX_NUMBER_NAN;
    }
  }
  return c == '*' ? MXX_NUMBER_CUT : MXX_NUMBER_NONE;
}

bool upper_equals(const char *upper, const char *const *spellings)
{
  for (; *spellings != NULL; ++spellings) {
    if (strcmp(upper, *spellings) == 0) {
      return true;
    }
  }
  return false;
}

char *copy_text(const char *text)
{
  size_t length = strlen(text);
  char *copy = static_cast<char *>(util_malloc(length + 1));
  memcpy(copy, text, length + 1);
  return copy;
}

/* A malloc'ed text of the numeric library, which answers NULL only when memory ran out. */
char *checked_text(char *text, const char *operation)
{
  if (text == NULL) {
    errorlib_throw_printf(ERRORLIB_NOT_ENOUGH_MEMORY, "%s: out of memory!\n", operation);
  }
  return text;
}

/* Removes the trailing zeros of the digits in [begin, end) behind a point, and then the point,
 * from a text; keep_digit leaves one zero behind the point. Returns the new end. */
char *trim_fraction(char *begin, char *end, bool keep_digit)
{
  char *point = static_cast<char *>(memchr(begin, '.', static_cast<size_t>(end - begin)));
  if (point == NULL) {
    return end;
  }
  while (end > point + 1 && end[-1] == '0') {
    --end;
  }
  if (end == point + 1) {
    if (keep_digit) {
      *end++ = '0';
    } else {
      end = point;
    }
  }
  return end;
}

} // namespace

int mxx_number_kind(const char *text)
{
  if (text == NULL || text[0] == '\0') {
    return MXX_NUMBER_NONE;
  }
  size_t length = strlen(text);
  size_t q = (length >= 2 && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  size_t digits_start = q;
  while (is_digit(text[q])) {
    ++q;
  }
  char c = text[q];
  if (c == '\0' && q > digits_start) {
    return MXX_NUMBER_INTEGER;
  }
  if (c != '.' && c != 'e' && c != 'E' && c != 'f' && c != 'F') {
    return special_kind(text, length, c);
  }

  bool exponent_letter = c == 'e' || c == 'E';
  int exponent = exponent_letter ? exponent_at(text + q + 1) : 0;
  if (text[q + 1] == '\0') {
    return MXX_NUMBER_REAL_INTEGRAL;
  }
  // Digits behind an exponent letter belong to the exponent, not to the significant digits.
  bool marking = !exponent_letter;
  size_t last_significant = 0;
  for (size_t i = q + 1; text[i] != '\0'; ++i) {
    char d = text[i];
    if (d == '+' || d == '-' || d == 'f' || d == 'F' || d == '0') {
      continue;
    }
    if (is_digit(d)) {
      if (marking) {
        last_significant = i;
      }
    } else if (d == 'e' || d == 'E') {
      exponent = exponent_at(text + i + 1);
      marking = false;
    } else {
      return special_kind(text, length, d);
    }
  }
  long long fraction_digits =
      last_significant == 0 ? 0 : static_cast<long long>(last_significant - q);
  return exponent >= fraction_digits ? MXX_NUMBER_REAL_INTEGRAL : MXX_NUMBER_REAL_FRACTION;
}

long long mxx_str_to_number(const char *text)
{
  switch (mxx_number_kind(text)) {
  case MXX_NUMBER_INTEGER:
    return num_text_to_int(text);
  case MXX_NUMBER_REAL_INTEGRAL: {
    double value = trunc(num_parse_double(text, NULL));
    // Out of range: the nearest 64-bit value instead of an undefined conversion.
    if (!(value < 9223372036854775808.0)) {
      return isnan(value) ? 0 : LLONG_MAX;
    }
    if (value < -9223372036854775808.0) {
      return LLONG_MIN;
    }
    return static_cast<long long>(value);
  }
  default:
    return 0;
  }
}

int mxx_str_is_real(const char *text)
{
  if (text == NULL || text[0] == '\0') {
    return 0;
  }
  if (strcmp(text, "NaN") == 0 || strcmp(text, "-Inf") == 0 || strcmp(text, "Inf") == 0) {
    return 1;
  }
  char *end;
  strtod(text, &end);
  return end != text && *end == '\0' ? 1 : 0;
}

double mxx_str_to_double(const char *text)
{
  if (text == NULL) {
    return 0.0;
  }
  char *upper = mxx_str_toupper(text);
  double value;
  if (upper[0] == '\0') {
    value = 0.0;
  } else if (strcmp(upper, "NAN") == 0) {
    value = NAN;
  } else if (strcmp(upper, "INF") == 0) {
    value = HUGE_VAL;
  } else if (strcmp(upper, "-INF") == 0) {
    value = -HUGE_VAL;
  } else if (strcmp(upper, "-0.0") == 0) {
    value = -0.0;
  } else {
    value = static_cast<double>(num_text_to_real(text));
  }
  util_free(upper);
  return value;
}

char *mxx_normalize_real_text(const char *text)
{
  static const char *const positive[] = {"1.#INF", "INF", NULL};
  static const char *const negative[] = {"-1.#INF", "-INF", NULL};
  static const char *const not_a_number[] = {"-1.#IND", "NAN", NULL};
  if (text == NULL) {
    return NULL;
  }
  char *upper = mxx_str_toupper(text);
  const char *normal = text;
  if (upper_equals(upper, positive)) {
    normal = "Inf";
  } else if (upper_equals(upper, negative)) {
    normal = "-Inf";
  } else if (upper_equals(upper, not_a_number)) {
    normal = "NaN";
  }
  util_free(upper);
  return copy_text(normal);
}

char *mxx_double_to_text(double value)
{
  if (isnan(value)) {
    return copy_text("NaN");
  }
  if (fabs(value) > DBL_MAX) {
    return copy_text(signbit(value) ? "-Inf" : "Inf");
  }
  return checked_text(num_real_to_text(value), "mxx_double_to_text");
}

char *mxx_double_to_compact_text(double value)
{
  char *text = mxx_double_to_text(value);
  char *e = strchr(text, 'e');
  if (e == NULL) {
    return text;
  }
  int exponent = exponent_at(e + 1);
  if (exponent < 0 || exponent > 6) {
    size_t length = strlen(text);
    char *end = trim_fraction(text, e, false);
    // "e%d" is never longer than the "e+NN" it replaces.
    snprintf(end, length - static_cast<size_t>(end - text) + 1, "e%d", exponent);
    return text;
  }

  // Move the point right by the exponent, appending zeros when the digits run out.
  size_t mantissa_length = static_cast<size_t>(e - text);
  size_t size = mantissa_length + static_cast<size_t>(exponent) + 2;
  char *result = static_cast<char *>(util_malloc(size));
  char *out = result;
  const char *in = text;
  while (in < e && *in != '.') {
    *out++ = *in++;
  }
  if (in < e) {
    ++in; // the point
  }
  for (int moved = 0; moved < exponent; ++moved) {
    *out++ = in < e ? *in++ : '0';
  }
  *out++ = '.';
  while (in < e) {
    *out++ = *in++;
  }
  *out = '\0';
  util_free(text);
  return result;
}

char *mxx_double_to_trimmed_text(double value)
{
  char *text = mxx_double_to_text(value);
  double magnitude = fabs(value);
  if (isnan(value) || magnitude > 9223372036854775808.0 || (value != 0.0 && magnitude < 1e-12)) {
    return text;
  }
  char *e = strchr(text, 'e');
  char *end = text + strlen(text);
  char *mantissa_end = e == NULL ? end : e;
  char *trimmed_end = trim_fraction(text, mantissa_end, true);
  memmove(trimmed_end, mantissa_end, static_cast<size_t>(end - mantissa_end) + 1);
  return text;
}

char *mxx_int_to_text(long long value)
{
  return checked_text(num_int_to_text(value), "mxx_int_to_text");
}

int mxx_is_nan(double value) { return isnan(value) ? 1 : 0; }

int mxx_is_pos_inf(double value) { return fabs(value) > DBL_MAX && !signbit(value) ? 1 : 0; }

int mxx_is_neg_inf(double value) { return fabs(value) > DBL_MAX && signbit(value) ? 1 : 0; }
