// The front-end stand-ins srcscan, srcweave and srcmap, run as annotool runs them: argument
// files and call scripts in the temp folder, output files beside them.
#include "support_platform.h"
#include "test_process.h"

#include <goalcov/xml_namespaces.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

using namespace platformtest;

namespace {

// Lines matter: the tests below name them.
const char* const kUnit = "#include \"config.h\"\n"                            // 1
                          "\n"                                                 // 2
                          "static inline int twice(int v) { return 2 * v; }\n" // 3
                          "\n"                                                 // 4
                          "int classify(int v)\n"                              // 5
                          "{\n"                                                // 6
                          "  int r = 0;\n"                                     // 7
                          "  if (v < LIMIT)\n"                                 // 8
                          "    r = -1;\n"                                      // 9
                          "  else if (v == 0) r = 0;\n"                        // 10
                          "  else {\n"                                         // 11
                          "    r = twice(v);\n"                                // 12
                          "  }\n"                                              // 13
                          "  for (int i = 0; i < 2; i++) r += i;\n"            // 14
                          "  while (r > 100) r /= 2;\n"                        // 15
                          "  switch (v) {\n"                                   // 16
                          "    case 1: r += 10; break;\n"                      // 17
                          "    case 2:\n"                                      // 18
                          "    default: r += 20;\n"                            // 19
                          "  }\n"                                              // 20
                          "  return r + OFFSET; /* } */\n"                     // 21
                          "}\n";                                               // 22

// Fixture for the whole pipeline on the classify unit; every test gets its own temporary folder,
// and the unit id contains a dot so that observer naming is exercised.
class FrontEndTools : public ::testing::Test
{
protected:
    // folder is declared before unit, so it is constructed first and folder.path() is ready when
    // unit's constructor makes its folders under it; swapping the two declarations would break
    // this.
    FrontEndTools() : unit(folder.path(), "classify.c", "classify_c7.1") {}

    void annotate(const std::string& source = kUnit)
    {
        // First uid 40, so the items get TC40 to TC53.
        unit.writeInputs(source, 40);
        // A fatal assertion here only leaves this helper, so callers wrap annotate in
        // ASSERT_NO_FATAL_FAILURE; on failure all three tool outputs are printed.
        ASSERT_EQ(unit.runAll(), 0)
            << readFile(unit.temp + "/out1_ssc.txt") << readFile(unit.temp + "/out2_swv.txt")
            << readFile(unit.temp + "/out4_smp.txt");
    }

    XmlFile& annoInfo()
    {
        // AnnoInfo.xml is parsed on the first call only and then shared, so this must not be
        // called before annotate has written the file.
        if (!anno) {
            anno.reset(new XmlFile(unit.annoInfoPath()));
            // The prefix ca is bound to the base namespace so that the XPath queries can name its
            // elements.
            anno->bind("ca", BaseNamespaceUri);
        }
        return *anno;
    }

    // Compiles the given C files with the unit's options; returns the compiler's status.
    int compile(const std::vector<std::string>& files, const std::string& program,
                std::string& messages)
    {
        // The include folder and OFFSET=3 repeat the unit's option lines so the code compiles as
        // srcscan saw it; "-x c" makes gcc treat each file as C.
        std::string command = "gcc -Wall -Wextra -I " + shellQuote(unit.includeFolder) +
                              " -DOFFSET=3 -o " + shellQuote(program);
        for (const auto& file : files)
            command += " -x c " + shellQuote(file);
        const std::string log = folder.path() + "/compile.txt";
        // Output goes to a log, so the caller can demand that it be empty.
        int status = runShell(command + " > " + shellQuote(log) + " 2>&1");
        messages = readFile(log);
        return status;
    }

    TempFolder folder;
    FrontEndUnit unit;
    // Empty until annoInfo's first call.
    std::unique_ptr<XmlFile> anno;
};

TEST_F(FrontEndTools, AnnotationListsEveryItemWithConsecutiveUids)
{
    ASSERT_NO_FATAL_FAILURE(annotate());
    XmlFile& xml = annoInfo();
    ASSERT_TRUE(xml.ok());
    // ca is declared on the root itself, where goalgen looks for it.
    EXPECT_EQ(xml.text("/*/namespace::*[name()='ca']"), BaseNamespaceUri);
    // 14 items in all: 1 function, 6 statement blocks, 4 decisions and 3 switch cases.
    EXPECT_EQ(xml.count("/ca:*/ca:Definitions"), 1);
    EXPECT_EQ(xml.count("/ca:*/ca:TestCases/*"), 14);
    EXPECT_EQ(xml.count("/ca:*/ca:TestCases/ca:FC/ca:Info"), 1);
    EXPECT_EQ(xml.count("/ca:*/ca:TestCases/ca:STM/ca:Info"), 6);
    EXPECT_EQ(xml.count("/ca:*/ca:TestCases/ca:DC/ca:Info"), 4);
    EXPECT_EQ(xml.count("/ca:*/ca:TestCases/ca:SC/ca:Info"), 3);

    std::vector<std::string> expectedUids;
    // The uids run from firstUid 40 without a gap in document order, TC40 to TC53.
    for (int uid = 40; uid < 54; ++uid)
        expectedUids.push_back("TC" + std::to_string(uid));
    EXPECT_EQ(xml.texts("//ca:Info/@uid"), expectedUids);

    // Expressions are kept as written, with the macro LIMIT unexpanded, and lines are those of
    // kUnit.
    EXPECT_EQ(xml.texts("//ca:DC/ca:Info/@expr"),
              (std::vector<std::string>{"v < LIMIT", "v == 0", "i < 2", "r > 100"}));
    // Each decision lies on the line of its own if, for or while; the else if is counted on its
    // own line, not on that of the first if.
    EXPECT_EQ(xml.texts("//ca:DC/ca:Info/@lineNr"),
              (std::vector<std::string>{"8", "10", "14", "15"}));
    // Case labels are named by their label text; case 2 falls through to default yet still counts
    // as an item of its own.
    EXPECT_EQ(xml.texts("//ca:SC/ca:Info/@expr"),
              (std::vector<std::string>{"case 1", "case 2", "default"}));
    // The function item sits on the line of its name, not of its opening brace.
    EXPECT_EQ(xml.text("//ca:FC/ca:Info/@lineNr"), "5");
    // Function body: the declaration with initializer, if, for, while, switch and return.
    EXPECT_EQ(xml.count("//ca:STM[ca:Info/@lineNr='6']/ca:Statement"), 6);
    // The else block holds the single statement r = twice(v).
    EXPECT_EQ(xml.count("//ca:STM[ca:Info/@lineNr='11']/ca:Statement"), 1);
    // A branch body written without braces is a block of one statement.
    EXPECT_EQ(xml.count("//ca:STM[ca:Info/@lineNr='9']/ca:Statement"), 1);

    // Every item is owned by classify; twice is not instrumented and so owns none.
    EXPECT_EQ(xml.count("//ca:Info[ca:tlFunction/@name='classify']"), 14);
    // srcFile is the full path under "base dir", the folder given in CodeGeneration.xml plus the
    // file name.
    EXPECT_EQ(xml.count("//ca:Info[@srcFile='" + unit.sourcePath + "']"), 14);
    // Positions name the report copy rc_<unitId>, matching rep_file_name in CodeGeneration.xml.
    EXPECT_EQ(xml.count("//ca:Info/ca:Position[@srcFile='rc_classify_c7.1']"), 14);

    // Observers: distinct members of one C object, even from a unit id with a dot.
    std::set<std::string> observers;
    for (const auto& name : xml.texts("//ca:Info/@obsName")) {
        // The dot of classify_c7.1 must appear as an underscore, since goalBlock uses the name as
        // a C object before ".prop".
        EXPECT_TRUE(std::regex_match(name, std::regex("classify_c7_1_obs_o[0-9]+"))) << name;
        observers.insert(name);
    }
    // Fourteen distinct names: no two items share an observer.
    EXPECT_EQ(observers.size(), 14u);
}

TEST_F(FrontEndTools, SideFilesOfTheRun)
{
    ASSERT_NO_FATAL_FAILURE(annotate());
    // srcweave's copy and the report copy are the user's text unchanged.
    EXPECT_EQ(readFile(unit.work + "/__srcweave_1"), kUnit);
    EXPECT_EQ(readFile(unit.reportCopyPath()), kUnit);
    // srcmap filled the list runSrcmap left empty, and only with classify, since the static inline
    // twice is not instrumented.
    EXPECT_EQ(readFile(unit.temp + "/tl_functions.txt"), "classify\n");

    XmlFile skipped(unit.notInstrumentedPath());
    skipped.bind("ar", BaseNamespaceUri);
    ASSERT_TRUE(skipped.ok());
    // twice is the one skipped entity, recorded as a function item on its own line with the full
    // source path.
    EXPECT_EQ(skipped.count("//ar:NotAnnotatedEntities/ar:NotAnnotatedEntity"), 1);
    EXPECT_EQ(skipped.text("//ar:NotAnnotatedEntity/@kind"), "FC");
    EXPECT_EQ(skipped.text("//ar:NotAnnotatedEntity/@functionname"), "twice");
    EXPECT_EQ(skipped.text("//ar:NotAnnotatedEntity/@line"), "3");
    EXPECT_EQ(skipped.text("//ar:NotAnnotatedEntity/@filename"), unit.sourcePath);
}

TEST_F(FrontEndTools, SrcweaveNeedsTheScanResult)
{
    // srcscan never runs, so SrcscanOut.xml is missing when srcweave starts; the check on
    // __srcweave_1 shows srcweave stops before writing its copy.
    unit.writeInputs(kUnit, 0);
    EXPECT_NE(unit.runSrcweave(), 0);
    EXPECT_NE(
        readFile(unit.temp + "/out2_swv.txt").find("srcweave: cannot read the srcscan output"),
        std::string::npos);
    EXPECT_FALSE(exists(unit.work + "/__srcweave_1"));
}

// A failure that is not the user's code names the path and the system's reason in the tool's
// output file, where annotool's message sends the user.
TEST(FrontEndToolFailures, OutputFileNamesPathAndSystemReason)
{
    struct Case
    {
        const char* name;
        // Makes the tool fail; returns what it wrote and sets the line it must have written.
        std::function<std::string(FrontEndUnit&, std::string&)> run;
    };
    // A comment of 8000 characters makes the source far larger than 4096 bytes, so writing
    // srcmap's annotated copy must cross the limit used below, which the expected message reports
    // as EFBIG.
    const std::string bigUnit =
        "/*" + std::string(8000, '-') + "*/\nint f(int a)\n{\n  return a;\n}\n";
    const Case cases[] = {
        {"srcscan without its unit entry",
         [](FrontEndUnit& unit, std::string& expected) {
             // Removing the unit's list makes srcscan's read fail with ENOENT.
             std::filesystem::remove(unit.work + "/CodeGeneration.xml");
             EXPECT_NE(unit.runSrcscan(), 0);
             // The expected text ends with a newline, so the message must end right after the
             // system's reason.
             expected = "srcscan: cannot read " + unit.work +
                        "/CodeGeneration.xml: " + std::strerror(ENOENT) + "\n";
             return readFile(unit.temp + "/out1_ssc.txt");
         }},
        {"srcscan without a compiler",
         [](FrontEndUnit& unit, std::string& expected) {
             // A first normal run writes args1_srcscan.txt, which the direct run below reuses.
             EXPECT_EQ(unit.runSrcscan(), 0);
             // PATH names a folder that does not exist, so looking up gcc fails with ENOENT;
             // started directly rather than through a call script, the tool's message lands in the
             // captured standard error.
             const std::vector<std::string> environment = {"PATH=" + unit.base + "/no_such_folder"};
             testsupport::ProcessOptions options;
             options.environment = &environment;
             testsupport::ProcessResult result = testsupport::runProcess(
                 {binDir() + "/srcscan", "--options_file", unit.temp + "/args1_srcscan.txt"},
                 options);
             EXPECT_EQ(result.status, 1);
             expected = std::string("srcscan: cannot run gcc: ") + std::strerror(ENOENT) + "\n";
             return result.err;
         }},
        {"srcweave reading a folder as its source",
         [](FrontEndUnit& unit, std::string& expected) {
             EXPECT_EQ(unit.runSrcscan(), 0);
             // Replacing the source file with a folder of the same name makes srcweave's open fail
             // with EISDIR.
             std::filesystem::remove(unit.sourcePath);
             std::filesystem::create_directory(unit.sourcePath);
             EXPECT_NE(unit.runSrcweave(), 0);
             expected = "srcweave: cannot open source file " + unit.sourcePath + ": " +
                        std::strerror(EISDIR) + "\n";
             return readFile(unit.temp + "/out2_swv.txt");
         }},
        {"srcmap on a full disk",
         [&bigUnit](FrontEndUnit& unit, std::string& expected) {
             // The large unit replaces the small one before any pass runs.
             unit.writeInputs(bigUnit, 0);
             EXPECT_EQ(unit.runSrcscan(), 0);
             EXPECT_EQ(unit.runSrcweave(), 0);
             std::string errors;
             // srcmap alone runs under the 4096-byte file size limit and must come back with 1;
             // errors explains a failure of the helper itself.
             EXPECT_EQ(testsupport::runWithFileSizeLimit([&unit] { return unit.runSrcmap(); }, 4096,
                                                         errors),
                       1)
                 << errors;
             expected = "srcmap: cannot write " + unit.annotatedCodePath() + ": " +
                        std::strerror(EFBIG) + "\n";
             return readFile(unit.temp + "/out4_smp.txt");
         }},
    };
    // Each case gets its own folder, so a broken input in one cannot leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        FrontEndUnit unit(folder.path(), "u.c", "u_c");
        // A small valid unit to start from, which a case may overwrite.
        unit.writeInputs("int f(int a)\n{\n  return a;\n}\n", 0);
        std::string expected;
        // run fills expected as it goes; only afterwards is the output searched for it, anywhere
        // in the text.
        const std::string output = c.run(unit, expected);
        EXPECT_NE(output.find(expected), std::string::npos) << output;
    }
}

TEST_F(FrontEndTools, NotInstrumentedListIsPresentWhenEmpty)
{
    // f holds no inline function, so nothing is skipped, yet the list element must still be
    // written.
    ASSERT_NO_FATAL_FAILURE(annotate("int f(int a)\n{\n  return a;\n}\n"));
    XmlFile skipped(unit.notInstrumentedPath());
    skipped.bind("ar", BaseNamespaceUri);
    // The root's name is left open; only its namespace, bound as ar, is checked.
    EXPECT_EQ(skipped.count("/ar:*/ar:NotAnnotatedEntities"), 1);
    EXPECT_EQ(skipped.count("//ar:NotAnnotatedEntity"), 0);
}

// The goal block goalgen appends (single form), built from the code annotation: one goal
// per item, two per decision (false outcome first), statement goals take the count.
std::string goalBlock(XmlFile& xml, std::map<std::string, std::string>& goalNames)
{
    // Example: items FC, STM, DC give QEV_G1 for the function, QEV_G2 for the block, and QEV_G3
    // and QEV_G4 for the decision's false and true outcomes.
    std::string declarations, transfers, reports;
    int goal = 1;
    const int items = xml.count("/ca:*/ca:TestCases/*");
    for (int i = 1; i <= items; ++i) {
        // XPath positions count from 1, hence the loop bounds.
        const std::string item = "/ca:*/ca:TestCases/*[" + std::to_string(i) + "]";
        // local-name yields the item kind without its prefix, e.g. DC.
        const std::string kind = xml.text("local-name(" + item + ")");
        const std::string obs = xml.text(item + "/ca:Info/@obsName");
        const std::string uid = xml.text(item + "/ca:Info/@uid");
        // A decision gets two goals and every other item one; for classify that is 14 items plus
        // 4, so 18 goals.
        const int goals = kind == "DC" ? 2 : 1;
        // goal advances across items, so the numbering continues through the whole list.
        for (int j = 1; j <= goals; ++j, ++goal) {
            const std::string var = "QEV_G" + std::to_string(goal);
            // prop1 pairs with a decision's false outcome and prop2 with its true one, both
            // members of the item's observer object.
            const std::string prop = obs + ".prop" + std::to_string(j);
            // Records which item, and for decisions which outcome, each variable stands for, so
            // dumped lines can be mapped back to uids.
            goalNames[var] = kind == "DC" ? uid + (j == 1 ? ":false" : ":true") : uid;
            declarations += "QEV_UINT32 " + var + " = 0;\n";
            // A statement goal copies the observer's count and other goals record only 1; either
            // way the observer property is cleared afterwards.
            transfers +=
                kind == "STM"
                    ? "  if (" + prop + ") {" + var + " = " + prop + "; " + prop + " = 0;}\n"
                    : "  if (" + prop + ") {" + var + " = 1; " + prop + " = 0;}\n";
            // Only goals above 0 are reported, and each is reset after its report.
            reports += "  if (" + var + " > 0) {\n    dump_fn(\"coverage.txt\", \"" + var + "\", " +
                       var + ", tcase_number); " + var + " = 0; }\n";
        }
    }
    // The dummy QEV_dummyG0 entry is dumped first with count 0, ahead of any goal.
    return "\n\n/* ---------------------------------- */\n/* Declaration of new goal variables. "
           "*/\n"
           "/* ---------------------------------- */\n\n" +
           declarations + "\nextern void dump_fn(const char*, const char*, unsigned int, int);\n" +
           "void unit_eval(int tcase_number) {\n  dump_fn(\"coverage.txt\", \"QEV_dummyG0\", 0, "
           "tcase_number);\n" +
           transfers + "\n" + reports + "}\n\n";
}

TEST_F(FrontEndTools, InstrumentedCodeWithGoalBlockRecordsWhatRan)
{
    ASSERT_NO_FATAL_FAILURE(annotate());
    std::map<std::string, std::string> goalNames;
    const std::string goalFile = folder.path() + "/classify_goals.c";
    // The goal block follows srcmap's annotated code in one file.
    writeFile(goalFile, readFile(unit.annotatedCodePath()) + goalBlock(annoInfo(), goalNames));
    const std::string driver = folder.path() + "/driver.c";
    // The driver's dump_fn prints its four arguments on one line, and main calls classify(1) and
    // then unit_eval with test case 7.
    writeFile(
        driver,
        "#include <stdio.h>\n"
        "int classify(int v);\nvoid unit_eval(int tcase_number);\n"
        "void dump_fn(const char* file, const char* name, unsigned int count, int tc) {\n"
        "  printf(\"%s %s %u %d\\n\", file, name, count, tc);\n}\n"
        "int main(void) { printf(\"result %d\\n\", classify(1)); unit_eval(7); return 0; }\n");
    std::string messages;
    const std::string program = folder.path() + "/classify_test";
    ASSERT_EQ(compile({goalFile, driver}, program, messages), 0) << messages;
    // -Wall -Wextra must stay silent on the instrumented file.
    EXPECT_EQ(messages, "") << "the instrumentation must not add warnings";

    const std::string dump = folder.path() + "/dump.txt";
    // Only standard output goes to the dump; a nonzero exit fails the test at once.
    ASSERT_EQ(runShell(shellQuote(program) + " > " + shellQuote(dump)), 0);
    std::istringstream lines(readFile(dump));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "result 16"); // the program still computes what it did before
    std::getline(lines, line);
    // The dummy entry comes before any goal, with count 0 and test case 7.
    EXPECT_EQ(line, "coverage.txt QEV_dummyG0 0 7");
    std::map<std::string, std::string> reached;
    // Each remaining line is one reached goal; its variable is mapped through goalNames to a uid,
    // with :false or :true for decisions.
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string file, var, count, testcase;
        fields >> file >> var >> count >> testcase;
        // Every goal is reported for the test case unit_eval was given.
        EXPECT_EQ(testcase, "7");
        reached[goalNames[var]] = count;
    }
    // classify(1): both ifs false, else block, two loop rounds, while false, case 1.
    const std::map<std::string, std::string> expected = {
        {"TC40", "1"},       {"TC41", "1"},      {"TC42:false", "1"}, {"TC44:false", "1"},
        {"TC46", "1"},       {"TC47:true", "1"}, {"TC47:false", "1"}, {"TC48", "2"},
        {"TC49:false", "1"}, {"TC51", "1"}};
    // Trace of classify(1): r = twice(1) = 2, the loop adds 0 and 1 for 3, case 1 adds 10 for 13
    // and OFFSET makes 16. i < 2 is true twice and false once, so TC47 has both outcomes at 1
    // while the for body TC48 counts 2; unreached items are absent.
    EXPECT_EQ(reached, expected);
}

TEST_F(FrontEndTools, LineDirectivesPointAtTheUsersLines)
{
    // The unused variables on the third and fifth lines draw -Wall warnings, which must name the
    // user's file and those lines.
    ASSERT_NO_FATAL_FAILURE(annotate("int f(int a)\n"         // 1
                                     "{\n"                    // 2
                                     "  int unused_one;\n"    // 3
                                     "  if (a > 0) {\n"       // 4
                                     "    int unused_two;\n"  // 5
                                     "    return 1;\n"        // 6
                                     "  }\n"                  // 7
                                     "  while (a < 0) a++;\n" // 8
                                     "  return 0;\n"          // 9
                                     "}\n"));                 // 10
    const std::string code = readFile(unit.annotatedCodePath());
    const std::string file = folder.path() + "/f_goals.c";
    // What follows the instrumented code keeps its own line numbers in the same file.
    const int codeLines = static_cast<int>(std::count(code.begin(), code.end(), '\n'));
    // The appended text starts with a newline, so the erroneous line is physical line codeLines +
    // 2; with 40 code lines it would be reported at 42, under the source path.
    writeFile(file, code + "\nint broken = ;\n");
    std::string messages;
    // The syntax error makes gcc fail; -c with /dev/null keeps only the diagnostics.
    EXPECT_NE(runShell("gcc -Wall -c -o /dev/null " + shellQuote(file) + " > " +
                       shellQuote(folder.path() + "/m.txt") + " 2>&1"),
              0);
    messages = readFile(folder.path() + "/m.txt");
    // Warnings are located in the user's source through the annotated code's line directives.
    EXPECT_NE(messages.find(unit.sourcePath + ":3:"), std::string::npos) << messages;
    EXPECT_NE(messages.find(unit.sourcePath + ":5:"), std::string::npos) << messages;
    EXPECT_NE(messages.find(unit.sourcePath + ":" + std::to_string(codeLines + 2) + ":"),
              std::string::npos)
        << messages;
}

// One source with a spliced literal, plus the lines srcmap must report for the function body and
// its single if.
struct SpliceCase
{
    const char* name;
    const char* source;
    int body;     // the function body's first line; it ends two lines below the decision
    int decision; // the line of the if, whose return is a one-line block
};

// Empty fixture: each parameter is one splice case.
class SrcmapLineSplices : public ::testing::TestWithParam<SpliceCase>
{
};

// A backslash-newline inside a literal continues the literal on the next line; the items after
// it keep the user's line numbers.
TEST_P(SrcmapLineSplices, LaterItemsKeepTheirLines)
{
    TempFolder folder;
    FrontEndUnit unit(folder.path(), "u.c", "u_c");
    unit.writeInputs(GetParam().source, 0);
    ASSERT_EQ(unit.runAll(), 0) << readFile(unit.temp + "/out1_ssc.txt")
                                << readFile(unit.temp + "/out4_smp.txt");
    XmlFile anno(unit.annoInfoPath());
    anno.bind("ca", BaseNamespaceUri);
    const std::string body = std::to_string(GetParam().body),
                      decision = std::to_string(GetParam().decision);
    // Exactly one decision, on the if's line; the two blocks are the body and the if's one-line
    // return.
    EXPECT_EQ(anno.texts("//ca:DC/ca:Info/@lineNr"), (std::vector<std::string>{decision}));
    EXPECT_EQ(anno.texts("//ca:STM/ca:Info/@lineNr"), (std::vector<std::string>{body, decision}));
    // The body ends two lines below the if, at its closing brace, and the one-line block ends
    // where it starts.
    EXPECT_EQ(anno.texts("//ca:STM/ca:Info/ca:Position/@endLineNr"),
              (std::vector<std::string>{std::to_string(GetParam().decision + 2), decision}));
}

// In "string" the blank first line puts the body at 3 and the literal on 4 and 5, so the if is on
// 6 and the closing brace on 8; "string_crlf" repeats it with a backslash before CRLF, and
// "directive" splices the #define instead, moving the body to 4 and the if to 5.
INSTANTIATE_TEST_SUITE_P(
    Literals, SrcmapLineSplices,
    ::testing::Values(
        SpliceCase{"string",
                   "\nint f(int a)\n{\n  const char* s = \"one \\\ntwo\";\n  if (a) return s[0];\n "
                   " return 0;\n}\n",
                   3, 6},
        SpliceCase{"char",
                   "\nint f(int a)\n{\n  char c = '\\\nx';\n  if (a) return c;\n  return 0;\n}\n",
                   3, 6},
        SpliceCase{"string_crlf",
                   "\r\nint f(int a)\r\n{\r\n  const char* s = \"one \\\r\ntwo\";\r\n  if (a) "
                   "return s[0];\r\n"
                   "  return 0;\r\n}\r\n",
                   3, 6},
        SpliceCase{
            "directive",
            "#define S \"one \\\ntwo\"\nint f(int a)\n{\n  if (a) return S[0];\n  return 0;\n}\n",
            4, 5}),
    [](const ::testing::TestParamInfo<SpliceCase>& info) { return std::string(info.param.name); });

// Instrumented code and goal block together compile without a single diagnostic.
void expectCompilesCleanly(const TempFolder& folder, const FrontEndUnit& unit)
{
    XmlFile anno(unit.annoInfoPath());
    anno.bind("ca", BaseNamespaceUri);
    std::map<std::string, std::string> goalNames;
    const std::string file = folder.path() + "/u_goals.c";
    writeFile(file, readFile(unit.annotatedCodePath()) + goalBlock(anno, goalNames));
    const std::string log = folder.path() + "/log.txt";
    // -std=gnu11 selects GNU C, whose extensions, such as case ranges, the units use.
    EXPECT_EQ(runShell("gcc -std=gnu11 -Wall -Wextra -c -o /dev/null " + shellQuote(file) + " > " +
                       shellQuote(log) + " 2>&1"),
              0);
    // An empty log, not only status 0, shows there was no warning either.
    EXPECT_EQ(readFile(log), "");
}

struct CleanCase
{
    const char* name;
    const char* source;
};

class SrcmapOutputCompilesCleanly : public ::testing::TestWithParam<CleanCase>
{
};

// Instrumented code and goal block together must compile without a single new diagnostic.
TEST_P(SrcmapOutputCompilesCleanly, WithGoalBlock)
{
    TempFolder folder;
    FrontEndUnit unit(folder.path(), "u.c", "u_c");
    unit.writeInputs(GetParam().source, 5);
    ASSERT_EQ(unit.runAll(), 0) << readFile(unit.temp + "/out1_ssc.txt")
                                << readFile(unit.temp + "/out4_smp.txt");
    expectCompilesCleanly(folder, unit);
}

// Braces and comment markers inside literals and comments must not open blocks, the inactive
// #ifdef branch holds a second pick, and no_function has no items, so goalBlock emits only the
// dummy dump and no goal variables. Names use underscores because gtest parameter names may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Units, SrcmapOutputCompilesCleanly,
    ::testing::Values(
        CleanCase{"file_scope_conditionals",
                  "#ifdef NOT_DEFINED\nint pick(int a) { if (a) return 1; return 0; }\n#else\n"
                  "int pick(int a) { while (a > 3) a--; return a; }\n#endif\n"},
        CleanCase{"byte_order_mark",
                  "\xEF\xBB\xBF#include <stddef.h>\nint f(int a) { if (a) return 1; return 0; }\n"},
        CleanCase{"no_function", "const int table[] = { 1, 2 };\nint get(void);\n"},
        CleanCase{"empty_and_nested_blocks", "void noop(void) {}\nint nest(int a) { { { a++; } } "
                                             "for (;;) { if (a) break; } return a; }\n"},
        CleanCase{"tricky_syntax",
                  "#include <string.h>\n"
                  "#define MAX(a, b) ((a) > (b) ? (a) : (b))\n"
                  "#define STR \"/* not a comment\"\n"
                  "typedef struct __attribute__((packed)) { int a; char b; } packed_t;\n"
                  "struct node { struct node* next; int (*fn)(int); };\n"
                  "static const char* names[] = { \"a{\", \"b}\", \"c\\\"}\" };\n"
                  "static int helper(int x) __attribute__((unused));\n"
                  "static int helper(int x) { return x; }\n"
                  "int walk(struct node* n, const char* s)\n"
                  "{\n"
                  "  int count = 0; // }\n"
                  "  char c = '}';\n"
                  "  packed_t p = { 1, 'x' };\n"
                  "  for (;;) {\n"
                  "    if (!n) break;\n"
                  "    count += n->fn ? n->fn(count) : 0;\n"
                  "    n = n->next;\n"
                  "  }\n"
                  "  do count--; while (count > 10);\n"
                  "  while (*s) {\n"
                  "    switch (*s++) {\n"
                  "      case '{': { count++; break; }\n"
                  "      case 'a' ... 'z': count += 2; break;\n"
                  "      default:\n"
                  "        if (c == '}') continue; else goto done;\n"
                  "    }\n"
                  "  }\n"
                  "done:\n"
                  "  if (count < 0)\n"
                  "    if (p.a) count = 0;\n"
                  "    else count = -count;\n"
                  "  (void)names; (void)strlen(STR);\n"
                  "  return MAX(count, p.b == 'x' ? 1 : 0);\n"
                  "}\n"}),
    [](const ::testing::TestParamInfo<CleanCase>& info) { return std::string(info.param.name); });

struct LinkageCase
{
    const char* name;
    const char* source;
    bool wovenOnly; // a plain block, which no C compiler takes: handed to srcmap alone
    // The expected text of tl_functions.txt, one name per line.
    const char* functions;
    // Lines of the function items and of the decision items, in document order.
    std::vector<std::string> functionLines, decisionLines;
};

class SrcmapLinkageBlocks : public ::testing::TestWithParam<LinkageCase>
{
};

// The functions inside `extern "C" { }` are instrumented as if they stood at file scope.
TEST_P(SrcmapLinkageBlocks, FunctionsInsideAreInstrumented)
{
    const LinkageCase& c = GetParam();
    TempFolder folder;
    FrontEndUnit unit(folder.path(), "u.c", "u_c");
    // A woven-only source could not pass srcscan's compile, so scan and weave run on a one-line
    // declaration and the real text then replaces the woven copy, which srcmap alone reads.
    unit.writeInputs(c.wovenOnly ? "int placeholder;\n" : c.source, 0);
    ASSERT_EQ(unit.runSrcscan(), 0) << readFile(unit.temp + "/out1_ssc.txt");
    ASSERT_EQ(unit.runSrcweave(), 0);
    if (c.wovenOnly)
        writeFile(unit.work + "/__srcweave_1", c.source);
    ASSERT_EQ(unit.runSrcmap(), 0) << readFile(unit.temp + "/out4_smp.txt");
    // tl_functions.txt lists every function srcmap found, in order, including those inside linkage
    // blocks.
    EXPECT_EQ(readFile(unit.temp + "/tl_functions.txt"), c.functions);
    XmlFile anno(unit.annoInfoPath());
    anno.bind("ca", BaseNamespaceUri);
    EXPECT_EQ(anno.texts("//ca:FC/ca:Info/@lineNr"), c.functionLines);
    EXPECT_EQ(anno.texts("//ca:DC/ca:Info/@lineNr"), c.decisionLines);
    // A source gcc cannot compile skips the compile check.
    if (!c.wovenOnly)
        expectCompilesCleanly(folder, unit);
}

// In C __cplusplus is undefined, so gcc never sees the guarded extern "C" lines while srcmap reads
// them as written; in the second case the initializer and compound-literal braces must not be
// taken for function bodies, and after, on the last line, is found once the block has closed.
// plain_and_nested_blocks nests one block inside another on a single line.
INSTANTIATE_TEST_SUITE_P(
    Units, SrcmapLinkageBlocks,
    ::testing::Values(LinkageCase{"header_guard",
                                  "#include <stddef.h>\n"                   // 1
                                  "#ifdef __cplusplus\n"                    // 2
                                  "extern \"C\" {\n"                        // 3
                                  "#endif\n"                                // 4
                                  "\n"                                      // 5
                                  "int first(int a)\n"                      // 6
                                  "{\n"                                     // 7
                                  "  if (a) return 1;\n"                    // 8
                                  "  return 0;\n"                           // 9
                                  "}\n"                                     // 10
                                  "\n"                                      // 11
                                  "static int second(void) { return 2; }\n" // 12
                                  "int use(void) { return second(); }\n"    // 13
                                  "#ifdef __cplusplus\n"                    // 14
                                  "}\n"                                     // 15
                                  "#endif\n",                               // 16
                                  false,
                                  "first\nsecond\nuse\n",
                                  {"6", "12", "13"},
                                  {"8"}},
                      LinkageCase{"guard_with_nested_initializers",
                                  "#if defined(__cplusplus)\n"   // 1
                                  "extern \"C\"\n"               // 2
                                  "{\n"                          // 3
                                  "#endif\n"                     // 4
                                  "struct pair { int a, b; };\n" // 5
                                  "static const struct pair pairs[] = { {1, 2}, { .a = 3, .b = "
                                  "(int)(4.0) } };\n"                                // 6
                                  "static const int* extra = (const int[]){5, 6};\n" // 7
                                  "int sum(void)\n"                                  // 8
                                  "{\n"                                              // 9
                                  "  int s = extra[0];\n"                            // 10
                                  "  for (unsigned i = 0; i < sizeof pairs / sizeof pairs[0]; i++) "
                                  "s += pairs[i].a;\n"                                   // 11
                                  "  return s;\n"                                        // 12
                                  "}\n"                                                  // 13
                                  "#if defined(__cplusplus)\n"                           // 14
                                  "} /* extern \"C\" */\n"                               // 15
                                  "#endif\n"                                             // 16
                                  "int after(int x) { while (x > 0) x--; return x; }\n", // 17
                                  false,
                                  "sum\nafter\n",
                                  {"8", "17"},
                                  {"11", "17"}},
                      LinkageCase{"plain_and_nested_blocks",
                                  "extern \"C\" {\n"                                            // 1
                                  "int one(void) { return 1; }\n"                               // 2
                                  "extern \"C\" { int two(int a) { if (a) a++; return a; } }\n" // 3
                                  "}\n"                                                         // 4
                                  "int three(void) { return 3; }\n",                            // 5
                                  true,
                                  "one\ntwo\nthree\n",
                                  {"2", "3", "5"},
                                  {"3"}}),
    [](const ::testing::TestParamInfo<LinkageCase>& info) { return std::string(info.param.name); });

struct NameCase
{
    const char* name;
    const char* source;
    std::vector<std::string> functions; // instrumented, in order
    std::vector<std::string> skipped;   // inline ones, in order
};

class SrcmapFunctionNames : public ::testing::TestWithParam<NameCase>
{
};

// A function and every item in it are named after its declarator's name, whatever macros and
// attributes stand around it.
TEST_P(SrcmapFunctionNames, NameComesFromTheDeclarator)
{
    const NameCase& c = GetParam();
    TempFolder folder;
    FrontEndUnit unit(folder.path(), "u.c", "u_c");
    unit.writeInputs(c.source, 0);
    ASSERT_EQ(unit.runAll(), 0) << readFile(unit.temp + "/out1_ssc.txt")
                                << readFile(unit.temp + "/out4_smp.txt");
    std::string list;
    for (const std::string& function : c.functions)
        list += function + "\n";
    // tl_functions.txt lists the instrumented functions in source order, one per line.
    EXPECT_EQ(readFile(unit.temp + "/tl_functions.txt"), list);
    XmlFile anno(unit.annoInfoPath());
    anno.bind("ca", BaseNamespaceUri);
    // Each function item's expr is the bare name.
    EXPECT_EQ(anno.texts("//ca:FC/ca:Info/@expr"), c.functions);
    const std::vector<std::string> owners = anno.texts("//ca:Info/ca:tlFunction/@name");
    // Compared as sets: every item belongs to one of the listed functions and each listed function
    // owns at least one item.
    EXPECT_EQ(std::set<std::string>(owners.begin(), owners.end()),
              std::set<std::string>(c.functions.begin(), c.functions.end()));
    XmlFile skipped(unit.notInstrumentedPath());
    skipped.bind("ar", BaseNamespaceUri);
    // Skipped functions: twice in static_inline, none in the other cases.
    EXPECT_EQ(skipped.texts("//ar:NotAnnotatedEntity/@functionname"), c.skipped);
    expectCompilesCleanly(folder, unit);
}

// The name is the identifier right before the parameter list of the innermost declarator: an
// export macro's argument is the return type, and pick in int (*pick(int x))(int) wins over the
// trailing (int). macro_after_parameter_list puts an empty macro between ')' and the body, and a
// static function that is not inline, such as negate, is instrumented.
INSTANTIATE_TEST_SUITE_P(
    Declarators, SrcmapFunctionNames,
    ::testing::Values(NameCase{"export_macro_with_type",
                               "#define YAML_DECLARE(type) type\n"
                               "typedef struct { int ready; } yaml_parser_t;\n"
                               "YAML_DECLARE(int) yaml_parser_initialize(yaml_parser_t *parser)\n"
                               "{\n  if (!parser) return 0;\n  parser->ready = 1;\n  return 1;\n}\n"
                               "YAML_DECLARE(void)\nyaml_parser_delete(yaml_parser_t *parser)\n"
                               "{\n  parser->ready = 0;\n}\n",
                               {"yaml_parser_initialize", "yaml_parser_delete"},
                               {}},
                      NameCase{"export_macro_with_pointer_type",
                               "#define CJSON_PUBLIC(type) type\n"
                               "typedef struct cJSON { int type; } cJSON;\n"
                               "static cJSON item;\n"
                               "CJSON_PUBLIC(cJSON *) cJSON_Parse(const char *value)\n"
                               "{\n  return value ? &item : 0;\n}\n"
                               "CJSON_PUBLIC(int) cJSON_IsNull(const cJSON * const node)\n"
                               "{\n  return node && node->type == 0;\n}\n",
                               {"cJSON_Parse", "cJSON_IsNull"},
                               {}},
                      NameCase{"static_inline",
                               "static inline int twice(int v) { return 2 * v; }\n"
                               "int four(int v) { return twice(twice(v)); }\n",
                               {"four"},
                               {"twice"}},
                      NameCase{"attribute_first",
                               "__attribute__((unused)) static int f(int a)\n{\n  return a;\n}\n",
                               {"f"},
                               {}},
                      NameCase{
                          "returns_function_pointer",
                          "#define API(type) type\n"
                          "static int negate(int v) { return -v; }\n"
                          "int (*pick(int x))(int)\n{\n  if (x) return negate;\n  return 0;\n}\n"
                          "API(int) (*pick_again(void))(int)\n{\n  return pick(1);\n}\n",
                          {"negate", "pick", "pick_again"},
                          {}},
                      NameCase{"returns_array_pointer",
                               "static int table[2][3];\n"
                               "int (*row(int i))[3]\n{\n  return &table[i];\n}\n",
                               {"row"},
                               {}},
                      NameCase{"macro_after_parameter_list",
                               "#define NOEXCEPT\n"
                               "int f(void) NOEXCEPT\n{\n  return 1;\n}\n"
                               "int g(int a) NOEXCEPT { if (a) return f(); return 0; }\n",
                               {"f", "g"},
                               {}},
                      // A macro in the place of a structure's tag opens no function.
                      NameCase{"macro_in_tag_place",
                               "#define ALIGNED(n) __attribute__((aligned(n)))\n"
                               "typedef struct ALIGNED(8) { int a; } first_t;\n"
                               "struct ALIGNED(8) pair { int a, b; };\n"
                               "int sum(struct pair p, first_t f) { return p.a + p.b + f.a; }\n",
                               {"sum"},
                               {}}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

struct ScanCase
{
    const char* name;
    const char* source;
    // Leave out the "-I" option line and its folder.
    bool dropInclude;
    // Leave out the "-D" line and OFFSET=3.
    bool dropDefine;
    std::vector<std::string> extraLines; // "{inc}" stands for the include folder
    // Whether srcscan must accept the unit.
    bool passes;
};

class SrcscanChecks : public ::testing::TestWithParam<ScanCase>
{
};

TEST_P(SrcscanChecks, UnitMustCompileWithItsOptions)
{
    const ScanCase& c = GetParam();
    TempFolder folder;
    FrontEndUnit unit(folder.path(), "classify.c", "classify_c");
    unit.writeInputs(c.source, 0);
    // offset.h only matters to pre_included_define, which replaces the dropped -D with it.
    writeFile(unit.includeFolder + "/offset.h", "#define OFFSET 3\n");
    std::vector<std::string> lines;
    // Copies the option lines without "-I" or "-D" when asked; the extra ++i skips the value that
    // follows, e.g. dropping -I leaves --display_error_number, --diag_suppress, 161, -D, OFFSET=3.
    for (std::size_t i = 0; i < unit.optionLines.size(); ++i) {
        const std::string& line = unit.optionLines[i];
        if ((line == "-I" && c.dropInclude) || (line == "-D" && c.dropDefine)) {
            ++i; // and its value
            continue;
        }
        lines.push_back(line);
    }
    for (std::string line : c.extraLines) {
        // rfind at position 0 is a prefix test; substr(5) keeps what follows the five-character
        // "{inc}", so "{inc}/offset.h" becomes the include folder plus "/offset.h".
        if (line.rfind("{inc}", 0) == 0)
            line = unit.includeFolder + line.substr(5);
        lines.push_back(line);
    }
    // The edited list replaces the one runTool writes into the argument file.
    unit.optionLines = lines;
    const int status = unit.runSrcscan();
    const std::string output = readFile(unit.temp + "/out1_ssc.txt");
    if (c.passes) {
        EXPECT_EQ(status, 0) << output;
        // A passing scan leaves the result file srcweave reads.
        EXPECT_TRUE(exists(unit.work + "/SrcscanOut.xml"));
    } else {
        EXPECT_NE(status, 0);
        // A failing scan names the source file, keeps the compiler's diagnostics and leaves no
        // result file.
        EXPECT_NE(output.find("srcscan: found errors in " + unit.sourcePath), std::string::npos)
            << output;
        EXPECT_NE(output.find("error"), std::string::npos)
            << "the compiler's diagnostics stay in the output";
        EXPECT_FALSE(exists(unit.work + "/SrcscanOut.xml"));
    }
}

// include_folder_missing and define_missing fail because the folder holding config.h or OFFSET is
// then gone; --sys_include and --pre_include bring them back; -U OFFSET after the -D line removes
// it again.
INSTANTIATE_TEST_SUITE_P(
    Units, SrcscanChecks,
    ::testing::Values(
        ScanCase{"complete", kUnit, false, false, {}, true},
        ScanCase{"include_folder_missing", kUnit, true, false, {}, false},
        ScanCase{"system_include_folder", kUnit, true, false, {"--sys_include", "{inc}"}, true},
        ScanCase{"define_missing", kUnit, false, true, {}, false},
        ScanCase{
            "pre_included_define", kUnit, false, true, {"--pre_include", "{inc}/offset.h"}, true},
        ScanCase{"undefined_again", kUnit, false, false, {"-U", "OFFSET"}, false},
        ScanCase{"syntax_error", "int f(void) { return 1 }\n", false, false, {}, false}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

struct RefusedCase
{
    const char* name;
    const char* fileName;
    const char* source;
    // A substring the message must contain.
    const char* reason;
    int line; // 0: the message names no line
};

class SrcmapRefuses : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(SrcmapRefuses, ConstructOutsideTheSubset)
{
    const RefusedCase& c = GetParam();
    TempFolder folder;
    // fileName varies so that a .cpp unit can be refused by its name.
    FrontEndUnit unit(folder.path(), c.fileName, "u");
    unit.writeInputs(c.source, 0);
    // Scan and weave accept the unit; only srcmap refuses it.
    ASSERT_EQ(unit.runSrcscan(), 0) << readFile(unit.temp + "/out1_ssc.txt");
    ASSERT_EQ(unit.runSrcweave(), 0);
    EXPECT_NE(unit.runSrcmap(), 0);
    const std::string output = readFile(unit.temp + "/out4_smp.txt");
    const std::string where = "srcmap: " + unit.sourcePath +
                              (c.line ? ":" + std::to_string(c.line) : std::string()) + ": ";
    EXPECT_NE(output.find(where), std::string::npos) << output;
    EXPECT_NE(output.find(c.reason), std::string::npos) << output;
    // A refusal leaves neither output file behind.
    EXPECT_FALSE(exists(unit.annoInfoPath()));
    EXPECT_FALSE(exists(unit.annotatedCodePath()));
}

// The reported line is the body's opening brace for old-style definitions, the #ifdef for a body
// conditional, the statement for a missing ';' and the function's own line for blocks passed over,
// while "opened on line" names where that block's '{' or '(' stands.
INSTANTIATE_TEST_SUITE_P(
    Constructs, SrcmapRefuses,
    ::testing::Values(
        RefusedCase{"old_style_definition", "u.c", "int f(a)\n  int a;\n{\n  return a;\n}\n",
                    "old-style", 3},
        RefusedCase{"old_style_definition_behind_export_macro", "u.c",
                    "#define API(type) type\nAPI(int) f(a)\n  int a;\n{\n  return a;\n}\n",
                    "old-style", 4},
        RefusedCase{"conditional_in_body", "u.c",
                    "int f(int a)\n{\n#ifdef X\n  a++;\n#endif\n  return a;\n}\n",
                    "preprocessor conditional inside the body of function f", 3},
        RefusedCase{"statement_without_semicolon", "u.c",
                    "#define STEP(x) x++;\nint f(int a)\n{\n  STEP(a)\n}\n",
                    "statement without ';'", 4},
        RefusedCase{"cpp_unit", "u.cpp", "int f(int a)\n{\n  return a;\n}\n",
                    "C++ units are not supported", 0},
        // Blocks passed over at file scope: a function inside would go uninstrumented unseen.
        RefusedCase{
            "function_in_guarded_struct_body", "u.c",
            "#ifdef __cplusplus\nstruct api {\n#endif\nint f(int a)\n{\n  return a;\n}\n"
            "#ifdef __cplusplus\n};\n#endif\n",
            "function f defined inside the block at file scope opened on line 2 is not supported",
            4},
        RefusedCase{"function_with_macro_after_parameters_in_guarded_struct_body", "u.c",
                    "#define NOEXCEPT\n#ifdef __cplusplus\nstruct api {\n#endif\n"
                    "int f(int a) NOEXCEPT\n{\n  return a;\n}\n#ifdef __cplusplus\n};\n#endif\n",
                    "function f defined inside the block at file scope opened on line 3", 5},
        RefusedCase{"function_in_initializer", "u.c",
                    "#if 0\nstatic int unused[] = {\n#endif\nint g(int a)\n{\n  return a;\n}\n#if "
                    "0\n};\n#endif\n",
                    "function g defined inside the block at file scope opened on line 2", 4},
        RefusedCase{"function_in_cpp_linkage_block", "u.c",
                    "#ifdef __cplusplus\nextern \"C++\" {\n#endif\nint h(void) { return 0; }\n"
                    "#ifdef __cplusplus\n}\n#endif\n",
                    "function h defined inside the block at file scope opened on line 2", 4},
        RefusedCase{
            "function_with_attributes_nested_deeper", "u.c",
            "#if 0\nstruct s x = { { 1 },\n#endif\n__attribute__((unused)) static int k(int a)\n"
            "{\n  return a;\n}\n#if 0\n} };\n#endif\n",
            "function k defined inside the block at file scope opened on line 2", 4},
        RefusedCase{"linkage_block_left_open", "u.c",
                    "#ifdef __cplusplus\nextern \"C\" {\n#endif\nint f(void) { return 0; }\n",
                    "unbalanced '{'", 2},
        RefusedCase{"function_in_macro_argument", "u.c",
                    "#define KEEP(x) x\nKEEP(int m(int a) { return a; })\n",
                    "function m defined inside the parentheses at file scope opened on line 2", 2}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

} // namespace
