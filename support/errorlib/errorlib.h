/* errorlib: error codes, exit status, messages, logs, exception environments and fatal signals.
 *
 * C-style API compiled as C++. Every function that returns a `char *` returns a new text that the
 * caller frees with free(), unless its comment says otherwise. Exits never return.
 *
 * Exception environments use setjmp/longjmp: a frame that a throw can cross must not own an object
 * with a destructor, and locals changed inside a guarded block and read after a throw must be
 * volatile.
 */
#ifndef ERRORLIB_H
#define ERRORLIB_H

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

struct errorlib_exit_config_record {
    char *tool_name; /* owned */
    int error_code;
    int exit_class;
    errorlib_exit_config_record *next;
};

/* Head of a singly linked list of records, newest first. */
struct errorlib_exit_configuration {
    errorlib_exit_config_record *first;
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

struct errorlib_screen_settings {
    int output_enable;
    int startup_message_mode;
    int level;
    int display_mode;
};

struct errorlib_settings {
    FILE *development_log;
    int development_level;
    FILE *integration_log;
    int integration_level;
    errorlib_screen_settings *environment_screen_settings; /* 0 where the environment gave nothing */
    errorlib_program_identity *identity;
    char *program_path;
    char *arguments;
    char *user_name;
    int user_id;
    char *system_information;
    char *start_time;
    char *working_folder;
    char *exit_configuration_path;
};

struct errorlib_global_data {
    errorlib_settings *settings;
    errorlib_screen_settings *screen_settings;
    int layout_mode;
    errorlib_exit_configuration *exit_configuration; /* null without configuration */
};

struct errorlib_exception_env {
    jmp_buf *resume; /* null in the base environment */
    errorlib_message *pending;
    int finished;
    int caught;
    errorlib_exception_env *next;
};

/* ---- Error codes, exit classes, exit status ---------------------------------------------- */
/* Lookups never fail: a value without a row warns through errorlib (which must be started) and
 * gives the fallback of row 0 or of the invalid class. */
char *errorlib_error_code_name(int code);
char *errorlib_error_code_short_name(int code);
char *errorlib_error_code_message(int code);
int errorlib_error_code_exit_code(int code);
int errorlib_error_code_exit_class(int code);
int errorlib_configured_exit_class(int code, const char *tool_name, const errorlib_exit_configuration *configuration);
int errorlib_effective_exit_class(int code, const char *tool_name, const errorlib_exit_configuration *configuration);
int errorlib_exit_class_is_orange(int code, const char *tool_name, const errorlib_exit_configuration *configuration);
/* The value handed to the process exit; the system keeps its low eight bits (-1 gives 255). */
int errorlib_exit_status(int code, const char *tool_name, const errorlib_exit_configuration *configuration);
int errorlib_error_code_from_name(const char *text);
int errorlib_error_code_from_short_name(const char *text);
int errorlib_error_code_from_message(const char *text);
int errorlib_error_code_from_head(const char *text);
char *errorlib_exit_class_name(int exit_class);
char *errorlib_exit_class_short_name(int exit_class);
char *errorlib_exit_class_word(int exit_class);
int errorlib_exit_class_from_name(const char *text);
int errorlib_exit_class_from_short_name(const char *text);
int errorlib_exit_class_from_word(const char *text);
int errorlib_exit_class_from_head(const char *text);
int errorlib_exit_class_equal(int a, int b);
/* The row of a code, null without one; constant data, not to be freed. */
const errorlib_error_code_info *errorlib_error_code_info_find(int code);

/* ---- Special codes, message classes, levels ---------------------------------------------- */
/* A special code without a row warns twice and ends the process with status 1. */
char *errorlib_special_code_name(int special_code);
char *errorlib_special_code_word(int special_code);
int errorlib_special_code_from_head(const char *head);
int errorlib_special_code_equal(int a, int b);
char *errorlib_message_class_word(int message_class);
char *errorlib_message_class_name(int message_class);
int errorlib_message_class_from_head(const char *head);
int errorlib_message_class_equal(int a, int b);
int errorlib_level_passes(int message_class, int level);

/* ---- Message types ----------------------------------------------------------------------- */
errorlib_message_type *errorlib_message_type_create(int message_class);
void errorlib_message_type_free(errorlib_message_type *type);
int errorlib_message_type_class(const errorlib_message_type *type);
void errorlib_message_type_set_class(errorlib_message_type *type, int message_class);
void errorlib_message_type_set_code(errorlib_message_type *type, int code);
int errorlib_message_type_equal(const errorlib_message_type *a, const errorlib_message_type *b);
errorlib_message_type *errorlib_message_type_from_head(const char *head);
char *errorlib_message_type_head(const errorlib_message_type *type);
int errorlib_message_type_passes(const errorlib_message_type *type, int level);
int errorlib_message_type_is_error(const errorlib_message_type *type);
int errorlib_message_type_is_special(const errorlib_message_type *type);
int errorlib_message_type_is_shutdown(const errorlib_message_type *type);
int errorlib_message_type_is_exitcode(const errorlib_message_type *type);
int errorlib_message_type_is_exitclass(const errorlib_message_type *type);
int errorlib_message_type_is_log_version(const errorlib_message_type *type);

/* ---- Library ids ------------------------------------------------------------------------- */
char *errorlib_library_word(int library_id);
char *errorlib_library_head(int library_id);
char *errorlib_library_id_name(int library_id);
char *errorlib_library_id_short_name(int library_id);
int errorlib_library_id_from_word(const char *word);
int errorlib_library_id_from_head(const char *head);
int errorlib_library_id_equal(int a, int b);

/* ---- Mode names -------------------------------------------------------------------------- */
char *errorlib_display_mode_name(int display_mode);
char *errorlib_layout_mode_name(int layout_mode);
char *errorlib_startup_message_mode_name(int startup_message_mode);
int errorlib_display_mode_equal(int a, int b);
int errorlib_layout_mode_equal(int a, int b);

/* A copy of text without prefix when it begins with it, else a plain copy. */
char *errorlib_strip_prefix(const char *prefix, const char *text);

/* ---- Exit configuration ------------------------------------------------------------------ */
/* A lookup for a tool named "x.exe" also finds the records of "x"; the first match (the file's last
 * matching line) wins. keep_tool frees every record whose tool name is not exactly the name. */
errorlib_exit_configuration *errorlib_exit_configuration_create(void);
void errorlib_exit_configuration_free(errorlib_exit_configuration *configuration);
errorlib_exit_config_record *errorlib_exit_config_record_create(void);
void errorlib_exit_config_record_free(errorlib_exit_config_record *record);
void errorlib_exit_configuration_push(errorlib_exit_configuration *configuration, errorlib_exit_config_record *record);
errorlib_exit_config_record *errorlib_exit_configuration_first(const errorlib_exit_configuration *configuration);
errorlib_exit_config_record *errorlib_exit_configuration_last(const errorlib_exit_configuration *configuration);
errorlib_exit_config_record *errorlib_exit_configuration_find(const errorlib_exit_configuration *configuration,
                                                              const char *tool_name, int code);
int errorlib_exit_configuration_class(const errorlib_exit_configuration *configuration, const char *tool_name, int code);
void errorlib_exit_configuration_keep_tool(errorlib_exit_configuration *configuration, const char *program_name);
void errorlib_exit_configuration_print(const errorlib_exit_configuration *configuration);
void errorlib_exit_configuration_fprint(FILE *stream, const errorlib_exit_configuration *configuration);
void errorlib_exit_config_record_print(const errorlib_exit_config_record *record);
void errorlib_exit_config_record_fprint(FILE *stream, const errorlib_exit_config_record *record);

/* Loads the exit configuration file; null only when it cannot be opened (after an error message). */
errorlib_exit_configuration *errorlib_load_exit_configuration(const char *path);
/* 0 parsed to the end, 1 gave up, 2 stack exhausted. */
int errorlib_parse_exit_configuration(void);
int errorlib_exit_configuration_lex(void);

/* ---- Start-up, exits, shutdown ----------------------------------------------------------- */
/* errorlib_init reads the environment, opens the logs, pushes the base exception environment,
 * catches the fatal signals, loads the exit configuration and registers errorlib_shutdown with
 * atexit; a second call does nothing. The exits print the error (or, for ERRORLIB_SUCCESS with a
 * text, a message) and end the process with errorlib_exit_status of the code. Anything that needs
 * start-up, called before it, writes "not initialized" to standard error and aborts. */
int errorlib_init(int argc, char **argv);
ERRORLIB_NORETURN void errorlib_exit(int code);
ERRORLIB_NORETURN void errorlib_exit_printf(int code, const char *format, ...) ERRORLIB_PRINTF(2, 3);
ERRORLIB_NORETURN void errorlib_exit_vprintf(int code, const char *format, va_list args);
ERRORLIB_NORETURN void errorlib_library_exit(int library_id, int code);
ERRORLIB_NORETURN void errorlib_library_exit_printf(int library_id, int code, const char *format, ...)
    ERRORLIB_PRINTF(3, 4);
ERRORLIB_NORETURN void errorlib_library_exit_vprintf(int library_id, int code, const char *format, va_list args);
ERRORLIB_NORETURN void errorlib_terminate(int code);
void errorlib_shutdown(void);
ERRORLIB_NORETURN void errorlib_not_initialized(void);
void errorlib_check_initialized(void);
int errorlib_is_initialized(void);
/* The code that the shutdown messages report (UNKNOWN_ERROR until an exit or a signal sets it). */
int errorlib_last_error_code(void);

/* ---- Global state ------------------------------------------------------------------------ */
void errorlib_create_global_data(void);
void errorlib_free_global_data(void);
/* The process-wide global data, null before creation and after the shutdown freed it. */
errorlib_global_data *errorlib_get_global_data(void);
errorlib_global_data *errorlib_global_data_create_empty(void);
void errorlib_global_data_free(errorlib_global_data *data);
void errorlib_set_layout_continuous(void);
void errorlib_set_layout_message(void);
int errorlib_layout_is_continuous(void);
void errorlib_enable_screen_output(void);
void errorlib_disable_screen_output(void);
void errorlib_set_startup_message_mode(int mode);
void errorlib_set_screen_level(int level);
void errorlib_set_display_mode(int mode);
int errorlib_screen_output_enable(void);
int errorlib_startup_message_mode(void);
int errorlib_screen_level(void);
int errorlib_display_mode(void);
errorlib_screen_settings *errorlib_screen_settings_create(void);
void errorlib_screen_settings_free(errorlib_screen_settings *settings);
errorlib_settings *errorlib_settings_create(void);
void errorlib_settings_free(errorlib_settings *settings);

/* ---- Environment, run identity, signals -------------------------------------------------- */
int errorlib_read_environment(int argc, char **argv);
void errorlib_install_signal_handlers(void);
void errorlib_restore_signal_handlers(void);
void errorlib_on_signal(int signal_number);
char *errorlib_program_basename(const char *path);
/* mode: 0 replace ("w"), otherwise append ("a"). */
FILE *errorlib_open_log(const char *path, int append);

/* ---- Identity and message records -------------------------------------------------------- */
errorlib_program_identity *errorlib_program_identity_create(char *name, int pid, char *host);
void errorlib_program_identity_free(errorlib_program_identity *identity);
errorlib_program_identity *errorlib_program_identity_copy(const errorlib_program_identity *identity);
char *errorlib_program_identity_text(const errorlib_program_identity *identity);
int errorlib_program_identity_print(const errorlib_program_identity *identity);
int errorlib_program_identity_fprint(FILE *stream, const errorlib_program_identity *identity);
int errorlib_program_identity_equal(const errorlib_program_identity *a, const errorlib_program_identity *b);

errorlib_message *errorlib_message_create(errorlib_program_identity *identity, errorlib_message_type *type, char *head,
                                          char **lines);
errorlib_message *errorlib_library_message_create(errorlib_program_identity *identity, int library_id,
                                                  errorlib_message_type *type, char *head, char **lines);
errorlib_message *errorlib_message_create_empty(void);
void errorlib_message_free(errorlib_message *message);
int errorlib_message_library_id(const errorlib_message *message);
errorlib_message_type *errorlib_message_get_type(const errorlib_message *message);
const char *errorlib_message_head(const errorlib_message *message);
int errorlib_message_class(const errorlib_message *message);
void errorlib_message_set_type(errorlib_message *message, errorlib_message_type *type);
void errorlib_message_update_head(errorlib_message *message);
void errorlib_message_set_head(errorlib_message *message, char *head);
void errorlib_message_update_type(errorlib_message *message);
void errorlib_message_update_library_id(errorlib_message *message);
void errorlib_message_add_line(errorlib_message *message, char *text);
void errorlib_message_add_text(errorlib_message *message, int layout_mode, const char *format, va_list args);
char *errorlib_message_text(const errorlib_message *message);
void errorlib_message_mark_lines(errorlib_message *message);
char *errorlib_strip_library_head(const char *head);
int errorlib_log_version_from_head(const char *head);
int errorlib_message_is_error(const errorlib_message *message);
int errorlib_message_is_special(const errorlib_message *message);
int errorlib_message_is_shutdown(const errorlib_message *message);
int errorlib_message_is_exitcode(const errorlib_message *message);
int errorlib_message_is_log_version(const errorlib_message *message);
int errorlib_message_passes(const errorlib_message *message, int level);

/* ---- Printing ---------------------------------------------------------------------------- */
int errorlib_print_message(FILE *stream, int display_mode, const errorlib_message *message, int show_special);
int errorlib_fprint_message(FILE *stream, const errorlib_message *message, int display_mode);
int errorlib_fprint_message_all(FILE *stream, const errorlib_message *message, int display_mode);
int errorlib_print_pretty(const errorlib_message *message);
int errorlib_print_pretty_all(const errorlib_message *message);
int errorlib_print_to_screen(const errorlib_message *message, int display_mode);

/* ---- Emitters (all return 1) ------------------------------------------------------------- */
/* Each builds one message, routes it to the screen and the open logs by their levels and frees it.
 * After the shutdown they do nothing. The special emitters need only the global data. */
int errorlib_route_message(const errorlib_message *message);

int errorlib_special_printf(int special_code, const char *format, ...) ERRORLIB_PRINTF(2, 3);
int errorlib_special_vprintf(int special_code, const char *format, va_list args);
int errorlib_special(int special_code);
int errorlib_error_printf(int code, const char *format, ...) ERRORLIB_PRINTF(2, 3);
int errorlib_error_vprintf(int code, const char *format, va_list args);
int errorlib_error(int code);
int errorlib_library_error_printf(int library_id, int code, const char *format, ...) ERRORLIB_PRINTF(3, 4);
int errorlib_library_error_vprintf(int library_id, int code, const char *format, va_list args);
int errorlib_library_error(int library_id, int code);
int errorlib_warning_printf(const char *format, ...) ERRORLIB_PRINTF(1, 2);
int errorlib_warning_vprintf(const char *format, va_list args);
int errorlib_library_warning_printf(int library_id, const char *format, ...) ERRORLIB_PRINTF(2, 3);
int errorlib_library_warning_vprintf(int library_id, const char *format, va_list args);
int errorlib_message_printf(const char *format, ...) ERRORLIB_PRINTF(1, 2);
int errorlib_message_vprintf(const char *format, va_list args);
int errorlib_library_message_printf(int library_id, const char *format, ...) ERRORLIB_PRINTF(2, 3);
int errorlib_library_message_vprintf(int library_id, const char *format, va_list args);
int errorlib_info_printf(const char *format, ...) ERRORLIB_PRINTF(1, 2);
int errorlib_info_vprintf(const char *format, va_list args);
int errorlib_library_info_printf(int library_id, const char *format, ...) ERRORLIB_PRINTF(2, 3);
int errorlib_library_info_vprintf(int library_id, const char *format, va_list args);
int errorlib_verbose_info_printf(const char *format, ...) ERRORLIB_PRINTF(1, 2);
int errorlib_verbose_info_vprintf(const char *format, va_list args);
int errorlib_library_verbose_info_printf(int library_id, const char *format, ...) ERRORLIB_PRINTF(2, 3);
int errorlib_library_verbose_info_vprintf(int library_id, const char *format, va_list args);

/* Turns an enumeration value into its name (new text), e.g. errorlib_display_mode_name. */
typedef char *(*errorlib_name_function)(int value);
int errorlib_unexpected_value_error(const char *what, int value, errorlib_name_function name_function,
                                    const char *source_file, int line, const char *function_name);
int errorlib_library_unexpected_value_error(int library_id, const char *what, int value,
                                            errorlib_name_function name_function, const char *source_file,
                                            int line, const char *function_name);
int errorlib_unexpected_value_warning(const char *what, int value, errorlib_name_function name_function,
                                      const char *source_file, int line, const char *function_name);
int errorlib_library_unexpected_value_warning(int library_id, const char *what, int value,
                                              errorlib_name_function name_function, const char *source_file,
                                              int line, const char *function_name);

/* ---- Exception environments -------------------------------------------------------------- */
/* A throw hands an error message to the innermost environment: a guarded block resumes at its
 * setjmp, the base environment prints the error and ends the process with the code's status. */
ERRORLIB_NORETURN void errorlib_throw_printf(int code, const char *format, ...) ERRORLIB_PRINTF(2, 3);
ERRORLIB_NORETURN void errorlib_throw_vprintf(int code, const char *format, va_list args);
ERRORLIB_NORETURN void errorlib_throw(int code);
ERRORLIB_NORETURN void errorlib_library_throw_printf(int library_id, int code, const char *format, ...)
    ERRORLIB_PRINTF(3, 4);
ERRORLIB_NORETURN void errorlib_library_throw_vprintf(int library_id, int code, const char *format, va_list args);
ERRORLIB_NORETURN void errorlib_library_throw(int library_id, int code);
ERRORLIB_NORETURN void errorlib_raise(errorlib_message *message);
ERRORLIB_NORETURN void errorlib_exception_exit(void);
ERRORLIB_NORETURN void errorlib_rethrow(void);
int errorlib_print_exception(void);

/* Pushes a guarded environment and returns the buffer to setjmp on. */
jmp_buf *errorlib_try(void);
int errorlib_catch(int code);
int errorlib_catch_all(void);
int errorlib_no_exception(void);
errorlib_exception_env *errorlib_try_finish(void);
/* 1 while the block goes on; 0 after it ended (environment popped); an uncaught error is rethrown. */
int errorlib_try_leave(void);

void errorlib_push_base_environment(void);
errorlib_exception_env *errorlib_push_environment(errorlib_exception_env *env);
errorlib_exception_env *errorlib_pop_environment(void);
errorlib_exception_env *errorlib_current_environment(void);
errorlib_message *errorlib_pending_exception(void);
errorlib_exception_env *errorlib_exception_env_create_base(void);
errorlib_exception_env *errorlib_exception_env_create(void);
void errorlib_exception_env_free(errorlib_exception_env *env);
void errorlib_free_environments(void);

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
#define ERRORLIB_TRY                                                                                 \
    switch (setjmp(*errorlib_try()))                                                                 \
    default:                                                                                         \
        for (; errorlib_try_leave(); errorlib_try_finish())                                          \
            if (errorlib_no_exception())
#define ERRORLIB_CATCH(code) else if (errorlib_catch(code))
#define ERRORLIB_CATCH_ALL else if (errorlib_catch_all())

#endif /* ERRORLIB_H */
