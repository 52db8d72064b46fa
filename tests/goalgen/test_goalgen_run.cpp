// goalgen's run as a whole: the exit status of each failure road and that a failed run leaves
// the goal C file, the info file and the databank as they were; the first goal number's text;
// how the outputs replace their targets.
#include "support_goalgen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_files.h"
#include "test_process.h"

using namespace goalgen_test;
using testsupport::folderEntries;
using testsupport::ProcessResult;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// ca_root and ca_end wrap the test case items of each annotation file written below.
const std::string ca_root =
    "<?xml version=\"1.0\"?>\n<ca:CodeAnnotation xmlns:ca=\"urn:x-goalcov:coverage\"><TestCases>";
const std::string ca_end = "</TestCases></ca:CodeAnnotation>\n";
// Two subsystems, ss1 with step function f and ss2 with g; the uid-of-two-kinds case puts one item
// in each.
const std::string model_text =
    "<?xml version=\"1.0\"?>\n<ma:ModelAnalysis xmlns:ma=\"urn:x-goalcov:coverage/CodeGeneration\">"
    "<ma:Subsystem id=\"ss1\" stepFct=\"f\"/><ma:Subsystem id=\"ss2\" "
    "stepFct=\"g\"/></ma:ModelAnalysis>\n";

// One annotation item of the given kind, for example <ca:Div>, holding the info attributes and one
// tlFunction naming the function.
std::string div(const std::string& info_attributes, const std::string& function = "f",
                const std::string& kind = "Div")
{
    return "<ca:" + kind + "><ca:Info" + info_attributes + "><ca:tlFunction name=\"" + function +
           "\"/></ca:Info></ca:" + kind + ">";
}

// A folder with the inputs of a good run and outputs left by an earlier one.
struct Workspace
{
    testsupport::TempDir dir;
    std::vector<std::string> args;
    // The folder listing right after setup; after a run it shows whether any extra file was left
    // behind.
    std::vector<std::string> before;

    // The three outputs get old contents first, so each test can check whether a run replaced them
    // or left them as they were.
    explicit Workspace(const std::string& items = div(" uid=\"TC1\" obsName=\"obs\""))
    {
        writeFile(dir.file("AnnoInfo.xml"), ca_root + items + ca_end);
        writeFile(dir.file("ModelAnalysis.xml"), model_text);
        writeFile(dir.file("code.c"), "typedef unsigned int QEV_UINT32;\n");
        writeFile(dir.file("unit.c"), "old source\n");
        writeFile(dir.file("GDInfo.txt"), "5\n");
        writeFile(dir.file("AnaDBDesc.xml"), "<old/>\n");
        // goalgen_arguments gives the program path at args[0] and the ten positional arguments at
        // args[1] to args[10]; the cases below change single entries by index.
        args = goalgen_arguments(dir.path(), dir.file("AnnoInfo.xml"),
                                 dir.file("ModelAnalysis.xml"), "1", dir.file("code.c"));
        before = folderEntries(dir.path());
    }

    ProcessResult run(long file_size_limit = 0) const
    {
        testsupport::ProcessOptions options;
        options.folder = dir.path();
        options.fileSizeLimit = file_size_limit;
        return testsupport::runProcess(args, options);
    }

    // Pass false when a run may leave extra files behind, so only the three targets are compared.
    void expect_outputs_untouched(bool no_leftovers = true)
    {
        EXPECT_EQ(readFile(dir.file("unit.c")), "old source\n");
        EXPECT_EQ(readFile(dir.file("GDInfo.txt")), "5\n");
        EXPECT_EQ(readFile(dir.file("AnaDBDesc.xml")), "<old/>\n");
        if (no_leftovers) {
            EXPECT_EQ(folderEntries(dir.path()), before);
        }
    }
};

TEST(GoalgenRun, FailuresEndWithTheirStatusAndLeaveTheOutputs)
{
    struct Case
    {
        const char* name;
        std::function<void(Workspace&)> change;
        std::string items;
        int status;
        const char* message;
    };
    const std::string good = div(" uid=\"TC1\" obsName=\"obs\"");
    // Each failure has its own status: 251 parse error, 1 source or target file, 255 malformed
    // argument or no room, 252 unable to open, 245 format error, 248 consistency error.
    std::vector<Case> cases = {
        {"annotation does not parse", [](Workspace& w) { writeFile(w.args[1], "<ca:broken"); },
         good, 251, "parse error"},
        {"model missing", [](Workspace& w) { w.args[2] = w.dir.file("none.xml"); }, good, 251,
         "parse error"},
        {"annotated code missing", [](Workspace& w) { w.args[3] = w.dir.file("none.c"); }, good, 1,
         "Cannot open source file: "},
        {"evaluation function no identifier", [](Workspace& w) { w.args[5] = "eval-unit"; }, good,
         255, "malformed argument"},
        {"dump function no identifier", [](Workspace& w) { w.args[6] = "1dump"; }, good, 255,
         "malformed argument"},
        {"negative first goal", [](Workspace& w) { w.args[4] = "-3"; }, good, 255,
         "malformed argument"},
        {"first goal leaves no room for the goals", [](Workspace& w) { w.args[4] = "2147483647"; },
         good, 255, "leaves no room"},
        {"info file folder missing", [](Workspace& w) { w.args[8] = w.dir.file("no/GDInfo.txt"); },
         good, 252, "unable to open file"},
        {"databank folder missing",
         [](Workspace& w) { w.args[9] = w.dir.file("no/AnaDBDesc.xml"); }, good, 252,
         "unable to open file"},
        {"goal C file folder missing", [](Workspace& w) { w.args[10] = w.dir.file("no/unit.c"); },
         good, 1, "Cannot create target file"},
        {"observer name no identifier", nullptr, div(" uid=\"TC1\" obsName=\"obs[1]\""), 255,
         "malformed argument"},
        {"observer name missing", nullptr, div(" uid=\"TC1\""), 245, "format error"},
        {"uid missing", nullptr, div(" obsName=\"obs\""), 245, "format error"},
        {"uid of two kinds", nullptr, good + div(" uid=\"TC1\" obsName=\"obs\"", "g", "RelOp"), 248,
         "consistency error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w(c.items);
        // Cases without a change differ from a good run only in their annotation items.
        if (c.change)
            c.change(w);
        ProcessResult outcome = w.run();
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        // Every failure, however early or late, must leave all three old outputs and no extra
        // file.
        w.expect_outputs_untouched();
    }
}

TEST(GoalgenRun, WriteFailureIsNoSuccessAndLeavesTheOutputs)
{
    // Files may not grow past 4 KB: the copy of the annotated code fits, the goal block does not.
    std::string items;
    for (int i = 1; i <= 60; i++)
        items += div(" uid=\"TC" + std::to_string(i) + "\" obsName=\"obs\"");
    Workspace w(items);
    // Just over 3000 bytes of code stay under the 4096-byte limit; the goal block for 60 items
    // then pushes the goal C file past it.
    writeFile(w.dir.file("code.c"), std::string(3000, ' ') + "\n");
    ProcessResult outcome = w.run(4096);
    EXPECT_NE(outcome.status, 0);
    // a fatal signal skips the removal of the temporary files; the targets are what counts
    w.expect_outputs_untouched(false);
}

// Leading spaces and a plus sign are skipped and parsing stops at the first non-digit. Text with
// no digits, or empty text, reads as 0.
TEST(GoalgenRun, FirstGoalNumberIsReadLikeStrtol)
{
    struct
    {
        const char* text;
        const char* info;
    } cases[] = {{"7", "7\n"}, {"  +12abc", "12\n"}, {"abc", "0\n"}, {"", "0\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // With no items, no goal is added, so the info file holds the first goal number as read,
        // and each subsystem's TestCaseRefs stays empty.
        Workspace w("");
        w.args[4] = c.text;
        ProcessResult outcome = w.run();
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(readFile(w.dir.file("GDInfo.txt")), c.info);
        GoalgenXml databank(w.dir.file("AnaDBDesc.xml"));
        EXPECT_EQ(databank.texts("//ad:Subsystem/@id"), (std::vector<std::string>{"ss1", "ss2"}));
        EXPECT_EQ(databank.count("//ad:TestCaseRefs[not(*)]"), 2);
        // A successful run leaves no extra file beside the outputs.
        EXPECT_EQ(folderEntries(w.dir.path()), w.before);
    }
}

TEST(GoalgenRun, LastLineWithoutLineBreakIsCopiedUnchanged)
{
    Workspace w;
    // The code ends without a line break; the copy must add one before the goal block header.
    writeFile(w.dir.file("code.c"), "typedef unsigned int QEV_UINT32; /* end */");
    ASSERT_EQ(w.run().status, 0);
    std::string code = readFile(w.dir.file("unit.c"));
    std::string start =
        "typedef unsigned int QEV_UINT32; /* end */\n\n/* ---------------------------------- */\n";
    EXPECT_EQ(code.substr(0, start.size()), start);
}

// unit.c keeps its 0640 mode, and GDInfo.txt stays a link whose target receives the new text. One
// Div item with first goal 1 makes one goal, so the target reads 2.
TEST(GoalgenRun, OutputsKeepTheTargetsModeAndLinks)
{
    Workspace w;
    ASSERT_EQ(chmod(w.dir.file("unit.c").c_str(), 0640), 0);
    ASSERT_EQ(rename(w.dir.file("GDInfo.txt").c_str(), w.dir.file("real_info.txt").c_str()), 0);
    ASSERT_EQ(symlink("real_info.txt", w.dir.file("GDInfo.txt").c_str()), 0);
    ProcessResult outcome = w.run();
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    struct stat state;
    ASSERT_EQ(stat(w.dir.file("unit.c").c_str(), &state), 0);
    EXPECT_EQ(state.st_mode & 07777, 0640u);
    ASSERT_EQ(lstat(w.dir.file("GDInfo.txt").c_str(), &state), 0);
    EXPECT_TRUE(S_ISLNK(state.st_mode));
    EXPECT_EQ(readFile(w.dir.file("real_info.txt")), "2\n");
}

} // namespace
