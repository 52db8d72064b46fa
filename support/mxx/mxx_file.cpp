/* mxx files: text copy, existence, removal. */
#include "mxx_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/* Message and system error on stderr, then the process ends with status 1. */
[[noreturn]] void copy_failed(const char *message)
{
  fputs(message, stderr);
  perror("");
  exit(1);
}

} // namespace

void mxx_copy_file(const char *source, const char *target)
{
  FILE *in = fopen(source, "r");
  if (in == NULL) {
    copy_failed("Cannot open source file: ");
  }
  FILE *out = fopen(target, "w+");
  if (out == NULL) {
    copy_failed("Cannot open target file: ");
  }
  // Lines longer than the buffer pass in several pieces, unchanged.
  char buffer[1001];
  while (fgets(buffer, sizeof buffer, in) != NULL) {
    if (fputs(buffer, out) == EOF) {
      copy_failed("Error writing to target file: ");
    }
  }
  if (!feof(in)) {
    copy_failed("Error reading from source file: ");
  }
  if (fclose(in) != 0) {
    fputs("Error when closing source file: ", stderr);
    perror("");
  }
  // Buffered data reaches the disk only here: a failure is a lost copy, not a mere warning.
  if (fclose(out) != 0) {
    copy_failed("Error when closing target file: ");
  }
}

int mxx_file_exists(const char *path)
{
  struct stat info;
  return stat(path, &info) == 0 ? 1 : 0;
}

int mxx_remove_file(const char *path) { return unlink(path) == 0 ? 1 : 0; }

FILE *mxx_fopen(const char *path, const char *mode) { return fopen(path, mode); }
