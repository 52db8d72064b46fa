/* errorlib's private state and helpers, shared by its modules only. */
#ifndef ERRORLIB_INTERNAL_H
#define ERRORLIB_INTERNAL_H

#include "errorlib.h"

#include <csignal>
#include <cstddef>

/* Process-wide state (global_data module). */
extern errorlib_global_data *errorlib_global;
extern int errorlib_initialized_flag;
extern int errorlib_shutdown_done;
extern int errorlib_last_error;
extern errorlib_exception_env *errorlib_innermost_env;

/* Non-zero while an emitter or the shutdown runs; the signal handler then must not re-enter them. */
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
int errorlib_emit(int message_class, int library_id, int code, int layout_mode, const char *format, va_list args);

/* Builds (without routing) the error message that a throw carries. */
errorlib_message *errorlib_build_error_message(int library_id, int code, const char *format, va_list args);

/* The run identity's program base name, or "" when unknown. */
const char *errorlib_program_name(void);

#endif
