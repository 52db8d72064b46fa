/* The goal block appended to the goal C file: goal variable declarations and the evaluation
 * function that hands every reached goal to the target's dump function. */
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
// Capacity of the block buffer (64 KiB); a piece longer than this skips the buffer and goes
// straight to the stream.
const size_t block_buffer_size = 1 << 16;

/* The block is put together in a buffer and written a buffer at a time: a big unit has millions
 * of short lines, and formatting each through stdio takes longer than the rest of the block. */
struct block_text {
  FILE *stream;
  char *data;
  // Bytes waiting in data. It stays at most block_buffer_size, and flush sets it back to zero.
  size_t used;
};

// Writes the waiting bytes in one fwrite. A short write ends the program with an output error
// instead of leaving a partial block behind.
void flush(block_text *out)
{
  if (out->used && fwrite(out->data, 1, out->used, out->stream) != out->used)
    errorlib_exit_printf(ERRORLIB_OUTPUT_ERROR, "unable to write the goal block\n");
  out->used = 0;
}

void put(block_text *out, const char *text, size_t length)
{
  // Subtracting from the capacity avoids an overflow in used + length. For example, with used
  // 65000 and length 600, only 536 bytes are free, so the buffer is flushed first.
  if (length > block_buffer_size - out->used) {
    flush(out);
    // The flush above has already written the earlier text, so an oversized piece written directly
    // still comes out in order.
    if (length > block_buffer_size) {
      if (fwrite(text, 1, length, out->stream) != length)
        errorlib_exit_printf(ERRORLIB_OUTPUT_ERROR, "unable to write the goal block\n");
      return;
    }
  }
  memcpy(out->data + out->used, text, length);
  out->used += length;
}

void put(block_text *out, const char *text) { put(out, text, strlen(text)); }

void put(block_text *out, int number)
{
  // Twelve bytes hold the longest int text, "-2147483648" (eleven characters), plus its
  // terminator.
  char digits[12];
  put(out, digits, gd_int_text(digits, number));
}

// Emits one goal check into the generated C. For goal 7 it writes "if (QEV_G7 > 0) { dump("file",
// "QEV_G7", QEV_G7, tcase_number); QEV_G7 = 0; }". Clearing the variable means a later evaluation
// reports only goals reached again.
void goal_report(block_text *out, int goal, const char *dump_function, const char *dump_file)
{
  put(out, "  if (QEV_G");
  put(out, goal);
  put(out, " > 0) {\n    ");
  put(out, dump_function);
  put(out, "(\"");
  put(out, dump_file);
  put(out, "\", \"QEV_G");
  put(out, goal);
  put(out, "\", QEV_G");
  put(out, goal);
  put(out, ", tcase_number); QEV_G");
  put(out, goal);
  put(out, " = 0; }\n");
}

// Declares the dump function with the argument types that goal_report and dummy_line pass: file
// name, goal name, value and test case number.
void extern_line(block_text *out, const char *dump_function)
{
  put(out, "extern void ");
  put(out, dump_function);
  put(out, "(const char*, const char*, unsigned int, int);\n");
}

/* The head of an evaluation function; suffix, when not negative, follows the name after an
 * underscore (infix, when not null, before it). */
void function_head(block_text *out, const char *eval_function, const char *infix, int suffix)
{
  put(out, "void ");
  put(out, eval_function);
  if (infix)
    put(out, infix);
  if (suffix >= 0) {
    put(out, "_");
    put(out, suffix);
  }
  put(out, "(int tcase_number) {\n");
}

// Each evaluation function opens with this fixed dummy report of value 0, so every call dumps at
// least once.
void dummy_line(block_text *out, const char *dump_function, const char *dump_file)
{
  put(out, "  ");
  put(out, dump_function);
  put(out, "(\"");
  put(out, dump_file);
  put(out, "\", \"QEV_dummyG0\", 0, tcase_number);\n");
}

// Builds one function that runs the dummy report, then the observer transfer lines, then a check
// for every goal from first to next - 1.
void single_form(block_text *out, int first, int next, const char *eval_function,
                 const char *dump_function, const char *dump_file, const char *lines)
{
  extern_line(out, dump_function);
  function_head(out, eval_function, NULL, -1);
  dummy_line(out, dump_function, dump_file);
  if (lines)
    put(out, lines);
  put(out, "\n");
  for (int goal = first; goal < next; goal++)
    goal_report(out, goal, dump_function, dump_file);
  put(out, "}\n\n");
}

// Report functions eval_0, eval_1, … each check up to chunk goals, and transfer functions
// eval_gd_0, … each hold up to chunk lines. For first 1 and next 250, the report functions cover
// 1–100, 101–200 and 201–249.
void chunked_form(block_text *out, int first, int next, const char *eval_function,
                  const char *dump_function, const char *dump_file, const char *lines)
{
  extern_line(out, dump_function);
  int reports = 0;
  /* Counted in a wider type: the last chunk may end beyond the largest int. */
  for (long long start = first; start < next; start += chunk, reports++) {
    function_head(out, eval_function, NULL, reports);
    dummy_line(out, dump_function, dump_file);
    for (long long goal = start; goal < next && goal < start + chunk; goal++)
      goal_report(out, (int)goal, dump_function, dump_file);
    put(out, "}\n\n");
  }

  int transfers = 0;
  if (lines && lines[0]) {
    const char *rest = lines;
    while (*rest) {
      function_head(out, eval_function, "_gd", transfers);
      // Every transfer function takes chunk lines. Once rest reaches the terminator, strchr finds
      // nothing and the length is 0, so each remaining pass writes only a newline.
      for (int n = 0; n < chunk; n++) {
        const char *end = strchr(rest, '\n');
        size_t length = end ? (size_t)(end - rest) : strlen(rest);
        put(out, rest, length);
        put(out, "\n", 1);
        rest += length + (end ? 1 : 0);
      }
      put(out, "};\n\n");
      transfers++;
    }
  }
  // The plain-named function calls all transfer functions before any report function, so observer
  // values are moved into the goal variables before they are checked.
  function_head(out, eval_function, NULL, -1);
  for (int j = 0; j < transfers; j++) {
    put(out, "  ");
    put(out, eval_function);
    put(out, "_gd_");
    put(out, j);
    put(out, "(tcase_number);\n");
  }
  put(out, "\n");
  for (int i = 0; i < reports; i++) {
    put(out, "  ");
    put(out, eval_function);
    put(out, "_");
    put(out, i);
    put(out, "(tcase_number);\n");
  }
  put(out, "}\n\n");
}

} // namespace

// Doubles the capacity, starting at 4096, until a byte beyond the appended part is free for the
// terminator. For example, with capacity 4096, length 4000 and a part of 96 bytes, 96 <= 96, so
// the capacity grows to 8192.
void gd_text_append(gd_text *text, const char *part, size_t length)
{
  if (!text->data || text->capacity - text->length <= length) {
    size_t capacity = text->capacity ? text->capacity : 4096;
    while (capacity - text->length <= length)
      capacity *= 2;
    text->data = (char *)util_realloc(text->data, capacity);
    text->capacity = capacity;
  }
  memcpy(text->data + text->length, part, length);
  text->length += length;
  text->data[text->length] = '\0';
}

void gd_text_append(gd_text *text, const char *part) { gd_text_append(text, part, strlen(part)); }

void gd_text_append(gd_text *text, int number)
{
  char digits[12];
  gd_text_append(text, digits, gd_int_text(digits, number));
}

// Writes the decimal text with its terminator and returns the length without it. The digits are
// produced in reverse and then copied back in order.
size_t gd_int_text(char *digits, int number)
{
  char reversed[12];
  size_t count = 0;
  // Negating in unsigned arithmetic keeps INT_MIN representable: 0u - 2147483648u gives
  // 2147483648.
  unsigned int magnitude = number < 0 ? 0u - (unsigned int)number : (unsigned int)number;
  // A do-while loop, so that zero still yields the single digit "0".
  do {
    reversed[count++] = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  size_t length = 0;
  if (number < 0)
    digits[length++] = '-';
  while (count)
    digits[length++] = reversed[--count];
  digits[length] = '\0';
  return length;
}

void gd_text_free(gd_text *text)
{
  util_free(text->data);
  text->data = NULL;
  // Leaves the text empty, and a later append allocates again.
  text->length = text->capacity = 0;
}

char *gd_c_string_escape(const char *text)
{
  size_t length = strlen(text);
  // Four bytes per input character fit the longest escape, a backslash and three octal digits.
  char *escaped = (char *)util_malloc(4 * length + 1);
  char *to = escaped;
  for (const char *from = text; *from; from++) {
    unsigned char c = (unsigned char)*from;
    // A question mark that follows another is escaped so the pair cannot start a trigraph.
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
  // A null or empty text, or one starting with a digit, is rejected. Every other character must be
  // an ASCII letter, digit or underscore.
  if (!text || !text[0] || (text[0] >= '0' && text[0] <= '9'))
    return 0;
  for (const char *c = text; *c; c++) {
    int letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || *c == '_';
    if (!letter && !(*c >= '0' && *c <= '9'))
      return 0;
  }
  return 1;
}

// Declares QEV_G<first> to QEV_G<next - 1>, then writes one of the two evaluation forms. The dump
// file name is escaped once and spliced into every call.
void gd_write_goal_block(FILE *stream, int first, int next, const char *eval_function,
                         const char *dump_function, const char *dump_file,
                         const char *observer_lines)
{
  char *literal = gd_c_string_escape(dump_file);
  block_text out = {stream, (char *)util_malloc(block_buffer_size), 0};
  put(&out, "\n\n");
  put(&out, "/* ---------------------------------- */\n");
  put(&out, "/* Declaration of new goal variables. */\n");
  put(&out, "/* ---------------------------------- */\n");
  put(&out, "\n");
  for (int goal = first; goal < next; goal++) {
    put(&out, "QEV_UINT32 QEV_G");
    put(&out, goal);
    put(&out, " = 0;\n");
  }
  put(&out, "\n");
  // The choice depends on next alone, not on the goal count. First 90 and next 100 give the single
  // form, while first 95 and next 101 give the chunked form.
  if (next <= single_form_limit)
    single_form(&out, first, next, eval_function, dump_function, literal, observer_lines);
  else
    chunked_form(&out, first, next, eval_function, dump_function, literal, observer_lines);
  // The flush must come before the buffer is freed, or the last part of the block would be lost.
  flush(&out);
  util_free(out.data);
  util_free(literal);
}
