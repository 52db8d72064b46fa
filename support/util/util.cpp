/* util memory, formatting and streams: failures are thrown through errorlib, never returned. */
#include "util.h"

#include <stdlib.h>
#include <string.h>

#include "errorlib.h"
#include "mxx_path.h"

namespace {

/* Size 0 would let malloc/realloc legitimately answer NULL (realloc then frees the memory),
 * which must not be taken for exhausted memory. */
size_t at_least_one(size_t size) { return size == 0 ? 1 : size; }

// Messages format the path through this, so a NULL path prints as "(null)" instead of reaching %s.
const char *printable(const char *text) { return text == NULL ? "(null)" : text; }

/* The stream that "-" stands for in the mode. */
FILE *standard_stream(const char *mode)
{
  // A NULL mode counts as a write mode and yields stdout.
  return (mode != NULL && mode[0] == 'r') ? stdin : stdout;
}

bool is_standard_stream_path(const char *path) { return path != NULL && strcmp(path, "-") == 0; }

} // namespace

// Size 0 is raised to 1, so success always gives a non-NULL block; a NULL from malloc goes to the
// errorlib throw, not back to the caller.
void *util_malloc(size_t size)
{
  void *memory = malloc(at_least_one(size));
  if (memory == NULL) {
    errorlib_throw_printf(ERRORLIB_NOT_ENOUGH_MEMORY, "%s: util_malloc() failed!\n", "util_malloc");
  }
  return memory;
}

void *util_library_malloc(int library_id, size_t size)
{
  void *memory = malloc(at_least_one(size));
  if (memory == NULL) {
    errorlib_library_throw_printf(library_id, ERRORLIB_NOT_ENOUGH_MEMORY,
                                  "%s: util_library_malloc() failed!\n", "util_library_malloc");
  }
  return memory;
}

void *util_calloc(size_t count, size_t size)
{
  // A zero count or size asks for one zeroed byte instead, for the same reason as at_least_one.
  void *memory = (count == 0 || size == 0) ? calloc(1, 1) : calloc(count, size);
  if (memory == NULL) {
    errorlib_throw_printf(ERRORLIB_NOT_ENOUGH_MEMORY, "%s: util_calloc() failed!\n", "util_calloc");
  }
  return memory;
}

void *util_library_calloc(int library_id, size_t count, size_t size)
{
  void *memory = (count == 0 || size == 0) ? calloc(1, 1) : calloc(count, size);
  if (memory == NULL) {
    errorlib_library_throw_printf(library_id, ERRORLIB_NOT_ENOUGH_MEMORY,
                                  "%s: util_library_calloc() failed!\n", "util_library_calloc");
  }
  return memory;
}

void *util_realloc(void *memory, size_t size)
{
  // realloc leaves the original block allocated when it fails, so memory is still the caller's if
  // the throw is caught.
  void *resized = realloc(memory, at_least_one(size));
  if (resized == NULL) {
    errorlib_throw_printf(ERRORLIB_NOT_ENOUGH_MEMORY, "%s: util_realloc() failed!\n",
                          "util_realloc");
  }
  return resized;
}

void *util_library_realloc(int library_id, void *memory, size_t size)
{
  void *resized = realloc(memory, at_least_one(size));
  if (resized == NULL) {
    errorlib_library_throw_printf(library_id, ERRORLIB_NOT_ENOUGH_MEMORY,
                                  "%s: util_library_realloc() failed!\n", "util_library_realloc");
  }
  return resized;
}

void util_free(void *memory) { free(memory); }

void util_library_free(int /*library_id*/, void *memory) { free(memory); }

int util_vasprintf(char **result, const char *format, va_list args)
{
  // Short texts are formatted once on the stack and copied; only longer ones twice.
  char buffer[100];
  va_list again;
  // The copy keeps a fresh argument list for the second pass, because the first vsnprintf consumes
  // args.
  va_copy(again, args);
  int length = vsnprintf(buffer, sizeof buffer, format, args);
  if (length < 0) {
    va_end(again);
    // again is ended first because the throw leaves the function without reaching the va_end
    // below.
    errorlib_library_throw_printf(ERRORLIB_LIB_UTILITIES, ERRORLIB_OUTPUT_ERROR,
                                  "output error in \"%s\"", "util_vasprintf");
  }
  size_t size = static_cast<size_t>(length) + 1;
  char *text = static_cast<char *>(util_library_malloc(ERRORLIB_LIB_UTILITIES, size));
  // A length below 100 means the stack buffer already holds the whole text and its terminator,
  // e.g. 42 characters copied as 43 bytes.
  if (length < static_cast<int>(sizeof buffer)) {
    memcpy(text, buffer, size);
  } else {
    int second = vsnprintf(text, size, format, again);
    // A second result above the first length would have been cut off in a block of size bytes, so
    // it counts as an output error too.
    if (second < 0 || second > length) {
      va_end(again);
      free(text);
      errorlib_library_throw_printf(ERRORLIB_LIB_UTILITIES, ERRORLIB_OUTPUT_ERROR,
                                    "output error in \"%s\"", "util_vasprintf");
    }
    length = second;
  }
  va_end(again);
  *result = text;
  return length;
}

int util_asprintf(char **result, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  int length = util_vasprintf(result, format, args);
  va_end(args);
  return length;
}

FILE *util_fopen(const char *path, const char *mode)
{
  // No stream is opened for "-": the standard stream itself is returned.
  if (is_standard_stream_path(path)) {
    return standard_stream(mode);
  }
  FILE *stream = mxx_path_fopen(path, mode);
  if (stream == NULL) {
    // perror prints the system error for the failed open, prefixed by the path, before the throw.
    perror(path);
    errorlib_throw_printf(ERRORLIB_FILE_OPEN_ERROR, "unable to open file \"%s\"\n",
                          printable(path));
  }
  return stream;
}

FILE *util_library_fopen(int library_id, const char *path, const char *mode)
{
  if (is_standard_stream_path(path)) {
    return standard_stream(mode);
  }
  // A NULL path gets no fopen call and takes the failure branch; perror then prints the message
  // without a prefix.
  FILE *stream = path == NULL ? NULL : fopen(path, mode);
  if (stream == NULL) {
    perror(path);
    errorlib_library_throw_printf(library_id, ERRORLIB_FILE_OPEN_ERROR,
                                  "unable to open file \"%s\"\n", printable(path));
  }
  return stream;
}

int util_fclose(FILE *stream)
{
  // stdout and stderr stay open, so a stream util_fopen returned for "-" in write mode can be
  // passed here like any other.
  if (stream == stdout || stream == stderr) {
    return 0;
  }
  return fclose(stream);
}

int util_library_fclose(int /*library_id*/, FILE *stream) { return util_fclose(stream); }
