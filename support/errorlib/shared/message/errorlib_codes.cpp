/* Error codes, exit classes, special codes, message classes, library ids and mode names. */
#include "errorlib_internal.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Each row gives a code its exit class, display message, full constant name and process exit code.
// Row 0 is the fallback that row_or_fallback returns for unknown codes, so it must stay first.
// Lookups scan in order and take the first match. errorlib_error_code_from_message matches these
// messages as suffixes of a head, so a message that ends in an existing message must sit above
// that message.
const errorlib_error_code_info error_code_table[] = {
    {ERRORLIB_INVALID_ERROR_CODE, ERRORLIB_INVALID_EXIT_CLASS, "invalid error",
     "ERRORLIB_INVALID_ERROR_CODE", 1},
    {ERRORLIB_UNKNOWN_ERROR, ERRORLIB_EXIT_CLASS_RED, "unknown error", "ERRORLIB_UNKNOWN_ERROR", 1},
    {ERRORLIB_SUCCESS, ERRORLIB_EXIT_CLASS_GREEN, "finished successfully", "ERRORLIB_SUCCESS", 0},
    {ERRORLIB_FATAL_ERROR, ERRORLIB_EXIT_CLASS_RED, "fatal error", "ERRORLIB_FATAL_ERROR", -1},
    {ERRORLIB_ARGUMENT_MALFORMED, ERRORLIB_EXIT_CLASS_RED, "malformed argument vector",
     "ERRORLIB_ARGUMENT_MALFORMED", -1},
    {ERRORLIB_NOT_ENOUGH_MEMORY, ERRORLIB_EXIT_CLASS_RED, "not enough memory",
     "ERRORLIB_NOT_ENOUGH_MEMORY", -2},
    {ERRORLIB_FILE_NOT_FOUND, ERRORLIB_EXIT_CLASS_RED, "file not found", "ERRORLIB_FILE_NOT_FOUND",
     -3},
    {ERRORLIB_FILE_OPEN_ERROR, ERRORLIB_EXIT_CLASS_RED, "failed to open file",
     "ERRORLIB_FILE_OPEN_ERROR", -4},
    {ERRORLIB_PARSE_ERROR, ERRORLIB_EXIT_CLASS_RED, "parse error", "ERRORLIB_PARSE_ERROR", -5},
    {ERRORLIB_SUBTOOL_FAILED_ERROR, ERRORLIB_EXIT_CLASS_RED, "subtool failed",
     "ERRORLIB_SUBTOOL_FAILED_ERROR", -7},
    {ERRORLIB_CONSISTENCY_ERROR, ERRORLIB_EXIT_CLASS_RED, "consistency error",
     "ERRORLIB_CONSISTENCY_ERROR", -8},
    {ERRORLIB_LOOKUP_ERROR, ERRORLIB_EXIT_CLASS_RED, "lookup error", "ERRORLIB_LOOKUP_ERROR", -9},
    {ERRORLIB_USAGE_ERROR, ERRORLIB_EXIT_CLASS_RED, "usage error", "ERRORLIB_USAGE_ERROR", -10},
    {ERRORLIB_FORMAT_ERROR, ERRORLIB_EXIT_CLASS_RED, "format error", "ERRORLIB_FORMAT_ERROR", -11},
    {ERRORLIB_OUTPUT_ERROR, ERRORLIB_EXIT_CLASS_RED, "output error", "ERRORLIB_OUTPUT_ERROR", -12},
    {ERRORLIB_CONTROLFLOW_ERROR, ERRORLIB_EXIT_CLASS_RED, "control flow error",
     "ERRORLIB_CONTROLFLOW_ERROR", -13},
    {ERRORLIB_VERSION_ERROR, ERRORLIB_EXIT_CLASS_RED, "version error", "ERRORLIB_VERSION_ERROR",
     -14},
    {ERRORLIB_LOCK_ERROR, ERRORLIB_EXIT_CLASS_RED, "lock error", "ERRORLIB_LOCK_ERROR", -15},
    {ERRORLIB_SIGILL, ERRORLIB_EXIT_CLASS_RED, "illegal instruction", "ERRORLIB_SIGILL", 132},
    {ERRORLIB_SIGABRT, ERRORLIB_EXIT_CLASS_RED, "aborted", "ERRORLIB_SIGABRT", 134},
    {ERRORLIB_SIGFPE, ERRORLIB_EXIT_CLASS_RED, "arithmetic exception", "ERRORLIB_SIGFPE", 136},
    {ERRORLIB_SIGBUS, ERRORLIB_EXIT_CLASS_RED, "bus error", "ERRORLIB_SIGBUS", 138},
    {ERRORLIB_SIGSEGV, ERRORLIB_EXIT_CLASS_RED, "segmentation fault", "ERRORLIB_SIGSEGV", 139},
    {ERRORLIB_SIGSYS, ERRORLIB_EXIT_CLASS_RED, "bad system call", "ERRORLIB_SIGSYS", 140},
    {ERRORLIB_SIGPIPE, ERRORLIB_EXIT_CLASS_RED, "broken pipe", "ERRORLIB_SIGPIPE", 141},
    {ERRORLIB_SIGXCPU, ERRORLIB_EXIT_CLASS_RED, "CPU time limit exceeded", "ERRORLIB_SIGXCPU", 158},
    {ERRORLIB_SIGXFSZ, ERRORLIB_EXIT_CLASS_RED, "file size limit exceeded", "ERRORLIB_SIGXFSZ",
     159},
    {ERRORLIB_FAILED_ASSERTION, ERRORLIB_EXIT_CLASS_RED, "failed assertion",
     "ERRORLIB_FAILED_ASSERTION", -7},
    {ERRORLIB_UNEXPECTED_CASE_VALUE, ERRORLIB_EXIT_CLASS_RED, "unexpected case value",
     "ERRORLIB_UNEXPECTED_CASE_VALUE", -8},
    {ERRORLIB_NOT_SUPPORTED, ERRORLIB_EXIT_CLASS_RED, "not supported", "ERRORLIB_NOT_SUPPORTED",
     -9},
};
const size_t error_code_count = sizeof(error_code_table) / sizeof(error_code_table[0]);

// One row of a lookup table. value is the enum value, word is the short text used in heads and
// display, and name is the full constant name that the name-based lookups match.
struct named_value {
  int value;
  const char *word;
  const char *name;
};

// Row 0 is the fallback that exit_class_or_fallback returns for an unknown class. The word column
// feeds errorlib_exit_class_word, but reading a word back goes through the name column, after
// prefixing "ERRORLIB_EXIT_CLASS_".
const named_value exit_class_table[] = {
    {ERRORLIB_INVALID_EXIT_CLASS, "ERRORLIB_INVALID_EXIT_CLASS", "ERRORLIB_INVALID_EXIT_CLASS"},
    {ERRORLIB_EXIT_CLASS_GREEN, "GREEN", "ERRORLIB_EXIT_CLASS_GREEN"},
    {ERRORLIB_EXIT_CLASS_YELLOW, "YELLOW", "ERRORLIB_EXIT_CLASS_YELLOW"},
    {ERRORLIB_EXIT_CLASS_ORANGE, "ORANGE", "ERRORLIB_EXIT_CLASS_ORANGE"},
    {ERRORLIB_EXIT_CLASS_RED, "RED", "ERRORLIB_EXIT_CLASS_RED"},
};

/* Head words are tried in this order when a head is read back. */
const named_value special_code_table[] = {
    {ERRORLIB_SPECIAL_CODE_STARTUP, "startup", "ERRORLIB_SPECIAL_CODE_STARTUP"},
    {ERRORLIB_SPECIAL_CODE_SHUTDOWN, "shutdown", "ERRORLIB_SPECIAL_CODE_SHUTDOWN"},
    {ERRORLIB_SPECIAL_CODE_EXITCODE, "exitcode", "ERRORLIB_SPECIAL_CODE_EXITCODE"},
    {ERRORLIB_SPECIAL_CODE_EXITCLASS, "exitclass", "ERRORLIB_SPECIAL_CODE_EXITCLASS"},
    {ERRORLIB_SPECIAL_CODE_LOG_VERSION, "log_version", "ERRORLIB_SPECIAL_CODE_LOG_VERSION"},
};

// Row 0 is the fallback for unknown classes in errorlib_message_class_word and
// errorlib_message_class_name.
const named_value message_class_table[] = {
    {ERRORLIB_INVALID_MESSAGE_CLASS, "invalid", "ERRORLIB_INVALID_MESSAGE_CLASS"},
    {ERRORLIB_MESSAGE_CLASS_SPECIAL, "startup", "ERRORLIB_MESSAGE_CLASS_SPECIAL"},
    {ERRORLIB_MESSAGE_CLASS_ERROR, "error", "ERRORLIB_MESSAGE_CLASS_ERROR"},
    {ERRORLIB_MESSAGE_CLASS_WARNING, "warning", "ERRORLIB_MESSAGE_CLASS_WARNING"},
    {ERRORLIB_MESSAGE_CLASS_MESSAGE, "message", "ERRORLIB_MESSAGE_CLASS_MESSAGE"},
    {ERRORLIB_MESSAGE_CLASS_INFO, "info", "ERRORLIB_MESSAGE_CLASS_INFO"},
    {ERRORLIB_MESSAGE_CLASS_VERBOSE_INFO, "verbose info", "ERRORLIB_MESSAGE_CLASS_VERBOSE_INFO"},
};

// Searched only by word, so the names stay null. Every special head word maps to the special class
// here, and errorlib_special_code_from_head later tells which special code it is. Rows are tried
// top down with a prefix test, so "error: parse error" matches the "error" row.
const named_value head_word_table[] = {
    {ERRORLIB_INVALID_MESSAGE_CLASS, "invalid", nullptr},
    {ERRORLIB_MESSAGE_CLASS_SPECIAL, "startup", nullptr},
    {ERRORLIB_MESSAGE_CLASS_SPECIAL, "log_version", nullptr},
    {ERRORLIB_MESSAGE_CLASS_SPECIAL, "shutdown", nullptr},
    {ERRORLIB_MESSAGE_CLASS_SPECIAL, "exitcode", nullptr},
    {ERRORLIB_MESSAGE_CLASS_SPECIAL, "exitclass", nullptr},
    {ERRORLIB_MESSAGE_CLASS_ERROR, "error", nullptr},
    {ERRORLIB_MESSAGE_CLASS_WARNING, "warning", nullptr},
    {ERRORLIB_MESSAGE_CLASS_MESSAGE, "message", nullptr},
    {ERRORLIB_MESSAGE_CLASS_INFO, "info", nullptr},
    {ERRORLIB_MESSAGE_CLASS_VERBOSE_INFO, "verbose info", nullptr},
};

// The word column serves errorlib_library_word, errorlib_library_head and
// errorlib_library_id_from_word, so a head "[listlib]" maps back to ERRORLIB_LIB_LISTLIB.
const named_value library_table[] = {
    {ERRORLIB_INVALID_LIBRARY_ID, "invalid", "ERRORLIB_INVALID_LIBRARY_ID"},
    {ERRORLIB_LIB_NOLIB, "no library", "ERRORLIB_LIB_NOLIB"},
    {ERRORLIB_LIB_ERRORLIB, "errorlib", "ERRORLIB_LIB_ERRORLIB"},
    {ERRORLIB_LIB_LISTLIB, "listlib", "ERRORLIB_LIB_LISTLIB"},
    {ERRORLIB_LIB_UTILITIES, "utilities", "ERRORLIB_LIB_UTILITIES"},
};

// Indexed directly by the display mode value, so the order must follow the mode numbering up to
// ERRORLIB_DISPLAY_MODE_PLAIN, the bound that errorlib_display_mode_name checks.
const char *const display_mode_names[] = {
    "ERRORLIB_INVALID_DISPLAY_MODE", "ERRORLIB_DISPLAY_MODE_LOG", "ERRORLIB_DISPLAY_MODE_SCREEN",
    "ERRORLIB_DISPLAY_MODE_PRETTY", "ERRORLIB_DISPLAY_MODE_PLAIN"};
// Indexed directly by layout mode value, up to ERRORLIB_LAYOUT_MODE_CONTINUOUS.
const char *const layout_mode_names[] = {
    "ERRORLIB_INVALID_LAYOUT_MODE", "ERRORLIB_LAYOUT_MODE_MESSAGE_CONDENSED",
    "ERRORLIB_LAYOUT_MODE_MESSAGE", "ERRORLIB_LAYOUT_MODE_CONTINUOUS"};
// Indexed directly by startup mode value; an out-of-range value gets a formatted text instead of
// row 0.
const char *const startup_mode_names[] = {"ERRORLIB_INVALID_STARTUP_MESSAGE_MODE",
                                          "ERRORLIB_STARTUP_MESSAGE_MODE_SILENCE",
                                          "ERRORLIB_STARTUP_MESSAGE_MODE_SIMPLE"};

// Linear scan that returns the first row holding this value, or null when there is none. The rows
// are static, so the pointer stays valid.
template <size_t N> const named_value *find_value(const named_value (&table)[N], int value)
{
  for (const named_value &row : table)
    if (row.value == value)
      return &row;
  return nullptr;
}

// Returns the value of the first row whose word equals word exactly, case included, or 0 for a
// null word or no match.
template <size_t N> int value_of_word(const named_value (&table)[N], const char *word)
{
  if (word == nullptr)
    return 0;
  for (const named_value &row : table)
    if (strcmp(row.word, word) == 0)
      return row.value;
  return 0;
}

// Same as value_of_word but on the name column; it is never called on head_word_table, whose names
// are null.
template <size_t N> int value_of_name(const named_value (&table)[N], const char *name)
{
  if (name == nullptr)
    return 0;
  for (const named_value &row : table)
    if (strcmp(row.name, name) == 0)
      return row.value;
  return 0;
}

// True when text starts with all of word, so "exitcode 2" begins with "exitcode", and any text
// longer than a word still matches it as a prefix.
bool begins_with(const char *text, const char *word)
{
  return strncmp(text, word, strlen(word)) == 0;
}

// Shared warning for codes without a row, used by row_or_fallback and
// errorlib_error_code_exit_class.
void warn_no_error_code(int code)
{
  errorlib_library_warning_printf(ERRORLIB_LIB_ERRORLIB, "No error code info for error code %d\n",
                                  code);
}

/* The row of a code; a code without one warns and gives row 0. */
const errorlib_error_code_info *row_or_fallback(int code)
{
  const errorlib_error_code_info *row = errorlib_error_code_info_find(code);
  if (row != nullptr)
    return row;
  warn_no_error_code(code);
  return &error_code_table[0];
}

// Works like row_or_fallback for exit classes: it warns and returns row 0, so the name, short name
// and word of an unknown class read as the invalid class.
const named_value *exit_class_or_fallback(int exit_class)
{
  const named_value *row = find_value(exit_class_table, exit_class);
  if (row != nullptr)
    return row;
  errorlib_library_warning_printf(ERRORLIB_LIB_ERRORLIB, "No exit class info for exit class %d\n",
                                  exit_class);
  return &exit_class_table[0];
}

/* The part between the first "(" and the last ")", or null. */
char *parenthesised(const char *text)
{
  if (text == nullptr)
    return nullptr;
  const char *open = strchr(text, '(');
  const char *close = strrchr(text, ')');
  // Missing brackets, or a ")" that only appears before the first "(", give null. For example "a
  // (RED) b" yields "RED", "x (a) y)" yields "a) y", and "()" yields an empty string that the
  // caller still frees.
  if (open == nullptr || close == nullptr || close < open)
    return nullptr;
  size_t n = (size_t)(close - open - 1);
  char *part = (char *)errorlib_xmalloc(n + 1);
  memcpy(part, open + 1, n);
  part[n] = '\0';
  return part;
}

// Never returns null: an unknown special code logs two warnings and ends the process with status
// 1.
const named_value *special_row(int special_code)
{
  const named_value *row = find_value(special_code_table, special_code);
  if (row != nullptr)
    return row;
  errorlib_library_warning_printf(ERRORLIB_LIB_ERRORLIB,
                                  "No special code info for special code %d\n", special_code);
  errorlib_library_warning_printf(
      ERRORLIB_LIB_ERRORLIB, "Also no special code info for fallback special code %d\nGiving up.\n",
      0);
  exit(1);
}

// Unlike the other fallbacks this returns null, so each library getter supplies its own invalid
// text.
const named_value *library_or_fallback(int library_id)
{
  const named_value *row = find_value(library_table, library_id);
  if (row != nullptr)
    return row;
  errorlib_library_warning_printf(ERRORLIB_LIB_ERRORLIB, "No library id info for library id %d\n",
                                  library_id);
  return nullptr;
}

} // namespace

// Linear search of error_code_table. It returns null for a code with no row and prints no warning;
// callers add the warning where they need it.
const errorlib_error_code_info *errorlib_error_code_info_find(int code)
{
  for (size_t i = 0; i < error_code_count; ++i)
    if (error_code_table[i].code == code)
      return &error_code_table[i];
  return nullptr;
}

// Returns a new copy of text, with prefix removed only when text starts with it. A null or empty
// prefix copies text unchanged, and null text gives null. The caller frees the result.
char *errorlib_strip_prefix(const char *prefix, const char *text)
{
  if (text == nullptr)
    return nullptr;
  size_t n = prefix ? strlen(prefix) : 0;
  if (n > 0 && strncmp(text, prefix, n) == 0)
    return errorlib_xstrdup(text + n);
  return errorlib_xstrdup(text);
}

/* ---- error codes ---- */

char *errorlib_error_code_name(int code) { return errorlib_xstrdup(row_or_fallback(code)->name); }

// "ERRORLIB_PARSE_ERROR" becomes "PARSE_ERROR"; an unknown code warns and gives
// "INVALID_ERROR_CODE".
char *errorlib_error_code_short_name(int code)
{
  return errorlib_strip_prefix("ERRORLIB_", row_or_fallback(code)->name);
}

char *errorlib_error_code_message(int code)
{
  return errorlib_xstrdup(row_or_fallback(code)->message);
}

// An unknown code warns and gives row 0's exit code, 1.
int errorlib_error_code_exit_code(int code) { return row_or_fallback(code)->exit_code; }

// An unknown code warns and yields ERRORLIB_INVALID_EXIT_CLASS, which
// errorlib_effective_exit_class passes on unchanged.
int errorlib_error_code_exit_class(int code)
{
  const errorlib_error_code_info *row = errorlib_error_code_info_find(code);
  if (row != nullptr)
    return row->exit_class;
  warn_no_error_code(code);
  return ERRORLIB_INVALID_EXIT_CLASS;
}

// A null configuration means no override and yields the invalid class, which the callers below
// read as "use the table".
int errorlib_configured_exit_class(int code, const char *tool_name,
                                   const errorlib_exit_configuration *configuration)
{
  if (configuration == nullptr)
    return ERRORLIB_INVALID_EXIT_CLASS;
  return errorlib_exit_configuration_class(configuration, tool_name, code);
}

// A class configured for this tool and code wins over the table. For example, a code configured as
// ORANGE counts as ORANGE even when its row says RED.
int errorlib_effective_exit_class(int code, const char *tool_name,
                                  const errorlib_exit_configuration *configuration)
{
  int configured = errorlib_configured_exit_class(code, tool_name, configuration);
  if (configured != ERRORLIB_INVALID_EXIT_CLASS)
    return configured;
  return errorlib_error_code_exit_class(code);
}

int errorlib_exit_class_is_orange(int code, const char *tool_name,
                                  const errorlib_exit_configuration *configuration)
{
  return errorlib_effective_exit_class(code, tool_name, configuration) ==
         ERRORLIB_EXIT_CLASS_ORANGE;
}

// Green and yellow give 0, orange and red give the row's exit code, and anything else gives -1.
// ERRORLIB_PARSE_ERROR with no configuration is red and returns -5, but configured as yellow it
// returns 0. An unknown code with no configuration warns, lands on row 0, whose class is invalid,
// and returns -1.
int errorlib_exit_status(int code, const char *tool_name,
                         const errorlib_exit_configuration *configuration)
{
  int exit_class = errorlib_configured_exit_class(code, tool_name, configuration);
  if (exit_class == ERRORLIB_INVALID_EXIT_CLASS) {
    exit_class = row_or_fallback(code)->exit_class;
    if (exit_class == ERRORLIB_INVALID_EXIT_CLASS)
      return -1;
  }
  switch (exit_class) {
  case ERRORLIB_EXIT_CLASS_GREEN:
  case ERRORLIB_EXIT_CLASS_YELLOW:
    return 0;
  case ERRORLIB_EXIT_CLASS_ORANGE:
  case ERRORLIB_EXIT_CLASS_RED:
    return row_or_fallback(code)->exit_code;
  default:
    return -1;
  }
}

// Exact, case-sensitive match on the full constant name; returns 0 for null or no match.
int errorlib_error_code_from_name(const char *text)
{
  if (text == nullptr)
    return 0;
  for (size_t i = 0; i < error_code_count; ++i)
    if (strcmp(error_code_table[i].name, text) == 0)
      return error_code_table[i].code;
  return 0;
}

// Prefixes "ERRORLIB_", so "PARSE_ERROR" finds ERRORLIB_PARSE_ERROR. The temporary name is freed
// before returning.
int errorlib_error_code_from_short_name(const char *text)
{
  if (text == nullptr)
    return 0;
  char *name = errorlib_xasprintf("ERRORLIB_%s", text);
  int code = errorlib_error_code_from_name(name);
  free(name);
  return code;
}

// Matches a table message as a suffix of text, and the first matching row wins. "[errorlib] error:
// parse error" takes its last 11 characters, "parse error", and returns ERRORLIB_PARSE_ERROR. When
// text is shorter than a message, the whole text is compared, so only an exact match hits.
int errorlib_error_code_from_message(const char *text)
{
  if (text == nullptr)
    return 0;
  size_t length = strlen(text);
  for (size_t i = 0; i < error_code_count; ++i) {
    size_t n = strlen(error_code_table[i].message);
    const char *tail = length >= n ? text + length - n : text;
    if (strcmp(tail, error_code_table[i].message) == 0)
      return error_code_table[i].code;
  }
  return 0;
}

// Reads a short name between the first "(" and the last ")", so text ending "(LOCK_ERROR)" gives
// ERRORLIB_LOCK_ERROR. Text without brackets gives 0.
int errorlib_error_code_from_head(const char *text)
{
  char *part = parenthesised(text);
  if (part == nullptr)
    return 0;
  int code = errorlib_error_code_from_short_name(part);
  free(part);
  return code;
}

/* ---- exit classes ---- */

char *errorlib_exit_class_name(int exit_class)
{
  return errorlib_xstrdup(exit_class_or_fallback(exit_class)->name);
}

// "ERRORLIB_EXIT_CLASS_RED" becomes "EXIT_CLASS_RED".
char *errorlib_exit_class_short_name(int exit_class)
{
  return errorlib_strip_prefix("ERRORLIB_", exit_class_or_fallback(exit_class)->name);
}

char *errorlib_exit_class_word(int exit_class)
{
  return errorlib_xstrdup(exit_class_or_fallback(exit_class)->word);
}

int errorlib_exit_class_from_name(const char *text)
{
  return value_of_name(exit_class_table, text);
}

int errorlib_exit_class_from_short_name(const char *text)
{
  if (text == nullptr)
    return 0;
  char *name = errorlib_xasprintf("ERRORLIB_%s", text);
  int value = value_of_name(exit_class_table, name);
  free(name);
  return value;
}

// "RED" becomes "ERRORLIB_EXIT_CLASS_RED" and is matched on the name column. Lower case or an
// unknown word gives 0.
int errorlib_exit_class_from_word(const char *text)
{
  if (text == nullptr)
    return 0;
  char *name = errorlib_xasprintf("ERRORLIB_EXIT_CLASS_%s", text);
  int value = value_of_name(exit_class_table, name);
  free(name);
  return value;
}

// Takes the class word from between the first "(" and the last ")", so text holding "(ORANGE)"
// gives ERRORLIB_EXIT_CLASS_ORANGE.
int errorlib_exit_class_from_head(const char *text)
{
  char *part = parenthesised(text);
  if (part == nullptr)
    return 0;
  int value = errorlib_exit_class_from_word(part);
  free(part);
  return value;
}

int errorlib_exit_class_equal(int a, int b) { return a == b; }

/* ---- special codes, message classes, levels ---- */

char *errorlib_special_code_name(int special_code)
{
  // Both special code getters end the process for an unknown special code, through special_row.
  return errorlib_xstrdup(special_row(special_code)->name);
}

char *errorlib_special_code_word(int special_code)
{
  return errorlib_xstrdup(special_row(special_code)->word);
}

// Tries the special words in table order with a prefix test. The head must already be stripped of
// its library head, as errorlib_message_type_from_head does. Returns 0 when no word starts the
// head.
int errorlib_special_code_from_head(const char *head)
{
  if (head == nullptr)
    return 0;
  for (const named_value &row : special_code_table)
    if (begins_with(head, row.word))
      return row.value;
  return 0;
}

int errorlib_special_code_equal(int a, int b) { return a == b; }

// An unknown class warns and falls back to row 0's word, "invalid".
char *errorlib_message_class_word(int message_class)
{
  const named_value *row = find_value(message_class_table, message_class);
  if (row == nullptr) {
    errorlib_library_warning_printf(ERRORLIB_LIB_ERRORLIB,
                                    "No message class info for message class %d\n", message_class);
    row = &message_class_table[0];
  }
  return errorlib_xstrdup(row->word);
}

char *errorlib_message_class_name(int message_class)
{
  const named_value *row = find_value(message_class_table, message_class);
  if (row == nullptr) {
    errorlib_library_warning_printf(ERRORLIB_LIB_ERRORLIB,
                                    "No message class info for message class %d\n", message_class);
    row = &message_class_table[0];
  }
  return errorlib_xstrdup(row->name);
}

// Strips any "[library] " head first, then takes the class of the first head word that begins the
// rest. "[listlib] warning" gives the warning class, and every special word gives the special
// class. Returns 0 when nothing matches.
int errorlib_message_class_from_head(const char *head)
{
  if (head == nullptr)
    return 0;
  char *stripped = errorlib_strip_library_head(head);
  int result = 0;
  for (const named_value &row : head_word_table)
    if (begins_with(stripped, row.word)) {
      result = row.value;
      break;
    }
  free(stripped);
  return result;
}

int errorlib_message_class_equal(int a, int b) { return a == b; }

// Invalid and special classes pass at any level. Classes from error to verbose info pass when
// their value is at most level, and any other value is dropped.
int errorlib_level_passes(int message_class, int level)
{
  if (message_class == ERRORLIB_INVALID_MESSAGE_CLASS ||
      message_class == ERRORLIB_MESSAGE_CLASS_SPECIAL)
    return 1;
  if (message_class >= ERRORLIB_MESSAGE_CLASS_ERROR &&
      message_class <= ERRORLIB_MESSAGE_CLASS_VERBOSE_INFO)
    return level >= message_class;
  return 0;
}

/* ---- library ids ---- */

char *errorlib_library_word(int library_id)
{
  // An unknown id warns in library_or_fallback and reads as "invalid".
  const named_value *row = library_or_fallback(library_id);
  return errorlib_xstrdup(row ? row->word : "invalid");
}

// No library gives an empty head, so message heads carry no bracket. Otherwise the result is the
// word in brackets, such as "[errorlib]", or "[invalid]" for an unknown id.
char *errorlib_library_head(int library_id)
{
  if (library_id == ERRORLIB_LIB_NOLIB)
    return errorlib_xstrdup("");
  const named_value *row = library_or_fallback(library_id);
  return errorlib_xasprintf("[%s]", row ? row->word : "invalid");
}

char *errorlib_library_id_name(int library_id)
{
  const named_value *row = library_or_fallback(library_id);
  return errorlib_xstrdup(row ? row->name : "ERRORLIB_INVALID_LIBRARY_ID");
}

// "ERRORLIB_LIB_LISTLIB" becomes "LISTLIB".
char *errorlib_library_id_short_name(int library_id)
{
  const named_value *row = library_or_fallback(library_id);
  if (row == nullptr)
    return errorlib_xstrdup("ERRORLIB_INVALID_LIBRARY_ID");
  return errorlib_strip_prefix("ERRORLIB_LIB_", row->name);
}

int errorlib_library_id_from_word(const char *word) { return value_of_word(library_table, word); }

int errorlib_library_id_from_head(const char *head)
{
  if (head == nullptr)
    return 0;
  // A head that doesn't start with "[", or is just "[" or starts "[]", counts as no library.
  // Otherwise the word runs to the first "]", or to the end if there is none. "[listlib] info"
  // gives ERRORLIB_LIB_LISTLIB, and an unknown word gives 0.
  if (head[0] != '[' || head[1] == '\0' || head[1] == ']')
    return ERRORLIB_LIB_NOLIB;
  const char *end = strchr(head + 1, ']');
  size_t n = end ? (size_t)(end - head - 1) : strlen(head + 1);
  char *word = (char *)errorlib_xmalloc(n + 1);
  memcpy(word, head + 1, n);
  word[n] = '\0';
  int id = errorlib_library_id_from_word(word);
  free(word);
  return id;
}

int errorlib_library_id_equal(int a, int b) { return a == b; }

/* ---- mode names ---- */

char *errorlib_display_mode_name(int display_mode)
{
  // Values outside 0 to PLAIN warn and use index 0, the invalid name.
  if (display_mode < 0 || display_mode > ERRORLIB_DISPLAY_MODE_PLAIN) {
    errorlib_library_warning_printf(ERRORLIB_LIB_ERRORLIB,
                                    "No display mode info for display mode %d\n", display_mode);
    display_mode = 0;
  }
  return errorlib_xstrdup(display_mode_names[display_mode]);
}

char *errorlib_layout_mode_name(int layout_mode)
{
  if (layout_mode < 0 || layout_mode > ERRORLIB_LAYOUT_MODE_CONTINUOUS) {
    errorlib_library_warning_printf(ERRORLIB_LIB_ERRORLIB,
                                    "No layout mode info for layout mode %d\n", layout_mode);
    layout_mode = 0;
  }
  return errorlib_xstrdup(layout_mode_names[layout_mode]);
}

char *errorlib_startup_message_mode_name(int startup_message_mode)
{
  // Out-of-range values get a descriptive text rather than a warning and a fallback.
  if (startup_message_mode < 0 || startup_message_mode > ERRORLIB_STARTUP_MESSAGE_MODE_SIMPLE)
    return errorlib_xasprintf("Illegal startup message mode %d", startup_message_mode);
  return errorlib_xstrdup(startup_mode_names[startup_message_mode]);
}

int errorlib_display_mode_equal(int a, int b) { return a == b; }

int errorlib_layout_mode_equal(int a, int b) { return a == b; }
