/* errorlib: error codes, exit status, messages, logs, exception environments and fatal signals.
 *
 * C-style API compiled as C++. Every function that returns a `char *` returns a new text that the
 * caller frees with free(), unless its comment says otherwise. Exits never return. Every function
 * that allocates ends the process with ERRORLIB_NOT_ENOUGH_MEMORY when memory runs out; the
 * contracts below do not repeat that. errorlib's own machinery is declared in errorlib_internal.h.
 *
 * Exception environments use setjmp/longjmp: a frame that a throw can cross must not own an object
 * with a destructor, and locals changed inside a guarded block and read after a throw must be
 * volatile.
 */
#ifndef GOALCOV_SUPPORT_ERRORLIB_ERRORLIB_H
#define GOALCOV_SUPPORT_ERRORLIB_ERRORLIB_H

#include <csetjmp>
#include <cstdarg>
#include <cstdio>

#if defined(__GNUC__)
#define ERRORLIB_NORETURN __attribute__((noreturn))
#define ERRORLIB_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define ERRORLIB_NORETURN
#define ERRORLIB_PRINTF(fmt, first)
#endif

/* ---- Error codes (32-bit) ---------------------------------------------------------------- */
enum {
  ERRORLIB_INVALID_ERROR_CODE = 0,
  ERRORLIB_SUCCESS = 1,
  ERRORLIB_FATAL_ERROR = 2,
  ERRORLIB_ARGUMENT_MALFORMED = 3,
  ERRORLIB_NOT_ENOUGH_MEMORY = 4,
  ERRORLIB_FILE_NOT_FOUND = 5,
  ERRORLIB_FILE_OPEN_ERROR = 6,
  ERRORLIB_PARSE_ERROR = 7,
  ERRORLIB_UNKNOWN_ERROR = 9,
  ERRORLIB_SUBTOOL_FAILED_ERROR = 10,
  ERRORLIB_CONSISTENCY_ERROR = 11,
  ERRORLIB_LOOKUP_ERROR = 12,
  ERRORLIB_USAGE_ERROR = 13,
  ERRORLIB_FORMAT_ERROR = 14,
  ERRORLIB_OUTPUT_ERROR = 15,
  ERRORLIB_CONTROLFLOW_ERROR = 16,
  ERRORLIB_VERSION_ERROR = 17,
  ERRORLIB_LOCK_ERROR = 18,
  ERRORLIB_SIGABRT = 32,
  ERRORLIB_SIGFPE = 33,
  ERRORLIB_SIGILL = 34,
  ERRORLIB_SIGSEGV = 35,
  ERRORLIB_SIGBUS = 37,
  ERRORLIB_SIGSYS = 38,
  ERRORLIB_SIGPIPE = 39,
  ERRORLIB_SIGXCPU = 40,
  ERRORLIB_SIGXFSZ = 41,
  ERRORLIB_FAILED_ASSERTION = 60,
  ERRORLIB_UNEXPECTED_CASE_VALUE = 61,
  ERRORLIB_NOT_SUPPORTED = 62
};

/* ---- Exit classes ------------------------------------------------------------------------ */
enum {
  ERRORLIB_INVALID_EXIT_CLASS = 0,
  ERRORLIB_EXIT_CLASS_GREEN = 1,
  ERRORLIB_EXIT_CLASS_YELLOW = 2,
  ERRORLIB_EXIT_CLASS_ORANGE = 3,
  ERRORLIB_EXIT_CLASS_RED = 4
};

/* ---- Special codes (messages of class special) ------------------------------------------- */
enum {
  ERRORLIB_SPECIAL_CODE_STARTUP = 128,
  ERRORLIB_SPECIAL_CODE_SHUTDOWN = 129,
  ERRORLIB_SPECIAL_CODE_EXITCODE = 130,
  ERRORLIB_SPECIAL_CODE_EXITCLASS = 131,
  ERRORLIB_SPECIAL_CODE_LOG_VERSION = 132
};

/* ---- Message classes; levels use the same numbers (1 silence admits only special) --------- */
enum {
  ERRORLIB_INVALID_MESSAGE_CLASS = 0,
  ERRORLIB_MESSAGE_CLASS_SPECIAL = 1,
  ERRORLIB_MESSAGE_CLASS_ERROR = 2,
  ERRORLIB_MESSAGE_CLASS_WARNING = 3,
  ERRORLIB_MESSAGE_CLASS_MESSAGE = 4,
  ERRORLIB_MESSAGE_CLASS_INFO = 5,
  ERRORLIB_MESSAGE_CLASS_VERBOSE_INFO = 6
};

enum {
  ERRORLIB_INVALID_LEVEL = 0,
  ERRORLIB_LEVEL_SILENCE = 1,
  ERRORLIB_LEVEL_ERROR = 2,
  ERRORLIB_LEVEL_WARNING = 3,
  ERRORLIB_LEVEL_MESSAGE = 4,
  ERRORLIB_LEVEL_INFO = 5,
  ERRORLIB_LEVEL_VERBOSE_INFO = 6
};

/* ---- Library ids (fixed, not contiguous) ------------------------------------------------- */
enum {
  ERRORLIB_INVALID_LIBRARY_ID = 0,
  ERRORLIB_LIB_NOLIB = 1,
  ERRORLIB_LIB_ERRORLIB = 2,
  ERRORLIB_LIB_LISTLIB = 18,
  ERRORLIB_LIB_UTILITIES = 41
};

/* ---- Modes ------------------------------------------------------------------------------- */
enum {
  ERRORLIB_INVALID_DISPLAY_MODE = 0,
  ERRORLIB_DISPLAY_MODE_LOG = 1,
  ERRORLIB_DISPLAY_MODE_SCREEN = 2,
  ERRORLIB_DISPLAY_MODE_PRETTY = 3,
  ERRORLIB_DISPLAY_MODE_PLAIN = 4
};

enum {
  ERRORLIB_INVALID_LAYOUT_MODE = 0,
  ERRORLIB_LAYOUT_MODE_MESSAGE_CONDENSED = 1,
  ERRORLIB_LAYOUT_MODE_MESSAGE = 2,
  ERRORLIB_LAYOUT_MODE_CONTINUOUS = 3
};

enum {
  ERRORLIB_INVALID_STARTUP_MESSAGE_MODE = 0,
  ERRORLIB_STARTUP_MESSAGE_MODE_SILENCE = 1,
  ERRORLIB_STARTUP_MESSAGE_MODE_SIMPLE = 2
};

enum {
  ERRORLIB_INVALID_SCREEN_OUTPUT_ENABLE = 0,
  ERRORLIB_SCREEN_OUTPUT_ENABLED = 1,
  ERRORLIB_SCREEN_OUTPUT_DISABLED = 2
};

/* Size of the shared text buffer that receives every formatted message text. */
#define ERRORLIB_TEXT_BUFFER_SIZE 16000

/* ---- Records ----------------------------------------------------------------------------- */
struct errorlib_error_code_info {
  int code;
  int exit_class;
  const char *message;
  const char *name;
  int exit_code;
};

struct errorlib_message_type {
  int message_class;
  int code; /* special code, error code, or 0 */
};

struct errorlib_program_identity {
  char *name; /* program base name, owned, may be null */
  int pid;
  char *host; /* owned, may be null */
};

struct errorlib_message {
  errorlib_program_identity *identity; /* owned or null */
  int library_id;
  errorlib_message_type *type; /* owned or null */
  char *head;                  /* owned or null */
  char **lines;                /* owned, null-terminated, or null */
};

/* Opaque here; errorlib_internal.h holds their layout. */
struct errorlib_exit_configuration;
struct errorlib_exception_env;

/* ---- Error codes, exit classes, exit status ---------------------------------------------- */
/* Lookups never fail: a value without a row warns through errorlib (which must be started) and
 * gives the fallback of row 0 or of the invalid class. */
/* The code's name ("ERRORLIB_..."); an unknown code warns and gives row 0's. */
char *errorlib_error_code_name(int code);
/* The name without "ERRORLIB_"; an unknown code warns and gives row 0's. */
char *errorlib_error_code_short_name(int code);
/* The code's message text; an unknown code warns and gives row 0's. */
char *errorlib_error_code_message(int code);
/* The exit code of the code's row; an unknown code warns and gives row 0's. */
int errorlib_error_code_exit_code(int code);
/* The table's exit class; an unknown code warns and gives the invalid class. */
int errorlib_error_code_exit_class(int code);
/* The class the configuration gives the tool for the code; the invalid class without one. */
int errorlib_configured_exit_class(int code, const char *tool_name,
                                   const errorlib_exit_configuration *configuration);
/* The configured class, else the table's; an unknown code without configuration warns. */
int errorlib_effective_exit_class(int code, const char *tool_name,
                                  const errorlib_exit_configuration *configuration);
/* 1 when the effective class is orange, else 0 (warns like errorlib_effective_exit_class). */
int errorlib_exit_class_is_orange(int code, const char *tool_name,
                                  const errorlib_exit_configuration *configuration);
/* The value handed to the process exit; the system keeps its low eight bits (-1 gives 255).
 * An unknown code warns and gives -1; a configuration may be null. */
int errorlib_exit_status(int code, const char *tool_name,
                         const errorlib_exit_configuration *configuration);
/* The code of a full name; 0 for null or an unknown name. */
int errorlib_error_code_from_name(const char *text);
/* The code of a name without "ERRORLIB_"; 0 for null or an unknown name. */
int errorlib_error_code_from_short_name(const char *text);
/* The code whose message ends the text; 0 for null or when none does. */
int errorlib_error_code_from_message(const char *text);
/* The code whose short name stands between the head's parentheses; 0 without parentheses or match.
 */
int errorlib_error_code_from_head(const char *text);
/* The class's name; an unknown class warns and gives the invalid class's. */
char *errorlib_exit_class_name(int exit_class);
/* The name without "ERRORLIB_"; an unknown class warns and gives the invalid class's. */
char *errorlib_exit_class_short_name(int exit_class);
/* The class's word ("RED" ...); an unknown class warns and gives the invalid class's. */
char *errorlib_exit_class_word(int exit_class);
/* The class of a full name; 0 for null or an unknown name. */
int errorlib_exit_class_from_name(const char *text);
/* The class of a name without "ERRORLIB_"; 0 for null or an unknown name. */
int errorlib_exit_class_from_short_name(const char *text);
/* The class of a word ("RED" ...); 0 for null or an unknown word. */
int errorlib_exit_class_from_word(const char *text);
/* The class whose word stands between the head's parentheses; 0 without parentheses or match. */
int errorlib_exit_class_from_head(const char *text);
/* 1 when both classes are the same, else 0; never fails. */
int errorlib_exit_class_equal(int a, int b);
/* The row of a code, null without one; constant data, not to be freed. */
const errorlib_error_code_info *errorlib_error_code_info_find(int code);

/* ---- Special codes, message classes, levels ---------------------------------------------- */
/* A special code without a row warns twice and ends the process with status 1. */
/* The special code's name ("ERRORLIB_SPECIAL_CODE_..."); an unknown code ends the process. */
char *errorlib_special_code_name(int special_code);
/* The special code's head word ("startup" ...); an unknown code ends the process. */
char *errorlib_special_code_word(int special_code);
/* The special code whose word begins the head; 0 for null or no match. */
int errorlib_special_code_from_head(const char *head);
/* 1 when both special codes are the same, else 0; never fails. */
int errorlib_special_code_equal(int a, int b);
/* The class's head word; an unknown class warns and gives "invalid". */
char *errorlib_message_class_word(int message_class);
/* The class's name; an unknown class warns and gives the invalid class's. */
char *errorlib_message_class_name(int message_class);
/* The class whose word begins the head after its library part; 0 for null or no match. */
int errorlib_message_class_from_head(const char *head);
/* 1 when both classes are the same, else 0; never fails. */
int errorlib_message_class_equal(int a, int b);
/* 1 when a message of the class shows at the level (special and invalid always), else 0. */
int errorlib_level_passes(int message_class, int level);

/* ---- Message types ----------------------------------------------------------------------- */
/* A new type of the class with code 0; freed with errorlib_message_type_free. */
errorlib_message_type *errorlib_message_type_create(int message_class);
/* Frees the type; null is ignored. */
void errorlib_message_type_free(errorlib_message_type *type);
/* The type's class; the invalid class for null. */
int errorlib_message_type_class(const errorlib_message_type *type);
/* Sets the class; a null type is ignored. */
void errorlib_message_type_set_class(errorlib_message_type *type, int message_class);
/* Sets the code; a null type is ignored. */
void errorlib_message_type_set_code(errorlib_message_type *type, int code);
/* 1 when the classes match (and the codes, for special and error), else 0; two nulls are equal. */
int errorlib_message_type_equal(const errorlib_message_type *a, const errorlib_message_type *b);
/* A new type read from a head; a head that names nothing gives the invalid class. */
errorlib_message_type *errorlib_message_type_from_head(const char *head);
/* The head text of the type (without library part); warns like the lookups it uses, and an
 * unknown special code ends the process with status 1. */
char *errorlib_message_type_head(const errorlib_message_type *type);
/* errorlib_level_passes for the type's class; null counts as the invalid class. */
int errorlib_message_type_passes(const errorlib_message_type *type, int level);
/* 1 for an error type, else 0 (null included). */
int errorlib_message_type_is_error(const errorlib_message_type *type);
/* 1 for a special type, else 0 (null included). */
int errorlib_message_type_is_special(const errorlib_message_type *type);
/* 1 for the special shutdown type, else 0 (null included). */
int errorlib_message_type_is_shutdown(const errorlib_message_type *type);
/* 1 for the special exitcode type, else 0 (null included). */
int errorlib_message_type_is_exitcode(const errorlib_message_type *type);
/* 1 for the special exitclass type, else 0 (null included). */
int errorlib_message_type_is_exitclass(const errorlib_message_type *type);
/* 1 for the special log_version type, else 0 (null included). */
int errorlib_message_type_is_log_version(const errorlib_message_type *type);

/* ---- Library ids ------------------------------------------------------------------------- */
/* The library's word ("listlib" ...); an unknown id warns and gives "invalid". */
char *errorlib_library_word(int library_id);
/* "[word]", or "" for no library; an unknown id warns and gives "[invalid]". */
char *errorlib_library_head(int library_id);
/* The id's name; an unknown id warns and gives the invalid id's. */
char *errorlib_library_id_name(int library_id);
/* The name without "ERRORLIB_LIB_"; an unknown id warns and gives the invalid id's full name. */
char *errorlib_library_id_short_name(int library_id);
/* The id of a word; 0 for null or an unknown word. */
int errorlib_library_id_from_word(const char *word);
/* The id in the head's "[...]"; no library without one, 0 for null or an unknown word. */
int errorlib_library_id_from_head(const char *head);
/* 1 when both ids are the same, else 0; never fails. */
int errorlib_library_id_equal(int a, int b);

/* ---- Mode names -------------------------------------------------------------------------- */
/* The mode's name; a mode out of range warns and gives the invalid mode's. */
char *errorlib_display_mode_name(int display_mode);
/* The mode's name; a mode out of range warns and gives the invalid mode's. */
char *errorlib_layout_mode_name(int layout_mode);
/* The mode's name; a mode out of range gives "Illegal startup message mode <n>". */
char *errorlib_startup_message_mode_name(int startup_message_mode);
/* 1 when both modes are the same, else 0; never fails. */
int errorlib_display_mode_equal(int a, int b);
/* 1 when both modes are the same, else 0; never fails. */
int errorlib_layout_mode_equal(int a, int b);

/* A copy of text without prefix when it begins with it, else a plain copy; null for null text. */
char *errorlib_strip_prefix(const char *prefix, const char *text);

/* ---- Exit configuration ------------------------------------------------------------------ */
/* Loads the exit configuration file; null only when it cannot be opened (after an error message);
 * a file with a syntax error gives the records read before it. */
errorlib_exit_configuration *errorlib_load_exit_configuration(const char *path);
/* Frees the configuration with its records; null is ignored. */
void errorlib_exit_configuration_free(errorlib_exit_configuration *configuration);
/* The class configured for the tool and code ("x.exe" also finds "x"); the invalid class without
 * one. */
int errorlib_exit_configuration_class(const errorlib_exit_configuration *configuration,
                                      const char *tool_name, int code);

/* ---- Start-up, exits, shutdown ----------------------------------------------------------- */
/* errorlib_init reads the environment, opens the logs, pushes the base exception environment,
 * catches the fatal signals, loads the exit configuration and registers errorlib_shutdown with
 * atexit; a second call does nothing. The exits print the error (or, for ERRORLIB_SUCCESS with a
 * text, a message) and end the process with errorlib_exit_status of the code. Anything that needs
 * start-up, called before it, writes "not initialized" to standard error and aborts. */
/* Returns 1; bad settings, logs that cannot be opened and an exit configuration that cannot be
 * read are reported and left out, never fatal. */
int errorlib_init(int argc, char **argv);
/* Ends the process with the code's status after printing its error; aborts before start-up. */
ERRORLIB_NORETURN void errorlib_exit(int code);
/* errorlib_exit with a text for the error (or a message for ERRORLIB_SUCCESS). */
ERRORLIB_NORETURN void errorlib_exit_printf(int code, const char *format, ...)
    ERRORLIB_PRINTF(2, 3);
/* errorlib_exit_printf with a prepared argument list. */
ERRORLIB_NORETURN void errorlib_exit_vprintf(int code, const char *format, va_list args);
/* errorlib_exit with the library's head on the message. */
ERRORLIB_NORETURN void errorlib_library_exit(int library_id, int code);
/* errorlib_exit_printf with the library's head on the message. */
ERRORLIB_NORETURN void errorlib_library_exit_printf(int library_id, int code, const char *format,
                                                    ...) ERRORLIB_PRINTF(3, 4);
/* errorlib_exit_vprintf with the library's head on the message. */
ERRORLIB_NORETURN void errorlib_library_exit_vprintf(int library_id, int code, const char *format,
                                                     va_list args);
/* Ends the process with the code's status without printing; inside the exit handlers through _exit.
 */
ERRORLIB_NORETURN void errorlib_terminate(int code);
/* Writes the closing messages, closes the logs and frees everything; a second call does nothing. */
void errorlib_shutdown(void);
/* 1 after errorlib_init, else 0; never fails. */
int errorlib_is_initialized(void);
/* The code that the shutdown messages report (UNKNOWN_ERROR until an exit or a signal sets it). */
int errorlib_last_error_code(void);

/* ---- Screen settings --------------------------------------------------------------------- */
/* The setters change nothing that the environment set; after the shutdown they reach a scratch
 * record and no longer affect output. */
/* Cuts texts into lines as they come; aborts before start-up. */
void errorlib_set_layout_continuous(void);
/* Cuts texts into lines per message; aborts before start-up. */
void errorlib_set_layout_message(void);
/* 1 in the continuous layout, else 0; an invalid layout warns and gives 0; aborts before start-up.
 */
int errorlib_layout_is_continuous(void);
/* Turns screen output on unless the environment decided. */
void errorlib_enable_screen_output(void);
/* Turns screen output off unless the environment decided. */
void errorlib_disable_screen_output(void);
/* Sets the start-up message mode unless the environment decided. */
void errorlib_set_startup_message_mode(int mode);
/* Sets the screen level unless the environment decided. */
void errorlib_set_screen_level(int level);
/* Sets the display mode unless the environment decided. */
void errorlib_set_display_mode(int mode);
/* The effective screen output switch; 0 when unset. */
int errorlib_screen_output_enable(void);
/* The effective start-up message mode; 0 when unset. */
int errorlib_startup_message_mode(void);
/* The effective screen level; 0 when unset. */
int errorlib_screen_level(void);
/* The effective display mode; 0 when unset. */
int errorlib_display_mode(void);

/* ---- Identity and message records -------------------------------------------------------- */
/* A new identity that takes over name and host (either may be null). */
errorlib_program_identity *errorlib_program_identity_create(char *name, int pid, char *host);
/* Frees the identity with its texts; null is ignored. */
void errorlib_program_identity_free(errorlib_program_identity *identity);
/* A deep copy; null for null. */
errorlib_program_identity *
errorlib_program_identity_copy(const errorlib_program_identity *identity);
/* "name (PID n, host)", missing parts empty; "" for null. */
char *errorlib_program_identity_text(const errorlib_program_identity *identity);
/* Writes the identity text on standard output; the characters written, 0 when the write fails. */
int errorlib_program_identity_print(const errorlib_program_identity *identity);
/* Writes the identity text on the stream; the characters written, 0 when the write fails. */
int errorlib_program_identity_fprint(FILE *stream, const errorlib_program_identity *identity);
/* 1 when pid, name and host match, else 0; two nulls are equal. */
int errorlib_program_identity_equal(const errorlib_program_identity *a,
                                    const errorlib_program_identity *b);

/* A new message that takes over all parts; a missing type is read from the head, a missing head
 * made from the type. */
errorlib_message *errorlib_message_create(errorlib_program_identity *identity,
                                          errorlib_message_type *type, char *head, char **lines);
/* errorlib_message_create with a library id. */
errorlib_message *errorlib_library_message_create(errorlib_program_identity *identity,
                                                  int library_id, errorlib_message_type *type,
                                                  char *head, char **lines);
/* A new message without any part. */
errorlib_message *errorlib_message_create_empty(void);
/* Frees the message with all its parts; null is ignored. */
void errorlib_message_free(errorlib_message *message);
/* The message's library id; the invalid id for null. */
int errorlib_message_library_id(const errorlib_message *message);
/* The message's own type (not a copy); null for null. */
errorlib_message_type *errorlib_message_get_type(const errorlib_message *message);
/* The message's own head (not a copy); null for null. */
const char *errorlib_message_head(const errorlib_message *message);
/* The class of the message's type; the invalid class for null. */
int errorlib_message_class(const errorlib_message *message);
/* Adds a line the message takes over; a null message or text is ignored. */
void errorlib_message_add_line(errorlib_message *message, char *text);
/* Formats the text (at most ERRORLIB_TEXT_BUFFER_SIZE - 1 characters) and adds its lines as the
 * layout mode cuts them; a null message or format is ignored. */
void errorlib_message_add_text(errorlib_message *message, int layout_mode, const char *format,
                               va_list args);
/* The lines joined back into one text with their markers resolved; null without lines. */
char *errorlib_message_text(const errorlib_message *message);
/* 1 for an error message, else 0 (null included). */
int errorlib_message_is_error(const errorlib_message *message);
/* 1 for a special message, else 0 (null included). */
int errorlib_message_is_special(const errorlib_message *message);
/* 1 for the special shutdown message, else 0 (null included). */
int errorlib_message_is_shutdown(const errorlib_message *message);
/* 1 for the special exitcode message, else 0 (null included). */
int errorlib_message_is_exitcode(const errorlib_message *message);
/* 1 for the special log_version message, else 0 (null included). */
int errorlib_message_is_log_version(const errorlib_message *message);
/* errorlib_level_passes for the message's class; null counts as the invalid class. */
int errorlib_message_passes(const errorlib_message *message, int level);

/* ---- Printing ---------------------------------------------------------------------------- */
/* Each returns the characters written; 0 for a null stream or message, or a mode that shows
 * nothing. An unknown display mode or message class is reported as an unexpected value. */
/* The message in the display mode (log, screen, pretty or plain). */
int errorlib_fprint_message(FILE *stream, const errorlib_message *message, int display_mode);
/* errorlib_fprint_message that also shows special messages in the screen forms. */
int errorlib_fprint_message_all(FILE *stream, const errorlib_message *message, int display_mode);
/* The pretty form on standard output. */
int errorlib_print_pretty(const errorlib_message *message);
/* errorlib_print_pretty that also shows special messages. */
int errorlib_print_pretty_all(const errorlib_message *message);

/* ---- Emitters (all return 1) ------------------------------------------------------------- */
/* Each builds one message, routes it to the screen and the open logs by their levels and frees it.
 * After the shutdown they do nothing. The special emitters need only the global data; the others
 * abort before start-up. A text longer than the text buffer is cut. */
/* A special message with a text; before the global data exists it does nothing. */
int errorlib_special_printf(int special_code, const char *format, ...) ERRORLIB_PRINTF(2, 3);
/* errorlib_special_printf with a prepared argument list. */
int errorlib_special_vprintf(int special_code, const char *format, va_list args);
/* A special message without a text of its own. */
int errorlib_special(int special_code);
/* An error message for the code with a text. */
int errorlib_error_printf(int code, const char *format, ...) ERRORLIB_PRINTF(2, 3);
/* errorlib_error_printf with a prepared argument list. */
int errorlib_error_vprintf(int code, const char *format, va_list args);
/* An error message for the code without a text. */
int errorlib_error(int code);
/* errorlib_error_printf with the library's head. */
int errorlib_library_error_printf(int library_id, int code, const char *format, ...)
    ERRORLIB_PRINTF(3, 4);
/* errorlib_error_vprintf with the library's head. */
int errorlib_library_error_vprintf(int library_id, int code, const char *format, va_list args);
/* errorlib_error with the library's head. */
int errorlib_library_error(int library_id, int code);
/* A warning. */
int errorlib_warning_printf(const char *format, ...) ERRORLIB_PRINTF(1, 2);
/* A warning with a prepared argument list. */
int errorlib_warning_vprintf(const char *format, va_list args);
/* A warning with the library's head. */
int errorlib_library_warning_printf(int library_id, const char *format, ...) ERRORLIB_PRINTF(2, 3);
/* A warning with the library's head and a prepared argument list. */
int errorlib_library_warning_vprintf(int library_id, const char *format, va_list args);
/* A message. */
int errorlib_message_printf(const char *format, ...) ERRORLIB_PRINTF(1, 2);
/* A message with a prepared argument list. */
int errorlib_message_vprintf(const char *format, va_list args);
/* A message with the library's head. */
int errorlib_library_message_printf(int library_id, const char *format, ...) ERRORLIB_PRINTF(2, 3);
/* A message with the library's head and a prepared argument list. */
int errorlib_library_message_vprintf(int library_id, const char *format, va_list args);
/* An info. */
int errorlib_info_printf(const char *format, ...) ERRORLIB_PRINTF(1, 2);
/* An info with a prepared argument list. */
int errorlib_info_vprintf(const char *format, va_list args);
/* An info with the library's head. */
int errorlib_library_info_printf(int library_id, const char *format, ...) ERRORLIB_PRINTF(2, 3);
/* An info with the library's head and a prepared argument list. */
int errorlib_library_info_vprintf(int library_id, const char *format, va_list args);
/* A verbose info. */
int errorlib_verbose_info_printf(const char *format, ...) ERRORLIB_PRINTF(1, 2);
/* A verbose info with a prepared argument list. */
int errorlib_verbose_info_vprintf(const char *format, va_list args);
/* A verbose info with the library's head. */
int errorlib_library_verbose_info_printf(int library_id, const char *format, ...)
    ERRORLIB_PRINTF(2, 3);
/* A verbose info with the library's head and a prepared argument list. */
int errorlib_library_verbose_info_vprintf(int library_id, const char *format, va_list args);

/* Turns an enumeration value into its name (new text), e.g. errorlib_display_mode_name. */
typedef char *(*errorlib_name_function)(int value);
/* An unexpected-case-value error naming the value, its name and the place; returns 1. */
int errorlib_unexpected_value_error(const char *what, int value,
                                    errorlib_name_function name_function, const char *source_file,
                                    int line, const char *function_name);
/* errorlib_unexpected_value_error with the library's head. */
int errorlib_library_unexpected_value_error(int library_id, const char *what, int value,
                                            errorlib_name_function name_function,
                                            const char *source_file, int line,
                                            const char *function_name);
/* The same as a warning; returns 1. */
int errorlib_unexpected_value_warning(const char *what, int value,
                                      errorlib_name_function name_function, const char *source_file,
                                      int line, const char *function_name);
/* errorlib_unexpected_value_warning with the library's head. */
int errorlib_library_unexpected_value_warning(int library_id, const char *what, int value,
                                              errorlib_name_function name_function,
                                              const char *source_file, int line,
                                              const char *function_name);

/* ---- Exception environments -------------------------------------------------------------- */
/* A throw hands an error message to the innermost environment: a guarded block resumes at its
 * setjmp, the base environment prints the error and ends the process with the code's status.
 * Every throw aborts before start-up. */
/* Throws the code with a text. */
ERRORLIB_NORETURN void errorlib_throw_printf(int code, const char *format, ...)
    ERRORLIB_PRINTF(2, 3);
/* Throws the code with a prepared argument list. */
ERRORLIB_NORETURN void errorlib_throw_vprintf(int code, const char *format, va_list args);
/* Throws the code without a text. */
ERRORLIB_NORETURN void errorlib_throw(int code);
/* errorlib_throw_printf with the library's head. */
ERRORLIB_NORETURN void errorlib_library_throw_printf(int library_id, int code, const char *format,
                                                     ...) ERRORLIB_PRINTF(3, 4);
/* errorlib_throw_vprintf with the library's head. */
ERRORLIB_NORETURN void errorlib_library_throw_vprintf(int library_id, int code, const char *format,
                                                      va_list args);
/* errorlib_throw with the library's head. */
ERRORLIB_NORETURN void errorlib_library_throw(int library_id, int code);
/* Throws a built message, which errorlib takes over; without any environment a fatal error exit. */
ERRORLIB_NORETURN void errorlib_raise(errorlib_message *message);
/* Throws the pending error on to the next outer environment; without one a fatal error exit. */
ERRORLIB_NORETURN void errorlib_rethrow(void);
/* Routes the pending error and returns 1; without one a fatal error exit. */
int errorlib_print_exception(void);
/* The innermost environment's error (errorlib's own); null without one. */
errorlib_message *errorlib_pending_exception(void);

/* The pieces of the guarded block below; they abort before start-up. */
/* Pushes a guarded environment and returns the buffer to setjmp on. */
jmp_buf *errorlib_try(void);
/* 1 when the pending error has the code (it counts as caught), else 0. */
int errorlib_catch(int code);
/* Takes any pending error as caught; returns 1. */
int errorlib_catch_all(void);
/* 1 while no error is pending in the innermost environment, else 0. */
int errorlib_no_exception(void);
/* Marks the block finished; returns the innermost environment, null without one. */
errorlib_exception_env *errorlib_try_finish(void);
/* 1 while the block goes on; 0 after it ended (environment popped); an uncaught error is rethrown.
 */
int errorlib_try_leave(void);

/* A guarded block:
 *
 *   ERRORLIB_TRY {
 *       body that may throw
 *   } ERRORLIB_CATCH(ERRORLIB_FILE_OPEN_ERROR) {
 *       handler
 *   } ERRORLIB_CATCH_ALL {
 *       handler
 *   }
 *
 * An error that no handler takes passes on to the next outer environment. Leave the body and the
 * handlers only by falling off their end or by a throw: break, continue, return or goto would leave
 * the environment on the stack.
 */
#define ERRORLIB_TRY                                                                               \
  switch (setjmp(*errorlib_try()))                                                                 \
  default:                                                                                         \
    for (; errorlib_try_leave(); errorlib_try_finish())                                            \
      if (errorlib_no_exception())
#define ERRORLIB_CATCH(code) else if (errorlib_catch(code))
#define ERRORLIB_CATCH_ALL else if (errorlib_catch_all())

#endif /* GOALCOV_SUPPORT_ERRORLIB_ERRORLIB_H */
