/* Message types, run identity and message records: heads, text lines and the layout modes that
 * cut a text. */
#include "errorlib_internal.h"

#include <cstdlib>
#include <cstring>

namespace {

/* Every formatted text passes through this buffer before it is cut into lines. */
char text_buffer[ERRORLIB_TEXT_BUFFER_SIZE];

// Lets a null name or host print and compare as an empty string.
const char *or_empty(const char *text) { return text ? text : ""; }

// Counts the entries before the null terminator; a null array counts as 0.
size_t line_count(char **lines)
{
  size_t n = 0;
  if (lines)
    while (lines[n])
      ++n;
  return n;
}

/* A new line of n characters from start, followed by extra (may be ""). */
char *make_line(const char *start, size_t n, const char *extra)
{
  // extra is copied with its terminator, so the result holds n plus strlen(extra) characters. The
  // caller owns it.
  size_t extra_length = strlen(extra);
  char *line = (char *)errorlib_xmalloc(n + extra_length + 1);
  memcpy(line, start, n);
  memcpy(line + n, extra, extra_length + 1);
  return line;
}

bool ends_with(const char *text, const char *tail)
{
  size_t n = strlen(text), m = strlen(tail);
  return n >= m && strcmp(text + n - m, tail) == 0;
}

} // namespace

/* ---- message types ---- */

errorlib_message_type *errorlib_message_type_create(int message_class)
{
  // The code starts at 0 and matters only for the special and error classes.
  errorlib_message_type *type =
      (errorlib_message_type *)errorlib_xmalloc(sizeof(errorlib_message_type));
  type->message_class = message_class;
  type->code = 0;
  return type;
}

void errorlib_message_type_free(errorlib_message_type *type) { free(type); }

int errorlib_message_type_class(const errorlib_message_type *type)
{
  return type ? type->message_class : ERRORLIB_INVALID_MESSAGE_CLASS;
}

void errorlib_message_type_set_class(errorlib_message_type *type, int message_class)
{
  if (type)
    type->message_class = message_class;
}

void errorlib_message_type_set_code(errorlib_message_type *type, int code)
{
  if (type)
    type->code = code;
}

// Two null types are equal and one null type is not. Special and error types must also match on
// code; other classes compare by class alone.
int errorlib_message_type_equal(const errorlib_message_type *a, const errorlib_message_type *b)
{
  if (a == nullptr || b == nullptr)
    return a == b;
  if (a->message_class != b->message_class)
    return 0;
  if (a->message_class == ERRORLIB_MESSAGE_CLASS_SPECIAL ||
      a->message_class == ERRORLIB_MESSAGE_CLASS_ERROR)
    return a->code == b->code;
  return 1;
}

// Always returns a new type that the caller owns. For "[errorlib] error: parse error", stripping
// the library head gives the error class, and the suffix match on the full head gives
// ERRORLIB_PARSE_ERROR. A special head gets its code from the stripped head.
errorlib_message_type *errorlib_message_type_from_head(const char *head)
{
  errorlib_message_type *type =
      errorlib_message_type_create(errorlib_message_class_from_head(head));
  if (type->message_class == ERRORLIB_MESSAGE_CLASS_SPECIAL) {
    char *stripped = errorlib_strip_library_head(head);
    type->code = errorlib_special_code_from_head(stripped);
    free(stripped);
  } else if (type->message_class == ERRORLIB_MESSAGE_CLASS_ERROR) {
    type->code = errorlib_error_code_from_message(head);
  }
  return type;
}

// Inverse of errorlib_message_type_from_head. Special types give their word, errors give "error: "
// plus the code's message, and other classes give their class word. A null type reads as the
// invalid class and gives "invalid".
char *errorlib_message_type_head(const errorlib_message_type *type)
{
  int message_class = errorlib_message_type_class(type);
  if (message_class == ERRORLIB_MESSAGE_CLASS_SPECIAL)
    return errorlib_special_code_word(type->code);
  if (message_class == ERRORLIB_MESSAGE_CLASS_ERROR) {
    char *message = errorlib_error_code_message(type->code);
    char *head = errorlib_xasprintf("error: %s", message);
    free(message);
    return head;
  }
  return errorlib_message_class_word(message_class);
}

int errorlib_message_type_passes(const errorlib_message_type *type, int level)
{
  return errorlib_level_passes(errorlib_message_type_class(type), level);
}

int errorlib_message_type_is_error(const errorlib_message_type *type)
{
  return errorlib_message_type_class(type) == ERRORLIB_MESSAGE_CLASS_ERROR;
}

int errorlib_message_type_is_special(const errorlib_message_type *type)
{
  return errorlib_message_type_class(type) == ERRORLIB_MESSAGE_CLASS_SPECIAL;
}

// True only for a special type with that code. A null type fails the class check before type->code
// is read.
static int is_special_code(const errorlib_message_type *type, int special_code)
{
  return errorlib_message_type_is_special(type) && type->code == special_code;
}

int errorlib_message_type_is_shutdown(const errorlib_message_type *type)
{
  return is_special_code(type, ERRORLIB_SPECIAL_CODE_SHUTDOWN);
}

int errorlib_message_type_is_exitcode(const errorlib_message_type *type)
{
  return is_special_code(type, ERRORLIB_SPECIAL_CODE_EXITCODE);
}

int errorlib_message_type_is_exitclass(const errorlib_message_type *type)
{
  return is_special_code(type, ERRORLIB_SPECIAL_CODE_EXITCLASS);
}

int errorlib_message_type_is_log_version(const errorlib_message_type *type)
{
  return is_special_code(type, ERRORLIB_SPECIAL_CODE_LOG_VERSION);
}

/* ---- identity ---- */

errorlib_program_identity *errorlib_program_identity_create(char *name, int pid, char *host)
{
  // Takes ownership of name and host, which errorlib_program_identity_free releases.
  errorlib_program_identity *identity =
      (errorlib_program_identity *)errorlib_xmalloc(sizeof(errorlib_program_identity));
  identity->name = name;
  identity->pid = pid;
  identity->host = host;
  return identity;
}

void errorlib_program_identity_free(errorlib_program_identity *identity)
{
  if (identity == nullptr)
    return;
  free(identity->name);
  free(identity->host);
  free(identity);
}

errorlib_program_identity *errorlib_program_identity_copy(const errorlib_program_identity *identity)
{
  if (identity == nullptr)
    return nullptr;
  // Duplicates both strings, so the copy and the original are freed independently.
  return errorlib_program_identity_create(errorlib_xstrdup(identity->name), identity->pid,
                                          errorlib_xstrdup(identity->host));
}

char *errorlib_program_identity_text(const errorlib_program_identity *identity)
{
  if (identity == nullptr)
    return errorlib_xstrdup("");
  // Name "tool", pid 42 and host "h" give "tool (PID 42, h)"; a null identity gives an empty
  // string.
  return errorlib_xasprintf("%s (PID %d, %s)", or_empty(identity->name), identity->pid,
                            or_empty(identity->host));
}

int errorlib_program_identity_fprint(FILE *stream, const errorlib_program_identity *identity)
{
  char *text = errorlib_program_identity_text(identity);
  // Returns the number of characters written, or 0 when fputs reports failure.
  int n = fputs(text, stream) >= 0 ? (int)strlen(text) : 0;
  free(text);
  return n;
}

int errorlib_program_identity_print(const errorlib_program_identity *identity)
{
  return errorlib_program_identity_fprint(stdout, identity);
}

int errorlib_program_identity_equal(const errorlib_program_identity *a,
                                    const errorlib_program_identity *b)
{
  if (a == nullptr || b == nullptr)
    return a == b;
  // or_empty makes a null string compare equal to "" in strcmp, so the two null checks keep a null
  // name or host apart from an empty one.
  return a->pid == b->pid && strcmp(or_empty(a->name), or_empty(b->name)) == 0 &&
         strcmp(or_empty(a->host), or_empty(b->host)) == 0 &&
         (a->name == nullptr) == (b->name == nullptr) &&
         (a->host == nullptr) == (b->host == nullptr);
}

/* ---- records ---- */

errorlib_message *errorlib_library_message_create(errorlib_program_identity *identity,
                                                  int library_id, errorlib_message_type *type,
                                                  char *head, char **lines)
{
  errorlib_message *message = (errorlib_message *)errorlib_xcalloc(1, sizeof(errorlib_message));
  message->identity = identity;
  message->library_id = library_id;
  message->type = type;
  message->head = head;
  message->lines = lines;
  // The message owns identity, type, head and lines. A missing type is derived from the head,
  // together with the library id, which overrides library_id. A missing head is built from the
  // type and library_id. When both or neither are given, they are kept as passed and not checked
  // against each other.
  if (type == nullptr && head != nullptr) {
    errorlib_message_update_type(message);
    errorlib_message_update_library_id(message);
  } else if (type != nullptr && head == nullptr) {
    errorlib_message_update_head(message);
  }
  return message;
}

errorlib_message *errorlib_message_create(errorlib_program_identity *identity,
                                          errorlib_message_type *type, char *head, char **lines)
{
  return errorlib_library_message_create(identity, ERRORLIB_LIB_NOLIB, type, head, lines);
}

errorlib_message *errorlib_message_create_empty(void)
{
  return errorlib_library_message_create(nullptr, ERRORLIB_LIB_NOLIB, nullptr, nullptr, nullptr);
}

void errorlib_message_free(errorlib_message *message)
{
  if (message == nullptr)
    return;
  // Frees the record and everything it owns, including each entry of the null-terminated lines
  // array.
  errorlib_program_identity_free(message->identity);
  errorlib_message_type_free(message->type);
  free(message->head);
  if (message->lines) {
    for (char **line = message->lines; *line; ++line)
      free(*line);
    free(message->lines);
  }
  free(message);
}

int errorlib_message_library_id(const errorlib_message *message)
{
  return message ? message->library_id : ERRORLIB_INVALID_LIBRARY_ID;
}

errorlib_message_type *errorlib_message_get_type(const errorlib_message *message)
{
  return message ? message->type : nullptr;
}

const char *errorlib_message_head(const errorlib_message *message)
{
  return message ? message->head : nullptr;
}

int errorlib_message_class(const errorlib_message *message)
{
  return errorlib_message_type_class(errorlib_message_get_type(message));
}

void errorlib_message_set_type(errorlib_message *message, errorlib_message_type *type)
{
  if (message == nullptr)
    return;
  // The old type is freed only when it is a different object, so passing the current type again
  // keeps it alive. A non-null type rebuilds the head; a null type leaves the old head.
  if (message->type != type)
    errorlib_message_type_free(message->type);
  message->type = type;
  if (type != nullptr)
    errorlib_message_update_head(message);
}

void errorlib_message_update_head(errorlib_message *message)
{
  if (message == nullptr || message->type == nullptr)
    return;
  char *library_head = errorlib_library_head(message->library_id);
  char *class_head = errorlib_message_type_head(message->type);
  // Gives "[library] class head", such as "[listlib] warning". With no library the head is just
  // the class head with no leading space, such as "error: parse error".
  char *head = errorlib_xasprintf("%s%s%s", library_head, library_head[0] ? " " : "", class_head);
  free(library_head);
  free(class_head);
  free(message->head);
  message->head = head;
}

void errorlib_message_set_head(errorlib_message *message, char *head)
{
  if (message == nullptr)
    return;
  // Same ownership rule as errorlib_message_set_type. A new head re-derives the type and library
  // id, so a head without brackets sets the library to none.
  if (message->head != head)
    free(message->head);
  message->head = head;
  if (head != nullptr) {
    errorlib_message_update_type(message);
    errorlib_message_update_library_id(message);
  }
}

void errorlib_message_update_type(errorlib_message *message)
{
  if (message == nullptr || message->head == nullptr)
    return;
  // The old type is always replaced by a new one parsed from the head.
  errorlib_message_type_free(message->type);
  message->type = errorlib_message_type_from_head(message->head);
}

void errorlib_message_update_library_id(errorlib_message *message)
{
  if (message == nullptr || message->head == nullptr)
    return;
  message->library_id = errorlib_library_id_from_head(message->head);
}

void errorlib_message_add_line(errorlib_message *message, char *text)
{
  if (message == nullptr || text == nullptr)
    return;
  size_t n = line_count(message->lines);
  // Grows the array by one slot per line and keeps it null-terminated; text becomes owned by the
  // message. A failed realloc goes to errorlib_out_of_memory.
  char **lines = (char **)realloc(message->lines, (n + 2) * sizeof(char *));
  if (lines == nullptr)
    errorlib_out_of_memory();
  lines[n] = text;
  lines[n + 1] = nullptr;
  message->lines = lines;
}

void errorlib_message_add_text(errorlib_message *message, int layout_mode, const char *format,
                               va_list args)
{
  if (message == nullptr || format == nullptr)
    return;
  va_list copy;
  va_copy(copy, args);
  // The file-wide buffer is overwritten on every call. Longer output is cut to the buffer's size,
  // and a formatting failure leaves an empty text.
  int formatted = vsnprintf(text_buffer, sizeof text_buffer, format, copy);
  va_end(copy);
  if (formatted < 0)
    text_buffer[0] = '\0';

  const char *text = text_buffer;
  size_t length = strlen(text);
  size_t pos = 0;
  size_t last_start = 0, last_length = 0;
  bool have_last = false;
  // Each newline-ended segment becomes a line ending in the two-character marker backslash-n,
  // which errorlib_message_text turns back into a newline. The loop stops at the last segment,
  // recorded in last_start and last_length.
  while (!have_last) {
    const char *newline = (const char *)memchr(text + pos, '\n', length - pos);
    if (newline == nullptr) {
      last_start = pos;
      last_length = length - pos;
      have_last = true;
      break;
    }
    size_t end = (size_t)(newline - text);
    // Condensed mode folds a run of newlines into one, so "a\n\n\nb" gives the marked lines "a"
    // and "b". A run that reaches the end makes the segment before it the last one, so "a\n\n"
    // gives a single line "a".
    if (layout_mode == ERRORLIB_LAYOUT_MODE_MESSAGE_CONDENSED) {
      size_t skip = end;
      while (skip + 1 < length && text[skip + 1] == '\n')
        ++skip;
      if (skip + 1 == length) {
        last_start = pos;
        last_length = end - pos;
        have_last = true;
      } else {
        errorlib_message_add_line(message, make_line(text + pos, end - pos, "\\n"));
        pos = skip + 1;
      }
    } else if (layout_mode == ERRORLIB_LAYOUT_MODE_CONTINUOUS) {
      // Continuous mode marks every newline-ended segment and leaves the text after the last
      // newline as an unmarked tail.
      errorlib_message_add_line(message, make_line(text + pos, end - pos, "\\n"));
      pos = end + 1;
    } else {
      // In message mode a final newline doesn't open an empty line, so "a\nb" and "a\nb\n" both
      // give the marked lines "a" and "b".
      if (end + 1 == length) {
        last_start = pos;
        last_length = end - pos;
        have_last = true;
      } else {
        errorlib_message_add_line(message, make_line(text + pos, end - pos, "\\n"));
        pos = end + 1;
      }
    }
  }

  // Outside continuous mode the last segment is always marked, so even an empty text yields one
  // line holding only the marker.
  if (layout_mode != ERRORLIB_LAYOUT_MODE_CONTINUOUS) {
    errorlib_message_add_line(message, make_line(text + last_start, last_length, "\\n"));
    return;
  }
  // An empty tail adds no line. A non-empty unmarked tail joins the next line in
  // errorlib_message_text with no newline between them, so adding "ab" and then "cd\n" reads back
  // as "abcd\n".
  if (last_length == 0)
    return;
  /* a segment whose own characters look like a marker gets one more backslash so it prints as
   * written */
  char *line = make_line(text + last_start, last_length, "");
  // A tail "x\" is stored as "x\\", and errorlib_message_text drops one backslash to give "x\"
  // again. A tail x, backslash, n is stored with a fourth character, a backslash, so it reads back
  // as x, backslash, n and not as "x" plus a newline.
  if (ends_with(line, "\\") || ends_with(line, "\\n")) {
    char *escaped = make_line(line, last_length, "\\");
    free(line);
    line = escaped;
  }
  errorlib_message_add_line(message, line);
}

char *errorlib_message_text(const errorlib_message *message)
{
  if (message == nullptr || message->lines == nullptr)
    return nullptr;
  // Each line yields at most its own length, so one extra byte per line plus the terminator is
  // always enough.
  size_t total = 1;
  for (char **line = message->lines; *line; ++line)
    total += strlen(*line) + 1;
  char *text = (char *)errorlib_xmalloc(total);
  char *out = text;
  for (char **line = message->lines; *line; ++line) {
    size_t n = strlen(*line);
    // A marker becomes a newline, a lone trailing backslash is dropped with no newline, and any
    // other line is copied as is. Returns null when the message has no lines.
    if (ends_with(*line, "\\n")) {
      memcpy(out, *line, n - 2);
      out += n - 2;
      *out++ = '\n';
    } else if (ends_with(*line, "\\")) {
      memcpy(out, *line, n - 1);
      out += n - 1;
    } else {
      memcpy(out, *line, n);
      out += n;
    }
  }
  *out = '\0';
  return text;
}

void errorlib_message_mark_lines(errorlib_message *message)
{
  if (message == nullptr || message->lines == nullptr)
    return;
  // Adds a marker to every line, so each line reads back ending in a newline and keeps any marker
  // it already held as literal text. A line holding "a", backslash, "n" reads back as those three
  // characters and a newline.
  for (char **line = message->lines; *line; ++line) {
    char *marked = make_line(*line, strlen(*line), "\\n");
    free(*line);
    *line = marked;
  }
}

char *errorlib_strip_library_head(const char *head)
{
  if (head == nullptr)
    return nullptr;
  // A head without a leading "[" is copied whole, and "[listlib] warning" gives "warning",
  // dropping at most one space after the "]". An unclosed bracket warns and copies the whole head.
  // The caller owns the result.
  if (head[0] != '[')
    return errorlib_xstrdup(head);
  const char *close = strchr(head, ']');
  if (close == nullptr) {
    errorlib_library_warning_printf(ERRORLIB_LIB_ERRORLIB, "Invalid message head \"%s\".", head);
    return errorlib_xstrdup(head);
  }
  const char *rest = close + 1;
  if (*rest == ' ')
    ++rest;
  return errorlib_xstrdup(rest);
}

int errorlib_log_version_from_head(const char *head)
{
  if (head == nullptr)
    return 0;
  // Reads the number after the last space, so "log_version 3" gives 3. No space, or no digits
  // after it, gives 0.
  const char *blank = strrchr(head, ' ');
  return blank ? atoi(blank + 1) : 0;
}

int errorlib_message_is_error(const errorlib_message *message)
{
  return errorlib_message_type_is_error(errorlib_message_get_type(message));
}

int errorlib_message_is_special(const errorlib_message *message)
{
  return errorlib_message_type_is_special(errorlib_message_get_type(message));
}

int errorlib_message_is_shutdown(const errorlib_message *message)
{
  return errorlib_message_type_is_shutdown(errorlib_message_get_type(message));
}

int errorlib_message_is_exitcode(const errorlib_message *message)
{
  return errorlib_message_type_is_exitcode(errorlib_message_get_type(message));
}

int errorlib_message_is_log_version(const errorlib_message *message)
{
  return errorlib_message_type_is_log_version(errorlib_message_get_type(message));
}

int errorlib_message_passes(const errorlib_message *message, int level)
{
  // A null message or type reads as the invalid class and so passes at every level.
  return errorlib_level_passes(errorlib_message_class(message), level);
}
