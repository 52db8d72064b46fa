/* Start-up, the exits that end the process in order, and the shutdown run at every later exit. */
#include "errorlib_internal.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

void errorlib_not_initialized(void)
{
  // Flushed before abort so the notice reaches stderr even though abort skips normal stream
  // cleanup.
  fputs("[errorlib] : not initialized\n"
        "    The errorlib must be initialized before use.\n"
        "    See the errorlib documentation for details.\n",
        stderr);
  fflush(stderr);
  abort();
}

void errorlib_check_initialized(void)
{
  // Guard used by the emitters; a clear flag aborts the process instead of returning.
  if (!errorlib_initialized_flag)
    errorlib_not_initialized();
}

int errorlib_init(int argc, char **argv)
{
  // A second call returns 1 without doing any work.
  if (errorlib_initialized_flag)
    return 1;
  // The order matters: global data must exist before the environment is read into it, and the
  // signal handlers are installed last.
  errorlib_create_global_data();
  errorlib_read_environment(argc, argv);
  errorlib_push_base_environment();
  errorlib_install_signal_handlers();
  // The flag is set before any message below is emitted, because errorlib_emit aborts while it is
  // still clear.
  errorlib_initialized_flag = 1;

  errorlib_settings *settings = errorlib_global->settings;
  // Starts as a heap empty string so it can be freed the same way whichever branch runs.
  char *config_part = errorlib_xstrdup("");
  if (settings->exit_configuration_path != nullptr) {
    errorlib_exit_configuration *configuration =
        errorlib_load_exit_configuration(settings->exit_configuration_path);
    if (configuration != nullptr)
      errorlib_exit_configuration_keep_tool(configuration, errorlib_program_name());
    errorlib_global->exit_configuration = configuration;
    free(config_part);
    config_part =
        errorlib_xasprintf("\nusing exit config \"%s\"", settings->exit_configuration_path);
  }

  const char *program_path = settings->program_path ? settings->program_path : "UNKNOWN";
  const char *arguments = settings->arguments ? settings->arguments : "";
  // No space is written when there are no arguments, so "prog" rather than "prog " appears.
  const char *separator = arguments[0] ? " " : "";
  errorlib_special_printf(
      ERRORLIB_SPECIAL_CODE_STARTUP, "with \"%s%s%s\"\nat %s\nin %s\nby %s (uid %d)\non %s%s",
      program_path, separator, arguments, settings->start_time ? settings->start_time : "",
      settings->working_folder ? settings->working_folder : "",
      settings->user_name ? settings->user_name : "", settings->user_id,
      settings->system_information ? settings->system_information : "", config_part);
  free(config_part);

  int mode = errorlib_global->screen_settings->startup_message_mode;
  if (mode == ERRORLIB_STARTUP_MESSAGE_MODE_SIMPLE) {
    const char *on_stdout = getenv("ERRORLIB_USAGE_ON_STDOUT");
    // The CALLED line goes to stdout only when the variable is exactly "true"; otherwise,
    // including when it is unset, it goes to stderr.
    FILE *stream = (on_stdout && strcmp(on_stdout, "true") == 0) ? stdout : stderr;
    fprintf(stream, "\nCALLED: %s%s%s\n", program_path, separator, arguments);
    fflush(stream);
  } else if (mode != ERRORLIB_STARTUP_MESSAGE_MODE_SILENCE) {
    // Any mode other than simple or silence is only warned about, and start-up carries on.
    errorlib_unexpected_value_warning("startup message mode", mode,
                                      errorlib_startup_message_mode_name, __FILE__, __LINE__,
                                      "unknown");
  }

  errorlib_special(ERRORLIB_SPECIAL_CODE_LOG_VERSION);
  // Shutdown is registered last, so it only runs at exit once start-up has completed; the function
  // always returns 1.
  atexit(errorlib_shutdown);
  return 1;
}

/* ---- exits ---- */

void errorlib_library_exit_vprintf(int library_id, int code, const char *format, va_list args)
{
  errorlib_check_initialized();
  // A non-success code emits an error message. Success with a format emits an ordinary message,
  // and success with a null format prints nothing. Either way the call ends in termination and
  // does not return.
  if (code != ERRORLIB_SUCCESS)
    errorlib_library_error_vprintf(library_id, code, format, args);
  else if (format != nullptr)
    errorlib_library_message_vprintf(library_id, format, args);
  errorlib_terminate(code);
}

void errorlib_library_exit_printf(int library_id, int code, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  errorlib_library_exit_vprintf(library_id, code, format, args);
}

void errorlib_library_exit(int library_id, int code)
{
  errorlib_library_exit_printf(library_id, code, nullptr);
}

void errorlib_exit_vprintf(int code, const char *format, va_list args)
{
  errorlib_library_exit_vprintf(ERRORLIB_LIB_NOLIB, code, format, args);
}

void errorlib_exit_printf(int code, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  errorlib_library_exit_vprintf(ERRORLIB_LIB_NOLIB, code, format, args);
}

void errorlib_exit(int code) { errorlib_library_exit_printf(ERRORLIB_LIB_NOLIB, code, nullptr); }

void errorlib_terminate(int code)
{
  // Stored so the exit-code and exit-class messages sent during shutdown report this code.
  errorlib_last_error = code;
  int status =
      errorlib_exit_status(code, errorlib_program_name(),
                           errorlib_global ? errorlib_global->exit_configuration : nullptr);
  if (errorlib_shutdown_done) {
    /* already inside the exit handlers: exit() may not be called again */
    fflush(nullptr);
    _exit(status & 0xff);
  }
  exit(status);
}

/* ---- shutdown ---- */

void errorlib_shutdown(void)
{
  // Runs at most once. The flag also makes any later errorlib_terminate leave through _exit.
  if (errorlib_shutdown_done)
    return;
  errorlib_shutdown_done = 1;
  // Held for the whole teardown, as the emitters do, so the signal handler sees the library as
  // busy.
  ++errorlib_busy;
  if (errorlib_global != nullptr) {
    errorlib_special(ERRORLIB_SPECIAL_CODE_EXITCODE);
    // The exit-class message is sent only when a configuration record matches this program and the
    // last error code.
    if (errorlib_exit_configuration_find(errorlib_global->exit_configuration,
                                         errorlib_program_name(), errorlib_last_error) != nullptr)
      errorlib_special(ERRORLIB_SPECIAL_CODE_EXITCLASS);
    errorlib_special(ERRORLIB_SPECIAL_CODE_SHUTDOWN);
    errorlib_settings *settings = errorlib_global->settings;
    // The logs are closed only after the final special messages, because those messages are routed
    // to the logs too. Each pointer is cleared so that routing skips the closed log.
    if (settings->development_log) {
      fclose(settings->development_log);
      settings->development_log = nullptr;
    }
    if (settings->integration_log) {
      fclose(settings->integration_log);
      settings->integration_log = nullptr;
    }
  }
  // Runs even without global data, undoing what errorlib_init set up.
  errorlib_restore_signal_handlers();
  errorlib_free_environments();
  errorlib_free_global_data();
  --errorlib_busy;
}
