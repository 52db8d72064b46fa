/* Writing a message record in the log, screen, pretty and plain forms. */
#include "errorlib_internal.h"

#include <cstdlib>
#include <cstring>

namespace {

// The count comes from strlen on success and is 0 on failure, so totals include only successful
// writes.
int put(FILE *stream, const char *text) { return fputs(text, stream) >= 0 ? (int)strlen(text) : 0; }

/* One stored line with its marker resolved, behind the prefix. */
int put_resolved(FILE *stream, const char *prefix, const char *line)
{
  int n = put(stream, prefix);
  size_t length = strlen(line);
  if (length >= 2 && line[length - 2] == '\\' && line[length - 1] == 'n') {
    n += (int)fwrite(line, 1, length - 2, stream);
    n += put(stream, "\n");
  } else if (length >= 1 && line[length - 1] == '\\') {
    n += (int)fwrite(line, 1, length - 1, stream);
  } else {
    n += put(stream, line);
  }
  return n;
}

// The lines form a null-terminated array; a null array writes nothing.
int put_lines_resolved(FILE *stream, const char *prefix, const errorlib_message *message)
{
  int n = 0;
  if (message->lines == nullptr)
    return 0;
  for (char **line = message->lines; *line; ++line)
    n += put_resolved(stream, prefix, *line);
  return n;
}

const char *head_of(const errorlib_message *message) { return message->head ? message->head : ""; }

int print_log(FILE *stream, const errorlib_message *message)
{
  // The identity text starts the head line and every line below it. Lines are written raw, with
  // markers left unresolved, each followed by a newline.
  char *identity = errorlib_program_identity_text(message->identity);
  int n = put(stream, identity);
  n += put(stream, " : ");
  n += put(stream, head_of(message));
  n += put(stream, "\n");
  if (message->lines)
    for (char **line = message->lines; *line; ++line) {
      n += put(stream, identity);
      n += put(stream, "   ");
      n += put(stream, *line);
      n += put(stream, "\n");
    }
  free(identity);
  return n;
}

int print_screen(FILE *stream, const errorlib_message *message)
{
  // The screen form shows only the identity name, and resolves the lines behind a four-space
  // indent.
  const char *name = message->identity && message->identity->name ? message->identity->name : "";
  int n = put(stream, name);
  n += put(stream, " : ");
  n += put(stream, head_of(message));
  n += put(stream, "\n");
  return n + put_lines_resolved(stream, "    ", message);
}

int print_head_and_lines(FILE *stream, const errorlib_message *message)
{
  int n = put(stream, head_of(message));
  n += put(stream, "\n");
  return n + put_lines_resolved(stream, "", message);
}

// Reported through the error emitter, so it also reaches the screen and the logs by their levels.
// The result is always 0.
int report_unexpected_class(const errorlib_message *message)
{
  errorlib_unexpected_value_error("message class", errorlib_message_class(message),
                                  errorlib_message_class_name, __FILE__, __LINE__, "unknown");
  return 0;
}

} // namespace

int errorlib_print_message(FILE *stream, int display_mode, const errorlib_message *message,
                           int show_special)
{
  if (stream == nullptr || message == nullptr)
    return 0;
  int message_class = errorlib_message_class(message);
  bool special = message_class == ERRORLIB_MESSAGE_CLASS_SPECIAL;
  // A message counts as invalid when it has no type or its class is the invalid class.
  bool invalid = message->type == nullptr || message_class == ERRORLIB_INVALID_MESSAGE_CLASS;
  int n = 0;
  switch (display_mode) {
  // The log form ignores show_special, so special messages always appear in logs.
  case ERRORLIB_DISPLAY_MODE_LOG:
    n = print_log(stream, message);
    break;
  case ERRORLIB_DISPLAY_MODE_SCREEN:
    if (special && !show_special)
      return 0;
    n = print_screen(stream, message);
    break;
  case ERRORLIB_DISPLAY_MODE_PRETTY:
    if (special && !show_special)
      return 0;
    // In pretty form an invalid message is reported and then only its lines are printed. Specials,
    // errors and warnings also get their head line; every other class prints lines only.
    if (invalid) {
      report_unexpected_class(message);
      n = put_lines_resolved(stream, "", message);
    } else if (special || message_class == ERRORLIB_MESSAGE_CLASS_ERROR ||
               message_class == ERRORLIB_MESSAGE_CLASS_WARNING) {
      n = print_head_and_lines(stream, message);
    } else {
      n = put_lines_resolved(stream, "", message);
    }
    break;
  case ERRORLIB_DISPLAY_MODE_PLAIN:
    if (special && !show_special)
      return 0;
    // In plain form only specials print a head; every other message prints lines only, after being
    // reported if invalid.
    if (special) {
      n = print_head_and_lines(stream, message);
    } else {
      if (invalid)
        report_unexpected_class(message);
      n = put_lines_resolved(stream, "", message);
    }
    break;
  default:
    // An unknown display mode is reported, nothing is written, and the result is 0.
    errorlib_unexpected_value_error("display mode", display_mode, errorlib_display_mode_name,
                                    __FILE__, __LINE__, "unknown");
    return 0;
  }
  // Flushed after each message, so its output appears at once even on a buffered stream.
  fflush(stream);
  return n;
}

int errorlib_fprint_message(FILE *stream, const errorlib_message *message, int display_mode)
{
  // Hides special messages in the screen, pretty and plain forms.
  return errorlib_print_message(stream, display_mode, message, 0);
}

int errorlib_fprint_message_all(FILE *stream, const errorlib_message *message, int display_mode)
{
  // Same as errorlib_fprint_message, but special messages are shown in every form.
  return errorlib_print_message(stream, display_mode, message, 1);
}

int errorlib_print_pretty(const errorlib_message *message)
{
  return errorlib_print_message(stdout, ERRORLIB_DISPLAY_MODE_PRETTY, message, 0);
}

int errorlib_print_pretty_all(const errorlib_message *message)
{
  return errorlib_print_message(stdout, ERRORLIB_DISPLAY_MODE_PRETTY, message, 1);
}

int errorlib_print_to_screen(const errorlib_message *message, int display_mode)
{
  if (message == nullptr)
    return 0;
  int message_class = errorlib_message_class(message);
  // Classes numbered up to the warning class, and messages with no type, go to stderr; all others
  // go to stdout. This relies on the order of the class values.
  bool to_stderr = message->type == nullptr || message_class <= ERRORLIB_MESSAGE_CLASS_WARNING;
  return errorlib_print_message(to_stderr ? stderr : stdout, display_mode, message, 0);
}
