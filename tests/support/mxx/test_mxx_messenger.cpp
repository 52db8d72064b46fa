/*
 * Tests the mxx messenger, which records each run of a program and its messages in an XML log
 * named by QEV_MESSENGER_LOG. Every test that initializes the messenger does it in a forked child
 * through EXPECT_EXIT, so the environment changes, the exits and the fatal handling stay out of
 * the test process. The parent then reads the log back with libxml2 XPath queries through eval.
 * The fixture's temporary folder holds the log, a temp folder for archives and a stub tar in bin.
 * The child puts that stub first on PATH, so the archive step can be checked through the argument
 * file the stub writes.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include "errorlib.h"
#include "mxx_messenger.h"
#include "test_files.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// A temporary folder with a stub tar first on PATH that writes its arguments, one a line, to
// <folder>/tar.args.
class MxxMessenger : public ::testing::Test
{
protected:
    // The folder is made first, and dir and log are built from it. This works because members are
    // initialized in declaration order.
    testsupport::TempDir folder_{"mxx_messenger_"};
    std::string dir = folder_.path();
    std::string log = dir + "/log.xml";

    void SetUp() override
    {
        // bin holds the stub tar. temp is handed to the messenger as TEMP only when
        // child_environment gets true.
        mkdir((dir + "/bin").c_str(), 0755);
        mkdir((dir + "/temp").c_str(), 0755);
        // The stub writes one argument per line to tar.args, overwriting it each run. It exits
        // with STUB_TAR_STATUS, or 0 when that is unset, so a test can make tar fail.
        writeFile(dir + "/bin/tar",
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + dir +
                      "/tar.args'\nexit ${STUB_TAR_STATUS:-0}\n",
                  true);
    }

    void TearDown() override { ASSERT_TRUE(testsupport::removeTree(dir)); }

    // Called in the child: the environment of one run of a program using the messenger.
    void child_environment(bool with_temp)
    {
        // These are cleared so that values inherited from the test runner do not reach the
        // messenger or errorlib in the child.
        for (const char* v : {"TEMP", "QEV_KIVRACV_ROOT", "ERRORLIB_DEVELOPMENT_MODE",
                              "ERRORLIB_INTEGRATION_MODE", "ERRORLIB_EXIT_CONFIGURATION_FILE"})
            unsetenv(v);
        setenv("ERRORLIB_SCREEN_STARTUP_MESSAGE_MODE", "SILENCE", 1);
        setenv("QEV_MESSENGER_LOG", log.c_str(), 1);
        // The stub folder goes before the inherited PATH, so a bare tar resolves to the stub.
        setenv("PATH", (dir + "/bin:" + getenv("PATH")).c_str(), 1);
        // Without TEMP the assertion path makes no archive, as
        // AssertionWithoutTempFolderMakesNoArchive checks.
        if (with_temp)
            setenv("TEMP", (dir + "/temp").c_str(), 1);
    }

    // Evaluates an XPath expression on the log as it is now on disk. A node set gives the text of
    // each node in order; any other result gives its single string value, for example "3" for
    // count(//Message/@*). A log that does not parse yields one marker string, so any comparison
    // fails visibly.
    std::vector<std::string> eval(const char* xpath)
    {
        std::vector<std::string> out;
        xmlDocPtr doc = xmlReadFile(log.c_str(), NULL, 0);
        if (!doc)
            return {"(log does not parse)"};
        xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
        xmlXPathObjectPtr obj = xmlXPathEval((const xmlChar*)xpath, ctx);
        if (obj && obj->type == XPATH_NODESET && obj->nodesetval) {
            for (int i = 0; i < obj->nodesetval->nodeNr; i++) {
                xmlChar* s = xmlNodeGetContent(obj->nodesetval->nodeTab[i]);
                // A node with no content yields an empty string, which keeps the positions in out
                // aligned with the node set.
                out.push_back(s ? (const char*)s : "");
                xmlFree(s);
            }
        } else if (obj) {
            xmlChar* s = xmlXPathCastToString(obj);
            out.push_back((const char*)s);
            xmlFree(s);
        }
        xmlXPathFreeObject(obj);
        xmlXPathFreeContext(ctx);
        xmlFreeDoc(doc);
        return out;
    }

    using Strings = std::vector<std::string>;
};

// Without mxx_messenger_init, both assertion calls return 0 instead of ending the process, and the
// message calls and last_fatal give null.
TEST_F(MxxMessenger, WithoutInitNothingIsLoggedAndAssertReturns)
{
    EXPECT_EQ(mxx_assert_func("a == b", "file.c", 12), 0);
    EXPECT_EQ(mxx_assertion_failed("a == b", "file.c", 12), 0);
    EXPECT_EQ(mxx_messenger_message("X", "a", "1", (char*)NULL), nullptr);
    EXPECT_EQ(mxx_messenger_message_once("X", (char*)NULL), nullptr);
    EXPECT_EQ(mxx_messenger_last_fatal(), nullptr);
}

TEST_F(MxxMessenger, RunIsAppendedToAnExistingLog)
{
    // The existing log already has two Program entries. The run must add a third rather than
    // replace the file.
    writeFile(log, "<MessengerLog><Program name='one'/><Program name='two'>"
                   "<Message id='old'/></Program></MessengerLog>");
    auto child = [&] {
        child_environment(false);
        // The program is recorded under the text after the last slash or backslash, extension
        // kept, so this run appears as goalgen.exe.
        char* argv[] = {(char*)"C:\\tools/bin\\goalgen.exe", (char*)"arg", NULL};
        mxx_messenger_init(2, argv);
        // The name list checked below shows that this second init adds no fourth Program entry.
        mxx_messenger_init(2, argv); // a second call adds nothing
        xmlNodePtr m = mxx_messenger_message("X", "a", "1", "b", "2", (char*)NULL);
        // Arguments after the id are read as name and value pairs up to NULL. The unpaired last
        // one becomes a Parameter with a name and no value, and %s and %d are stored literally
        // rather than used as formats.
        mxx_messenger_message("Y", "%s", "%d", "lonely", (char*)NULL);
        char* id = mxx_messenger_message_id(m);
        if (strcmp(id, "X") != 0)
            _exit(3);
        free(id);
        // EXPECT_EXIT needs the child to end here. exit, unlike the _exit above, runs the
        // process's exit handlers.
        exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    // Program entries keep their file order, with the new run last.
    EXPECT_EQ(eval("/MessengerLog/Program/@name"), (Strings{"one", "two", "goalgen.exe"}));
    EXPECT_EQ(eval("/MessengerLog/Program[2]/Message/@id"), (Strings{"old"}));
    EXPECT_EQ(eval("/MessengerLog/Program[3]/Message/@id"), (Strings{"X", "Y"}));
    EXPECT_EQ(eval("//Message[@id='X']/Parameter/@name"), (Strings{"a", "b"}));
    EXPECT_EQ(eval("//Message[@id='X']/Parameter/@value"), (Strings{"1", "2"}));
    // values are stored as given; a name without value is kept
    EXPECT_EQ(eval("//Message[@id='Y']/Parameter/@name"), (Strings{"%s", "lonely"}));
    EXPECT_EQ(eval("//Message[@id='Y']/Parameter/@value"), (Strings{"%d"}));
}

TEST_F(MxxMessenger, NewLogWhenTheFileDoesNotParse)
{
    // A log that does not parse is not kept. The run starts a new document with a MessengerLog
    // root holding only its own Program.
    writeFile(log, "not xml <");
    auto child = [&] {
        child_environment(false);
        char* argv[] = {(char*)"/opt/bin/prog", NULL};
        mxx_messenger_init(1, argv);
        exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(eval("name(/*)"), (Strings{"MessengerLog"}));
    EXPECT_EQ(eval("/MessengerLog/Program/@name"), (Strings{"prog"}));
}

TEST_F(MxxMessenger, MessageOnceKeysOnIdAndArguments)
{
    auto child = [&] {
        child_environment(false);
        char* argv[] = {(char*)"prog", NULL};
        mxx_messenger_init(1, argv);
        // The first call with a given id and argument list logs the message and returns its node.
        // An identical repeat returns null and logs nothing. Changing one argument value counts as
        // new, and so does an id with no arguments.
        int ok = mxx_messenger_message_once("W", "file", "a.c", (char*)NULL) != NULL;
        ok &= mxx_messenger_message_once("W", "file", "a.c", (char*)NULL) == NULL;
        ok &= mxx_messenger_message_once("W", "file", "b.c", (char*)NULL) != NULL;
        ok &= mxx_messenger_message_once("V", (char*)NULL) != NULL;
        ok &= mxx_messenger_message_once("V", (char*)NULL) == NULL;
        // ok gathers all four results, so one exit code reports them together.
        exit(ok ? 0 : 3);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    // Exactly three messages reach the log: W with a.c, W with b.c, and V once.
    EXPECT_EQ(eval("//Message/@id"), (Strings{"W", "W", "V"}));
    EXPECT_EQ(eval("//Message[@id='W']/Parameter/@value"), (Strings{"a.c", "b.c"}));
}

TEST_F(MxxMessenger, CaughtFatalMessageIsMarkedCatched)
{
    auto child = [&] {
        child_environment(false);
        char* argv[] = {(char*)"prog", NULL};
        mxx_messenger_init(1, argv);
        xmlNodePtr m = mxx_messenger_message("F", "k", "v", (char*)NULL);
        mxx_messenger_mark_fatal(m); // an existing "fatal" is replaced, not doubled
        // This attribute is set between marking and the fatal call. The checks below then show
        // that fatal ends up as the last of exactly three attributes, after id and this one.
        xmlSetProp(m, (const xmlChar*)"after", (const xmlChar*)"1");
        volatile int caught = 0;
        ERRORLIB_TRY
        {
            mxx_messenger_fatal("func", "file.c", 77, m);
        }
        ERRORLIB_CATCH(ERRORLIB_UNKNOWN_ERROR)
        {
            // mxx_messenger_catch returns 1 here and turns the message's fatal value into catched.
            // last_fatal still gives the same node.
            caught = mxx_messenger_catch();
        }
        exit(caught == 1 && mxx_messenger_last_fatal() == m ? 0 : 3);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    // The message holds its Parameter and then a Stack element carrying the func, file and line
    // passed to mxx_messenger_fatal.
    EXPECT_EQ(eval("//Message/@fatal"), (Strings{"catched"}));
    EXPECT_EQ(eval("name(//Message/@*[last()])"), (Strings{"fatal"}));
    EXPECT_EQ(eval("count(//Message/@*)"), (Strings{"3"}));
    EXPECT_EQ(eval("//Message/*/@name"), (Strings{"k"})); // Parameters, then the Stack
    EXPECT_EQ(eval("name(//Message/*[last()])"), (Strings{"Stack"}));
    EXPECT_EQ(eval("//Stack/@file"), (Strings{"file.c"}));
    EXPECT_EQ(eval("//Stack/@func"), (Strings{"func"}));
    EXPECT_EQ(eval("//Stack/@line"), (Strings{"77"}));
}

TEST_F(MxxMessenger, UncaughtFatalEndsTheRunAndIsLogged)
{
    auto child = [&] {
        child_environment(false);
        char* argv[] = {(char*)"prog", NULL};
        mxx_messenger_init(1, argv);
        // Left uncaught, the fatal call ends the process with status 1 and prints the message id
        // on stderr. The log still records the message with fatal set to yes.
        mxx_messenger_fatal("func", "file.c", 5, mxx_messenger_message("DEAD:END", (char*)NULL));
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(1), "DEAD:END");
    EXPECT_EQ(eval("//Message[@id='DEAD:END']/@fatal"), (Strings{"yes"}));
}

TEST_F(MxxMessenger, AssertionWithoutTempFolderMakesNoArchive)
{
    auto child = [&] {
        child_environment(false);
        // The full first argument is kept as the prog parameter, while the Program entry uses only
        // its last component.
        char* argv[] = {(char*)"/bin/prog", (char*)"in.xml", NULL};
        mxx_messenger_init(2, argv);
        mxx_assert_func("x != NULL", "mod.c", 42);
    };
    // With no TEMP, tar is never run. stderr shows the placeholder, and the tar parameter in the
    // log is NOT GENERATED.
    EXPECT_EXIT(
        child(), ::testing::ExitedWithCode(1),
        "\n\nERROR: Assertion failed.\n\n  expr  : x != NULL\n  file  : mod.c\n  line  : 42\n"
        "  bugtar: <could not be generated>\n\n\n");
    EXPECT_FALSE(std::ifstream(dir + "/tar.args").good()); // tar never ran
    const char* m = "//Message[@id='KIVRACV:INTERN:ASSERTION_FAILED']";
    EXPECT_EQ(eval((std::string(m) + "/Parameter/@name").c_str()),
              (Strings{"prog", "expr", "file", "line", "tar"}));
    EXPECT_EQ(eval((std::string(m) + "/Parameter/@value").c_str()),
              (Strings{"/bin/prog", "x != NULL", "mod.c", "42", "NOT GENERATED"}));
    EXPECT_EQ(eval((std::string(m) + "/@fatal").c_str()), (Strings{"yes"}));
    // The Stack names the messenger's own assertion function, not the file and line passed in,
    // which appear as parameters instead.
    EXPECT_EQ(eval("//Stack/@file"), (Strings{"mxx_messenger"}));
    EXPECT_EQ(eval("//Stack/@func"), (Strings{"mxx_assert_func"}));
    EXPECT_EQ(eval("//Stack/@line"), (Strings{"543"}));
}

TEST_F(MxxMessenger, AssertionArchiveIsMadeWithoutAShell)
{
    // an input whose name a shell would run
    std::string odd = dir + "/in $(touch pwned); 'q\".xml";
    writeFile(odd, "<x/>");
    std::string input = dir + "/input.xml";
    writeFile(input, "<y/>");
    // and one that tar would take for an option
    const char* option_like = "--checkpoint-action=exec=touch pwned";
    // The option-like name must exist as a file so the messenger passes it on to tar.
    writeFile(dir + "/" + option_like, "");
    auto child = [&] {
        child_environment(true);
        // The chdir lets the relative option-like name resolve to the file made above. _exit(4)
        // keeps a setup failure apart from the expected status 1.
        if (chdir(dir.c_str()) != 0)
            _exit(4);
        char* argv[] = {(char*)"prog",        (char*)odd.c_str(), (char*)"missing.xml",
                        (char*)input.c_str(), (char*)option_like, NULL};
        mxx_messenger_init(5, argv);
        mxx_assert_func("ok", "m.c", 1);
    };
    // The archive is named mxx_bug_ followed by two digit groups and .tar, inside the TEMP folder.
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(1),
                "  bugtar: .*/temp/mxx_bug_[0-9]+_[0-9]+\\.tar\n");

    // No pwned file shows that no argument was run by a shell and that tar took no option from a
    // file name.
    EXPECT_FALSE(std::ifstream(dir + "/pwned").good());
    std::vector<std::string> args;
    std::istringstream in(readFile(dir + "/tar.args"));
    for (std::string line; std::getline(in, line);)
        args.push_back(line);
    // The expected arguments are cvf, the archive, the usage file, the two existing inputs and the
    // option-like name with ./ in front. missing.xml, the only argument with no file behind it, is
    // left out.
    ASSERT_EQ(args.size(), 6u);
    EXPECT_EQ(args[0], "cvf");
    // base is the archive path minus .tar. For example, .../temp/mxx_bug_N_M.tar gives
    // .../temp/mxx_bug_N_M, which must also begin the usage file's name.
    std::string base = args[1].substr(0, args[1].size() - 4);
    EXPECT_EQ(base.rfind(dir + "/temp/mxx_bug_", 0), 0u) << args[1];
    EXPECT_EQ(args[1], base + ".tar");
    EXPECT_EQ(args[2], base + ".usage.txt");
    EXPECT_EQ(args[3], odd);
    EXPECT_EQ(args[4], input);
    EXPECT_EQ(args[5], std::string("./") + option_like);
    // The usage file lists every argument in double quotes without escaping, including argv[0] and
    // the missing file.
    EXPECT_EQ(readFile(args[2]), "used argument:\n\"prog\" \"" + odd + "\" \"missing.xml\" \"" +
                                     input + "\" \"" + option_like + "\"\n");
    EXPECT_EQ(eval("//Parameter[@name='tar']/@value"), (Strings{args[1]}));
}

TEST_F(MxxMessenger, FailedTarLeavesNoArchive)
{
    auto child = [&] {
        child_environment(true);
        // tar now exits with status 2, so the archive counts as not made even though tar ran.
        setenv("STUB_TAR_STATUS", "2", 1);
        char* argv[] = {(char*)"prog", NULL};
        mxx_messenger_init(1, argv);
        mxx_assert_func("ok", "m.c", 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(1), "  bugtar: <could not be generated>\n");
    EXPECT_TRUE(std::ifstream(dir + "/tar.args").good());
    EXPECT_EQ(eval("//Parameter[@name='tar']/@value"), (Strings{"NOT GENERATED"}));
    std::string left = readFile(dir + "/tar.args");
    // tar.args starts with cvf and a newline, so the line from offset 4 is the archive path. No
    // file may exist at that path afterwards.
    std::string archive = left.substr(4, left.find('\n', 4) - 4);
    EXPECT_FALSE(std::ifstream(archive).good()) << archive;
}

TEST_F(MxxMessenger, UsageFileIsNeverWrittenThroughALink)
{
    std::string victim = dir + "/victim.txt";
    writeFile(victim, "keep");
    auto child = [&] {
        child_environment(true);
        // plant links on the names this run may choose
        long now = (long)time(NULL);
        for (long t = now; t <= now + 2; t++) {
            std::string base =
                dir + "/temp/mxx_bug_" + std::to_string(t) + "_" + std::to_string((int)getpid());
            if (symlink(victim.c_str(), (base + ".usage.txt").c_str()) != 0)
                _exit(4);
        }
        char* argv[] = {(char*)"prog", NULL};
        mxx_messenger_init(1, argv);
        mxx_assert_func("ok", "m.c", 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(1), "bugtar: ");
    // victim keeps its text, so the usage file was not written through the link.
    EXPECT_EQ(readFile(victim), "keep");
    // the archive is still made, without the usage file
    std::string args = readFile(dir + "/tar.args");
    EXPECT_EQ(args.find(".usage.txt"), std::string::npos) << args;
    EXPECT_NE(args.find(".tar\n"), std::string::npos) << args;
}

} // namespace
