/* errorlib's private state and helpers, shared by its modules only. */
#ifndef GOALCOV_SUPPORT_ERRORLIB_ERRORLIB_INTERNAL_H
#define GOALCOV_SUPPORT_ERRORLIB_ERRORLIB_INTERNAL_H

#include "errorlib.h"

#include <csignal>
#include <cstddef>

/* ---- Records of errorlib's own state ------------------------------------------------------ */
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

/* Process-wide state (global_data module). */
extern errorlib_global_data *errorlib_global;
extern int errorlib_initialized_flag;
extern int errorlib_shutdown_done;
extern int errorlib_last_error;
extern errorlib_exception_env *errorlib_innermost_env;

/* Non-zero while an emitter or the shutdown runs; the signal handler then must not re-enter them.
 */
extern volatile sig_atomic_t errorlib_busy;

/* True once the shutdown freed the global data: output is dropped from then on. */
inline bool errorlib_gone(void) { return errorlib_shutdown_done && errorlib_global == nullptr; }

/* Allocation that never returns null: a failure ends the process with NOT_ENOUGH_MEMORY. */
void *errorlib_xmalloc(size_t size);
void *errorlib_xcalloc(size_t count, size_t size);
char *errorlib_xstrdup(const char *text);
char *errorlib_xasprintf(const char *format, ...) ERRORLIB_PRINTF(1, 2);
ERRORLIB_NORETURN void errorlib_out_of_memory(void);

/* Writes a fixed text with write(2) only; safe inside a signal handler. */
void errorlib_write_stderr(const char *text);

/* Builds a message of the class with a copy of the run identity, adds the text and routes it. */
int errorlib_emit(int message_class, int library_id, int code, int layout_mode, const char *format,
                  va_list args);

/* Builds (without routing) the error message that a throw carries. */
errorlib_message *errorlib_build_error_message(int library_id, int code, const char *format,
                                               va_list args);

/* The run identity's program base name, or "" when unknown. */
const char *errorlib_program_name(void);

/* ---- Exit configuration records (init module, beside the file's parser) ------------------- */
/* A lookup for a tool named "x.exe" also finds the records of "x"; the first match (the file's last
 * matching line) wins. keep_tool frees every record whose tool name is not exactly the name. */
errorlib_exit_configuration *errorlib_exit_configuration_create(void);
errorlib_exit_config_record *errorlib_exit_config_record_create(void);
void errorlib_exit_config_record_free(errorlib_exit_config_record *record);
void errorlib_exit_configuration_push(errorlib_exit_configuration *configuration,
                                      errorlib_exit_config_record *record);
errorlib_exit_config_record *
errorlib_exit_configuration_first(const errorlib_exit_configuration *configuration);
errorlib_exit_config_record *
errorlib_exit_configuration_last(const errorlib_exit_configuration *configuration);
errorlib_exit_config_record *
errorlib_exit_configuration_find(const errorlib_exit_configuration *configuration,
                                 const char *tool_name, int code);
void errorlib_exit_configuration_keep_tool(errorlib_exit_configuration *configuration,
                                           const char *program_name);
void errorlib_exit_configuration_print(const errorlib_exit_configuration *configuration);
void errorlib_exit_configuration_fprint(FILE *stream,
                                        const errorlib_exit_configuration *configuration);
void errorlib_exit_config_record_print(const errorlib_exit_config_record *record);
void errorlib_exit_config_record_fprint(FILE *stream, const errorlib_exit_config_record *record);
/* 0 parsed to the end, 1 gave up, 2 stack exhausted. */
int errorlib_parse_exit_configuration(void);
int errorlib_exit_configuration_lex(void);

/* ---- Start-up ------------------------------------------------------------------------------ */
ERRORLIB_NORETURN void errorlib_not_initialized(void);
void errorlib_check_initialized(void);

/* ---- Global state ------------------------------------------------------------------------ */
void errorlib_create_global_data(void);
void errorlib_free_global_data(void);
/* The process-wide global data, null before creation and after the shutdown freed it. */
errorlib_global_data *errorlib_get_global_data(void);
errorlib_global_data *errorlib_global_data_create_empty(void);
void errorlib_global_data_free(errorlib_global_data *data);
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

/* ---- Message records: keeping head, type and library id in step -------------------------- */
void errorlib_message_set_type(errorlib_message *message, errorlib_message_type *type);
void errorlib_message_update_head(errorlib_message *message);
void errorlib_message_set_head(errorlib_message *message, char *head);
void errorlib_message_update_type(errorlib_message *message);
void errorlib_message_update_library_id(errorlib_message *message);
void errorlib_message_mark_lines(errorlib_message *message);
char *errorlib_strip_library_head(const char *head);
int errorlib_log_version_from_head(const char *head);

/* ---- Printing and routing ---------------------------------------------------------------- */
int errorlib_print_message(FILE *stream, int display_mode, const errorlib_message *message,
                           int show_special);
int errorlib_print_to_screen(const errorlib_message *message, int display_mode);
/* Sends the message to the screen and the open logs by their levels; returns 1. */
int errorlib_route_message(const errorlib_message *message);

/* ---- Exception environments -------------------------------------------------------------- */
ERRORLIB_NORETURN void errorlib_exception_exit(void);
void errorlib_push_base_environment(void);
errorlib_exception_env *errorlib_push_environment(errorlib_exception_env *env);
errorlib_exception_env *errorlib_pop_environment(void);
errorlib_exception_env *errorlib_current_environment(void);
errorlib_exception_env *errorlib_exception_env_create_base(void);
errorlib_exception_env *errorlib_exception_env_create(void);
void errorlib_exception_env_free(errorlib_exception_env *env);
void errorlib_free_environments(void);

#endif
