/* mxx strings: formatted strings that grow, formatted shell commands, substring search and
 * replacement. Every returned string is new and owned by the caller (free it with free() or
 * util_free()); allocation failures are thrown by util (ERRORLIB_NOT_ENOUGH_MEMORY).
 *
 * The file and number functions of the same family are declared in mxx_file.h and
 * mxx_number.h, included here for callers that want all of them. */
#ifndef GOALCOV_SUPPORT_MXX_MXX_STRING_H
#define GOALCOV_SUPPORT_MXX_MXX_STRING_H

#include "mxx_file.h"
#include "mxx_number.h"

/* A new string formatted like printf. */
char *mxx_strdup_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* Appends the formatted text T to string and returns the (reallocated) result. A NULL or empty
 * string gives T alone; an empty string passed in is then not freed, a non-empty one is owned by
 * the result. */
char *mxx_strcat_printf(char *string, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

/* Runs the formatted command with system() and returns its status. */
int mxx_system_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* The last position of pattern in string, overlapping hits included; NULL when there is none.
 * An empty pattern gives the end of the string. */
char *mxx_strrstr(const char *string, const char *pattern);

/* A copy of string with the non-overlapping occurrences of pattern, left to right, replaced;
 * an empty pattern gives a plain copy. */
char *mxx_str_replace_all(const char *string, const char *pattern, const char *replacement);

/* A copy with every character upper-cased by toupper. */
char *mxx_str_toupper(const char *string);

/* The local time as "%H%M%S%Y%m%d". */
char *mxx_time_stamp(void);

/* Identity and constant callbacks. */
void *mxx_same_pointer(void *value);
const void *mxx_same_pointer2(const void *value);
int mxx_return_zero(void);

#endif
