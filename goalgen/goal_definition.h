/* goal_definition: goalgen's run for one translation unit. It numbers the unit's coverage goals,
 * appends the goal block to the goal C file and writes the next free goal number and the
 * analysis databank.
 *
 * Every failure leaves the process through errorlib (or, for a failed copy of the annotated
 * code, with status 1); the three output files are each written to a temporary file beside the
 * target and renamed over it only when all of them are complete, so a failed run leaves them as
 * they were. */
#ifndef GOALCOV_GOALGEN_GOAL_DEFINITION_H
#define GOALCOV_GOALGEN_GOAL_DEFINITION_H

#include <stdio.h>

#include <libxml/tree.h>

/* The whole run: argument check, inputs, databank, goal block, info file, save. Returns 0;
 * every failure ends the process. The run's documents stay allocated until the process ends or
 * the next call. */
int gd_generate(int argc, char **argv);

struct gd_databank;

/* Moves the items of every subsystem into one pool behind the subsystems (first occurrence of
 * each uid text) and leaves ad:TestCaseRefs in their place. */
void gd_pool_test_cases(gd_databank *databank);

/* The uid number of a uid text: the text without every "TC", read with mxx_str_to_number, low
 * 32 bits. */
int gd_uid_number(const char *uid);

/* Hash of a uid number key: its low 32 bits. */
int gd_uid_hash(const void *key);

/* Writes the goal block for the goal numbers first .. next - 1. observer_lines (null when the
 * unit has no item) are the transfer lines, each ending with a line break. The dump file name
 * is escaped for a C string literal. A failed write ends the run with an output error. */
void gd_write_goal_block(FILE *stream, int first, int next, const char *eval_function,
                         const char *dump_function, const char *dump_file,
                         const char *observer_lines);

/* A new copy of text escaped for the inside of a C string literal: backslash, double quote and
 * control characters become escapes, and a '?' behind a '?' is escaped so no trigraph forms. */
char *gd_c_string_escape(const char *text);

/* 1 when text is a C identifier (a letter or '_', then letters, digits, '_'), else 0. */
int gd_is_c_identifier(const char *text);

#endif
