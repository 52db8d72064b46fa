/* Path spellings of Windows, Cygwin and MSYS, and the run-identity helpers.
 *
 * Results are built in heap strings of the size they need, so long paths are converted whole
 * instead of being cut at a fixed buffer size. */
#include "mxx_path.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "mxx_string.h"

namespace {

// The prefix without its terminator: sizeof counts 11 bytes, so kCygdriveLength is 10, the offset
// of the drive letter.
const char kCygdrive[] = "/cygdrive/";
const size_t kCygdriveLength = sizeof kCygdrive - 1;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Copies exactly length bytes and terminates them; unlike util_malloc, a failed malloc gives NULL,
// which every caller here passes on as its own NULL result.
char *copy_text(const char *text, size_t length)
{
  char *result = static_cast<char *>(malloc(length + 1));
  if (result != NULL) {
    memcpy(result, text, length);
    result[length] = '\0';
  }
  return result;
}

char *copy_text(const char *text) { return copy_text(text, strlen(text)); }

/* "/cygdrive/" + drive + rest, or NULL when out of memory. */
char *cygdrive_path(char drive, const char *rest)
{
  size_t rest_length = strlen(rest);
  // Room for the 10 prefix bytes, the drive letter, rest and the terminator: drive 'c' with rest
  // "\\tmp" gives "/cygdrive/c\\tmp", whose backslash callers turn into a slash afterwards.
  char *result = static_cast<char *>(malloc(kCygdriveLength + 1 + rest_length + 1));
  if (result != NULL) {
    memcpy(result, kCygdrive, kCygdriveLength);
    result[kCygdriveLength] = drive;
    memcpy(result + kCygdriveLength + 1, rest, rest_length + 1);
  }
  return result;
}

void replace_in_place(char *s, char from, char to)
{
  for (; *s != '\0'; ++s) {
    if (*s == from) {
      *s = to;
    }
  }
}

bool env_equals(const char *name, const char *value)
{
  const char *set = getenv(name);
  // An unset variable never equals a value, so it selects the fallback branch of the callers.
  return set != NULL && strcmp(set, value) == 0;
}

/* Drive split behind mxx_path_to_native and mxx_path_to_mixed: "/cygdrive/x..." gives "x:...",
 * nothing checked; any other path is copied. NULL gives NULL, as does a failed allocation. */
char *cygdrive_split(const char *path)
{
  if (path == NULL) {
    return NULL;
  }
  if (strncmp(path, kCygdrive, kCygdriveLength) != 0) {
    return copy_text(path);
  }
  const char *drive = path + kCygdriveLength;
  // A bare "/cygdrive/" has no drive letter to split and becomes the empty string.
  if (*drive == '\0') {
    return copy_text("", 0);
  }
  size_t rest_length = strlen(drive + 1);
  // Drive letter, colon, the rest behind the letter and the terminator: "/cygdrive/C/x" gives
  // "c:/x", the letter lowered.
  char *result = static_cast<char *>(malloc(rest_length + 3));
  if (result != NULL) {
    result[0] = isupper(static_cast<unsigned char>(*drive))
                    ? static_cast<char>(tolower(static_cast<unsigned char>(*drive)))
                    : *drive;
    result[1] = ':';
    memcpy(result + 2, drive + 1, rest_length + 1);
  }
  return result;
}

} // namespace

char *mxx_path_to_posix(const char *path)
{
  if (path == NULL) {
    return NULL;
  }
  char *result;
  // Any first character followed by a colon counts as a drive, without the letter test of
  // mxx_path_to_cygwin: "D:\\a" gives "/cygdrive/d/a". Testing path[0] first keeps path[1] inside
  // a one-byte text.
  if (path[0] != '\0' && path[1] == ':') {
    result =
        cygdrive_path(static_cast<char>(tolower(static_cast<unsigned char>(path[0]))), path + 2);
  } else {
    result = copy_text(path);
  }
  if (result != NULL) {
    mxx_path_slashes_in_place(result);
  }
  return result;
}

FILE *mxx_path_fopen(const char *path, const char *mode)
{
  char *posix = mxx_path_to_posix(path);
  if (posix == NULL) {
    return NULL;
  }
  // The mode gets a 'b' unless it has one ("r" becomes "rb", "wb" stays), so the buffer needs one
  // byte beyond the mode and its terminator.
  size_t mode_length = strlen(mode);
  bool binary = strchr(mode, 'b') != NULL;
  char *binary_mode = static_cast<char *>(malloc(mode_length + 2));
  if (binary_mode == NULL) {
    free(posix);
    return NULL;
  }
  memcpy(binary_mode, mode, mode_length);
  if (!binary) {
    binary_mode[mode_length++] = 'b';
  }
  binary_mode[mode_length] = '\0';

  FILE *stream = fopen(posix, binary_mode);
  // Callers print the system error of a failed open: the frees must not disturb it.
  int saved_errno = errno;
  free(binary_mode);
  free(posix);
  errno = saved_errno;
  return stream;
}

void mxx_path_slashes_in_place(char *s)
{
  if (s != NULL) {
    replace_in_place(s, '\\', '/');
  }
}

void mxx_path_collapse_in_place(char *s)
{
  if (s == NULL || s[0] == '\0') {
    return;
  }
  // A leading pair (network path) survives: collapsing then starts at the second character.
  size_t start = (is_separator(s[0]) && is_separator(s[1])) ? 1 : 0;
  // Each run of separators keeps its first character as written: "a//b" gives "a/b", and
  // "//srv//x" keeps its leading pair, giving "//srv/x".
  char *out = s + start;
  bool previous_separator = false;
  for (const char *in = s + start; *in != '\0'; ++in) {
    bool separator = is_separator(*in);
    if (!(separator && previous_separator)) {
      *out++ = *in;
    }
    previous_separator = separator;
  }
  *out = '\0';
}

char *mxx_path_to_posix_dir(const char *path)
{
  char *result = mxx_path_to_posix(path);
  if (result == NULL) {
    return NULL;
  }
  mxx_path_collapse_in_place(result);
  size_t length = strlen(result);
  // After collapsing at most one trailing separator remains: "C:\\" gives "/cygdrive/c/" and then
  // "/cygdrive/c", and "/" gives "".
  if (length > 0 && is_separator(result[length - 1])) {
    result[length - 1] = '\0';
  }
  return result;
}

char *mxx_path_to_cygwin(const char *path)
{
  if (path == NULL) {
    return NULL;
  }
  char *result;
  // Only a letter, a colon and then the end or a separator is a drive; "c:foo" is copied.
  // "C:\\a\\\\b" becomes "/cygdrive/c/a//b" and then "/cygdrive/c/a/b".
  if (isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
      (path[2] == '\0' || is_separator(path[2]))) {
    result =
        cygdrive_path(static_cast<char>(tolower(static_cast<unsigned char>(path[0]))), path + 2);
  } else {
    result = copy_text(path);
  }
  if (result != NULL) {
    mxx_path_slashes_in_place(result);
    mxx_path_collapse_in_place(result);
  }
  return result;
}

char *mxx_path_cygdrive_to_native(const char *path)
{
  if (path == NULL) {
    return NULL;
  }
  char *result;
  const char *drive = path + kCygdriveLength;
  // The length test guarantees a character at drive; "/cygdrive/d" gives "d:\\" and
  // "/cygdrive/d/x/y" gives "d:\\x/y", then "d:\\x\\y". Rest skips the separator behind the
  // letter, so letter, colon, backslash and terminator need four extra bytes.
  if (strlen(path) > kCygdriveLength && strncmp(path, kCygdrive, kCygdriveLength) == 0 &&
      isalpha(static_cast<unsigned char>(*drive)) && (drive[1] == '\0' || is_separator(drive[1]))) {
    const char *rest = drive[1] == '\0' ? drive + 1 : drive + 2;
    size_t rest_length = strlen(rest);
    result = static_cast<char *>(malloc(rest_length + 4));
    if (result != NULL) {
      result[0] = static_cast<char>(tolower(static_cast<unsigned char>(*drive)));
      result[1] = ':';
      result[2] = '\\';
      memcpy(result + 3, rest, rest_length + 1);
    }
  } else {
    result = copy_text(path);
  }
  if (result != NULL) {
    replace_in_place(result, '/', '\\');
  }
  return result;
}

char *mxx_path_to_native(const char *path)
{
  // No letter test and no separator added behind the colon: "/cygdrive/e/x" gives "e:\\x",
  // "/cygdrive/e" gives "e:".
  char *result = cygdrive_split(path);
  if (result != NULL) {
    replace_in_place(result, '/', '\\');
  }
  return result;
}

char *mxx_path_to_mixed(const char *path)
{
  char *result = cygdrive_split(path);
  // The in-place call accepts NULL, so a failed split simply returns NULL.
  mxx_path_slashes_in_place(result);
  return result;
}

char *mxx_path_slashes(const char *path)
{
  if (path == NULL) {
    return NULL;
  }
  char *result = copy_text(path);
  mxx_path_slashes_in_place(result);
  return result;
}

char *mxx_path_basename(const char *path)
{
  if (path == NULL) {
    return NULL;
  }
  size_t end = strlen(path);
  while (end > 0 && is_separator(path[end - 1])) {
    --end;
  }
  // Trailing separators are skipped before the name is taken, and a colon ends it like a
  // separator: "a/b//" gives "b", "c:foo" gives "foo", "c:\\" gives "".
  if (end == 0 || path[end - 1] == ':') {
    return copy_text("", 0);
  }
  size_t start = end;
  while (start > 0 && !is_separator(path[start - 1]) && path[start - 1] != ':') {
    --start;
  }
  return copy_text(path + start, end - start);
}

int mxx_path_environment(void)
{
  // OSTYPE is tested first, so msys wins even when TERM is "cygwin".
  if (env_equals("OSTYPE", "msys")) {
    return MXX_PATH_ENV_MSYS;
  }
  const char *term = getenv("TERM");
  if (term == NULL) {
    return MXX_PATH_ENV_NO_TERM;
  }
  return strcmp(term, "cygwin") == 0 ? MXX_PATH_ENV_CYGWIN : MXX_PATH_ENV_OTHER;
}

char *mxx_path_to_shell(const char *path)
{
  if (path == NULL) {
    return NULL;
  }
  if (env_equals("OSTYPE", "msys")) {
    char *result = mxx_path_slashes(path);
    // The drive moves behind a leading slash with its case kept: "C:\\x" gives "C:/x" and then
    // "/C/x".
    if (result != NULL && result[0] != '\0' && result[1] == ':') {
      result[1] = result[0];
      result[0] = '/';
    }
    return result;
  }
  if (env_equals("TERM", "cygwin")) {
    char *result;
    if (path[0] != '\0' && path[1] == ':') {
      // No letter test and the case is kept: "D:\\y" gives "/cygdrive/D\\y", then "/cygdrive/D/y".
      result = mxx_strdup_printf("/cygdrive/%c%s", path[0], path + 2);
    } else {
      result = copy_text(path);
    }
    mxx_path_slashes_in_place(result);
    return result;
  }
  // Any other environment gets the path unchanged, backslashes included.
  return copy_text(path);
}

int mxx_getpid(void) { return static_cast<int>(getpid()); }

char *mxx_hostname(void)
{
  char name[256];
  // A failing gethostname gives NULL rather than a partial name.
  if (gethostname(name, sizeof name) != 0) {
    return NULL;
  }
  // A truncated name need not be terminated.
  name[sizeof name - 1] = '\0';
  return copy_text(name);
}

char *mxx_username(void)
{
  const char *user = getenv("USER");
  // NULL when USER is unset or its copy cannot be allocated.
  return user == NULL ? NULL : copy_text(user);
}
