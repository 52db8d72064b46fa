// Small program that drives errorlib through one scenario per run, for the process-level tests.
// Usage: errorlib_driver <scenario> [values...]
#include "errorlib.h"
#include "errorlib_internal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

int number(char** argv, int index)
{
    return atoi(argv[index]);
}

void late_exit_handler()
{
    // runs after errorlib's shutdown (registered before errorlib_init, and handlers run in reverse)
    errorlib_error_printf(ERRORLIB_CONSISTENCY_ERROR, "emitted after the shutdown\n");
    errorlib_warning_printf("also after the shutdown\n");
    fputs("late handler done\n", stdout);
}

int scenario_emit()
{
    errorlib_error_printf(ERRORLIB_FILE_NOT_FOUND, "missing.txt\n");
    errorlib_error(ERRORLIB_SIGSEGV);
    errorlib_library_warning_printf(ERRORLIB_LIB_ERRORLIB, "No error code info for error code %d\n",
                                    77);
    errorlib_library_warning_printf(ERRORLIB_LIB_LISTLIB, "two\nlines\n");
    errorlib_message_printf("a message\n");
    errorlib_info_printf("an info\n");
    errorlib_verbose_info_printf("a verbose info\n");
    errorlib_exit(ERRORLIB_SUCCESS);
}

int scenario_layout()
{
    errorlib_set_layout_continuous();
    errorlib_info_printf("x");
    errorlib_info_printf("y\n");
    errorlib_info_printf("ends in a backslash \\");
    errorlib_info_printf("\n");
    errorlib_set_layout_message();
    errorlib_info_printf("ends in a backslash \\");
    errorlib_info_printf("a\n\n\nb\n");
    errorlib_exit(ERRORLIB_SUCCESS);
}

int scenario_try()
{
    // a caught error leaves the block through try_leave answering 0
    volatile int caught = 0;
    ERRORLIB_TRY
    {
        errorlib_library_throw_printf(ERRORLIB_LIB_LISTLIB, ERRORLIB_LOOKUP_ERROR, "inner %d\n", 1);
    }
    ERRORLIB_CATCH(ERRORLIB_LOOKUP_ERROR)
    {
        caught = 1;
    }
    printf("caught=%d pending=%d\n", (int)caught, errorlib_pending_exception() != nullptr);

    // a block without error runs its body once
    volatile int runs = 0;
    ERRORLIB_TRY
    {
        runs = runs + 1;
    }
    ERRORLIB_CATCH_ALL
    {
        runs = 100;
    }
    printf("runs=%d\n", (int)runs);

    // a throw from a handler reaches the next outer environment
    volatile int outer = 0;
    ERRORLIB_TRY
    {
        ERRORLIB_TRY
        {
            errorlib_throw(ERRORLIB_PARSE_ERROR);
        }
        ERRORLIB_CATCH(ERRORLIB_PARSE_ERROR)
        {
            errorlib_throw_printf(ERRORLIB_FORMAT_ERROR, "from the handler");
        }
    }
    ERRORLIB_CATCH(ERRORLIB_FORMAT_ERROR)
    {
        outer = 1;
    }
    printf("outer=%d\n", (int)outer);
    fflush(stdout);

    // an error no handler takes passes on to the base environment and ends the process
    ERRORLIB_TRY
    {
        errorlib_throw_printf(ERRORLIB_OUTPUT_ERROR, "not caught\n");
    }
    ERRORLIB_CATCH(ERRORLIB_LOOKUP_ERROR)
    {
        puts("wrong handler");
    }
    puts("not reached");
    return 0;
}

int scenario_sigpipe_in_emitter()
{
    // standard output becomes a pipe nobody reads: the info below raises SIGPIPE inside the emitter
    int fds[2];
    if (pipe(fds) != 0)
        return 3;
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    errorlib_info_printf("into the broken pipe\n");
    return 4;
}

// Standard error becomes a pipe nobody reads, so the signal handler's own report raises SIGPIPE.
[[noreturn]] void scenario_signal_with_broken_stderr()
{
    int fds[2];
    if (pipe(fds) != 0)
        exit(3);
    close(fds[0]);
    dup2(fds[1], STDERR_FILENO);
    fputs("ready\n", stdout);
    fflush(stdout);
    for (;;)
        pause();
}

int scenario_load(const char* path)
{
    errorlib_exit_configuration* configuration = errorlib_load_exit_configuration(path);
    if (configuration == nullptr) {
        puts("no configuration");
    } else {
        errorlib_exit_configuration_print(configuration);
        puts("end");
    }
    errorlib_exit_configuration_free(configuration);
    errorlib_exit(ERRORLIB_SUCCESS);
}

} // namespace

int main(int argc, char** argv)
{
    const char* scenario = argc > 1 ? argv[1] : "";
    if (strcmp(scenario, "uninitialized") == 0) {
        errorlib_error_printf(ERRORLIB_FATAL_ERROR, "before start-up");
        return 0;
    }
    if (strcmp(scenario, "after_shutdown") == 0)
        atexit(late_exit_handler);

    errorlib_init(argc, argv);
    errorlib_init(argc, argv); // a second start-up changes nothing

    if (strcmp(scenario, "exit") == 0) {
        if (argc > 3)
            errorlib_exit_printf(number(argv, 2), "%s", argv[3]);
        errorlib_exit(number(argv, 2));
    }
    if (strcmp(scenario, "library_exit") == 0)
        errorlib_library_exit_printf(number(argv, 2), number(argv, 3), "%s", argv[4]);
    if (strcmp(scenario, "throw") == 0)
        errorlib_library_throw_printf(number(argv, 2), number(argv, 3), "%s", argv[4]);
    if (strcmp(scenario, "rethrow") == 0)
        errorlib_rethrow();
    if (strcmp(scenario, "status") == 0) {
        int status = errorlib_exit_status(number(argv, 2), "errorlib_driver",
                                          errorlib_get_global_data()->exit_configuration);
        printf("status=%d\n", status);
        errorlib_exit(ERRORLIB_SUCCESS);
    }
    if (strcmp(scenario, "emit") == 0)
        return scenario_emit();
    if (strcmp(scenario, "layout") == 0)
        return scenario_layout();
    if (strcmp(scenario, "try") == 0)
        return scenario_try();
    if (strcmp(scenario, "display") == 0) {
        errorlib_set_display_mode(number(argv, 2));
        return scenario_emit();
    }
    if (strcmp(scenario, "signal") == 0) {
        fputs("ready\n", stdout);
        fflush(stdout);
        for (;;)
            pause();
    }
    if (strcmp(scenario, "signal_with_broken_stderr") == 0)
        scenario_signal_with_broken_stderr();
    if (strcmp(scenario, "sigpipe_in_emitter") == 0)
        return scenario_sigpipe_in_emitter();
    if (strcmp(scenario, "load") == 0)
        return scenario_load(argv[2]);
    if (strcmp(scenario, "after_shutdown") == 0)
        errorlib_exit(ERRORLIB_SUCCESS);
    if (strcmp(scenario, "return") == 0)
        return 0; // a plain exit without errorlib's exits
    errorlib_exit_printf(ERRORLIB_USAGE_ERROR, "unknown scenario \"%s\"\n", scenario);
}
