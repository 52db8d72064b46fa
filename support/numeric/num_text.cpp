/* Number text on top of the C library: strtoll, sscanf and snprintf. */
#include "num_text.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char kRealFormat[] = "%#.12Lg";

/* Formats into a new malloc'ed string: a 64-byte stack buffer first, the exact size when the text
 * does not fit. extra bytes are reserved behind the text. NULL when formatting or allocation
 * fails. */
char *format_new(size_t extra, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The text is formatted twice only when it needs 64 bytes or more; the va_copy is needed because
// the first vsnprintf consumes args.
char *format_new(size_t extra, const char *format, ...)
{
  char buffer[64];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  // vsnprintf reports the full length even when it truncates, so a 70-character text gives length
  // 70 and a second pass into a block of 71 plus extra bytes.
  int length = vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  char *text = NULL;
  if (length >= 0) {
    text = static_cast<char *>(malloc(static_cast<size_t>(length) + 1 + extra));
    if (text != NULL) {
      if (length < static_cast<int>(sizeof buffer)) {
        memcpy(text, buffer, static_cast<size_t>(length) + 1);
      } else if (vsnprintf(text, static_cast<size_t>(length) + 1, format, again) != length) {
        free(text);
        text = NULL;
      }
    }
  }
  va_end(again);
  return text;
}

// Only the first two characters are looked at: "0x1F" gives 16, "017" gives 8, "08" gives 10 so
// that the digit 8 is not cut off, and "0" alone gives 8, which still reads as 0; a leading sign
// or blank means base 10.
int base_of(const char *text)
{
  if (text[0] != '0') {
    return 10;
  }
  if (text[1] == 'x' || text[1] == 'X') {
    return 16;
  }
  if (text[1] == '8' || text[1] == '9') {
    return 10;
  }
  return 8;
}

} // namespace

char *num_int_to_text(long long value) { return format_new(0, "%lld", value); }

// snprintf with a NULL buffer and size 0 writes nothing and returns the length the text needs,
// without its terminator.
int num_int_text_length(long long value) { return snprintf(NULL, 0, "%lld", value); }

long long num_text_to_int(const char *text) { return strtoll(text, NULL, base_of(text)); }

char *num_real_to_text(long double value)
{
  // The one extra byte reserved by format_new is what lets a '0' be appended below without
  // reallocating.
  char *text = format_new(1, kRealFormat, value);
  if (text != NULL) {
    // Twelve integral digits leave the text ending in the point: a digit always ends it.
    size_t length = strlen(text);
    if (length == 0 || text[length - 1] < '0' || text[length - 1] > '9') {
      text[length] = '0';
      text[length + 1] = '\0';
    }
  }
  return text;
}

int num_real_text_length(long double value) { return snprintf(NULL, 0, kRealFormat, value); }

// The text is read as a double, so digits beyond double precision are lost before widening.
long double num_text_to_real(const char *text) { return num_scan_double(text); }

float num_scan_float(const char *text)
{
  float value = 0.0f;
  // sscanf returns 1 only when a number was converted; no number or empty text yields 0.
  return sscanf(text, "%g", &value) == 1 ? value : 0.0f;
}

double num_scan_double(const char *text)
{
  double value = 0.0;
  return sscanf(text, "%lg", &value) == 1 ? value : 0.0;
}

long double num_scan_ldouble(const char *text)
{
  long double value = 0.0L;
  return sscanf(text, "%Lg", &value) == 1 ? value : 0.0L;
}

long double num_scan_suffixed(const char *text, char ** /*end*/, int *kind)
{
  size_t length = strlen(text);
  char last = length == 0 ? '\0' : text[length - 1];
  int found;
  long double value;
  // The suffix only picks the conversion: "2.5f" is read with "%g", which stops at the 'f'.
  if (last == 'F' || last == 'f') {
    found = NUM_REAL_KIND_FLOAT;
    value = num_scan_float(text);
  } else if (last == 'L' || last == 'l') {
    found = NUM_REAL_KIND_LDOUBLE;
    value = num_scan_ldouble(text);
  } else {
    found = NUM_REAL_KIND_DOUBLE;
    value = num_scan_double(text);
  }
  if (kind != NULL) {
    *kind = found;
  }
  return value;
}

float num_parse_float(const char *text, char ** /*end*/)
{
  return text == NULL ? 0.0f : num_scan_float(text);
}

double num_parse_double(const char *text, char ** /*end*/)
{
  return text == NULL ? 0.0 : num_scan_double(text);
}

long double num_parse_ldouble(const char *text, char ** /*end*/)
{
  return text == NULL ? 0.0L : num_scan_ldouble(text);
}

long double num_parse_suffixed(const char *text, char **end, int *kind)
{
  return text == NULL ? 0.0L : num_scan_suffixed(text, end, kind);
}
