/* mxx messenger: a machine-readable XML log of a run, saved at process exit to the file named by
 * QEV_MESSENGER_LOG, and the support libraries' assertion handler.
 *
 * Nothing is logged until mxx_messenger_init; before it the message operations return null and
 * mxx_assert_func returns 0 at once. */
#ifndef GOALCOV_SUPPORT_MXX_MXX_MESSENGER_H
#define GOALCOV_SUPPORT_MXX_MXX_MESSENGER_H

#include <stdarg.h>

#include <libxml/tree.h>

/* Copies the arguments, starts errorlib and, on the first call, appends this run's Program
 * element to the log (read from QEV_MESSENGER_LOG when it parses, else new) and registers
 * mxx_messenger_save with atexit. */
void mxx_messenger_init(int argc, char **argv);

/* Appends a Message with the id and Parameters from the name, value, ... pairs up to a NULL;
 * returns the element (null before mxx_messenger_init). */
xmlNodePtr mxx_messenger_message(const char *id, ...);
xmlNodePtr mxx_messenger_vmessage(const char *id, va_list args);
/* As mxx_messenger_message, but null (and nothing logged) when the same id with the same
 * arguments was sent before. */
xmlNodePtr mxx_messenger_message_once(const char *id, ...);

/* Sets "fatal" to "yes". */
void mxx_messenger_mark_fatal(xmlNodePtr message);
/* Marks the message fatal, records where it was raised (Stack) and throws ERRORLIB_UNKNOWN_ERROR
 * with the message's id as text. */
__attribute__((noreturn)) void mxx_messenger_fatal(const char *function, const char *file, int line,
                                                   xmlNodePtr message);
/* Marks the last fatal message "catched" and errorlib's pending error caught; returns 1. */
int mxx_messenger_catch(void);
xmlNodePtr mxx_messenger_last_fatal(void);
/* A new copy of the message's id (free it), or null. */
char *mxx_messenger_message_id(xmlNodePtr message);

/* Called when the condition expr failed at file:line. Returns 0 when the messenger is not
 * initialised; otherwise reports the failure, packs a bug archive, logs a fatal message and throws
 * ERRORLIB_UNKNOWN_ERROR. */
int mxx_assert_func(const char *expr, const char *file, int line);
/* The same entry under a second name. */
int mxx_assertion_failed(const char *expr, const char *file, int line);

/* Saves the log to QEV_MESSENGER_LOG (registered with atexit). */
void mxx_messenger_save(void);

#endif
