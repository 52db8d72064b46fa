/* goalgen's run: arguments, inputs, the three outputs and how a failure leaves them. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "errorlib.h"
#include "goal_definition.h"
#include "goal_definition_internal.h"
#include "mxx_file.h"
#include "mxx_path.h"
#include "util.h"

int gd_first_goal = 0;
int gd_next_goal = 0;
int gd_goal_id = 0;
const char *gd_eval_function = NULL;
const char *gd_dump_function = NULL;
const char *gd_dump_file = NULL;
gd_text gd_observer_lines = {NULL, 0, 0};

namespace {

/* An output written beside its target and renamed over it once everything is complete. */
struct pending_output {
  char *target;
  char *temp;
  const char *given; /* the path as the user gave it, for the system's error report */
  int open_error;    /* errno of a temporary file that could not be created */
  int lock_fd;       /* holds the temporary file's lock until it is renamed; -1 when none */
};

enum { OUTPUT_GOAL_CODE, OUTPUT_INFO, OUTPUT_DATABANK, OUTPUT_COUNT };

pending_output outputs[OUTPUT_COUNT] = {
    {NULL, NULL, NULL, 0, -1}, {NULL, NULL, NULL, 0, -1}, {NULL, NULL, NULL, 0, -1}};
int cleanup_registered = 0;

void close_lock(pending_output &output)
{
  if (output.lock_fd >= 0)
    close(output.lock_fd);
  output.lock_fd = -1;
}

/* Puts what was written through fd on the disk; a file system that cannot sync has nothing more
 * to offer. 0 on success, else -1 with errno set. */
int sync_fd(int fd)
{
  int synced;
  do
    synced = fsync(fd);
  while (synced != 0 && errno == EINTR);
  return synced == 0 || errno == EINVAL || errno == ENOTSUP ? 0 : -1;
}

/* Syncs the folder that holds path, so that a rename into it survives a power loss. A folder
 * that cannot be opened for reading is left as it is. */
int sync_folder_of(const char *path)
{
  const char *slash = strrchr(path, '/');
  char *folder = slash == NULL   ? strdup(".")
                 : slash == path ? strdup("/")
                                 : strndup(path, (size_t)(slash - path));
  if (!folder)
    errorlib_exit(ERRORLIB_NOT_ENOUGH_MEMORY);
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  free(folder);
  if (fd < 0)
    return 0;
  int result = sync_fd(fd);
  int error = errno;
  close(fd);
  errno = error;
  return result;
}

/* Runs at every process exit, errorlib's failure exits and the copy's status 1 included: a
 * temporary file that was not renamed over its target is removed, so the target stays as it
 * was before the run. */
void remove_pending_outputs(void)
{
  for (int i = 0; i < OUTPUT_COUNT; i++)
    if (outputs[i].temp) {
      unlink(outputs[i].temp);
      free(outputs[i].temp);
      outputs[i].temp = NULL;
      close_lock(outputs[i]);
    }
}

/* The file that a rename must replace: the file a symbolic link points to, so the link stays. */
char *resolve_target(const char *path)
{
  struct stat link_state;
  if (lstat(path, &link_state) == 0 && S_ISLNK(link_state.st_mode)) {
    char *resolved = realpath(path, NULL);
    if (resolved)
      return resolved;
  }
  return strdup(path);
}

/* Creates the temporary file of an output beside its target; null when it cannot be created. */
const char *begin_output(int which, const char *path, const char *given)
{
  if (!cleanup_registered) {
    atexit(remove_pending_outputs);
    cleanup_registered = 1;
  }
  pending_output &output = outputs[which];
  output.given = given;
  output.target = resolve_target(path);
  if (!output.target)
    errorlib_exit(ERRORLIB_NOT_ENOUGH_MEMORY);
  /* The name every replacement of these programs uses, so that a later run can clear it. */
  size_t length = strlen(output.target) + sizeof(".tmpXXXXXX");
  char *temp = (char *)malloc(length);
  if (!temp)
    errorlib_exit(ERRORLIB_NOT_ENOUGH_MEMORY);
  snprintf(temp, length, "%s.tmpXXXXXX", output.target);
  int fd = mkstemp(temp);
  if (fd < 0) {
    int error = errno;
    free(temp);
    output.open_error = errno = error;
    return NULL;
  }
  /* Kept open with its lock until the rename: a later run clears only unlocked ones. */
  flock(fd, LOCK_EX | LOCK_NB);
  output.lock_fd = fd;
  output.temp = temp;
  return temp;
}

/* Ends the run with an output error naming the target after a failed write, flush or close. */
void output_failed(int which, const char *what)
{
  int error = errno;
  errorlib_exit_printf(ERRORLIB_OUTPUT_ERROR, "unable to %s \"%s\": %s\n", what,
                       outputs[which].target, strerror(error));
}

/* Flushes, syncs to the disk and closes a written stream; any failure, earlier write errors
 * included, ends the run. */
void finish_stream(int which, FILE *stream)
{
  errno = 0;
  int failed = fflush(stream) != 0 || ferror(stream) || sync_fd(fileno(stream)) != 0;
  if (util_fclose(stream) != 0 || failed)
    output_failed(which, "write");
}

/* Gives the temporary file the mode the target has, or a new file's mode, and renames it over
 * the target. */
void commit_output(int which)
{
  pending_output &output = outputs[which];
  struct stat state;
  mode_t mode;
  if (stat(output.target, &state) == 0) {
    mode = state.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (chmod(output.temp, mode) != 0 || rename(output.temp, output.target) != 0)
    output_failed(which, "replace");
  free(output.temp);
  output.temp = NULL;
  close_lock(output);
  if (sync_folder_of(output.target) != 0)
    output_failed(which, "replace");
}

void release_outputs(void)
{
  for (int i = 0; i < OUTPUT_COUNT; i++) {
    close_lock(outputs[i]);
    free(outputs[i].target);
    outputs[i].target = NULL;
    outputs[i].given = NULL;
    outputs[i].open_error = 0;
  }
}

/* The inputs and the databank of the last run. They stay allocated until the process ends, which
 * follows the run at once; a later run in the same process frees them first. */
struct run_documents {
  gd_annotation *annotation;
  xmlDocPtr model;
  gd_databank *databank;
};

run_documents kept;

/* Frees the state of an earlier run. */
void release_run(void)
{
  gd_databank_release(kept.databank);
  gd_annotation_free(kept.annotation);
  gd_text_free(&gd_observer_lines);
  release_outputs();
  xmlFreeDoc(kept.model);
  kept = run_documents();
}

void usage(int argc, char **argv)
{
  printf("argc: %d, index: %d\n", argc, 1);
  printf("usage: %s [options] <I:CodeAnnotation.xml> <I:ModelAnalysis.xml> <I:AnnoCCode.c> "
         "<I:NumberOfFirstGoal> <I:NameOfEvaluateFunction> <I:CoverageDumpDataFunction> "
         "<I:CoverageDumpDataFile> <O:InfoFileName.txt> <O:InitAnaDB.xml> <O:GoalCCode.c>\n",
         argc > 0 && argv[0] ? argv[0] : "");
  printf("\n");
  errorlib_exit(ERRORLIB_ARGUMENT_MALFORMED);
}

/* Blank text between elements is dropped while parsing: no reader looks at text, and big
 * inputs then parse and free in a fraction of the nodes. */
xmlDocPtr parse_input(const char *path)
{
  xmlDocPtr document = xmlReadFile(path, NULL, XML_PARSE_NOBLANKS | XML_PARSE_COMPACT);
  if (!document || !xmlDocGetRootElement(document))
    errorlib_exit_printf(ERRORLIB_PARSE_ERROR, "unable to parse \"%s\"\n", path);
  return document;
}

/* The names that the goal block writes as C identifiers. */
void check_names(int first_goal, const char *eval_function, const char *dump_function)
{
  if (!gd_is_c_identifier(eval_function))
    errorlib_exit_printf(ERRORLIB_ARGUMENT_MALFORMED,
                         "evaluation function name \"%s\" is not a C identifier\n", eval_function);
  if (!gd_is_c_identifier(dump_function))
    errorlib_exit_printf(ERRORLIB_ARGUMENT_MALFORMED,
                         "dump function name \"%s\" is not a C identifier\n", dump_function);
  if (first_goal < 0)
    errorlib_exit_printf(ERRORLIB_ARGUMENT_MALFORMED,
                         "first goal number %d gives no C identifier\n", first_goal);
}

/* The copy goes on after a failed close of its target, which can lose written data: a copy
 * shorter or longer than its source ends the run. */
void check_copy(const char *source, const char *copy)
{
  struct stat source_state, copy_state;
  if (stat(source, &source_state) != 0 || stat(copy, &copy_state) != 0 ||
      source_state.st_size != copy_state.st_size)
    errorlib_exit_printf(ERRORLIB_OUTPUT_ERROR, "incomplete copy of \"%s\" to \"%s\"\n", source,
                         outputs[OUTPUT_GOAL_CODE].target);
}

FILE *open_output(int which, const char *mode)
{
  const char *temp = outputs[which].temp;
  if (!temp) {
    /* the opening failed when the temporary file was made; report it as an open of the path */
    errno = outputs[which].open_error;
    perror(outputs[which].given);
    errorlib_exit_printf(ERRORLIB_FILE_OPEN_ERROR, "unable to open file \"%s\"\n",
                         outputs[which].target);
  }
  return util_fopen(temp, mode);
}

void save_databank(gd_databank *databank)
{
  FILE *stream = open_output(OUTPUT_DATABANK, "w");
  if (gd_save_databank(stream, databank) < 0)
    output_failed(OUTPUT_DATABANK, "write");
  finish_stream(OUTPUT_DATABANK, stream);
}

} // namespace

int gd_generate(int argc, char **argv)
{
  if (argc != 11)
    usage(argc, argv);
  release_run();

  gd_first_goal = (int)strtol(argv[4], NULL, 10);
  gd_next_goal = gd_goal_id = gd_first_goal;
  gd_eval_function = argv[5];
  gd_dump_function = argv[6];
  gd_dump_file = argv[7];
  check_names(gd_first_goal, gd_eval_function, gd_dump_function);

  /* Nothing is written before both inputs are known to parse. */
  gd_annotation *annotation = kept.annotation = gd_annotation_read(argv[1]);
  xmlDocPtr model = kept.model = parse_input(argv[2]);

  char *goal_code_path = mxx_path_to_posix(argv[10]);
  char *info_path = mxx_path_to_posix(argv[8]);
  const char *goal_code_temp = begin_output(OUTPUT_GOAL_CODE, goal_code_path, argv[10]);
  if (!goal_code_temp) {
    int error = errno;
    fprintf(stderr, "Cannot create target file: %s: %s\n", argv[10], strerror(error));
    exit(1);
  }
  begin_output(OUTPUT_INFO, info_path, argv[8]);
  begin_output(OUTPUT_DATABANK, argv[9], argv[9]);
  util_free(goal_code_path);
  util_free(info_path);

  mxx_copy_file(argv[3], goal_code_temp);
  check_copy(argv[3], goal_code_temp);
  FILE *goal_code = open_output(OUTPUT_GOAL_CODE, "a");
  FILE *info = open_output(OUTPUT_INFO, "w");

  gd_databank *databank = kept.databank = gd_build_databank(annotation, model);
  gd_add_sharing(databank);

  gd_write_goal_block(goal_code, gd_first_goal, gd_next_goal, gd_eval_function, gd_dump_function,
                      gd_dump_file, gd_observer_lines.data);
  if (fprintf(info, "%d\n", gd_next_goal) < 0)
    output_failed(OUTPUT_INFO, "write");
  finish_stream(OUTPUT_GOAL_CODE, goal_code);
  finish_stream(OUTPUT_INFO, info);

  gd_pool_test_cases(databank);
  save_databank(databank);

  /* All three are complete: only now do they replace their targets. */
  commit_output(OUTPUT_DATABANK);
  commit_output(OUTPUT_INFO);
  commit_output(OUTPUT_GOAL_CODE);

  return 0;
}
