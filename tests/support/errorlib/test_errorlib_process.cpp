// errorlib seen from outside: the driver program runs one scenario per child process with a clean
// environment; its exit status, standard output, standard error and logs are compared byte for
// byte.
#include "support_child.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <string>
#include <vector>

using namespace errorlib_test;

namespace {

// The start-up line starts with a line feed before "CALLED: ", so it begins on a fresh line.
const std::string called_prefix = "\nCALLED: ";

class ErrorlibProcess : public ::testing::Test
{
protected:
    TempDir dir;
    // Each test gets a new TempDir, so logs and files from one test never reach another.
    std::string driver = driver_path();

    ChildResult run(const std::vector<std::string>& args, const Environment& env = {},
                    int signal_after_ready = 0)
    {
        // The driver path becomes argv[0], and the child always runs in the fixture's folder.
        std::vector<std::string> argv{driver};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_child(driver, argv, env, dir.path(), signal_after_ready);
    }

    // The start-up line the driver writes for these arguments.
    std::string called(const std::vector<std::string>& args)
    {
        // For example, called({"exit", "1"}) gives "\nCALLED: " followed by the driver path, "
        // exit 1" and a line feed.
        std::string line = called_prefix + driver;
        for (const auto& arg : args)
            line += " " + arg;
        return line + "\n";
    }

    // Standard error with the start-up line taken off its front.
    std::string err_after_called(const ChildResult& result, const std::vector<std::string>& args)
    {
        std::string expected = called(args);
        // EXPECT_EQ does not stop the test, so a wrong prefix is reported and the checks that
        // follow still run.
        EXPECT_EQ(result.err.substr(0, expected.size()), expected);
        // If err is shorter than the start-up line, the whole err is returned, so the caller's
        // comparison shows what came out instead.
        return result.err.size() >= expected.size() ? result.err.substr(expected.size())
                                                    : result.err;
    }
};

// Only the lower-case value "true" moves the start-up line to standard output; "TRUE" leaves it on
// standard error. Setting the start-up mode to silence removes the line from standard error.
TEST_F(ErrorlibProcess, StartupLineGoesToStderrUnlessUsageOnStdoutIsExactlyTrue)
{
    struct
    {
        Environment env;
        bool on_stdout;
    } cases[] = {{{}, false},
                 {{{"ERRORLIB_USAGE_ON_STDOUT", "true"}}, true},
                 {{{"ERRORLIB_USAGE_ON_STDOUT", "TRUE"}}, false}};
    for (const auto& c : cases) {
        ChildResult result = run({"exit", "1"}, c.env);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(c.on_stdout ? result.out : result.err, called({"exit", "1"}));
        EXPECT_EQ(c.on_stdout ? result.err : result.out, "");
    }
    ChildResult silent = run({"exit", "1"}, {{"ERRORLIB_SCREEN_STARTUP_MESSAGE_MODE", "silence"}});
    EXPECT_EQ(silent.err, "");
}

// Exit code 1 gives status 0 and prints its text as a message on standard output. Other codes
// print an error head on standard error, and each text line is indented by four spaces. Outside
// any guarded block, a throw ends the process with the same text and status as the matching
// library exit.
TEST_F(ErrorlibProcess, ExitsPrintTheirErrorAndEndWithTheRowStatus)
{
    struct
    {
        std::vector<std::string> args;
        int status;
        std::string err;
        std::string out;
    } cases[] = {
        {{"exit", "1"}, 0, "", ""},
        {{"exit", "1", "all done"}, 0, "", "errorlib_driver : message\n    all done\n"},
        {{"exit", "3"}, 255, "errorlib_driver : error: malformed argument vector\n", ""},
        {{"exit", "5", "one\ntwo\n"},
         253,
         "errorlib_driver : error: file not found\n    one\n    two\n",
         ""},
        {{"exit", "77"},
         255,
         "errorlib_driver : [errorlib] warning\n    No error code info for error code 77\n"
         "errorlib_driver : error: invalid error\n"
         // the exit status, then the shutdown's exitcode head look the code up again
         "errorlib_driver : [errorlib] warning\n    No error code info for error code 77\n"
         "errorlib_driver : [errorlib] warning\n    No error code info for error code 77\n",
         ""},
        {{"library_exit", "18", "11", "list broken"},
         248,
         "errorlib_driver : [listlib] error: consistency error\n    list broken\n",
         ""},
        {{"throw", "18", "11", "thrown text"},
         248,
         "errorlib_driver : [listlib] error: consistency error\n    thrown text\n",
         ""},
        {{"throw", "41", "4", "util_malloc: util_malloc() failed!\n"},
         254,
         "errorlib_driver : [utilities] error: not enough memory\n    util_malloc: util_malloc() "
         "failed!\n",
         ""},
        {{"rethrow"},
         255,
         "errorlib_driver : error: fatal error\n    Exception rethrown without pending "
         "exception.\n",
         ""},
        {{"return"}, 0, "", ""},
    };
    for (const auto& c : cases) {
        ChildResult result = run(c.args);
        // The label uses the first two arguments; for {"rethrow"} the second part is empty.
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        EXPECT_EQ(result.exit_status, c.status);
        EXPECT_EQ(err_after_called(result, c.args), c.err);
        EXPECT_EQ(result.out, c.out);
    }
}

TEST_F(ErrorlibProcess, EmittersRouteByClassAndDisplayMode)
{
    // Errors and warnings go to standard error in every case below. Only messages, infos and
    // verbose infos use standard output.
    const std::string errors =
        "errorlib_driver : error: file not found\n    missing.txt\n"
        "errorlib_driver : error: segmentation fault\n"
        "errorlib_driver : [errorlib] warning\n    No error code info for error code 77\n"
        "errorlib_driver : [listlib] warning\n    two\n    lines\n";
    struct
    {
        Environment env;
        std::vector<std::string> args;
        std::string err;
        std::string out;
    } cases[] = {
        {{},
         {"emit"},
         errors,
         "errorlib_driver : message\n    a message\nerrorlib_driver : info\n    an info\n"},
        {{{"ERRORLIB_SCREEN_OUTPUT_LEVEL", "verbose_info"}},
         {"emit"},
         errors,
         "errorlib_driver : message\n    a message\nerrorlib_driver : info\n    an info\n"
         "errorlib_driver : verbose info\n    a verbose info\n"},
        {{{"ERRORLIB_SCREEN_OUTPUT_LEVEL", "warning"}}, {"emit"}, errors, ""},
        {{{"ERROR_SCREEN_OUTPUT_LEVEL", "1"}},
         {"emit"},
         "errorlib_driver : error: file not found\n    missing.txt\nerrorlib_driver : error: "
         "segmentation fault\n",
         ""},
        {{{"ERRORLIB_SCREEN_DISPLAY_MODE", "pretty"}},
         {"emit"},
         "error: file not found\nmissing.txt\nerror: segmentation fault\n"
         "[errorlib] warning\nNo error code info for error code 77\n[listlib] "
         "warning\ntwo\nlines\n",
         "a message\nan info\n"},
        {{},
         {"display", "4"},
         "missing.txt\nNo error code info for error code 77\ntwo\nlines\n",
         "a message\nan info\n"},
        // the environment's display mode wins over the program's
        {{{"ERRORLIB_SCREEN_DISPLAY_MODE", "pretty"}},
         {"display", "4"},
         "error: file not found\nmissing.txt\nerror: segmentation fault\n"
         "[errorlib] warning\nNo error code info for error code 77\n[listlib] "
         "warning\ntwo\nlines\n",
         "a message\nan info\n"},
    };
    for (const auto& c : cases) {
        ChildResult result = run(c.args, c.env);
        // The label names the first environment pair when there is one, so cases with the same
        // scenario can be told apart.
        SCOPED_TRACE(c.args[0] +
                     (c.env.empty() ? "" : " " + c.env[0].first + "=" + c.env[0].second));
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(err_after_called(result, c.args), c.err);
        EXPECT_EQ(result.out, c.out);
    }
}

TEST_F(ErrorlibProcess, LogDisplayModeShowsSpecialMessagesEvenAtSilence)
{
    // With the log display mode, log-style lines reach standard error even though the screen level
    // and the start-up mode are both silence. The usual "error: malformed" text does not.
    ChildResult result = run({"exit", "3"}, {{"ERRORLIB_SCREEN_DISPLAY_MODE", "log"},
                                             {"ERRORLIB_SCREEN_OUTPUT_LEVEL", "silence"},
                                             {"ERRORLIB_SCREEN_STARTUP_MESSAGE_MODE", "silence"}});
    EXPECT_EQ(result.exit_status, 255);
    std::string masked = mask_identity(result.err);
    EXPECT_NE(masked.find("errorlib_driver (PID *, *) : startup\n"), std::string::npos) << masked;
    EXPECT_NE(masked.find("errorlib_driver (PID *, *) : exitcode (ARGUMENT_MALFORMED)\n"
                          "errorlib_driver (PID *, *) : shutdown\n"),
              std::string::npos)
        << masked;
    EXPECT_EQ(masked.find("error: malformed"), std::string::npos) << masked;
}

TEST_F(ErrorlibProcess, ContinuousLayoutKeepsTheCursorOnTheLine)
{
    // The "plain" mode takes the heads off, so output shows only the layout. In continuous layout
    // "x" and "y\n" join into "xy". In message layout the text ending in a backslash gets a line
    // feed, and the blank lines inside "a\n\n\nb\n" are kept.
    ChildResult result = run({"layout"}, {{"ERRORLIB_SCREEN_DISPLAY_MODE", "plain"}});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "xy\nends in a backslash \\\nends in a backslash \\\na\n\n\nb\n");
}

TEST_F(ErrorlibProcess, DevelopmentLogRecordsTheRunAtItsLevel)
{
    const std::string log = dir.file("dev.log");
    // The development log is written even with no level given. Each logged text line ends in a
    // literal backslash-n, and the order is start-up record, log_version, the error, the exit
    // code, shutdown.
    ChildResult result = run({"throw", "18", "11", "broken"}, {{"ERRORLIB_DEVELOPMENT_LOG", log}});
    EXPECT_EQ(result.exit_status, 248);
    const std::string id = "errorlib_driver (PID *, *)";
    std::string expected = id + " : startup\n" + id + "   with \"" + driver +
                           " throw 18 11 broken\"\\n\n" + id + "   at TIME\\n\n" + id +
                           "   in FOLDER\\n\n" + id + "   by USER\\n\n" + id + "   on SYSTEM\\n\n" +
                           id + " : log_version 1\n" + id +
                           " : [listlib] error: consistency error\n" + id + "   broken\\n\n" + id +
                           " : exitcode (CONSISTENCY_ERROR)\n" + id + " : shutdown\n";
    EXPECT_EQ(mask_identity(read_file(log)), expected);
    // the real identity names this run's program and folder
    std::string text = read_file(log);
    // This check reads the log unmasked, so it proves that the "in" line holds this run's real
    // folder.
    EXPECT_NE(text.find("   in " + dir.path() + "\\n\n"), std::string::npos);
}

TEST_F(ErrorlibProcess, PlainReturnLogsUnknownErrorAndIntegrationLogAppends)
{
    const std::string log = dir.file("int.log");
    write_file(log, "earlier run\n");
    // A plain return from main still writes the exit code UNKNOWN_ERROR and shutdown, even with
    // the integration level at silence.
    ChildResult result = run(
        {"return"}, {{"ERRORLIB_INTEGRATION_LOG", log}, {"ERRORLIB_INTEGRATION_LEVEL", "silence"}});
    EXPECT_EQ(result.exit_status, 0);
    std::string text = mask_identity(read_file(log));
    // The earlier content is still at the front of the file, which shows the integration log is
    // appended to, not replaced.
    EXPECT_EQ(text.substr(0, 12), "earlier run\n");
    EXPECT_NE(text.find("errorlib_driver (PID *, *) : exitcode (UNKNOWN_ERROR)\n"
                        "errorlib_driver (PID *, *) : shutdown\n"),
              std::string::npos)
        << text;
}

TEST_F(ErrorlibProcess, InvalidEnvironmentValuesWarnAndFallBack)
{
    // The texts differ by variable in wording, in the trailing period and in the fallback line.
    // Since err is compared byte for byte, each case spells its own text in full.
    const std::string head = "[errorlib] warning:\n   Environment variable ";
    struct
    {
        Environment env;
        std::string warning;
    } cases[] = {
        {{{"ERRORLIB_DEVELOPMENT_MODE", "Append"}},
         head + "ERRORLIB_DEVELOPMENT_MODE has illegal value \"Append\".\n   Using default.\n"},
        {{{"ERROR_INTEGRATION_MODE", "both"}},
         head + "ERROR_INTEGRATION_MODE has illegal value \"both\".\n   Using default.\n"},
        {{{"ERRORLIB_DEVELOPMENT_LEVEL", "loud"}},
         head + "ERRORLIB_DEVELOPMENT_LEVEL has invalid value \"loud\".\n   Using default.\n"},
        {{{"ERRORLIB_SCREEN_OUTPUT_LEVEL", "7"}},
         head + "ERRORLIB_SCREEN_OUTPUT_LEVEL has invalid value \"7\".\n   Ignoring variable.\n"},
        {{{"ERRORLIB_SCREEN_OUTPUT_ENABLE", "yes"}},
         head + "ERRORLIB_SCREEN_OUTPUT_ENABLE has invalid value \"yes\"\n   Ignoring variable.\n"},
        {{{"ERRORLIB_SCREEN_STARTUP_MESSAGE_MODE", "loud"}},
         head + "ERRORLIB_SCREEN_STARTUP_MESSAGE_MODE has invalid value \"loud\"\n   Ignoring "
                "variable.\n"},
        {{{"ERRORLIB_DEVELOPMENT_LOG", "/nonexistent/dev.log"}},
         "[errorlib] warning:\n    cannot open development log file \"/nonexistent/dev.log\"\n"},
        {{{"ERRORLIB_INTEGRATION_LOG", "/nonexistent/int.log"}},
         "[errorlib] warning:\n    can\xb4t open integration log file /nonexistent/int.log\n"},
        // only the first name is read when both are set
        {{{"ERRORLIB_SCREEN_OUTPUT_LEVEL", "info"}, {"ERROR_SCREEN_OUTPUT_LEVEL", "bad"}}, ""},
    };
    for (const auto& c : cases) {
        ChildResult result = run({"exit", "1"}, c.env);
        // Every case sets at least one variable, so c.env[0] always exists.
        SCOPED_TRACE(c.env[0].first);
        EXPECT_EQ(result.exit_status, 0);
        // the warnings come first, then the default start-up line
        EXPECT_EQ(result.err, c.warning + called({"exit", "1"}));
    }
}

TEST_F(ErrorlibProcess, ReplaceModeEmptiesTheDevelopmentLogAndAppendKeepsIt)
{
    const std::string log = dir.file("dev.log");
    struct
    {
        Environment env;
        bool kept;
    } cases[] = {
        {{}, false},
        {{{"ERROR_DEVELOPMENT_MODE", "append"}}, true},
        {{{"ERRORLIB_DEVELOPMENT_MODE", "replace"}, {"ERROR_DEVELOPMENT_MODE", "append"}}, false}};
    for (const auto& c : cases) {
        write_file(log, "old line\n");
        Environment env = c.env;
        env.push_back({"ERRORLIB_DEVELOPMENT_LOG", log});
        run({"exit", "1"}, env);
        // rfind with position 0 only checks whether the log still starts with the old line.
        EXPECT_EQ(read_file(log).rfind("old line\n", 0) == 0, c.kept);
    }
}

TEST_F(ErrorlibProcess, ArgumentTextIsCutAt14000)
{
    // "exit" and "1" take 5 + 2 of the 14000
    std::string fits(14000 - 7 - 1, 'a');
    ChildResult kept = run({"exit", "1", fits}, {{"ERRORLIB_SCREEN_OUTPUT_LEVEL", "silence"}});
    EXPECT_EQ(kept.err, called({"exit", "1", fits}));
    ChildResult cut =
        run({"exit", "1", fits + "a", "more"}, {{"ERRORLIB_SCREEN_OUTPUT_LEVEL", "silence"}});
    EXPECT_EQ(cut.err, called_prefix + driver + " exit 1 ...\n");
}

TEST_F(ErrorlibProcess, OverlongWorkingFolderIsUnknown)
{
    std::string folder = dir.path();
    // The loop nests folders with 100-character names until the path reaches at least 1100
    // characters. mkdir has to succeed at each level before the next can be made.
    while (folder.size() < 1100) {
        folder += "/" + std::string(100, 'd');
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    const std::string log = dir.file("dev.log");
    std::vector<std::string> argv{driver, "exit", "1"};
    // run_child is called directly because run always uses dir, while this child has to start
    // inside the deep folder.
    run_child(driver, argv, {{"ERRORLIB_DEVELOPMENT_LOG", log}}, folder);
    EXPECT_NE(read_file(log).find(")   in unknown\\n\n"), std::string::npos) << read_file(log);
}

TEST_F(ErrorlibProcess, GuardedBlocksCatchPassOnAndRethrow)
{
    // "caught=1 pending=0" shows the handled exception no longer counts as pending. The last,
    // unhandled throw ends the child with 244 and its text, before "not reached" is printed.
    ChildResult result = run({"try"});
    EXPECT_EQ(result.out, "caught=1 pending=0\nruns=1\nouter=1\n");
    EXPECT_EQ(err_after_called(result, {"try"}),
              "errorlib_driver : error: output error\n    not caught\n");
    EXPECT_EQ(result.exit_status, 244);
}

TEST_F(ErrorlibProcess, FatalSignalsAreReportedLoggedAndReRaised)
{
    struct
    {
        int signal_number;
        std::string head;
        std::string short_name;
    } cases[] = {{SIGSEGV, "segmentation fault", "SIGSEGV"},
                 {SIGABRT, "aborted", "SIGABRT"},
                 {SIGPIPE, "broken pipe", "SIGPIPE"},
                 {SIGFPE, "arithmetic exception", "SIGFPE"}};
    const std::string log = dir.file("dev.log");
    // The runner waits for "ready", then sends the signal. The handler reports and logs the error
    // with the exit code named after the signal, and the child still ends by that same signal. The
    // log file is reused, and the default replace mode empties it on each run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.short_name);
        ChildResult result = run({"signal"}, {{"ERRORLIB_DEVELOPMENT_LOG", log}}, c.signal_number);
        EXPECT_EQ(result.term_signal, c.signal_number);
        EXPECT_EQ(err_after_called(result, {"signal"}),
                  "errorlib_driver : error: " + c.head + "\n");
        std::string text = mask_identity(read_file(log));
        EXPECT_NE(text.find("errorlib_driver (PID *, *) : error: " + c.head +
                            "\n"
                            "errorlib_driver (PID *, *) : exitcode (" +
                            c.short_name +
                            ")\n"
                            "errorlib_driver (PID *, *) : shutdown\n"),
                  std::string::npos)
            << text;
    }
}

TEST_F(ErrorlibProcess, UncaughtSignalsEndWithoutMessages)
{
    // These two signals are not handled. The child ends by them, and standard error holds only the
    // start-up line.
    for (int signal_number : {SIGTERM, SIGUSR1}) {
        ChildResult result = run({"signal"}, {}, signal_number);
        EXPECT_EQ(result.term_signal, signal_number);
        EXPECT_EQ(result.err, called({"signal"}));
    }
}

TEST_F(ErrorlibProcess, SignalInsideAnEmitterEndsAtOnceWithAFixedText)
{
    // SIGPIPE raised inside the emitter ends the child by that signal and prints a fixed text, so
    // the driver's "return 4" is never reached.
    ChildResult result = run({"sigpipe_in_emitter"});
    EXPECT_EQ(result.term_signal, SIGPIPE);
    EXPECT_EQ(err_after_called(result, {"sigpipe_in_emitter"}),
              "[errorlib] : fatal signal while reporting an error\n");
}

TEST_F(ErrorlibProcess, SignalInsideTheHandlerEndsByTheFirstSignal)
{
    // the handler's report to the broken standard error raises SIGPIPE while SIGFPE is handled
    ChildResult result = run({"signal_with_broken_stderr"}, {}, SIGFPE);
    // The child ends by SIGFPE, the signal the handler was already handling, not by the SIGPIPE
    // raised during its report.
    EXPECT_EQ(result.term_signal, SIGFPE);
}

TEST_F(ErrorlibProcess, EmittingBeforeStartupAborts)
{
    // The driver emits before errorlib_init, so there is no start-up line. Standard error holds
    // only the fixed notice, and the child ends by SIGABRT.
    ChildResult result = run({"uninitialized"});
    EXPECT_EQ(result.term_signal, SIGABRT);
    EXPECT_EQ(result.err,
              "[errorlib] : not initialized\n    The errorlib must be initialized before use.\n"
              "    See the errorlib documentation for details.\n");
}

TEST_F(ErrorlibProcess, EmittersAfterTheShutdownDoNothing)
{
    // The handler registered before start-up runs after errorlib's shutdown. Its error and warning
    // reach neither the screen nor the log, and only its own fputs line reaches standard output.
    ChildResult result =
        run({"after_shutdown"}, {{"ERRORLIB_DEVELOPMENT_LOG", dir.file("dev.log")}});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "late handler done\n");
    EXPECT_EQ(result.err, called({"after_shutdown"}));
    EXPECT_EQ(mask_identity(read_file(dir.file("dev.log"))).find("after the shutdown"),
              std::string::npos);
}

} // namespace
