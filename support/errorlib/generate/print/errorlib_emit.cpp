/* The emitters: one per message class, each building a record and routing it to screen and logs. */
#include "errorlib_internal.h"

#include <cstdlib>
#include <cstring>

namespace {

/* Keeps the signal handler from re-entering the emitters while one runs. */
struct busy_section {
  // Raises the busy counter for the lifetime of the object; every exit from the scope, including
  // an early return, lowers it again.
  busy_section() { ++errorlib_busy; }
  ~busy_section() { --errorlib_busy; }
};

errorlib_program_identity *identity_copy(void)
{
  // Returns null before the global data or the settings exist, so messages can still be built with
  // no identity.
  if (errorlib_global == nullptr || errorlib_global->settings == nullptr)
    return nullptr;
  return errorlib_program_identity_copy(errorlib_global->settings->identity);
}

errorlib_message *build(int message_class, int library_id, int code)
{
  // The message type carries both the class and the code. The message is created with no head, and
  // its text is added afterwards by the caller.
  errorlib_message_type *type = errorlib_message_type_create(message_class);
  errorlib_message_type_set_code(type, code);
  return errorlib_library_message_create(identity_copy(), library_id, type, nullptr, nullptr);
}

int layout_for(int message_class)
{
  // Only the two info classes follow the global layout mode, and they fall back to message layout
  // when there is no global data. Every other class always uses message layout.
  if (message_class == ERRORLIB_MESSAGE_CLASS_INFO ||
      message_class == ERRORLIB_MESSAGE_CLASS_VERBOSE_INFO)
    return errorlib_global ? errorlib_global->layout_mode : ERRORLIB_LAYOUT_MODE_MESSAGE;
  return ERRORLIB_LAYOUT_MODE_MESSAGE;
}

} // namespace

// Builds the record without routing or freeing it, so the returned message is left to the caller.
// Unlike errorlib_emit, it checks neither initialization nor shutdown.
errorlib_message *errorlib_build_error_message(int library_id, int code, const char *format,
                                               va_list args)
{
  busy_section busy;
  errorlib_message *message = build(ERRORLIB_MESSAGE_CLASS_ERROR, library_id, code);
  errorlib_message_add_text(message, ERRORLIB_LAYOUT_MODE_MESSAGE, format, args);
  return message;
}

int errorlib_emit(int message_class, int library_id, int code, int layout_mode, const char *format,
                  va_list args)
{
  // Checked before the initialization test, so late calls are silently dropped instead of
  // aborting.
  if (errorlib_gone())
    return 1; /* e.g. from an exit handler or static destructor after the shutdown */
  errorlib_check_initialized();
  // The busy section covers building, routing and freeing the message.
  busy_section busy;
  errorlib_message *message = build(message_class, library_id, code);
  errorlib_message_add_text(message, layout_mode, format, args);
  errorlib_route_message(message);
  // The message is freed here after routing, and the result is 1 whether or not anything was
  // printed.
  errorlib_message_free(message);
  return 1;
}

int errorlib_route_message(const errorlib_message *message)
{
  if (errorlib_global == nullptr || message == nullptr)
    return 1;
  int message_class = errorlib_message_class(message);
  const errorlib_screen_settings *screen = errorlib_global->screen_settings;
  // The screen and each log filter on their own level, so one message may reach none, some or all
  // of the three destinations.
  if (errorlib_level_passes(message_class, screen->level))
    errorlib_print_to_screen(message, screen->display_mode);
  const errorlib_settings *settings = errorlib_global->settings;
  // A log is written only when it is open, and always in log form.
  if (settings->development_log &&
      errorlib_level_passes(message_class, settings->development_level))
    errorlib_fprint_message(settings->development_log, message, ERRORLIB_DISPLAY_MODE_LOG);
  if (settings->integration_log &&
      errorlib_level_passes(message_class, settings->integration_level))
    errorlib_fprint_message(settings->integration_log, message, ERRORLIB_DISPLAY_MODE_LOG);
  return 1;
}

/* ---- special ---- */

int errorlib_special_vprintf(int special_code, const char *format, va_list args)
{
  // Needs only the global data, not the initialized flag, and drops the message silently when the
  // global data does not exist.
  if (errorlib_global == nullptr)
    return 1;
  busy_section busy;
  errorlib_message_type *type = errorlib_message_type_create(ERRORLIB_MESSAGE_CLASS_SPECIAL);
  errorlib_message_type_set_code(type, special_code);
  char *word = errorlib_special_code_word(special_code);
  char *head = nullptr;
  // The head is the code's word plus a detail. Exit code adds the short name of
  // errorlib_last_error, exit class adds the word for the effective class, and log version appends
  // "1". Every other special code uses the word alone.
  if (special_code == ERRORLIB_SPECIAL_CODE_EXITCODE) {
    char *name = errorlib_error_code_short_name(errorlib_last_error);
    head = errorlib_xasprintf("%s (%s)", word, name);
    free(name);
  } else if (special_code == ERRORLIB_SPECIAL_CODE_EXITCLASS) {
    // Uses the same program name and configuration that errorlib_terminate used for the status.
    int exit_class = errorlib_effective_exit_class(errorlib_last_error, errorlib_program_name(),
                                                   errorlib_global->exit_configuration);
    char *class_word = errorlib_exit_class_word(exit_class);
    head = errorlib_xasprintf("%s (%s)", word, class_word);
    free(class_word);
  } else if (special_code == ERRORLIB_SPECIAL_CODE_LOG_VERSION) {
    head = errorlib_xasprintf("%s %s", word, "1");
  } else {
    head = errorlib_xstrdup(word);
  }
  // The word and all detail strings are heap strings; head is passed to the message after the word
  // is freed.
  free(word);
  errorlib_message *message =
      errorlib_library_message_create(identity_copy(), ERRORLIB_LIB_NOLIB, type, head, nullptr);
  errorlib_message_add_text(message, ERRORLIB_LAYOUT_MODE_MESSAGE, format, args);
  errorlib_route_message(message);
  errorlib_message_free(message);
  return 1;
}

int errorlib_special_printf(int special_code, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  errorlib_special_vprintf(special_code, format, args);
  va_end(args);
  return 1;
}

int errorlib_special(int special_code) { return errorlib_special_printf(special_code, nullptr); }

/* ---- error, warning, message, info, verbose info ---- */

int errorlib_library_error_vprintf(int library_id, int code, const char *format, va_list args)
{
  // Errors keep their code and always use message layout, whatever the global layout mode is.
  return errorlib_emit(ERRORLIB_MESSAGE_CLASS_ERROR, library_id, code, ERRORLIB_LAYOUT_MODE_MESSAGE,
                       format, args);
}

int errorlib_library_error_printf(int library_id, int code, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  errorlib_library_error_vprintf(library_id, code, format, args);
  va_end(args);
  return 1;
}

int errorlib_library_error(int library_id, int code)
{
  return errorlib_library_error_printf(library_id, code, nullptr);
}

int errorlib_error_vprintf(int code, const char *format, va_list args)
{
  return errorlib_library_error_vprintf(ERRORLIB_LIB_NOLIB, code, format, args);
}

int errorlib_error_printf(int code, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  errorlib_error_vprintf(code, format, args);
  va_end(args);
  return 1;
}

int errorlib_error(int code)
{
  return errorlib_library_error_printf(ERRORLIB_LIB_NOLIB, code, nullptr);
}

// Warnings, messages and the info classes carry code 0; their layout comes from layout_for.
static int emit_class(int message_class, int library_id, const char *format, va_list args)
{
  return errorlib_emit(message_class, library_id, 0, layout_for(message_class), format, args);
}

int errorlib_library_warning_vprintf(int library_id, const char *format, va_list args)
{
  return emit_class(ERRORLIB_MESSAGE_CLASS_WARNING, library_id, format, args);
}

int errorlib_library_message_vprintf(int library_id, const char *format, va_list args)
{
  return emit_class(ERRORLIB_MESSAGE_CLASS_MESSAGE, library_id, format, args);
}

int errorlib_library_info_vprintf(int library_id, const char *format, va_list args)
{
  return emit_class(ERRORLIB_MESSAGE_CLASS_INFO, library_id, format, args);
}

int errorlib_library_verbose_info_vprintf(int library_id, const char *format, va_list args)
{
  return emit_class(ERRORLIB_MESSAGE_CLASS_VERBOSE_INFO, library_id, format, args);
}

int errorlib_warning_vprintf(const char *format, va_list args)
{
  return errorlib_library_warning_vprintf(ERRORLIB_LIB_NOLIB, format, args);
}

int errorlib_message_vprintf(const char *format, va_list args)
{
  return errorlib_library_message_vprintf(ERRORLIB_LIB_NOLIB, format, args);
}

int errorlib_info_vprintf(const char *format, va_list args)
{
  return errorlib_library_info_vprintf(ERRORLIB_LIB_NOLIB, format, args);
}

int errorlib_verbose_info_vprintf(const char *format, va_list args)
{
  return errorlib_library_verbose_info_vprintf(ERRORLIB_LIB_NOLIB, format, args);
}

// Expands into a whole function body. It relies on the last named parameter being called format,
// drops the result of the call, and returns 1.
#define ERRORLIB_VARIADIC(call)                                                                    \
  va_list args;                                                                                    \
  va_start(args, format);                                                                          \
  call;                                                                                            \
  va_end(args);                                                                                    \
  return 1

int errorlib_library_warning_printf(int library_id, const char *format, ...)
{
  ERRORLIB_VARIADIC(errorlib_library_warning_vprintf(library_id, format, args));
}

int errorlib_library_message_printf(int library_id, const char *format, ...)
{
  ERRORLIB_VARIADIC(errorlib_library_message_vprintf(library_id, format, args));
}

int errorlib_library_info_printf(int library_id, const char *format, ...)
{
  ERRORLIB_VARIADIC(errorlib_library_info_vprintf(library_id, format, args));
}

int errorlib_library_verbose_info_printf(int library_id, const char *format, ...)
{
  ERRORLIB_VARIADIC(errorlib_library_verbose_info_vprintf(library_id, format, args));
}

int errorlib_warning_printf(const char *format, ...)
{
  ERRORLIB_VARIADIC(errorlib_warning_vprintf(format, args));
}

int errorlib_message_printf(const char *format, ...)
{
  ERRORLIB_VARIADIC(errorlib_message_vprintf(format, args));
}

int errorlib_info_printf(const char *format, ...)
{
  ERRORLIB_VARIADIC(errorlib_info_vprintf(format, args));
}

int errorlib_verbose_info_printf(const char *format, ...)
{
  ERRORLIB_VARIADIC(errorlib_verbose_info_vprintf(format, args));
}

/* ---- unexpected enumeration values ---- */

static int report_unexpected(int message_class, int library_id, const char *what, int value,
                             errorlib_name_function name_function, const char *source_file,
                             int line, const char *function_name)
{
  char *in_function =
      function_name ? errorlib_xasprintf(" (in %s):", function_name) : errorlib_xstrdup("");
  char *place = errorlib_xasprintf("%s:%d:%s ", source_file ? source_file : "", line, in_function);
  // Falls back to the decimal value when there is no name function or it returns null: for
  // example, 7 prints as "7". The name is freed below, so a name function must return a heap
  // string.
  char *name = name_function ? name_function(value) : nullptr;
  if (name == nullptr)
    name = errorlib_xasprintf("%d", value);
  // Yields, for example, a.cpp:12: (in f): Unexpected display mode "7".
  const char *format = "%sUnexpected %s \"%s\".";
  const char *kind = what ? what : "enumeration value";
  // Only the error class sends ERRORLIB_UNEXPECTED_CASE_VALUE as its code; any other class is
  // reported as a warning.
  if (message_class == ERRORLIB_MESSAGE_CLASS_ERROR)
    errorlib_library_error_printf(library_id, ERRORLIB_UNEXPECTED_CASE_VALUE, format, place, kind,
                                  name);
  else
    errorlib_library_warning_printf(library_id, format, place, kind, name);
  free(name);
  free(place);
  free(in_function);
  return 1;
}

int errorlib_library_unexpected_value_error(int library_id, const char *what, int value,
                                            errorlib_name_function name_function,
                                            const char *source_file, int line,
                                            const char *function_name)
{
  return report_unexpected(ERRORLIB_MESSAGE_CLASS_ERROR, library_id, what, value, name_function,
                           source_file, line, function_name);
}

int errorlib_unexpected_value_error(const char *what, int value,
                                    errorlib_name_function name_function, const char *source_file,
                                    int line, const char *function_name)
{
  return errorlib_library_unexpected_value_error(ERRORLIB_LIB_NOLIB, what, value, name_function,
                                                 source_file, line, function_name);
}

int errorlib_library_unexpected_value_warning(int library_id, const char *what, int value,
                                              errorlib_name_function name_function,
                                              const char *source_file, int line,
                                              const char *function_name)
{
  return report_unexpected(ERRORLIB_MESSAGE_CLASS_WARNING, library_id, what, value, name_function,
                           source_file, line, function_name);
}

int errorlib_unexpected_value_warning(const char *what, int value,
                                      errorlib_name_function name_function, const char *source_file,
                                      int line, const char *function_name)
{
  return errorlib_library_unexpected_value_warning(ERRORLIB_LIB_NOLIB, what, value, name_function,
                                                   source_file, line, function_name);
}
