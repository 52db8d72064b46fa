/* util: allocation, formatting into new strings and stream opening that never hand a failure
 * back: every failure is thrown as an errorlib error (which, without a guarded block, ends the
 * process with the error's message and exit status).
 *
 * The plain forms throw without a library id; the util_library_ forms throw under the id given
 * as their first argument. */
#ifndef GOALCOV_SUPPORT_UTIL_UTIL_H
#define GOALCOV_SUPPORT_UTIL_UTIL_H

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

/* Allocation: the result is never NULL; exhausted memory throws ERRORLIB_NOT_ENOUGH_MEMORY. */
void *util_malloc(size_t size);
void *util_library_malloc(int library_id, size_t size);
void *util_calloc(size_t count, size_t size);
void *util_library_calloc(int library_id, size_t count, size_t size);
void *util_realloc(void *memory, size_t size);
void *util_library_realloc(int library_id, void *memory, size_t size);

/* Frees memory unless it is NULL. */
void util_free(void *memory);
void util_library_free(int library_id, void *memory);

/* Formats into a new string stored in *result and returns its length. A formatting failure
 * throws ERRORLIB_OUTPUT_ERROR, exhausted memory ERRORLIB_NOT_ENOUGH_MEMORY, both under the
 * utilities library id (41). */
int util_vasprintf(char **result, const char *format, va_list args);
int util_asprintf(char **result, const char *format, ...) __attribute__((format(printf, 2, 3)));

/* "-" gives stdin for a mode beginning with 'r' and stdout otherwise; any other path is opened
 * through mxx_path_fopen (converted, binary). A failed open prints the system error for the
 * path and throws ERRORLIB_FILE_OPEN_ERROR. */
FILE *util_fopen(const char *path, const char *mode);

/* As util_fopen, but the path is opened with fopen unchanged and a failure is thrown under
 * the library id. */
FILE *util_library_fopen(int library_id, const char *path, const char *mode);

/* Closes the stream and returns fclose's result; stdout and stderr are left open (result 0). */
int util_fclose(FILE *stream);
int util_library_fclose(int library_id, FILE *stream);

#endif
