/* mxx strings: growing formatted strings, formatted commands, search and replacement. */
#include "mxx_string.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "util.h"

char *mxx_strdup_printf(const char *format, ...)
{
  char *text;
  va_list args;
  va_start(args, format);
  util_vasprintf(&text, format, args);
  va_end(args);
  return text;
}

// Formats the text first, then grows string in place to its old length plus the text's length plus
// one and copies the text with its terminator. For example, "ab" plus "cd" gives size 5.
char *mxx_strcat_printf(char *string, const char *format, ...)
{
  char *text;
  va_list args;
  va_start(args, format);
  int text_length = util_vasprintf(&text, format, args);
  va_end(args);
  if (string == NULL || string[0] == '\0') {
    // A NULL or empty string is neither freed nor reused; the caller keeps any empty buffer it
    // passed in.
    return text;
  }
  size_t length = strlen(string);
  size_t size = length + static_cast<size_t>(text_length) + 1;
  char *result = static_cast<char *>(util_realloc(string, size));
  memcpy(result + length, text, static_cast<size_t>(text_length) + 1);
  util_free(text);
  return result;
}

int mxx_system_printf(const char *format, ...)
{
  char *command;
  va_list args;
  va_start(args, format);
  util_vasprintf(&command, format, args);
  va_end(args);
  // The command string is freed only after system() returns, and the status is passed back
  // unchanged.
  int status = system(command);
  util_free(command);
  return status;
}

char *mxx_strrstr(const char *string, const char *pattern)
{
  if (string == NULL || pattern == NULL) {
    return NULL;
  }
  if (pattern[0] == '\0') {
    return const_cast<char *>(string + strlen(string));
  }
  // Searching again one character after each hit lets overlapping hits count.
  const char *last = NULL;
  // For example, "aaa" with "aa" hits at offsets 0 and 1, so the result points at offset 1.
  for (const char *hit = strstr(string, pattern); hit != NULL; hit = strstr(hit + 1, pattern)) {
    last = hit;
  }
  return const_cast<char *>(last);
}

char *mxx_str_replace_all(const char *string, const char *pattern, const char *replacement)
{
  size_t string_length = strlen(string);
  size_t pattern_length = strlen(pattern);
  if (pattern_length == 0) {
    char *copy = static_cast<char *>(util_malloc(string_length + 1));
    memcpy(copy, string, string_length + 1);
    return copy;
  }
  size_t replacement_length = strlen(replacement);
  size_t count = 0;
  // Counting steps past each whole hit, just as the copy loop below does, so both passes see the
  // same non-overlapping hits.
  for (const char *hit = strstr(string, pattern); hit != NULL;
       hit = strstr(hit + pattern_length, pattern)) {
    ++count;
  }
  // One allocation of the exact size, then one pass.
  char *result = static_cast<char *>(
      util_malloc(string_length - count * pattern_length + count * replacement_length + 1));
  char *out = result;
  const char *in = string;
  for (const char *hit = strstr(in, pattern); hit != NULL; hit = strstr(in, pattern)) {
    memcpy(out, in, static_cast<size_t>(hit - in));
    out += hit - in;
    memcpy(out, replacement, replacement_length);
    out += replacement_length;
    in = hit + pattern_length;
  }
  // Copies the tail after the last hit together with the terminator.
  strcpy(out, in);
  return result;
}

char *mxx_str_toupper(const char *string)
{
  size_t length = strlen(string);
  char *result = static_cast<char *>(util_malloc(length + 1));
  // Running up to and including length also copies the terminator.
  for (size_t i = 0; i <= length; ++i) {
    result[i] = static_cast<char>(toupper(static_cast<unsigned char>(string[i])));
  }
  return result;
}

char *mxx_time_stamp(void)
{
  char buffer[80];
  time_t now = time(NULL);
  struct tm local;
  size_t length = 0;
  if (localtime_r(&now, &local) != NULL) {
    length = strftime(buffer, sizeof buffer, "%H%M%S%Y%m%d", &local);
  }
  // When localtime_r or strftime fails, length stays or becomes 0 and the result is an empty
  // string.
  buffer[length] = '\0';
  char *result = static_cast<char *>(util_malloc(length + 1));
  memcpy(result, buffer, length + 1);
  return result;
}

void *mxx_same_pointer(void *value) { return value; }

const void *mxx_same_pointer2(const void *value) { return value; }

int mxx_return_zero(void) { return 0; }
