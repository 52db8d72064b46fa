/* The plain-function face of NumFloat: operands enter as exact bit patterns, the result is
 * rounded once in the caller's mode. */
#include "num_float_ops.h"

#include "num_float.h"

namespace {

// Any mode outside 0 to 3, negative or not, becomes NUM_ROUND_NEAREST. For example, mode 7 rounds
// to nearest instead of reaching NumFloat as an unknown mode.
uint32_t mode_of(int mode)
{
  return mode >= NUM_ROUND_NEAREST && mode <= NUM_ROUND_TOWARD_ZERO ? uint32_t(mode)
                                                                    : uint32_t(NUM_ROUND_NEAREST);
}

// The exact integer is rounded once into the target format in the chosen mode, not by the
// machine's conversion. For example, 2^24 + 1 into single gives 2^24 + 2 in mode UP and 2^24 in
// mode DOWN.
NumFloat from_integer(const NumInteger &value, NumFormat format, int mode)
{
  NumFloat result(format, mode_of(mode));
  result.from_integer(value);
  return result;
}

// A float argument widens to double exactly before it gets here. to_integer truncates toward zero
// and gives 0 for NaN, infinities and zeros. to_int64 then applies the sign to the low 64 bits of
// the magnitude, so magnitudes of 2^64 and above wrap instead of saturating.
int64_t to_int64(double value)
{
  NumFloat exact;
  exact.from_double(value);
  NumInteger truncated;
  exact.to_integer(truncated);
  return truncated.to_int64();
}

// Keeps the low bits of the kind's width. For example, 300 as U8 gives 44 and -1 as U8 gives 255.
// Signed kinds come back sign-extended into the 64-bit result.
int64_t narrow(int kind, int64_t value)
{
  switch (kind) {
  case NUM_INT_KIND_S8:
    return int8_t(value);
  case NUM_INT_KIND_U8:
    return uint8_t(value);
  case NUM_INT_KIND_S16:
    return int16_t(value);
  case NUM_INT_KIND_U16:
    return uint16_t(value);
  case NUM_INT_KIND_S32:
    return int32_t(value);
  case NUM_INT_KIND_U32:
    return uint32_t(value);
  default:
    return value;
  }
}

} // namespace

float num_float_apply(int code, int mode, float a, float b)
{
  // The mode is set after from_float, which sets the format. apply leaves the result in x's format
  // and mode, so x's rounding field decides the single rounding. to_float re-encodes that result.
  NumFloat x, y;
  x.from_float(a);
  y.from_float(b);
  x.rounding = y.rounding = mode_of(mode);
  x.apply(y, code);
  return x.to_float();
}

double num_double_apply(int code, int mode, double a, double b)
{
  // The double counterpart: both operands are decoded exactly in double format and rounded once in
  // the mode.
  NumFloat x, y;
  x.from_double(a);
  y.from_double(b);
  x.rounding = y.rounding = mode_of(mode);
  x.apply(y, code);
  return x.to_double();
}

// The plain forms pass mode 0, NUM_ROUND_NEAREST.
float num_float_mul(float a, float b) { return num_float_apply(NUM_OP_MULTIPLY, 0, a, b); }
float num_float_add(float a, float b) { return num_float_apply(NUM_OP_ADD, 0, a, b); }
float num_float_div(float a, float b) { return num_float_apply(NUM_OP_DIVIDE, 0, a, b); }
float num_float_sub(float a, float b) { return num_float_apply(NUM_OP_SUBTRACT, 0, a, b); }

float num_float_mul_rounded(int mode, float a, float b)
{
  return num_float_apply(NUM_OP_MULTIPLY, mode, a, b);
}

float num_float_add_rounded(int mode, float a, float b)
{
  return num_float_apply(NUM_OP_ADD, mode, a, b);
}

float num_float_div_rounded(int mode, float a, float b)
{
  return num_float_apply(NUM_OP_DIVIDE, mode, a, b);
}

float num_float_sub_rounded(int mode, float a, float b)
{
  return num_float_apply(NUM_OP_SUBTRACT, mode, a, b);
}

double num_double_mul(double a, double b) { return num_double_apply(NUM_OP_MULTIPLY, 0, a, b); }
double num_double_add(double a, double b) { return num_double_apply(NUM_OP_ADD, 0, a, b); }
double num_double_div(double a, double b) { return num_double_apply(NUM_OP_DIVIDE, 0, a, b); }
double num_double_sub(double a, double b) { return num_double_apply(NUM_OP_SUBTRACT, 0, a, b); }

double num_double_mul_rounded(int mode, double a, double b)
{
  return num_double_apply(NUM_OP_MULTIPLY, mode, a, b);
}

double num_double_add_rounded(int mode, double a, double b)
{
  return num_double_apply(NUM_OP_ADD, mode, a, b);
}

double num_double_div_rounded(int mode, double a, double b)
{
  return num_double_apply(NUM_OP_DIVIDE, mode, a, b);
}

double num_double_sub_rounded(int mode, double a, double b)
{
  return num_double_apply(NUM_OP_SUBTRACT, mode, a, b);
}

// Each operand is narrowed to double by the machine's conversion, not in the chosen mode. The
// double result then widens back exactly, so only double precision survives.
long double num_ldouble_mul(long double a, long double b)
{
  return num_double_apply(NUM_OP_MULTIPLY, 0, double(a), double(b));
}

long double num_ldouble_add(long double a, long double b)
{
  return num_double_apply(NUM_OP_ADD, 0, double(a), double(b));
}

long double num_ldouble_div(long double a, long double b)
{
  return num_double_apply(NUM_OP_DIVIDE, 0, double(a), double(b));
}

long double num_ldouble_sub(long double a, long double b)
{
  return num_double_apply(NUM_OP_SUBTRACT, 0, double(a), double(b));
}

long double num_ldouble_mul_rounded(int mode, long double a, long double b)
{
  return num_double_apply(NUM_OP_MULTIPLY, mode, double(a), double(b));
}

long double num_ldouble_add_rounded(int mode, long double a, long double b)
{
  return num_double_apply(NUM_OP_ADD, mode, double(a), double(b));
}

long double num_ldouble_div_rounded(int mode, long double a, long double b)
{
  return num_double_apply(NUM_OP_DIVIDE, mode, double(a), double(b));
}

long double num_ldouble_sub_rounded(int mode, long double a, long double b)
{
  return num_double_apply(NUM_OP_SUBTRACT, mode, double(a), double(b));
}

// change_format rounds the exact double once into single in the requested mode. For example, 1 +
// 2^-30 gives 1 when rounding to nearest and 1 + 2^-23 in mode UP.
float num_double_to_float(int mode, double value)
{
  NumFloat exact;
  exact.from_double(value);
  exact.rounding = mode_of(mode);
  exact.change_format(kNumSingleFormat);
  return exact.to_float();
}

// Two roundings: the machine's conversion to double, then the chosen mode into single.
float num_ldouble_to_float(int mode, long double value)
{
  return num_double_to_float(mode, double(value));
}

// No NumFloat here: the conversion uses whatever rounding the machine applies.
double num_ldouble_to_double(long double value) { return double(value); }

// NumInteger holds all 64 bits of the argument, so only the final rounding into the format loses
// precision.
float num_int_to_float(int64_t value, int mode)
{
  return from_integer(NumInteger(value), kNumSingleFormat, mode).to_float();
}

double num_int_to_double(int64_t value, int mode)
{
  return from_integer(NumInteger(value), kNumDoubleFormat, mode).to_double();
}

float num_uint_to_float(uint64_t value, int mode)
{
  return from_integer(NumInteger(value), kNumSingleFormat, mode).to_float();
}

double num_uint_to_double(uint64_t value, int mode)
{
  return from_integer(NumInteger(value), kNumDoubleFormat, mode).to_double();
}

// The single result widens exactly, so the returned long double still carries single-precision
// rounding.
long double num_int_to_real(int64_t value, int single_or_double, int mode)
{
  return single_or_double == 0 ? num_int_to_float(value, mode) : num_int_to_double(value, mode);
}

long double num_uint_to_real(uint64_t value, int single_or_double, int mode)
{
  return single_or_double == 0 ? num_uint_to_float(value, mode) : num_uint_to_double(value, mode);
}

long double num_int_to_ldouble(int64_t value, int mode) { return num_int_to_double(value, mode); }

long double num_uint_to_ldouble(uint64_t value, int mode)
{
  return num_uint_to_double(value, mode);
}

// Truncation and the 64-bit wrap happen first; narrowing then keeps the kind's low bits.
int64_t num_float_to_int_kind(int kind, float value) { return narrow(kind, to_int64(value)); }

int64_t num_double_to_int_kind(int kind, double value) { return narrow(kind, to_int64(value)); }

int64_t num_ldouble_to_int_kind(int kind, long double value)
{
  return narrow(kind, to_int64(double(value)));
}

int64_t num_float_to_int(float value) { return to_int64(value); }

int64_t num_double_to_int(double value) { return to_int64(value); }

int64_t num_ldouble_to_int(long double value) { return to_int64(double(value)); }

int num_return_zero(void) { return 0; }

void num_do_nothing(void) {}
