/* Exception environments: a stack of setjmp resumption points with the error each one carries. */
#include "errorlib_internal.h"

#include <cstdlib>

// Builds an environment with every field zero, so resume stays null. errorlib_raise treats a null
// resume as the base environment and ends the process through errorlib_exception_exit instead of
// jumping.
errorlib_exception_env *errorlib_exception_env_create_base(void)
{
  return (errorlib_exception_env *)errorlib_xcalloc(1, sizeof(errorlib_exception_env));
}

// Environment for a guarded block: the same zeroed record plus a heap jmp_buf, which errorlib_try
// hands to the caller to setjmp on.
errorlib_exception_env *errorlib_exception_env_create(void)
{
  errorlib_exception_env *env = errorlib_exception_env_create_base();
  env->resume = (jmp_buf *)errorlib_xcalloc(1, sizeof(jmp_buf));
  return env;
}

// Frees the jmp_buf and any pending message along with the record. Callers that keep the message
// set pending to null first, as errorlib_rethrow and errorlib_exception_exit do.
void errorlib_exception_env_free(errorlib_exception_env *env)
{
  if (env == nullptr)
    return;
  free(env->resume);
  errorlib_message_free(env->pending);
  free(env);
}

// Pushing null leaves the stack unchanged; either way the former innermost environment is
// returned.
errorlib_exception_env *errorlib_push_environment(errorlib_exception_env *env)
{
  errorlib_exception_env *previous = errorlib_innermost_env;
  if (env != nullptr) {
    env->next = previous;
    errorlib_innermost_env = env;
  }
  return previous;
}

void errorlib_push_base_environment(void)
{
  errorlib_push_environment(errorlib_exception_env_create_base());
}

// Clears next so that freeing the popped record cannot reach the outer environments; an empty
// stack gives null.
errorlib_exception_env *errorlib_pop_environment(void)
{
  errorlib_exception_env *env = errorlib_innermost_env;
  if (env != nullptr) {
    errorlib_innermost_env = env->next;
    env->next = nullptr;
  }
  return env;
}

errorlib_exception_env *errorlib_current_environment(void) { return errorlib_innermost_env; }

errorlib_message *errorlib_pending_exception(void)
{
  return errorlib_innermost_env ? errorlib_innermost_env->pending : nullptr;
}

// Pops and frees every environment, the base one included, with any pending messages they hold.
void errorlib_free_environments(void)
{
  while (errorlib_innermost_env != nullptr)
    errorlib_exception_env_free(errorlib_pop_environment());
}

/* ---- raising ---- */

void errorlib_raise(errorlib_message *message)
{
  // With no environment at all there is nowhere to deliver the error, so the message is freed and
  // errorlib_exit_printf reports a fatal error.
  if (errorlib_innermost_env == nullptr) {
    errorlib_message_free(message);
    errorlib_exit_printf(ERRORLIB_FATAL_ERROR, "Missing exception environment.");
  }
  // A pending message here means the throw came from inside this environment's handler after its
  // longjmp. Example: block B catches E1 and throws E2 while handling it; B is popped and freed
  // together with E1, and E2 goes to the enclosing environment.
  if (errorlib_innermost_env->pending != nullptr) {
    /* thrown while this environment's own error was handled: that handler is abandoned */
    errorlib_exception_env *handled = errorlib_pop_environment();
    // Keeps the message being thrown from being freed with the environment it leaves.
    if (handled->pending == message)
      handled->pending = nullptr;
    errorlib_exception_env_free(handled);
    if (errorlib_innermost_env == nullptr) {
      errorlib_message_free(message);
      errorlib_exit_printf(ERRORLIB_FATAL_ERROR, "Missing exception environment.");
    }
    // An earlier error still held by the outer environment is replaced by the new one.
    if (errorlib_innermost_env->pending != nullptr && errorlib_innermost_env->pending != message) {
      errorlib_message_free(errorlib_innermost_env->pending);
      errorlib_innermost_env->pending = nullptr;
    }
  }
  errorlib_innermost_env->pending = message;
  // longjmp makes the setjmp on this buffer return 1, so the caller's guarded block resumes in its
  // handler branch; only the base environment lacks a buffer.
  if (errorlib_innermost_env->resume != nullptr)
    longjmp(*errorlib_innermost_env->resume, 1);
  errorlib_exception_exit();
}

// Reached when an error arrives at the base environment. It routes the error, takes the exit code
// from the message type (ERRORLIB_UNKNOWN_ERROR when there is no type) and terminates with that
// code.
void errorlib_exception_exit(void)
{
  errorlib_exception_env *env = errorlib_pop_environment();
  if (env == nullptr || env->pending == nullptr) {
    errorlib_exception_env_free(env);
    errorlib_exit_printf(ERRORLIB_FATAL_ERROR, "Exception exit without pending exception.");
  }
  errorlib_message *message = env->pending;
  env->pending = nullptr;
  errorlib_exception_env_free(env);
  errorlib_route_message(message);
  int code = errorlib_message_get_type(message) ? errorlib_message_get_type(message)->code
                                                : ERRORLIB_UNKNOWN_ERROR;
  errorlib_message_free(message);
  errorlib_terminate(code);
}

// Passes the innermost pending error to the next environment out. Example: inner block B did not
// catch E, so B is popped, E is detached from it, and errorlib_raise stores E in the outer block
// and jumps there.
void errorlib_rethrow(void)
{
  errorlib_check_initialized();
  errorlib_exception_env *env = errorlib_pop_environment();
  errorlib_message *message = env ? env->pending : nullptr;
  if (env)
    env->pending = nullptr;
  errorlib_exception_env_free(env);
  if (message == nullptr)
    errorlib_exit_printf(ERRORLIB_FATAL_ERROR, "Exception rethrown without pending exception.");
  errorlib_raise(message);
}

// Routes the pending error without consuming it, so it stays available for a later catch or
// rethrow.
int errorlib_print_exception(void)
{
  errorlib_check_initialized();
  errorlib_message *message = errorlib_pending_exception();
  if (message == nullptr)
    errorlib_exit_printf(ERRORLIB_FATAL_ERROR, "Exception printed without pending exception.");
  errorlib_route_message(message);
  return 1;
}

/* ---- throws ---- */

void errorlib_library_throw_vprintf(int library_id, int code, const char *format, va_list args)
{
  errorlib_check_initialized();
  errorlib_raise(errorlib_build_error_message(library_id, code, format, args));
}

void errorlib_library_throw_printf(int library_id, int code, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  errorlib_library_throw_vprintf(library_id, code, format, args);
}

void errorlib_library_throw(int library_id, int code)
{
  errorlib_library_throw_printf(library_id, code, nullptr);
}

void errorlib_throw_vprintf(int code, const char *format, va_list args)
{
  errorlib_library_throw_vprintf(ERRORLIB_LIB_NOLIB, code, format, args);
}

void errorlib_throw_printf(int code, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  errorlib_library_throw_vprintf(ERRORLIB_LIB_NOLIB, code, format, args);
}

void errorlib_throw(int code) { errorlib_library_throw_printf(ERRORLIB_LIB_NOLIB, code, nullptr); }

/* ---- guarded blocks ---- */

jmp_buf *errorlib_try(void)
{
  errorlib_check_initialized();
  // Each guarded block gets a fresh environment with its own buffer. The caller must setjmp on the
  // returned buffer before anything can throw.
  errorlib_exception_env *env = errorlib_exception_env_create();
  errorlib_push_environment(env);
  return env->resume;
}

// Matches only when the pending error's type code equals code. Marking the environment caught
// tells errorlib_try_leave to drop the error instead of passing it on.
int errorlib_catch(int code)
{
  errorlib_check_initialized();
  errorlib_exception_env *env = errorlib_innermost_env;
  if (env == nullptr || env->pending == nullptr)
    return 0;
  errorlib_message_type *type = errorlib_message_get_type(env->pending);
  if (type == nullptr || type->code != code)
    return 0;
  env->caught = 1;
  return 1;
}

// Marks the innermost environment caught whether or not an error is pending, and always reports a
// match.
int errorlib_catch_all(void)
{
  errorlib_check_initialized();
  if (errorlib_innermost_env != nullptr)
    errorlib_innermost_env->caught = 1;
  return 1;
}

int errorlib_no_exception(void)
{
  errorlib_check_initialized();
  return errorlib_innermost_env == nullptr || errorlib_innermost_env->pending == nullptr;
}

// Sets finished, the mark errorlib_try_leave waits for before it pops anything.
errorlib_exception_env *errorlib_try_finish(void)
{
  errorlib_check_initialized();
  if (errorlib_innermost_env != nullptr)
    errorlib_innermost_env->finished = 1;
  return errorlib_innermost_env;
}

// Returns 1 while the innermost environment is not yet finished. Once it is finished, the
// environment is popped and 0 returned if nothing was pending or the error was caught. An uncaught
// error is rethrown instead, and control moves to the enclosing environment.
int errorlib_try_leave(void)
{
  errorlib_check_initialized();
  errorlib_exception_env *env = errorlib_innermost_env;
  if (env == nullptr)
    return 0;
  if (!env->finished)
    return 1;
  if (env->pending == nullptr || env->caught) {
    errorlib_exception_env_free(errorlib_pop_environment());
    return 0;
  }
  errorlib_rethrow();
}
