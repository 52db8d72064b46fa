/* Settings from the environment, the run identity, and fatal signals turned into errorlib errors.
 */
#include "errorlib_internal.h"

#include "mxx_path.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// Maximum length of the joined argument text, without the terminator. Arguments that would go past
// it are left out, and "..." marks the cut.
const size_t argument_text_limit = 14000;

struct word_value {
  const char *word;
  int value;
};

// Each level is accepted by its word or its digit, compared exactly and case-sensitively. The null
// word ends the table for find_word.
const word_value level_words[] = {{"silence", ERRORLIB_LEVEL_SILENCE},
                                  {"0", ERRORLIB_LEVEL_SILENCE},
                                  {"error", ERRORLIB_LEVEL_ERROR},
                                  {"1", ERRORLIB_LEVEL_ERROR},
                                  {"warning", ERRORLIB_LEVEL_WARNING},
                                  {"2", ERRORLIB_LEVEL_WARNING},
                                  {"message", ERRORLIB_LEVEL_MESSAGE},
                                  {"3", ERRORLIB_LEVEL_MESSAGE},
                                  {"info", ERRORLIB_LEVEL_INFO},
                                  {"4", ERRORLIB_LEVEL_INFO},
                                  {"verbose_info", ERRORLIB_LEVEL_VERBOSE_INFO},
                                  {"5", ERRORLIB_LEVEL_VERBOSE_INFO},
                                  {nullptr, 0}};

const word_value enable_words[] = {{"enable", ERRORLIB_SCREEN_OUTPUT_ENABLED},
                                   {"true", ERRORLIB_SCREEN_OUTPUT_ENABLED},
                                   {"1", ERRORLIB_SCREEN_OUTPUT_ENABLED},
                                   {"disable", ERRORLIB_SCREEN_OUTPUT_DISABLED},
                                   {"false", ERRORLIB_SCREEN_OUTPUT_DISABLED},
                                   {"0", ERRORLIB_SCREEN_OUTPUT_DISABLED},
                                   {nullptr, 0}};

const word_value display_words[] = {{"log", ERRORLIB_DISPLAY_MODE_LOG},
                                    {"screen", ERRORLIB_DISPLAY_MODE_SCREEN},
                                    {"pretty", ERRORLIB_DISPLAY_MODE_PRETTY},
                                    {"plain", ERRORLIB_DISPLAY_MODE_PLAIN},
                                    {nullptr, 0}};

const word_value startup_words[] = {{"silence", ERRORLIB_STARTUP_MESSAGE_MODE_SILENCE},
                                    {"simple", ERRORLIB_STARTUP_MESSAGE_MODE_SIMPLE},
                                    {nullptr, 0}};

// The values are the append flag given to errorlib_open_log: 0 opens with "w", 1 with "a".
const word_value log_mode_words[] = {{"replace", 0}, {"append", 1}, {nullptr, 0}};

// Warnings A and B end with the default being used, and C1 and C2 with the variable being ignored.
// D and E report a log that could not be opened and take only the path.
const char warning_a[] = "[errorlib] warning:\n   Environment variable %s has illegal value "
                         "\"%s\".\n   Using default.\n";
const char warning_b[] = "[errorlib] warning:\n   Environment variable %s has invalid value "
                         "\"%s\".\n   Using default.\n";
const char warning_c1[] = "[errorlib] warning:\n   Environment variable %s has invalid value "
                          "\"%s\"\n   Ignoring variable.\n";
const char warning_c2[] = "[errorlib] warning:\n   Environment variable %s has invalid value "
                          "\"%s\".\n   Ignoring variable.\n";
const char warning_d[] = "[errorlib] warning:\n    cannot open development log file \"%s\"\n";
const char warning_e[] = "[errorlib] warning:\n    can\xb4t open integration log file %s\n";
const char warning_f[] =
    "[errorlib] warning:\n   Call to uname failed.\n   Omitting system information\n";

/* The value of name, else of its fallback; which one was read is returned in read_name. */
const char *lookup(const char *name, const char *fallback, const char **read_name)
{
  *read_name = name;
  // The first name always takes precedence; the fallback is read only when the first is unset.
  // read_name lets warnings name the variable actually used.
  const char *value = getenv(name);
  if (value == nullptr && fallback != nullptr) {
    *read_name = fallback;
    value = getenv(fallback);
  }
  return value;
}

/* 1 and the value of the word, or 0 when the text names none. */
int find_word(const word_value *table, const char *text, int *value)
{
  // Linear scan up to the null word. value is written only on a match, so a caller's default
  // survives a miss.
  for (; table->word; ++table)
    if (strcmp(table->word, text) == 0) {
      *value = table->value;
      return 1;
    }
  return 0;
}

/* Log mode (0 replace, 1 append) with warning A and the default for an invalid value. */
int read_log_mode(const char *name, const char *fallback, int default_mode)
{
  const char *read_name;
  const char *text = lookup(name, fallback, &read_name);
  int mode = default_mode;
  // An unset variable keeps the default silently; only a set but unknown word warns. Example:
  // ERRORLIB_INTEGRATION_MODE=overwrite prints warning A and keeps append.
  if (text != nullptr && !find_word(log_mode_words, text, &mode)) {
    fprintf(stderr, warning_a, read_name, text);
    mode = default_mode;
  }
  return mode;
}

// Returns null both when no path is set and when the file cannot be opened; only the second case
// prints the warning.
FILE *read_log(const char *name, const char *fallback, int append, const char *warning)
{
  const char *read_name;
  const char *path = lookup(name, fallback, &read_name);
  if (path == nullptr)
    return nullptr;
  FILE *log = errorlib_open_log(path, append);
  if (log == nullptr)
    fprintf(stderr, warning, path);
  return log;
}

int read_level(const char *name, const char *fallback)
{
  const char *read_name;
  const char *text = lookup(name, fallback, &read_name);
  // Unset and unknown levels both fall back to the error level.
  int level = ERRORLIB_LEVEL_ERROR;
  if (text != nullptr && !find_word(level_words, text, &level)) {
    fprintf(stderr, warning_b, read_name, text);
    level = ERRORLIB_LEVEL_ERROR;
  }
  return level;
}

/* A screen setting: stored in both records when valid, ignored with a warning when not. */
void read_screen_setting(const char *name, const char *fallback, const word_value *table,
                         const char *warning, int *environment_value, int *effective_value)
{
  const char *read_name;
  const char *text = lookup(name, fallback, &read_name);
  if (text == nullptr)
    return;
  // An invalid screen value has no default and touches neither record, so the built-in default and
  // later setter calls still apply. A valid value also lands in the environment record, which then
  // blocks the program's setters.
  int value = 0;
  if (!find_word(table, text, &value)) {
    fprintf(stderr, warning, read_name, text);
    return;
  }
  *environment_value = value;
  *effective_value = value;
}

// Joins argv[1] onward with single spaces, counting one byte per argument for its separator or the
// terminator. Example: "prog a bc" gives sum 2 + 3 = 5, size 6 and text "a bc". Once the next
// argument would pass the limit, three more bytes hold "...".
char *join_arguments(int argc, char **argv)
{
  if (argc <= 1)
    return errorlib_xstrdup("");
  size_t sum = 0;
  int taken = 0;
  for (int i = 1; i < argc; ++i) {
    // Null entries count as empty strings.
    size_t length = strlen(argv[i] ? argv[i] : "");
    if (sum + length + 1 > argument_text_limit)
      break;
    sum += length + 1;
    ++taken;
  }
  bool cut = taken < argc - 1;
  size_t size = sum + (cut ? 3 : 0) + 1;
  char *text = (char *)errorlib_xmalloc(size);
  char *out = text;
  for (int i = 1; i <= taken; ++i) {
    size_t length = strlen(argv[i] ? argv[i] : "");
    memcpy(out, argv[i] ? argv[i] : "", length);
    out += length;
    // Adds a space after every taken argument except argv's last, so a cut text has a space before
    // its dots.
    if (i < argc - 1)
      *out++ = ' ';
  }
  if (cut) {
    memcpy(out, "...", 3);
    out += 3;
  }
  *out = '\0';
  return text;
}

char *start_time_text(void)
{
  time_t now = time(nullptr);
  char buffer[64];
  // ctime_r needs at least 26 bytes and ends its text with a newline, which is removed below. A
  // failure gives an empty string.
  const char *text = ctime_r(&now, buffer);
  if (text == nullptr)
    return errorlib_xstrdup("");
  char *copy = errorlib_xstrdup(text);
  size_t n = strlen(copy);
  if (n > 0 && copy[n - 1] == '\n')
    copy[n - 1] = '\0';
  return copy;
}

struct signal_row {
  int signal_number;
  int code;
};

/* Caught at start-up in this order. */
const signal_row caught_signals[] = {
    {SIGABRT, ERRORLIB_SIGABRT}, {SIGFPE, ERRORLIB_SIGFPE},   {SIGILL, ERRORLIB_SIGILL},
    {SIGSEGV, ERRORLIB_SIGSEGV}, {SIGBUS, ERRORLIB_SIGBUS},   {SIGSYS, ERRORLIB_SIGSYS},
    {SIGPIPE, ERRORLIB_SIGPIPE}, {SIGXCPU, ERRORLIB_SIGXCPU}, {SIGXFSZ, ERRORLIB_SIGXFSZ},
};

// Uses the same table as installation; a signal absent from it gives ERRORLIB_UNKNOWN_ERROR.
int code_of_signal(int signal_number)
{
  for (const signal_row &row : caught_signals)
    if (row.signal_number == signal_number)
      return row.code;
  return ERRORLIB_UNKNOWN_ERROR;
}

/* Ends the process by the signal's default action, so that the parent sees the signal. */
[[noreturn]] void die_by_signal(int signal_number)
{
  // Restores the default action before raising, so the signal terminates the process instead of
  // re-entering errorlib_on_signal.
  signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  raise(signal_number);
  // Inside a handler the signal may be blocked, and raise then only leaves it pending; unblocking
  // delivers it. _exit with 128 plus the signal number is the last step if the process is still
  // running.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  _exit(128 + signal_number);
}

} // namespace

// Converts the path to POSIX form and copies what follows the last slash; with no slash, the given
// path is copied whole. A null path gives null.
char *errorlib_program_basename(const char *path)
{
  if (path == nullptr)
    return nullptr;
  char *posix = mxx_path_to_posix(path);
  if (posix == nullptr)
    errorlib_out_of_memory();
  const char *slash = strrchr(posix, '/');
  char *name = errorlib_xstrdup(slash ? slash + 1 : path);
  free(posix);
  return name;
}

FILE *errorlib_open_log(const char *path, int append)
{
  return mxx_path_fopen(path, append ? "a" : "w");
}

// Creates the global data if needed, then fills the settings from the environment, argv and the
// system. Log modes are read before the logs because they choose how each file is opened:
// development logs default to replace and integration logs to append.
int errorlib_read_environment(int argc, char **argv)
{
  errorlib_create_global_data();
  errorlib_settings *settings = errorlib_global->settings;
  errorlib_screen_settings *effective = errorlib_global->screen_settings;
  errorlib_screen_settings *environment = settings->environment_screen_settings;

  int development_append = read_log_mode("ERRORLIB_DEVELOPMENT_MODE", "ERROR_DEVELOPMENT_MODE", 0);
  settings->development_log =
      read_log("ERRORLIB_DEVELOPMENT_LOG", "ERROR_DEVELOPMENT_LOG", development_append, warning_d);
  int integration_append = read_log_mode("ERRORLIB_INTEGRATION_MODE", "ERROR_INTEGRATION_MODE", 1);
  settings->integration_log =
      read_log("ERRORLIB_INTEGRATION_LOG", "ERROR_INTEGRATION_LOG", integration_append, warning_e);

  settings->development_level = read_level("ERRORLIB_DEVELOPMENT_LEVEL", "ERROR_DEVELOPMENT_LEVEL");
  settings->integration_level = read_level("ERRORLIB_INTEGRATION_LEVEL", "ERROR_INTEGRATION_LEVEL");

  read_screen_setting("ERRORLIB_SCREEN_OUTPUT_ENABLE", "ERROR_SCREEN_OUTPUT_ENABLE", enable_words,
                      warning_c1, &environment->output_enable, &effective->output_enable);
  read_screen_setting("ERRORLIB_SCREEN_OUTPUT_LEVEL", "ERROR_SCREEN_OUTPUT_LEVEL", level_words,
                      warning_c2, &environment->level, &effective->level);
  read_screen_setting("ERRORLIB_SCREEN_DISPLAY_MODE", "ERROR_SCREEN_DISPLAY_MODE", display_words,
                      warning_c2, &environment->display_mode, &effective->display_mode);
  read_screen_setting("ERRORLIB_SCREEN_STARTUP_MESSAGE_MODE", nullptr, startup_words, warning_c1,
                      &environment->startup_message_mode, &effective->startup_message_mode);

  errorlib_program_identity *identity = settings->identity;
  // Without argv, the program path, name, pid and arguments stay unset, and errorlib_program_name
  // gives "".
  if (argc > 0 && argv != nullptr) {
    settings->program_path = errorlib_xstrdup(argv[0] ? argv[0] : "UNKNOWN");
    identity->name = errorlib_program_basename(settings->program_path);
    identity->pid = (int)mxx_getpid();
    settings->arguments = join_arguments(argc, argv);
  }

  settings->start_time = start_time_text();
  struct utsname system;
  // The host name comes from gethostname, not from uname, and is left empty when that call fails.
  // The system information joins the five uname fields with spaces.
  if (uname(&system) == 0) {
    char host[256];
    if (gethostname(host, sizeof host) == 0) {
      // gethostname need not terminate a truncated name, so the last byte is forced to the
      // terminator.
      host[sizeof host - 1] = '\0';
      identity->host = errorlib_xstrdup(host);
    } else {
      identity->host = errorlib_xstrdup("");
    }
    settings->system_information =
        errorlib_xasprintf("%s %s %s %s %s", system.sysname, system.nodename, system.release,
                           system.version, system.machine);
  } else {
    fputs(warning_f, stderr);
    settings->system_information = errorlib_xstrdup("");
    identity->host = errorlib_xstrdup("");
  }
  settings->user_id = (int)getuid();
  // A user with no passwd entry is recorded as "unknown".
  struct passwd *entry = getpwuid(getuid());
  settings->user_name = errorlib_xstrdup(entry && entry->pw_name ? entry->pw_name : "unknown");
  // getcwd with a null buffer allocates its result, which is freed after copying; a failure
  // records "unknown".
  char *folder = getcwd(nullptr, 1024);
  settings->working_folder = errorlib_xstrdup(folder ? folder : "unknown");
  free(folder);

  // This setting has no fallback name, and without it exit_configuration_path stays null.
  const char *exit_configuration = getenv("ERRORLIB_EXIT_CONFIGURATION_FILE");
  if (exit_configuration != nullptr)
    settings->exit_configuration_path = errorlib_xstrdup(exit_configuration);
  return 1;
}

/* ---- signals ---- */

void errorlib_install_signal_handlers(void)
{
  // Installs one handler for every signal in the table; errorlib_restore_signal_handlers sets the
  // same list back to the default action.
  for (const signal_row &row : caught_signals)
    signal(row.signal_number, errorlib_on_signal);
}

void errorlib_restore_signal_handlers(void)
{
  for (const signal_row &row : caught_signals)
    signal(row.signal_number, SIG_DFL);
}

void errorlib_on_signal(int signal_number)
{
  static volatile sig_atomic_t handled_signal = 0;
  // Resetting first means a repeat of this signal during the report takes the default action.
  signal(signal_number, SIG_DFL);
  /* a signal inside the handler, or inside an emitter or the shutdown it would re-enter, ends at
     once: that machinery allocates and may hold locks */
  if (handled_signal != 0 || errorlib_busy || errorlib_global == nullptr) {
    signal(SIGPIPE, SIG_IGN); /* a broken standard error must not bring us back here */
    errorlib_write_stderr("[errorlib] : fatal signal while reporting an error\n");
    // Dies by the signal already being handled when there is one, so the parent sees the first
    // cause.
    die_by_signal(handled_signal != 0 ? (int)handled_signal : signal_number);
  }
  // Recorded before reporting, so any fatal signal raised while reporting takes the early exit
  // above.
  handled_signal = signal_number;
  int code = code_of_signal(signal_number);
  // Reports the mapped error, stores it as the last error and runs the shutdown before dying by
  // the same signal.
  errorlib_error(code);
  errorlib_last_error = code;
  errorlib_shutdown();
  die_by_signal(signal_number);
}
