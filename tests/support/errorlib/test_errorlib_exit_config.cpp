// The exit configuration file: scanner, parser, recovery messages, and the statuses it changes.
#include "support_child.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace errorlib_test;

namespace {

// Every child gets this variable set to silence, so the driver's start-up line stays off standard
// error and err holds only parser output.
const std::string quiet_name = "ERRORLIB_SCREEN_STARTUP_MESSAGE_MODE";

// A parser warning as the screen shows it, for the file "cfg".
std::string w(int line, const std::string& text)
{
    // For example, w(2, "X.") gives the warning head, the "(while parsing ...)" context line and "
    // cfg:2: X.", each ending in a line feed.
    return "errorlib_driver : [errorlib] warning\n    (while parsing exit configuration file)\n    "
           "cfg:" +
           std::to_string(line) + ": " + text + "\n";
}

std::string ignored(int line, const std::string& text)
{
    // Several cases still print records after this line, so the expected records, not this text,
    // show what the parser kept.
    return w(line, text) + "    The configuration is ignored.\n";
}

std::string record(const std::string& tool, const std::string& code, const std::string& exit_class)
{
    // This is the line the driver's print writes for one entry; e.g. record("P", "FILE_NOT_FOUND",
    // "GREEN") is "P, ERRORLIB_FILE_NOT_FOUND => ERRORLIB_EXIT_CLASS_GREEN". The file may spell
    // codes and classes in any case, with or without the ERRORLIB_ prefix.
    return tool + ", ERRORLIB_" + code + " => ERRORLIB_EXIT_CLASS_" + exit_class + "\n";
}

// The parser can report this message several times for one file, so cases join copies of it.
const std::string eof1 = w(1, "Unexpected end of file.");

struct ParseCase
{
    // This is also the SCOPED_TRACE label, so a failing case is named in the test output.
    const char* name;
    std::string file;
    std::string err;
    std::string records; // printed newest first
};

class ErrorlibExitConfig : public ::testing::Test
{
protected:
    TempDir dir;

    // env is taken by value, so adding the quiet variable leaves the caller's list alone. The file
    // is always named "cfg" and the child runs in dir, so that relative name points to the file
    // just written.
    ChildResult load(const std::string& file, Environment env = {})
    {
        write_file(dir.file("cfg"), file);
        env.push_back({quiet_name, "silence"});
        return run_child(driver_path(), {driver_path(), "load", "cfg"}, env, dir.path());
    }
};

TEST_F(ErrorlibExitConfig, RecordsAndRecoveryMessages)
{
    const ParseCase cases[] = {
        {"one record", "P , FILE_NOT_FOUND => green ;", "", record("P", "FILE_NOT_FOUND", "GREEN")},
        {"tight with comment", "P,ERRORLIB_FILE_NOT_FOUND=>Green; // the same\n", "",
         record("P", "FILE_NOT_FOUND", "GREEN")},
        {"later line first", "P , SUCCESS => RED ;\nP , SUCCESS => GREEN ;\n", "",
         record("P", "SUCCESS", "GREEN") + record("P", "SUCCESS", "RED")},
        {"records spanning lines", "P\n,\nparse_error\n=>\nORANGE\n;Q,lock_error=>yellow;", "",
         record("Q", "LOCK_ERROR", "YELLOW") + record("P", "PARSE_ERROR", "ORANGE")},
        {"missing comma", "P ERRORLIB_SUCCESS => GREEN ;",
         ignored(1, "Separator ',' behind toolname \"P\" is missing."), ""},
        {"digits as code", "P , 123 => GREEN ;", ignored(1, "\"1\" is no valid error code."), ""},
        {"unknown code", "P , NOPE => GREEN ;", "", ""},
        {"missing arrow", "P , SUCCESS GREEN ;",
         ignored(1, "Separator '=>' behind error code is missing."), ""},
        {"unknown class", "P , SUCCESS => PURPLE ;",
         ignored(1, "\"PURPLE\" is no valid exit class."), ""},
        {"digit as class", "P , SUCCESS => 9 ;", ignored(1, "\"9\" is no valid exit class."), ""},
        {"lone semicolon", ";", ignored(1, "\";\" is no valid toolname."), ""},
        {"extra semicolon", "P , SUCCESS => GREEN ;;", ignored(1, "\";\" is no valid toolname."),
         record("P", "SUCCESS", "GREEN")},
        // the second stray semicolon fails while the parser still recovers: no token text is kept
        // for it
        {"two extra semicolons", "P , SUCCESS => GREEN ;;;",
         ignored(1, "\";\" is no valid toolname.") + ignored(1, "\"\" is no valid toolname."),
         record("P", "SUCCESS", "GREEN")},
        {"missing semicolon swallows the next record",
         "P , SUCCESS => GREEN\nQ , SUCCESS => RED ;\n",
         ignored(2, "Separator ';' behind exit class is missing."), ""},
        {"unfinished last record", "A , SUCCESS => GREEN ;\nP , SUCCESS", "",
         record("A", "SUCCESS", "GREEN")},
        {"leading digits", "123 , SUCCESS => GREEN ;\nP , SUCCESS => GREEN ;\n",
         eof1 + eof1 + eof1 + eof1 + eof1 +
             ignored(1, "Separator ',' behind toolname \"SUCCESS\" is missing."),
         record("P", "SUCCESS", "GREEN")},
        {"comment without line feed", "P , SUCCESS => GREEN ;\n// last",
         w(2, "Unexpected end of file.") + w(2, "Unexpected end of file.") +
             w(2, "Unexpected end of file."),
         record("P", "SUCCESS", "GREEN")},
        {"lone comma", ",", eof1 + eof1, ""},
        // the toolname error found while recovering has no token text of its own
        {"comma then semicolon", ", ;", eof1 + ignored(1, "\"\" is no valid toolname."), ""},
        {"empty file", "", "", ""},
    };
    // Every case expects "end" after the records, even for the empty file and ignored
    // configurations. So load returns a configuration in all of them, because a null one would
    // print "no configuration". The status is 0 because the load scenario ends with a success
    // exit.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult result = load(c.file);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, c.records + "end\n");
    }
}

TEST_F(ErrorlibExitConfig, UnknownCodeIsAVerboseInfo)
{
    // At the verbose_info level the unknown-code message appears on standard output, not standard
    // error. It carries the [errorlib] tag inside its context line.
    ChildResult result =
        load("P , NOPE => GREEN ;", {{"ERRORLIB_SCREEN_OUTPUT_LEVEL", "verbose_info"}});
    EXPECT_EQ(
        result.out,
        "errorlib_driver : [errorlib] verbose info\n    [errorlib] (while parsing exit "
        "configuration file)\n"
        "    cfg:1: \"NOPE\" is no valid error code.\n    The configuration is ignored.\nend\n");
}

TEST_F(ErrorlibExitConfig, MissingFileIsAnErrorAndNoConfiguration)
{
    // With no file, load returns null. The error still reaches standard error, while the status
    // stays 0 because the driver ends through its success exit in both branches.
    ChildResult result = run_child(driver_path(), {driver_path(), "load", "absent.cfg"},
                                   {{quiet_name, "silence"}}, dir.path());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "errorlib_driver : error: file not found\n"
                          "    Opening of exit configuration file \"absent.cfg\" failed.\n");
    EXPECT_EQ(result.out, "no configuration\n");
}

TEST_F(ErrorlibExitConfig, OverlongTokenEndsTheScanner)
{
    // A 20000-character toolname ends the child with status 2. Standard error then holds only the
    // scanner's own message.
    ChildResult result = load(std::string(20000, 'x') + " , SUCCESS => GREEN ;");
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err,
              "input buffer overflow, can't enlarge buffer because scanner uses REJECT\n");
}

// Here the file is named by ERRORLIB_EXIT_CONFIGURATION_FILE and read at start-up. Only records
// whose toolname is exactly "errorlib_driver" change its status. Without such a record, exit code
// 5 ends with 253, as the RED, goalgen and .exe cases show. The status scenario prints the
// looked-up status for code 35 and then exits with 0 itself.
TEST_F(ErrorlibExitConfig, ConfiguredClassDecidesTheExitStatus)
{
    struct
    {
        const char* name;
        std::string file;
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {"green turns an error into 0",
         "errorlib_driver , FILE_NOT_FOUND => GREEN ;",
         {"exit", "5"},
         0,
         ""},
        {"later line decides",
         "errorlib_driver , FILE_NOT_FOUND => GREEN ;\nerrorlib_driver , FILE_NOT_FOUND => RED ;",
         {"exit", "5"},
         253,
         ""},
        {"other tools do not count", "goalgen , FILE_NOT_FOUND => GREEN ;", {"exit", "5"}, 253, ""},
        {"an .exe record is dropped",
         "errorlib_driver.exe , FILE_NOT_FOUND => GREEN ;",
         {"exit", "5"},
         253,
         ""},
        {"orange keeps the exit code",
         "errorlib_driver , SUCCESS => ORANGE ;",
         {"exit", "1"},
         0,
         ""},
        {"yellow code without row",
         "errorlib_driver , ERRORLIB_SIGSEGV => YELLOW ;",
         {"status", "35"},
         0,
         "status=0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir.file("cfg"), c.file);
        // The driver path goes first as argv[0], as run_child expects, followed by the scenario
        // arguments.
        std::vector<std::string> argv{driver_path()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ChildResult result = run_child(
            driver_path(), argv,
            {{quiet_name, "silence"}, {"ERRORLIB_EXIT_CONFIGURATION_FILE", "cfg"}}, dir.path());
        EXPECT_EQ(result.exit_status, c.status);
        EXPECT_EQ(result.out, c.out);
    }
}

TEST_F(ErrorlibExitConfig, ShutdownLogsTheConfiguredClass)
{
    // Lower-case code and mixed-case class spellings are accepted. YELLOW turns exit code 5 into
    // status 0.
    write_file(dir.file("cfg"), "errorlib_driver , file_not_found => Yellow ;");
    ChildResult result = run_child(driver_path(), {driver_path(), "exit", "5"},
                                   {{quiet_name, "silence"},
                                    {"ERRORLIB_EXIT_CONFIGURATION_FILE", "cfg"},
                                    {"ERRORLIB_DEVELOPMENT_LOG", "dev.log"}},
                                   dir.path());
    EXPECT_EQ(result.exit_status, 0);
    std::string log = mask_identity(read_file(dir.file("dev.log")));
    const std::string id = "errorlib_driver (PID *, *)";
    // In the start-up record, the line naming the configuration file comes straight after the
    // masked system line.
    EXPECT_NE(log.find(id + "   on SYSTEM\\n\n" + id + "   using exit config \"cfg\"\\n\n"),
              std::string::npos)
        << log;
    // At shutdown the log keeps this order: the exit code, then the class the configuration chose,
    // then shutdown.
    EXPECT_NE(log.find(id + " : exitcode (FILE_NOT_FOUND)\n" + id + " : exitclass (YELLOW)\n" + id +
                       " : shutdown\n"),
              std::string::npos)
        << log;
}

} // namespace
