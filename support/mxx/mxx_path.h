/* mxx_path: file names in Windows (C:\dir\file), Cygwin (/cygdrive/c/dir/file) and MSYS
 * (/C/dir/file) spellings, opening files through them, and the run-identity helpers.
 *
 * Every function that returns a string returns a new heap string that the caller frees with
 * free(). A NULL path gives NULL, an empty path a new empty string. Allocation failures are not
 * reported here: the result is then NULL. */
#ifndef GOALCOV_SUPPORT_MXX_MXX_PATH_H
#define GOALCOV_SUPPORT_MXX_MXX_PATH_H

#include <stdio.h>

/* Shell environments told apart by mxx_path_environment. */
enum {
  MXX_PATH_ENV_OTHER = 0,
  MXX_PATH_ENV_MSYS = 1,
  MXX_PATH_ENV_CYGWIN = 2,
  MXX_PATH_ENV_NO_TERM = 3
};

/* "X:rest" becomes "/cygdrive/x" + rest (drive letter lower-cased, nothing else checked), any
 * other path stays; then every backslash becomes a slash. */
char *mxx_path_to_posix(const char *path);

/* Opens mxx_path_to_posix(path) in binary mode (a 'b' is appended to a mode without one).
 * Returns NULL for a NULL path or a failed open; errno is the one the failed open left. */
FILE *mxx_path_fopen(const char *path, const char *mode);

/* mxx_path_to_posix, separators collapsed, one trailing separator removed. */
char *mxx_path_to_posix_dir(const char *path);

/* "X:" or "X:\..." (X a letter) becomes "/cygdrive/x..."; backslashes become slashes and
 * separator runs are collapsed (a leading pair survives). */
char *mxx_path_to_cygwin(const char *path);

/* "/cygdrive/x" or "/cygdrive/x/..." becomes "x:\..."; then every slash becomes a backslash. */
char *mxx_path_cygdrive_to_native(const char *path);

/* "/cygdrive/x/a/b" becomes "x:\a\b": drive split unchecked, every slash a backslash. */
char *mxx_path_to_native(const char *path);

/* "/cygdrive/x/a\b" becomes "x:/a/b": drive split unchecked, every backslash a slash. */
char *mxx_path_to_mixed(const char *path);

/* A copy with every backslash turned into a slash. */
char *mxx_path_slashes(const char *path);

/* Turns every backslash of s into a slash; NULL is ignored. */
void mxx_path_slashes_in_place(char *s);

/* Keeps the first separator of every run of slashes/backslashes and drops the rest; a leading
 * pair of separators (network path) survives. NULL is ignored. */
void mxx_path_collapse_in_place(char *s);

/* The last component; slash, backslash and colon separate. Trailing separators are ignored;
 * "C:" and "/" give an empty string. */
char *mxx_path_basename(const char *path);

/* MXX_PATH_ENV_MSYS when OSTYPE is "msys", else MXX_PATH_ENV_NO_TERM without TERM,
 * MXX_PATH_ENV_CYGWIN when TERM is "cygwin", else MXX_PATH_ENV_OTHER. */
int mxx_path_environment(void);

/* The path in the form of the detected shell (MSYS "/C/x", Cygwin "/cygdrive/C/x"), else a copy. */
char *mxx_path_to_shell(const char *path);

/* The process id. */
int mxx_getpid(void);

/* A new string with the host name; NULL when it cannot be read. */
char *mxx_hostname(void);

/* A new copy of $USER; NULL when it is unset. */
char *mxx_username(void);

#endif
