// goalgen's start: the argument-count check, its usage text and exit status, and how errorlib's
// exit configuration file changes that status. goalgen runs as a child process with a clean
// environment. the clean-environment runner is errorlib's
#include "../support/errorlib/support_child.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace errorlib_test;

namespace {

// Follows the program path in the usage line. It names the ten positional arguments whose count is
// checked.
const std::string usage_tail =
    " [options] <I:CodeAnnotation.xml> <I:ModelAnalysis.xml> <I:AnnoCCode.c> <I:NumberOfFirstGoal> "
    "<I:NameOfEvaluateFunction> <I:CoverageDumpDataFunction> <I:CoverageDumpDataFile> "
    "<O:InfoFileName.txt> "
    "<O:InitAnaDB.xml> <O:GoalCCode.c>\n";

// Placeholder values arg1 to argN; only how many there are matters to the count check.
std::vector<std::string> arguments(int count)
{
    std::vector<std::string> args;
    for (int i = 1; i <= count; ++i)
        args.push_back("arg" + std::to_string(i));
    return args;
}

// Each test gets its own temporary folder, which is the child's working folder, so exit.cfg and
// dev.log are read and written there.
class GoalgenArgs : public ::testing::Test
{
protected:
    TempDir dir;
    std::string goalgen = goalgen_path();

    // The goalgen path is also argv[0], which is why it shows up in the usage and CALLED lines.
    ChildResult run(const std::vector<std::string>& args, const Environment& env = {})
    {
        std::vector<std::string> argv{goalgen};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_child(goalgen, argv, env, dir.path());
    }

    // The CALLED line written to stderr before the error: a leading line break, then the program
    // path and each argument separated by single spaces.
    std::string called(const std::vector<std::string>& args)
    {
        std::string line = "\nCALLED: " + goalgen;
        for (const auto& arg : args)
            line += " " + arg;
        return line + "\n";
    }
};

TEST_F(GoalgenArgs, WrongArgumentCountPrintsUsageAndEndsMalformed)
{
    // Counts on both sides of ten, plus none. The usage line reports argc including the program
    // name, hence count + 1, and malformed arguments end with 255.
    for (int count : {0, 1, 9, 11}) {
        SCOPED_TRACE(count);
        std::vector<std::string> args = arguments(count);
        ChildResult result = run(args);
        EXPECT_EQ(result.exit_status, 255);
        EXPECT_EQ(result.out, "argc: " + std::to_string(count + 1) +
                                  ", index: 1\nusage: " + goalgen + usage_tail + "\n");
        EXPECT_EQ(result.err, called(args) + "goalgen : error: malformed argument vector\n");
    }
}

// GREEN and yellow give 0, including a lowercase colour, the alternate error name and a trailing
// comment. ORANGE keeps 255. When two lines name the same tool and error, the later RED decides.
// Another tool name, goalgen.exe or another error change nothing.
TEST_F(GoalgenArgs, ExitConfigurationChangesTheUsageStatus)
{
    struct
    {
        const char* file;
        int status;
    } cases[] = {
        {"goalgen , ARGUMENT_MALFORMED => GREEN ;", 0},
        {"goalgen , errorlib_argument_malformed => yellow ; // accepted\n", 0},
        {"goalgen , ARGUMENT_MALFORMED => ORANGE ;", 255},
        {"goalgen , ARGUMENT_MALFORMED => GREEN ;\ngoalgen , ARGUMENT_MALFORMED => RED ;", 255},
        {"reportgen , ARGUMENT_MALFORMED => GREEN ;", 255},
        {"goalgen.exe , ARGUMENT_MALFORMED => GREEN ;", 255},
        {"goalgen , FILE_NOT_FOUND => GREEN ;", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write_file(dir.file("exit.cfg"), c.file);
        ChildResult result = run(arguments(2), {{"ERRORLIB_EXIT_CONFIGURATION_FILE", "exit.cfg"},
                                                {"ERRORLIB_DEVELOPMENT_LOG", "dev.log"}});
        EXPECT_EQ(result.exit_status, c.status);
        EXPECT_EQ(result.err,
                  called(arguments(2)) + "goalgen : error: malformed argument vector\n");
        // mask_identity replaces the PID and the second identity field with *, so the log line can
        // be compared as fixed text.
        std::string log = mask_identity(read_file(dir.file("dev.log")));
        EXPECT_NE(log.find("goalgen (PID *, *) : exitcode (ARGUMENT_MALFORMED)\n"),
                  std::string::npos)
            << log;
        // The log shows the escaped \n as text before the real line break.
        EXPECT_NE(log.find("   using exit config \"exit.cfg\"\\n\n"), std::string::npos) << log;
    }
}

// A line without the comma after the tool name is reported as a warning and the whole file is
// ignored, so the status stays 255. Silence mode drops the CALLED line, leaving stderr with only
// the warning and the error.
TEST_F(GoalgenArgs, BrokenExitConfigurationWarnsAndKeepsTheStatus)
{
    write_file(dir.file("exit.cfg"), "goalgen ARGUMENT_MALFORMED => GREEN ;\n");
    ChildResult result = run({}, {{"ERRORLIB_EXIT_CONFIGURATION_FILE", "exit.cfg"},
                                  {"ERRORLIB_SCREEN_STARTUP_MESSAGE_MODE", "silence"}});
    EXPECT_EQ(result.exit_status, 255);
    EXPECT_EQ(result.err,
              "goalgen : [errorlib] warning\n    (while parsing exit configuration file)\n"
              "    exit.cfg:1: Separator ',' behind toolname \"goalgen\" is missing.\n"
              "    The configuration is ignored.\n"
              "goalgen : error: malformed argument vector\n");
}

// The run may still fail on the missing input files; only the absence of the usage and argument
// errors is checked.
TEST_F(GoalgenArgs, TenArgumentsPassTheCheck)
{
    ChildResult result = run(arguments(10), {{"ERRORLIB_SCREEN_STARTUP_MESSAGE_MODE", "silence"}});
    EXPECT_EQ(result.out.find("usage:"), std::string::npos);
    EXPECT_EQ(result.err.find("malformed argument vector"), std::string::npos);
}

} // namespace
