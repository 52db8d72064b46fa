/* mxx numbers: classifying, reading and writing number texts, including the spellings of
 * infinity and not-a-number that other tools write ("1.#INF", "-1.#IND", "NaN", "Inf").
 * Returned strings are new and owned by the caller; allocation failures are thrown. */
#ifndef GOALCOV_SUPPORT_MXX_MXX_NUMBER_H
#define GOALCOV_SUPPORT_MXX_MXX_NUMBER_H

/* Kinds of mxx_number_kind. */
enum {
  MXX_NUMBER_REAL_FRACTION = 0, /* a real text with a fractional part */
  MXX_NUMBER_INTEGER = 1,
  MXX_NUMBER_REAL_INTEGRAL = 2, /* a real text whose value is integral */
  MXX_NUMBER_POS_INF = -1,
  MXX_NUMBER_NEG_INF = -2,
  MXX_NUMBER_NAN = -3, /* not-a-number or indeterminate */
  MXX_NUMBER_CUT = -4, /* a number cut by '*' */
  MXX_NUMBER_NONE = -128
};

/* Classifies a number text (see the kinds above); NULL and "" give MXX_NUMBER_NONE. */
int mxx_number_kind(const char *text);

/* An integer text read with base detection (0x.. hex, 0.. octal), an integral real text
 * truncated; anything else gives 0. Real values beyond the 64-bit range are clamped. */
long long mxx_str_to_number(const char *text);

/* 1 for "NaN", "-Inf", "Inf" and any text strtod reads to its end; else 0 (NULL included). */
int mxx_str_is_real(const char *text);

/* Reads a real text; "" gives 0.0, and NaN, INF, -INF, -0.0 in any case are understood. */
double mxx_str_to_double(const char *text);

/* "1.#INF"/"INF" -> "Inf", "-1.#INF"/"-INF" -> "-Inf", "-1.#IND"/"NAN" -> "NaN" (any case);
 * any other text is copied. */
char *mxx_normalize_real_text(const char *text);

/* "NaN", "Inf", "-Inf", or the value with 12 significant digits ("%#.12Lg", a digit always
 * last). */
char *mxx_double_to_text(double value);

/* mxx_double_to_text with the exponent form shortened: exponents 0 to 6 are moved into the
 * digits, others written as "e%d" behind the mantissa without its trailing zeros and point. */
char *mxx_double_to_compact_text(double value);

/* mxx_double_to_text with the trailing zeros of the fraction removed, one digit kept behind
 * the point ("2.0", "0.5", "1.5e-05"). NaN, infinities, magnitudes beyond 2^63 and non-zero
 * magnitudes below 1e-12 keep the text of mxx_double_to_text. */
char *mxx_double_to_trimmed_text(double value);

/* The value as "%lld". */
char *mxx_int_to_text(long long value);

/* 1 for not-a-number / positive infinity / negative infinity, else 0. */
int mxx_is_nan(double value);
int mxx_is_pos_inf(double value);
int mxx_is_neg_inf(double value);

#endif
