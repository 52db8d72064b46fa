/* Single and double precision arithmetic and conversions rounded once in a chosen mode
 * (NUM_ROUND_*, any other number taken as nearest), independent of the machine's rounding
 * state. Long double arguments are first converted to double by the machine; there is no
 * extended format. Operation codes are NUM_OP_*; any other code returns the first operand.
 * Nothing here fails: IEEE special values stand for division by zero, overflow and invalid
 * operations, and no floating-point exception state is set. NaN results are the quiet NaN of
 * their sign. */
#ifndef GOALCOV_SUPPORT_NUMERIC_NUM_FLOAT_OPS_H
#define GOALCOV_SUPPORT_NUMERIC_NUM_FLOAT_OPS_H

#include <stdint.h>

/* Integer kinds of the *_to_int_kind conversions. */
enum {
  NUM_INT_KIND_S8 = 0,
  NUM_INT_KIND_U8 = 1,
  NUM_INT_KIND_S16 = 2,
  NUM_INT_KIND_U16 = 3,
  NUM_INT_KIND_S32 = 4,
  NUM_INT_KIND_U32 = 5
};

float num_float_apply(int code, int mode, float a, float b);
double num_double_apply(int code, int mode, double a, double b);

float num_float_mul(float a, float b);
float num_float_add(float a, float b);
float num_float_div(float a, float b);
float num_float_sub(float a, float b);
float num_float_mul_rounded(int mode, float a, float b);
float num_float_add_rounded(int mode, float a, float b);
float num_float_div_rounded(int mode, float a, float b);
float num_float_sub_rounded(int mode, float a, float b);

double num_double_mul(double a, double b);
double num_double_add(double a, double b);
double num_double_div(double a, double b);
double num_double_sub(double a, double b);
double num_double_mul_rounded(int mode, double a, double b);
double num_double_add_rounded(int mode, double a, double b);
double num_double_div_rounded(int mode, double a, double b);
double num_double_sub_rounded(int mode, double a, double b);

long double num_ldouble_mul(long double a, long double b);
long double num_ldouble_add(long double a, long double b);
long double num_ldouble_div(long double a, long double b);
long double num_ldouble_sub(long double a, long double b);
long double num_ldouble_mul_rounded(int mode, long double a, long double b);
long double num_ldouble_add_rounded(int mode, long double a, long double b);
long double num_ldouble_div_rounded(int mode, long double a, long double b);
long double num_ldouble_sub_rounded(int mode, long double a, long double b);

/* The value rounded to single precision in mode. */
float num_double_to_float(int mode, double value);
float num_ldouble_to_float(int mode, long double value);
/* The machine's conversion. */
double num_ldouble_to_double(long double value);

/* The integer rounded to the format in mode. */
float num_int_to_float(int64_t value, int mode);
double num_int_to_double(int64_t value, int mode);
float num_uint_to_float(uint64_t value, int mode);
double num_uint_to_double(uint64_t value, int mode);
/* single_or_double 0: rounded to single precision, else to double; returned widened. */
long double num_int_to_real(int64_t value, int single_or_double, int mode);
long double num_uint_to_real(uint64_t value, int single_or_double, int mode);
/* Rounded to double precision, returned widened. */
long double num_int_to_ldouble(int64_t value, int mode);
long double num_uint_to_ldouble(uint64_t value, int mode);

/* Truncated toward zero (NaN and infinities give 0), the low 64 bits taken as signed, then
 * narrowed to kind (NUM_INT_KIND_*; any other kind keeps the 64-bit value). */
int64_t num_float_to_int_kind(int kind, float value);
int64_t num_double_to_int_kind(int kind, double value);
int64_t num_ldouble_to_int_kind(int kind, long double value);
int64_t num_float_to_int(float value);
int64_t num_double_to_int(double value);
int64_t num_ldouble_to_int(long double value);

int num_return_zero(void);
void num_do_nothing(void);

#endif
