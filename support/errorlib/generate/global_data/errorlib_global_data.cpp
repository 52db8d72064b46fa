/* Process-wide state, allocation helpers, screen settings and the settings record. */
#include "errorlib_internal.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

// Null before errorlib_create_global_data runs and again once errorlib_free_global_data has run;
// errorlib_gone combines it with errorlib_shutdown_done.
errorlib_global_data *errorlib_global = nullptr;
int errorlib_initialized_flag = 0;
int errorlib_shutdown_done = 0;
// Holds the unknown code until the signal handler stores the caught signal's code here before
// shutting down.
int errorlib_last_error = ERRORLIB_UNKNOWN_ERROR;
errorlib_exception_env *errorlib_innermost_env = nullptr;
volatile sig_atomic_t errorlib_busy = 0;

// Loops because write may take only part of the text. A failed or zero-byte write ends the attempt
// silently, since no channel is left to report it. Only strlen and write are used, nothing that
// allocates.
void errorlib_write_stderr(const char *text)
{
  size_t left = strlen(text);
  while (left > 0) {
    ssize_t n = write(STDERR_FILENO, text, left);
    if (n <= 0)
      return;
    text += n;
    left -= (size_t)n;
  }
}

void errorlib_out_of_memory(void)
{
  // The static flag marks a report already under way. errorlib_exit may allocate again, and a
  // second failure then writes a fixed text and calls _exit(254) instead of recursing.
  static volatile sig_atomic_t entered = 0;
  /* reporting needs memory too: a second failure on the way out must not loop */
  if (entered) {
    errorlib_write_stderr("[errorlib] : not enough memory while reporting an error\n");
    _exit(254);
  }
  entered = 1;
  errorlib_exit(ERRORLIB_NOT_ENOUGH_MEMORY);
}

void *errorlib_xmalloc(size_t size)
{
  // A zero size is raised to one, so a null result can only mean failure and never an allowed
  // empty allocation.
  void *memory = malloc(size ? size : 1);
  if (memory == nullptr)
    errorlib_out_of_memory();
  return memory;
}

void *errorlib_xcalloc(size_t count, size_t size)
{
  // Both factors are treated the same way: calloc(0, n) becomes calloc(1, n).
  void *memory = calloc(count ? count : 1, size ? size : 1);
  if (memory == nullptr)
    errorlib_out_of_memory();
  return memory;
}

char *errorlib_xstrdup(const char *text)
{
  // Null in gives null out; only a failed copy of a real string counts as out of memory.
  if (text == nullptr)
    return nullptr;
  char *copy = strdup(text);
  if (copy == nullptr)
    errorlib_out_of_memory();
  return copy;
}

char *errorlib_xasprintf(const char *format, ...)
{
  va_list args;
  va_start(args, format);
  char *text = nullptr;
  // vasprintf returns a negative count on failure; on success text is a heap string that the
  // caller frees.
  int n = vasprintf(&text, format, args);
  va_end(args);
  if (n < 0)
    errorlib_out_of_memory();
  return text;
}

const char *errorlib_program_name(void)
{
  // Any link in this chain may be null before start-up or after the shutdown, hence the checks
  // before reading the name.
  if (errorlib_global && errorlib_global->settings && errorlib_global->settings->identity &&
      errorlib_global->settings->identity->name)
    return errorlib_global->settings->identity->name;
  return "";
}

int errorlib_is_initialized(void) { return errorlib_initialized_flag; }

int errorlib_last_error_code(void) { return errorlib_last_error; }

errorlib_global_data *errorlib_get_global_data(void) { return errorlib_global; }

/* ---- records ---- */

errorlib_screen_settings *errorlib_screen_settings_create(void)
{
  return (errorlib_screen_settings *)errorlib_xcalloc(1, sizeof(errorlib_screen_settings));
}

void errorlib_screen_settings_free(errorlib_screen_settings *settings) { free(settings); }

// The record is zeroed, so the logs start null and every environment screen field starts at 0,
// which the screen setters read as "not given by the environment".
errorlib_settings *errorlib_settings_create(void)
{
  errorlib_settings *settings = (errorlib_settings *)errorlib_xcalloc(1, sizeof(errorlib_settings));
  settings->environment_screen_settings = errorlib_screen_settings_create();
  settings->identity = errorlib_program_identity_create(nullptr, 0, nullptr);
  return settings;
}

void errorlib_settings_free(errorlib_settings *settings)
{
  if (settings == nullptr)
    return;
  errorlib_screen_settings_free(settings->environment_screen_settings);
  errorlib_program_identity_free(settings->identity);
  free(settings->program_path);
  free(settings->arguments);
  free(settings->user_name);
  free(settings->system_information);
  free(settings->start_time);
  free(settings->working_folder);
  free(settings->exit_configuration_path);
  free(settings);
}

// A second call keeps the existing data. Log levels stay invalid until the environment is read.
// The screen defaults are enabled output, simple start-up message, info level and screen display.
void errorlib_create_global_data(void)
{
  if (errorlib_global != nullptr)
    return;
  errorlib_global_data *data =
      (errorlib_global_data *)errorlib_xcalloc(1, sizeof(errorlib_global_data));
  data->settings = errorlib_settings_create();
  data->settings->development_level = ERRORLIB_INVALID_LEVEL;
  data->settings->integration_level = ERRORLIB_INVALID_LEVEL;
  data->screen_settings = errorlib_screen_settings_create();
  data->screen_settings->output_enable = ERRORLIB_SCREEN_OUTPUT_ENABLED;
  data->screen_settings->startup_message_mode = ERRORLIB_STARTUP_MESSAGE_MODE_SIMPLE;
  data->screen_settings->level = ERRORLIB_LEVEL_INFO;
  data->screen_settings->display_mode = ERRORLIB_DISPLAY_MODE_SCREEN;
  data->layout_mode = ERRORLIB_LAYOUT_MODE_MESSAGE;
  data->exit_configuration = nullptr;
  errorlib_global = data;
}

void errorlib_global_data_free(errorlib_global_data *data)
{
  if (data == nullptr)
    return;
  errorlib_settings_free(data->settings);
  errorlib_exit_configuration_free(data->exit_configuration);
  errorlib_screen_settings_free(data->screen_settings);
  free(data);
}

// The global pointer is cleared before freeing, so errorlib_gone and the signal handler see null
// rather than memory that is being released.
void errorlib_free_global_data(void)
{
  errorlib_global_data *data = errorlib_global;
  errorlib_global = nullptr;
  errorlib_global_data_free(data);
}

// This record is not installed as errorlib_global. Only its screen settings are created, while the
// settings and exit configuration stay null.
errorlib_global_data *errorlib_global_data_create_empty(void)
{
  errorlib_global_data *data =
      (errorlib_global_data *)errorlib_xcalloc(1, sizeof(errorlib_global_data));
  data->screen_settings = errorlib_screen_settings_create();
  return data;
}

/* ---- layout and screen settings ---- */

void errorlib_set_layout_continuous(void)
{
  errorlib_check_initialized();
  if (errorlib_global)
    errorlib_global->layout_mode = ERRORLIB_LAYOUT_MODE_CONTINUOUS;
}

void errorlib_set_layout_message(void)
{
  errorlib_check_initialized();
  if (errorlib_global)
    errorlib_global->layout_mode = ERRORLIB_LAYOUT_MODE_MESSAGE;
}

int errorlib_layout_is_continuous(void)
{
  errorlib_check_initialized();
  if (errorlib_global == nullptr)
    return 0;
  // An invalid mode is reported with a warning and then read as the message layout.
  if (errorlib_global->layout_mode == ERRORLIB_INVALID_LAYOUT_MODE) {
    errorlib_unexpected_value_warning("layout mode", errorlib_global->layout_mode,
                                      errorlib_layout_mode_name, __FILE__, __LINE__, "unknown");
    return 0;
  }
  return errorlib_global->layout_mode == ERRORLIB_LAYOUT_MODE_CONTINUOUS;
}

namespace {

/* Settings read or written after the shutdown land here instead of recreating the global data. */
errorlib_screen_settings after_shutdown = {0, 0, 0, 0};

// Each read or write of a screen setting creates the global data on demand. After the shutdown,
// the static zeroed record takes the access instead.
errorlib_screen_settings *effective_screen(void)
{
  if (errorlib_gone())
    return &after_shutdown;
  errorlib_create_global_data();
  return errorlib_global->screen_settings;
}

const errorlib_screen_settings *environment_screen(void)
{
  if (errorlib_gone())
    return &after_shutdown;
  errorlib_create_global_data();
  return errorlib_global->settings->environment_screen_settings;
}

} // namespace

// A setter takes effect only while the environment left the matching field 0, so a value given by
// an environment variable outranks the program's own calls.
void errorlib_enable_screen_output(void)
{
  if (environment_screen()->output_enable == 0)
    effective_screen()->output_enable = ERRORLIB_SCREEN_OUTPUT_ENABLED;
}

void errorlib_disable_screen_output(void)
{
  if (environment_screen()->output_enable == 0)
    effective_screen()->output_enable = ERRORLIB_SCREEN_OUTPUT_DISABLED;
}

void errorlib_set_startup_message_mode(int mode)
{
  if (environment_screen()->startup_message_mode == 0)
    effective_screen()->startup_message_mode = mode;
}

// Example: when the screen level variable stored a nonzero level, this call leaves the effective
// level unchanged.
void errorlib_set_screen_level(int level)
{
  if (environment_screen()->level == 0)
    effective_screen()->level = level;
}

void errorlib_set_display_mode(int mode)
{
  if (environment_screen()->display_mode == 0)
    effective_screen()->display_mode = mode;
}

// The effective record holds the environment's values where they were given, and the defaults or
// setter values elsewhere.
int errorlib_screen_output_enable(void) { return effective_screen()->output_enable; }

int errorlib_startup_message_mode(void) { return effective_screen()->startup_message_mode; }

int errorlib_screen_level(void) { return effective_screen()->level; }

int errorlib_display_mode(void) { return effective_screen()->display_mode; }
