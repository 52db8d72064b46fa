#include "mxx_messenger.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <libxml/parser.h>

#include "errorlib.h"
#include "mxx_hashtable.h"
#include "mxx_path.h"
#include "mxx_string.h"
#include "mxx_xml.h"
#include "util.h"

#define MESSENGER_LOG_VARIABLE "QEV_MESSENGER_LOG"
#define ONCE_TABLE_BUCKETS 1007

static xmlNodePtr program_element = NULL;
static int saved_argc = 0;
static char **saved_argv = NULL;
static xmlNodePtr last_fatal = NULL;
static mxx_hashtable_t *once_table = NULL;

static void free_saved_arguments(void)
{
  if (!saved_argv)
    return;
  for (int i = 0; i < saved_argc; i++)
    util_free(saved_argv[i]);
  util_free(saved_argv);
  saved_argv = NULL;
}

/* The part after the last slash or backslash, whichever comes later. */
static const char *program_base_name(const char *path)
{
  if (!path)
    return "";
  const char *slash = strrchr(path, '/');
  const char *backslash = strrchr(path, '\\');
  const char *last = slash > backslash ? slash : backslash;
  return last ? last + 1 : path;
}

static xmlNodePtr open_log_root(void)
{
  const char *path = getenv(MESSENGER_LOG_VARIABLE);
  if (path && mxx_file_exists(path)) {
    /* Blank text is dropped so that the saved file is indented throughout. */
    xmlDocPtr doc = xmlReadFile(path, NULL, XML_PARSE_NOBLANKS);
    if (doc) {
      xmlNodePtr root = xmlDocGetRootElement(doc);
      if (root)
        return root;
      xmlFreeDoc(doc);
    }
  }
  xmlDocPtr doc = xmlNewDoc((const xmlChar *)"1.0");
  xmlNodePtr root = xmlNewDocNode(doc, NULL, (const xmlChar *)"MessengerLog", NULL);
  xmlDocSetRootElement(doc, root);
  return root;
}

void mxx_messenger_init(int argc, char **argv)
{
  free_saved_arguments();
  saved_argc = argc > 0 ? argc : 0;
  saved_argv = (char **)util_calloc((size_t)saved_argc + 1, sizeof(char *));
  for (int i = 0; i < saved_argc && argv && argv[i]; i++) {
    size_t n = strlen(argv[i]);
    saved_argv[i] = (char *)util_malloc(n + 1);
    memcpy(saved_argv[i], argv[i], n + 1);
  }

  errorlib_init(argc, argv);
  if (program_element)
    return;

  xmlNodePtr root = open_log_root();
  program_element = xmlNewChild(root, NULL, (const xmlChar *)"Program", NULL);
  mxx_xml_set_attr_raw(program_element, "name", program_base_name(saved_argv[0]));
  /* Registered after errorlib's shutdown, so the log is saved before errorlib shuts down. */
  atexit(mxx_messenger_save);
}

xmlNodePtr mxx_messenger_vmessage(const char *id, va_list args)
{
  if (!program_element)
    return NULL;
  xmlNodePtr message = xmlNewChild(program_element, NULL, (const xmlChar *)"Message", NULL);
  mxx_xml_set_attr_raw(message, "id", id);
  va_list ap;
  va_copy(ap, args);
  for (;;) {
    const char *name = va_arg(ap, const char *);
    if (!name)
      break;
    xmlNodePtr parameter = xmlNewChild(message, NULL, (const xmlChar *)"Parameter", NULL);
    mxx_xml_set_attr_raw(parameter, "name", name);
    const char *value = va_arg(ap, const char *);
    if (!value)
      break;
    mxx_xml_set_attr_raw(parameter, "value", value);
  }
  va_end(ap);
  return message;
}

xmlNodePtr mxx_messenger_message(const char *id, ...)
{
  va_list ap;
  va_start(ap, id);
  xmlNodePtr message = mxx_messenger_vmessage(id, ap);
  va_end(ap);
  return message;
}

static void free_key(void *key) { util_free(key); }

xmlNodePtr mxx_messenger_message_once(const char *id, ...)
{
  if (!program_element)
    return NULL;
  if (!once_table) {
    once_table = mxx_hashtable_create(ONCE_TABLE_BUCKETS, mxx_hashtable_string_hash,
                                      mxx_hashtable_string_compare, NULL);
    mxx_hashtable_set_key_free(once_table, free_key);
  }
  va_list ap;
  va_start(ap, id);
  char *key = mxx_strcat_printf(NULL, "%s", id);
  va_list keys;
  va_copy(keys, ap);
  for (const char *arg = va_arg(keys, const char *); arg; arg = va_arg(keys, const char *))
    key = mxx_strcat_printf(key, "|%s", arg);
  va_end(keys);
  if (mxx_hashtable_lookup(once_table, key)) {
    util_free(key);
    va_end(ap);
    return NULL;
  }
  mxx_hashtable_insert(once_table, key, (void *)1);
  xmlNodePtr message = mxx_messenger_vmessage(id, ap);
  va_end(ap);
  return message;
}

/* Replaces "fatal" so that it is always the Message's last attribute. */
static void set_fatal(xmlNodePtr message, const char *value)
{
  if (!message)
    return;
  xmlUnsetProp(message, (const xmlChar *)"fatal");
  xmlSetProp(message, (const xmlChar *)"fatal", (const xmlChar *)value);
}

void mxx_messenger_mark_fatal(xmlNodePtr message) { set_fatal(message, "yes"); }

static void add_stack(xmlNodePtr message, const char *function, const char *file, int line)
{
  if (!message)
    return;
  xmlNodePtr stack = xmlNewChild(message, NULL, (const xmlChar *)"Stack", NULL);
  mxx_xml_set_attr_raw(stack, "file", file);
  mxx_xml_set_attr_raw(stack, "func", function);
  mxx_xml_set_attr_int(stack, "line", line);
}

/* Marks message as the run's fatal one and throws its id. */
__attribute__((noreturn)) static void throw_fatal(const char *function, const char *file, int line,
                                                  xmlNodePtr message)
{
  last_fatal = message;
  set_fatal(message, "yes");
  add_stack(message, function, file, line);
  xmlChar *id = message ? xmlGetProp(message, (const xmlChar *)"id") : NULL;
  /* The text is copied into errorlib's message before the throw leaves this frame. */
  char text[512];
  snprintf(text, sizeof(text), "%s", id ? (const char *)id : "");
  xmlFree(id);
  errorlib_throw_printf(ERRORLIB_UNKNOWN_ERROR, "%s", text);
}

void mxx_messenger_fatal(const char *function, const char *file, int line, xmlNodePtr message)
{
  throw_fatal(function, file, line, message);
}

int mxx_messenger_catch(void)
{
  set_fatal(last_fatal, "catched");
  errorlib_catch_all();
  return 1;
}

xmlNodePtr mxx_messenger_last_fatal(void) { return last_fatal; }

char *mxx_messenger_message_id(xmlNodePtr message) { return mxx_xml_get_attr(message, "id"); }

void mxx_messenger_save(void)
{
  const char *path = getenv(MESSENGER_LOG_VARIABLE);
  if (!path || !program_element)
    return;
  xmlSaveFormatFileEnc(path, program_element->doc, "UTF-8", 1);
}

/* ---- bug archive ---------------------------------------------------------------------------- */

/* Creates path as a new file, never through an existing file or symbolic link; -1 on failure. */
static int create_new_file(const char *path)
{
  return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

static int write_all(int fd, const char *text, size_t n)
{
  while (n > 0) {
    ssize_t w = write(fd, text, n);
    if (w < 0) {
      if (errno == EINTR)
        continue;
      return 0;
    }
    text += w;
    n -= (size_t)w;
  }
  return 1;
}

/* "used argument:\n" and every argument of the run in double quotes, separated by blanks. */
static int write_usage_file(const char *path)
{
  int fd = create_new_file(path);
  if (fd < 0)
    return 0;
  char *text = mxx_strcat_printf(NULL, "%s", "used argument:\n");
  for (int i = 0; i < saved_argc && saved_argv[i]; i++)
    text = mxx_strcat_printf(text, i ? " \"%s\"" : "\"%s\"", saved_argv[i]);
  text = mxx_strcat_printf(text, "%s", "\n");
  int ok = write_all(fd, text, strlen(text));
  util_free(text);
  return close(fd) == 0 && ok;
}

/* Runs tar with an argument vector (no shell); 1 when it ends with status 0. */
static int run_tar(char **tar_argv)
{
  fflush(NULL);
  pid_t pid = fork();
  if (pid < 0)
    return 0;
  if (pid == 0) {
    execvp("tar", tar_argv);
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return 0;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/* A file operand for tar in the shell's spelling; a name that begins with '-' is led by "./" so
 * that tar never reads it as an option. */
static char *tar_operand(const char *path)
{
  char *shell = mxx_path_to_shell(path);
  if (shell && shell[0] == '-') {
    char *led = mxx_strdup_printf("./%s", shell);
    free(shell);
    return led;
  }
  return shell;
}

/* Packs the usage file and the run's existing input files into a new archive in folder;
 * returns the archive's path for the report (new string) or null. */
static char *make_bug_archive(const char *folder)
{
  char *base = mxx_strdup_printf("%s/mxx_bug_%ld_%d", folder, (long)time(NULL), (int)getpid());
  char *archive = mxx_strdup_printf("%s.tar", base);
  char *usage = mxx_strdup_printf("%s.usage.txt", base);
  util_free(base);

  /* tar vector: "tar", "cvf", archive, [usage], inputs..., NULL */
  char **tar_argv = (char **)util_calloc((size_t)saved_argc + 5, sizeof(char *));
  int n = 0;
  tar_argv[n++] = mxx_strdup_printf("%s", "tar");
  tar_argv[n++] = mxx_strdup_printf("%s", "cvf");
  tar_argv[n++] = mxx_path_to_shell(archive);
  if (write_usage_file(usage) && mxx_file_exists(usage) && (tar_argv[n] = tar_operand(usage)))
    n++;
  for (int i = 1; i < saved_argc && saved_argv[i]; i++)
    if (mxx_file_exists(saved_argv[i]) && (tar_argv[n] = tar_operand(saved_argv[i])))
      n++;

  char *reported = NULL;
  /* The archive is made here first, so tar never writes through a planted file or link. */
  int fd = tar_argv[2] ? create_new_file(archive) : -1;
  if (fd >= 0) {
    close(fd);
    if (run_tar(tar_argv) && mxx_file_exists(archive)) {
      reported = archive;
      archive = NULL;
#ifdef _WIN32
      for (char *p = reported; *p; p++)
        if (*p == '/')
          *p = '\\';
#endif
    } else {
      unlink(archive);
    }
  }
  for (int i = 0; i < n; i++)
    free(tar_argv[i]);
  util_free(tar_argv);
  util_free(archive);
  util_free(usage);
  return reported;
}

int mxx_assert_func(const char *expr, const char *file, int line)
{
  if (!program_element)
    return 0;
  const char *folder = getenv("TEMP");
  if (!folder)
    folder = getenv("QEV_KIVRACV_ROOT");
  char *archive = folder ? make_bug_archive(folder) : NULL;

  fprintf(stderr, "\n\nERROR: Assertion failed.\n\n");
  if (!expr)
    expr = "";
  if (!file)
    file = "";
  fprintf(stderr, "  expr  : %s\n  file  : %s\n  line  : %d\n", expr, file, line);
  if (archive)
    fprintf(stderr, "  bugtar: %s\n", archive);
  else
    fprintf(stderr, "  bugtar: <could not be generated>\n");
  fprintf(stderr, "\n\n");

  char line_text[24];
  snprintf(line_text, sizeof(line_text), "%d", line);
  xmlNodePtr message = mxx_messenger_message(
      "KIVRACV:INTERN:ASSERTION_FAILED", "prog", saved_argv[0] ? saved_argv[0] : "", "expr", expr,
      "file", file, "line", line_text, "tar", archive ? archive : "NOT GENERATED", (char *)NULL);
  util_free(archive);
  throw_fatal("mxx_assert_func", "mxx_messenger", 543, message);
}

int mxx_assertion_failed(const char *expr, const char *file, int line)
{
  return mxx_assert_func(expr, file, line);
}
