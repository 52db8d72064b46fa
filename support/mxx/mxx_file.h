/* mxx files: text file copy, existence test, removal and a plain open. */
#ifndef GOALCOV_SUPPORT_MXX_MXX_FILE_H
#define GOALCOV_SUPPORT_MXX_MXX_FILE_H

#include <stdio.h>

/* Copies the text file source over target (created or truncated). Any failure to open, read,
 * write or create ends the process with status 1 after a message and the system error on
 * stderr; a failed close is reported and the copy goes on. */
void mxx_copy_file(const char *source, const char *target);

/* 1 when stat() succeeds on path, else 0. */
int mxx_file_exists(const char *path);

/* 1 when unlink() succeeds on path, else 0. */
int mxx_remove_file(const char *path);

/* fopen() unchanged. */
FILE *mxx_fopen(const char *path, const char *mode);

#endif
