/* The exit configuration's records: the list the file's parser builds, and its lookups. */
#include "errorlib_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

/* ---- exit configuration lists ---- */

errorlib_exit_configuration *errorlib_exit_configuration_create(void)
{
  // Zeroed allocation through errorlib_xcalloc, so a new configuration starts with an empty list:
  // its first pointer is null.
  return (errorlib_exit_configuration *)errorlib_xcalloc(1, sizeof(errorlib_exit_configuration));
}

// Frees every record in the chain and then the configuration itself. A null configuration is
// ignored.
void errorlib_exit_configuration_free(errorlib_exit_configuration *configuration)
{
  if (configuration == nullptr)
    return;
  errorlib_exit_config_record *record = configuration->first;
  while (record != nullptr) {
    // The successor is read before the record is freed, because its next field cannot be read once
    // the record is released.
    errorlib_exit_config_record *next = record->next;
    errorlib_exit_config_record_free(record);
    record = next;
  }
  free(configuration);
}

errorlib_exit_config_record *errorlib_exit_config_record_create(void)
{
  // Records start zeroed: no tool name, no successor, and zero for both the error code and the
  // exit class.
  return (errorlib_exit_config_record *)errorlib_xcalloc(1, sizeof(errorlib_exit_config_record));
}

void errorlib_exit_config_record_free(errorlib_exit_config_record *record)
{
  if (record == nullptr)
    return;
  // The record owns its tool_name string, so the string is released together with it.
  free(record->tool_name);
  free(record);
}

void errorlib_exit_configuration_push(errorlib_exit_configuration *configuration,
                                      errorlib_exit_config_record *record)
{
  if (configuration == nullptr || record == nullptr)
    return;
  // Records are prepended, so the list runs in reverse order of pushing. When two records share a
  // tool and a code, find returns the one pushed later.
  record->next = configuration->first;
  configuration->first = record;
}

errorlib_exit_config_record *
errorlib_exit_configuration_first(const errorlib_exit_configuration *configuration)
{
  return configuration ? configuration->first : nullptr;
}

// Walks the whole chain, so the cost grows with its length; the tail is the record pushed first. A
// null or empty configuration gives null.
errorlib_exit_config_record *
errorlib_exit_configuration_last(const errorlib_exit_configuration *configuration)
{
  errorlib_exit_config_record *record = errorlib_exit_configuration_first(configuration);
  while (record != nullptr && record->next != nullptr)
    record = record->next;
  return record;
}

errorlib_exit_config_record *
errorlib_exit_configuration_find(const errorlib_exit_configuration *configuration,
                                 const char *tool_name, int code)
{
  if (configuration == nullptr || tool_name == nullptr)
    return nullptr;
  /* a tool started as "prog.exe" also finds the records written for "prog" */
  size_t length = strlen(tool_name);
  // second_length is the name's length without a ".exe" suffix, or 0 if there is none; for
  // "prog.exe", length 8 gives 4. A name that is exactly ".exe" fails the length > 4 test, gets 0,
  // and matches only exactly.
  size_t second_length =
      (length > 4 && strcmp(tool_name + length - 4, ".exe") == 0) ? length - 4 : 0;
  for (errorlib_exit_config_record *record = configuration->first; record; record = record->next) {
    // A record with another code, or with no tool name, never matches.
    if (record->error_code != code || record->tool_name == nullptr)
      continue;
    if (strcmp(record->tool_name, tool_name) == 0)
      return record;
    // Equal length plus a prefix compare means the record's name equals the stem exactly, so
    // "prog" matches "prog.exe" but "pro" does not.
    if (second_length != 0 && strlen(record->tool_name) == second_length &&
        strncmp(record->tool_name, tool_name, second_length) == 0)
      return record;
  }
  return nullptr;
}

int errorlib_exit_configuration_class(const errorlib_exit_configuration *configuration,
                                      const char *tool_name, int code)
{
  errorlib_exit_config_record *record =
      errorlib_exit_configuration_find(configuration, tool_name, code);
  // With no matching record the result is ERRORLIB_INVALID_EXIT_CLASS, so callers must test for
  // it.
  return record ? record->exit_class : ERRORLIB_INVALID_EXIT_CLASS;
}

void errorlib_exit_configuration_keep_tool(errorlib_exit_configuration *configuration,
                                           const char *program_name)
{
  if (configuration == nullptr)
    return;
  // link points at whichever pointer refers to the current record, so removing the head needs no
  // special case and no previous pointer.
  errorlib_exit_config_record **link = &configuration->first;
  while (*link != nullptr) {
    errorlib_exit_config_record *record = *link;
    // Only exact name matches are kept; unlike find, no ".exe" stem is compared here. A null
    // program_name removes every record.
    bool keep = program_name && record->tool_name && strcmp(record->tool_name, program_name) == 0;
    if (keep) {
      link = &record->next;
    } else {
      *link = record->next;
      errorlib_exit_config_record_free(record);
    }
  }
}

void errorlib_exit_config_record_fprint(FILE *stream, const errorlib_exit_config_record *record)
{
  if (stream == nullptr || record == nullptr)
    return;
  // Both name helpers return heap strings, which are freed after printing.
  char *code_name = errorlib_error_code_name(record->error_code);
  char *class_name = errorlib_exit_class_name(record->exit_class);
  // Writes "tool, code => class" without a newline; a missing tool name prints as empty text.
  fprintf(stream, "%s, %s => %s", record->tool_name ? record->tool_name : "", code_name,
          class_name);
  free(code_name);
  free(class_name);
}

void errorlib_exit_config_record_print(const errorlib_exit_config_record *record)
{
  errorlib_exit_config_record_fprint(stdout, record);
}

void errorlib_exit_configuration_fprint(FILE *stream,
                                        const errorlib_exit_configuration *configuration)
{
  for (errorlib_exit_config_record *record = errorlib_exit_configuration_first(configuration);
       record; record = record->next) {
    errorlib_exit_config_record_fprint(stream, record);
    // Each record ends with its own newline. An empty or null configuration prints nothing.
    fputc('\n', stream);
  }
}

void errorlib_exit_configuration_print(const errorlib_exit_configuration *configuration)
{
  errorlib_exit_configuration_fprint(stdout, configuration);
}
