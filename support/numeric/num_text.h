/* Number text: reading integers and reals from text and writing them as text, on top of the C
 * library's strtoll, scanf and printf. Nothing here reports errors or keeps state. Returned
 * strings are allocated with malloc and freed by the caller. */
#ifndef GOALCOV_SUPPORT_NUMERIC_NUM_TEXT_H
#define GOALCOV_SUPPORT_NUMERIC_NUM_TEXT_H

/* Real kinds reported by num_scan_suffixed. */
enum { NUM_REAL_KIND_FLOAT = 0, NUM_REAL_KIND_DOUBLE = 1, NUM_REAL_KIND_LDOUBLE = 2 };

/* The value as "%lld"; NULL when formatting or allocation fails. */
char *num_int_to_text(long long value);

/* The length of the "%lld" text of value. */
int num_int_text_length(long long value);

/* strtoll in the base chosen by the first two characters: "0x"/"0X" 16, "08"/"09" 10, any other
 * leading "0" 8, else 10. text must not be NULL. */
long long num_text_to_int(const char *text);

/* The value as "%#.12Lg", with a "0" appended when that text does not end in a digit; NULL when
 * formatting or allocation fails. Meant for finite values. */
char *num_real_to_text(long double value);

/* The length of the "%#.12Lg" text of value (without an appended "0"). */
int num_real_text_length(long double value);

/* A double read with "%lg", widened. text must not be NULL; no number gives 0. */
long double num_text_to_real(const char *text);

/* Read with "%g", "%lg", "%Lg". text must not be NULL; no number gives 0. */
float num_scan_float(const char *text);
double num_scan_double(const char *text);
long double num_scan_ldouble(const char *text);

/* Reads by the last character: f/F as float, l/L as long double, else as double; stores the
 * kind in *kind when kind is not NULL. end is ignored. text must not be NULL. */
long double num_scan_suffixed(const char *text, char **end, int *kind);

/* As the scanners, but a NULL text gives 0 (num_parse_suffixed then leaves *kind alone).
 * end is ignored. */
float num_parse_float(const char *text, char **end);
double num_parse_double(const char *text, char **end);
long double num_parse_ldouble(const char *text, char **end);
long double num_parse_suffixed(const char *text, char **end, int *kind);

#endif
