/* A native stand-in compiler for the probe tests: appends its arguments as one line to the file
 * that PROBE_RECORDER_LOG names, then runs the script PROBE_RECORDER_HOOK names with them when it
 * is set, or else the gcc on PATH. The tests copy it and change the variant text in the copy to
 * get another program of the same size. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

__attribute__((used)) static const char variant[] = "probe recorder variant a";

int main(int argc, char** argv)
{
    const char* log = getenv("PROBE_RECORDER_LOG");
    if (log != NULL) {
        size_t size = 1;
        for (int i = 1; i < argc; ++i) {
            size += strlen(argv[i]) + 1;
        }
        char* line = malloc(size);
        if (line == NULL) {
            return 1;
        }
        line[0] = '\0';
        for (int i = 1; i < argc; ++i) {
            if (i > 1) {
                strcat(line, " ");
            }
            strcat(line, argv[i]);
        }
        strcat(line, "\n");
        /* One write in append mode: probes started side by side log whole lines. */
        const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || write(fd, line, strlen(line)) != (ssize_t)strlen(line)) {
            return 1;
        }
        close(fd);
        free(line);
    }
    const char* hook = getenv("PROBE_RECORDER_HOOK");
    char** args = malloc((size_t)(argc + 2) * sizeof *args);
    if (args == NULL) {
        return 1;
    }
    int n = 0;
    if (hook != NULL) {
        args[n++] = "sh";
        args[n++] = (char*)hook;
    } else {
        args[n++] = "gcc";
    }
    for (int i = 1; i < argc; ++i) {
        args[n++] = argv[i];
    }
    args[n] = NULL;
    execvp(args[0], args);
    perror(args[0]);
    return 127;
}
