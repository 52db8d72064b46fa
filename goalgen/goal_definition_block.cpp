/* The goal block appended to the goal C file: goal variable declarations and the evaluation
 * function that hands every reached goal to the target's dump function. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "errorlib.h"
#include "goal_definition.h"
#include "goal_definition_internal.h"
#include "util.h"

namespace {

/* Goals per report function, and lines per transfer function, of the chunked form. */
const int chunk = 100;
/* Units whose next free goal number is at most this get the single form. */
const int single_form_limit = 100;

void out(FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));

void out(FILE *stream, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  int written = vfprintf(stream, format, args);
  va_end(args);
  if (written < 0)
    errorlib_exit_printf(ERRORLIB_OUTPUT_ERROR, "unable to write the goal block\n");
}

void goal_report(FILE *stream, int goal, const char *dump_function, const char *dump_file)
{
  out(stream, "  if (QEV_G%d > 0) {\n", goal);
  out(stream, "    %s(\"%s\", \"QEV_G%d\", QEV_G%d, tcase_number); QEV_G%d = 0; }\n", dump_function,
      dump_file, goal, goal, goal);
}

void single_form(FILE *stream, int first, int next, const char *eval_function,
                 const char *dump_function, const char *dump_file, const char *lines)
{
  out(stream, "extern void %s(const char*, const char*, unsigned int, int);\n", dump_function);
  out(stream, "void %s(int tcase_number) {\n", eval_function);
  out(stream, "  %s(\"%s\", \"QEV_dummyG0\", 0, tcase_number);\n", dump_function, dump_file);
  if (lines)
    out(stream, "%s", lines);
  out(stream, "\n");
  for (int goal = first; goal < next; goal++)
    goal_report(stream, goal, dump_function, dump_file);
  out(stream, "}\n\n");
}

void chunked_form(FILE *stream, int first, int next, const char *eval_function,
                  const char *dump_function, const char *dump_file, const char *lines)
{
  out(stream, "extern void %s(const char*, const char*, unsigned int, int);\n", dump_function);
  int reports = 0;
  for (int start = first; start < next; start += chunk, reports++) {
    out(stream, "void %s_%d(int tcase_number) {\n", eval_function, reports);
    out(stream, "  %s(\"%s\", \"QEV_dummyG0\", 0, tcase_number);\n", dump_function, dump_file);
    for (int goal = start; goal < next && goal < start + chunk; goal++)
      goal_report(stream, goal, dump_function, dump_file);
    out(stream, "}\n\n");
  }

  int transfers = 0;
  if (lines && lines[0]) {
    const char *rest = lines;
    while (*rest) {
      out(stream, "void %s_gd_%d(int tcase_number) {\n", eval_function, transfers);
      for (int n = 0; n < chunk; n++) {
        const char *end = strchr(rest, '\n');
        size_t length = end ? (size_t)(end - rest) : strlen(rest);
        out(stream, "%.*s\n", (int)length, rest);
        rest += length + (end ? 1 : 0);
      }
      out(stream, "};\n\n");
      transfers++;
    }
  }
  out(stream, "void %s(int tcase_number) {\n", eval_function);
  for (int j = 0; j < transfers; j++)
    out(stream, "  %s_gd_%d(tcase_number);\n", eval_function, j);
  out(stream, "\n");
  for (int i = 0; i < reports; i++)
    out(stream, "  %s_%d(tcase_number);\n", eval_function, i);
  out(stream, "}\n\n");
}

} // namespace

void gd_text_printf(gd_text *text, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  size_t room = text->capacity - text->length;
  int needed = vsnprintf(text->data ? text->data + text->length : NULL, text->data ? room : 0,
                         format, args);
  va_end(args);
  if (needed < 0)
    errorlib_exit_printf(ERRORLIB_OUTPUT_ERROR, "unable to format an observer line\n");
  if (!text->data || (size_t)needed >= room) {
    size_t capacity = text->capacity ? text->capacity : 4096;
    while (capacity - text->length <= (size_t)needed)
      capacity *= 2;
    text->data = (char *)util_realloc(text->data, capacity);
    text->capacity = capacity;
    va_start(args, format);
    vsnprintf(text->data + text->length, capacity - text->length, format, args);
    va_end(args);
  }
  text->length += (size_t)needed;
}

void gd_text_free(gd_text *text)
{
  util_free(text->data);
  text->data = NULL;
  text->length = text->capacity = 0;
}

char *gd_c_string_escape(const char *text)
{
  size_t length = strlen(text);
  char *escaped = (char *)util_malloc(4 * length + 1);
  char *to = escaped;
  for (const char *from = text; *from; from++) {
    unsigned char c = (unsigned char)*from;
    if (c == '\\' || c == '"' || (c == '?' && from > text && from[-1] == '?')) {
      *to++ = '\\';
      *to++ = (char)c;
    } else if (c < 0x20 || c == 0x7f) {
      /* three octal digits always, so a following digit is not taken into the escape */
      to += sprintf(to, "\\%03o", c);
    } else {
      *to++ = (char)c;
    }
  }
  *to = '\0';
  return escaped;
}

int gd_is_c_identifier(const char *text)
{
  if (!text || !text[0] || (text[0] >= '0' && text[0] <= '9'))
    return 0;
  for (const char *c = text; *c; c++) {
    int letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || *c == '_';
    if (!letter && !(*c >= '0' && *c <= '9'))
      return 0;
  }
  return 1;
}

void gd_write_goal_block(FILE *stream, int first, int next, const char *eval_function,
                         const char *dump_function, const char *dump_file,
                         const char *observer_lines)
{
  char *literal = gd_c_string_escape(dump_file);
  out(stream, "\n\n");
  out(stream, "/* ---------------------------------- */\n");
  out(stream, "/* Declaration of new goal variables. */\n");
  out(stream, "/* ---------------------------------- */\n");
  out(stream, "\n");
  for (int goal = first; goal < next; goal++)
    out(stream, "QEV_UINT32 QEV_G%d = 0;\n", goal);
  out(stream, "\n");
  if (next <= single_form_limit)
    single_form(stream, first, next, eval_function, dump_function, literal, observer_lines);
  else
    chunked_form(stream, first, next, eval_function, dump_function, literal, observer_lines);
  util_free(literal);
}
