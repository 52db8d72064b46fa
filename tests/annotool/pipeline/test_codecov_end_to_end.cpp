// annotool -codecov end to end in a temp base folder, with the real front-end stand-ins and
// goalgen: two units after one another share the global files; a unit that a tool refuses, or a
// goalgen that fails, leaves the user's source as it was; a unit in a C++ linkage guard is measured
// down to the report.
#include "support_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

using namespace testing_pipeline;

namespace {

// Sources, headers and settings files that each test copies into its own base folder.
const std::string kFixtures = std::string(GOALCOV_TEST_DATA_DIR) + "/fixtures";
// Text that the annotated source carries once its goal declarations are inserted; finding it tells
// an annotated file from the fixture.
const char* const kGoalBlockMarker = "/* Declaration of new goal variables. */";

// Each test gets a fresh top_ folder that is removed with the fixture. base_ sits inside top_, and
// tools_ names the program folder that annotate runs from. That is binDir() unless a test swaps in
// its own.
class CodeCoverageRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A blank in the base folder must survive every generated script.
        base_ = top_.path() + "/base folder";
        std::filesystem::create_directories(base_ + "/src");
        std::filesystem::create_directories(base_ + "/include");
        // Only unit_a.c and unit_b.c are copied; the other units are written by the tests that
        // list them with addUnit.
        for (const char* name : {"unit_a.c", "unit_b.c"}) {
            writeFile(base_ + "/src/" + name, readFile(kFixtures + "/" + name));
        }
        writeFile(base_ + "/include/config.h", readFile(kFixtures + "/config.h"));
        writeFile(base_ + "/ODCodeAnnotation.xml", readFile(kFixtures + "/ODCodeAnnotation.xml"));
        writeFile(base_ + "/options.xml", readFile(kFixtures + "/options.xml"));
        tools_ = binDir();
    }

    ProcessResult annotate(const std::string& file)
    {
        // The words after -codecov form the compile command, whose last word is the unit to
        // annotate. base_ is the working folder, as the relative paths of the later gcc and driver
        // runs also rely on.
        return testsupport::runProcess({tools_ + "/annotool", base_, "-codecov", "gcc", "-c", "-o",
                                        "x.o", base_ + "/src/" + file},
                                       {"", base_});
    }

    // A program folder like the build's, with goalgen replaced by a script.
    void useProgramFolderWithGoalgen(const std::string& goalgenScript)
    {
        // Every entry of the build's program folder except goalgen is linked, so the other tools
        // run unchanged and only goalgen comes from the script.
        tools_ = top_.path() + "/tools";
        ASSERT_TRUE(std::filesystem::create_directory(tools_));
        const std::vector<std::string> names = testsupport::folderEntries(binDir());
        // An empty listing would leave a folder holding only the script, so the helper stops
        // instead.
        ASSERT_FALSE(names.empty());
        for (const std::string& name : names) {
            if (name != "goalgen") {
                ASSERT_EQ(0,
                          symlink((binDir() + "/" + name).c_str(), (tools_ + "/" + name).c_str()));
            }
        }
        writeFile(tools_ + "/goalgen", goalgenScript, true);
    }

    // Lists one more unit of src/ in the settings file.
    void addUnit(const std::string& name, const std::string& id, const std::string& evalFunction)
    {
        const std::string settings = readFile(base_ + "/ODCodeAnnotation.xml");
        // The new File entry is inserted just before the closing </FileList>, so the settings file
        // must already hold that tag. ASSERT_NE stops only this helper; the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE so the test stops too.
        const std::size_t listEnd = settings.find("</FileList>");
        ASSERT_NE(std::string::npos, listEnd);
        writeFile(base_ + "/ODCodeAnnotation.xml",
                  settings.substr(0, listEnd) + "<File relative_path=\"src\" tu_name=\"" + name +
                      "\" translation_unit=\"yes\" annotate=\"yes\" id=\"" + id +
                      "\" tu_eval_function=\"" + evalFunction + "\" language=\"C\"/>\n" +
                      settings.substr(listEnd));
    }

    // The folder where a run keeps its per-unit folders, logs, scripts and global files.
    std::string temp() const { return base_ + "/tmp"; }

    testsupport::TempDir top_{"goalcov-pipeline-"};
    std::string base_;
    std::string tools_;
};

TEST_F(CodeCoverageRun, TwoUnitsShareTheGlobalFiles)
{
    // On failure the out6_gd.txt log is printed along with stdout and stderr.
    const ProcessResult first = annotate("unit_a.c");
    ASSERT_EQ(0, first.status) << first.out << first.err << readFile(temp() + "/out6_gd.txt");
    EXPECT_NE(std::string::npos,
              first.out.find(
                  "\nStarting annotation for computation of code coverage of file unit_a.c\n"));
    EXPECT_NE(std::string::npos,
              first.out.find("\nAnnotation for code coverage finished successfully.\n"));
    // The first line of GDInfo.txt is kept, to check below that unit_b's goal numbering starts
    // where unit_a's ended.
    const std::string firstNextGoal = readFile(temp() + "/GDInfo.txt");

    const ProcessResult second = annotate("unit_b.c");
    ASSERT_EQ(0, second.status) << second.out << second.err << readFile(temp() + "/out6_gd.txt");

    for (const char* name : {"unit_a.c", "unit_b.c"}) {
        const std::string source = base_ + "/src/" + name;
        // The .bak copy holds the untouched original, while the source itself now contains the
        // goal block.
        EXPECT_EQ(readFile(kFixtures + "/" + name), readFile(source + ".bak")) << name;
        EXPECT_NE(std::string::npos, readFile(source).find(kGoalBlockMarker)) << name;
    }
    // Per-unit folders are named from the unit name and its settings id, as separators.c with id 3
    // gives separators_c3 below.
    EXPECT_TRUE(fileExists(temp() + "/unit_a_c1/CodeGeneration.xml"));
    EXPECT_TRUE(fileExists(temp() + "/unit_b_c2/AnaDBDesc.xml"));

    // Coverage item uids and subsystem ids go on over units; both units are in the global files.
    const std::string annotation = temp() + "/GlobalAnnoInfo.xml";
    const Texts uids = xpathValues(annotation, "//ca:TestCases/*/ca:Info/@uid");
    // A set of the uids has the same size as the list only when no uid repeats across the two
    // units.
    EXPECT_EQ(uids.size(), std::set<std::string>(uids.begin(), uids.end()).size());
    EXPECT_GT(xpathCount(annotation, "//ca:Info[contains(@srcFile, 'unit_a.c')]"), 0);
    EXPECT_GT(xpathCount(annotation, "//ca:Info[contains(@srcFile, 'unit_b.c')]"), 0);
    // unit_b's od_uid must equal the number of Info entries unit_a produced. If unit_a made 12
    // entries, for example, unit_b's numbering starts at 12.
    EXPECT_EQ(Texts({std::to_string(xpathCount(temp() + "/unit_a_c1/AnnoInfo.xml", "//ca:Info"))}),
              xpathValues(temp() + "/unit_b_c2/CodeGeneration.xml", "//cg:File/@od_uid"));

    const std::string databank = temp() + "/GlobalAnaDBDesc.xml";
    const Texts subsystems = xpathValues(databank, "//ad:Subsystem/@id");
    EXPECT_EQ(subsystems.size(),
              std::set<std::string>(subsystems.begin(), subsystems.end()).size());
    // The subsystem paths come in document order, each unit followed by its functions, with unit_a
    // before unit_b.
    EXPECT_EQ(Texts({"unit_a", "classify", "main", "unit_b", "twice"}),
              xpathValues(databank, "//ad:Subsystem/@tlPath"));
    const Texts goals = xpathValues(databank, "//ad:Goal/@varName");
    EXPECT_EQ(goals.size(), std::set<std::string>(goals.begin(), goals.end()).size());
    // The global goal count equals the sum of the two per-unit databanks, so the merge neither
    // lost nor duplicated a goal.
    EXPECT_EQ(goals.size(), static_cast<std::size_t>(
                                xpathCount(temp() + "/unit_a_c1/AnaDBDesc.xml", "//ad:Goal") +
                                xpathCount(temp() + "/unit_b_c2/AnaDBDesc.xml", "//ad:Goal")));
    // unit_b's goals start at the number unit_a left in GDInfo.txt.
    EXPECT_NE(std::string::npos,
              readFile(temp() + "/call6_goaldef.sh")
                  .find("\"" + temp() + "/unit_b_c2/AnnotatedCode.int.c\" " +
                        firstNextGoal.substr(0, firstNextGoal.find('\n')) + " unitB_eval "));

    // Besides the merged files, a run leaves the report meta information and the report script
    // used by a later test.
    EXPECT_EQ(Texts({"General Information", "Project Information", "Test Information"}),
              xpathValues(temp() + "/MetaInfos.xml", "/rep:AnalysisReport/rep:MetaInfos/@title"));
    EXPECT_TRUE(fileExists(temp() + "/GlobalNotInstrumentedInfo.xml"));
    EXPECT_TRUE(fileExists(temp() + "/call8_covreportxml.sh"));
}

TEST_F(CodeCoverageRun, RefusedUnitLeavesSourceUnchanged)
{
    // The missing semicolon makes the source fail to compile, so annotation must stop before the
    // file is touched.
    const std::string broken = "int broken(void) { return 1 }\n";
    writeFile(base_ + "/src/broken.c", broken);
    const ProcessResult run = annotate("broken.c");
    // Exit status 1, with the log to check named in stderr.
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos,
              run.err.find(
                  "\nFound errors when annotating source code. Please check code errors in file " +
                  temp() + "/out1_ssc.txt\n"))
        << run.err;
    EXPECT_NE(std::string::npos, run.err.find("\nAborting code coverage annotation!\n"));
    EXPECT_EQ(std::string::npos, run.out.find("finished successfully"));
    EXPECT_EQ(broken, readFile(base_ + "/src/broken.c"));
    // No global annotation file is created when the only unit fails.
    EXPECT_FALSE(fileExists(temp() + "/GlobalAnnoInfo.xml"));
}

// The usual guard that lets C++ include a C file: the functions inside are measured, down to
// the report of a test run.
TEST_F(CodeCoverageRun, UnitWithCppLinkageGuardIsMeasured)
{
    // Unit id 3 gives the per-unit folder separators_c3 that is read below.
    ASSERT_NO_FATAL_FAILURE(addUnit("separators.c", "3", "separators_eval"));
    writeFile(base_ + "/src/separators.c", "#include \"config.h\"\n"
                                           "\n"
                                           "#ifdef __cplusplus\n"
                                           "extern \"C\" {\n"
                                           "#endif\n"
                                           "\n"
                                           "int count_separators(const char* text)\n"
                                           "{\n"
                                           "    int count = 0;\n"
                                           "    while (*text) {\n"
                                           "        if (*text == ',') {\n"
                                           "            count++;\n"
                                           "        }\n"
                                           "        text++;\n"
                                           "    }\n"
                                           "    return count < LIMIT ? count : LIMIT;\n"
                                           "}\n"
                                           "\n"
                                           "#ifdef __cplusplus\n"
                                           "}\n"
                                           "#endif\n");
    const ProcessResult run = annotate("separators.c");
    ASSERT_EQ(0, run.status) << run.out << run.err << readFile(temp() + "/out4_smp.txt");
    EXPECT_NE(std::string::npos,
              run.out.find("\nAnnotation for code coverage finished successfully.\n"));
    const std::string annotation = temp() + "/separators_c3/AnnoInfo.xml";
    EXPECT_EQ(Texts({"7"}), xpathValues(annotation, "//ca:FC/ca:Info/@lineNr"));
    EXPECT_EQ(6, xpathCount(annotation,
                            "//ca:TestCases/*/ca:Info[ca:tlFunction/@name='count_separators']"));

    // The driver defines zoc_goal_dumptofile itself, appending one line of goal, count and test
    // case per call. It writes zocinfo.txt to map test case 1 to the name commas. It then passes
    // count_separators("a,b"), which is 1, to separators_eval as the test-case number.
    writeFile(
        base_ + "/driver.c",
        "#include <stdio.h>\n"
        "int count_separators(const char* text);\n"
        "void separators_eval(int tcase_number);\n"
        "void zoc_goal_dumptofile(const char* file, const char* goal, unsigned int count, int tc)\n"
        "{\n"
        "    FILE* dump = fopen(file, \"a\");\n"
        "    fprintf(dump, \"%s %u %d\\n\", goal, count, tc);\n"
        "    fclose(dump);\n"
        "}\n"
        "int main(void)\n"
        "{\n"
        "    FILE* mapping = fopen(\"zocinfo.txt\", \"w\");\n"
        "    fprintf(mapping, \"TESTCASE commas 1\\n\");\n"
        "    fclose(mapping);\n"
        "    separators_eval(count_separators(\"a,b\"));\n"
        "    return 0;\n"
        "}\n");
    // src/separators.c is the annotated file itself. LIMIT is set on the command line so the
    // function's last line compiles.
    const ProcessResult build =
        testsupport::runProcess({"/usr/bin/env", "gcc", "-DLIMIT=3", "-I", base_ + "/include", "-o",
                                 "separators_test", "src/separators.c", "driver.c"},
                                {"", base_});
    ASSERT_EQ(0, build.status) << build.out << build.err;
    // Run from base_, so zocinfo.txt and the dump file land there.
    ASSERT_EQ(0, testsupport::runProcess({"./separators_test"}, {"", base_}).status);
    // The report script is run through /bin/sh from base_, the folder where the driver's files
    // were written.
    const ProcessResult report =
        testsupport::runProcess({"/bin/sh", temp() + "/call8_covreportxml.sh"}, {"", base_});
    ASSERT_EQ(0, report.status) << readFile(temp() + "/out8_covreportxml.txt");
    // "a,b" takes every branch: all eight goals of the function are reached.
    const std::string goals = "//rep:Subsystem[@path='count_separators']/*/rep:Property";
    // When the two counts are equal, no property of the function has a status other than reached.
    EXPECT_EQ(8, xpathCount(temp() + "/CovReport.xml", goals));
    EXPECT_EQ(8, xpathCount(temp() + "/CovReport.xml", goals + "[@status='reached']"));
}

// Export macros before the functions of a library's interface name none of them: each function
// is a subsystem of its own name in the global files.
TEST_F(CodeCoverageRun, ExportMacrosLeaveEachFunctionItsSubsystem)
{
    // Unit id 4 gives the per-unit folder exports_c4.
    ASSERT_NO_FATAL_FAILURE(addUnit("exports.c", "4", "exports_eval"));
    // API(type) expands to just the type, so each function's own name follows the macro.
    // parser_pick returns a function pointer, the declarator form in which the name sits inside
    // the parentheses.
    writeFile(base_ + "/src/exports.c", "#define API(type) type\n"
                                        "typedef struct { int ready; } parser_t;\n"
                                        "\n"
                                        "API(int) parser_initialize(parser_t *parser)\n"
                                        "{\n"
                                        "    if (!parser) {\n"
                                        "        return 0;\n"
                                        "    }\n"
                                        "    parser->ready = 1;\n"
                                        "    return 1;\n"
                                        "}\n"
                                        "\n"
                                        "API(parser_t *) parser_reset(parser_t *parser)\n"
                                        "{\n"
                                        "    parser->ready = 0;\n"
                                        "    return parser;\n"
                                        "}\n"
                                        "\n"
                                        "static int negate(int v) { return -v; }\n"
                                        "API(int) (*parser_pick(int which))(int)\n"
                                        "{\n"
                                        "    return which ? negate : 0;\n"
                                        "}\n");
    const ProcessResult run = annotate("exports.c");
    ASSERT_EQ(0, run.status) << run.out << run.err << readFile(temp() + "/out4_smp.txt");
    const std::string databank = temp() + "/GlobalAnaDBDesc.xml";
    // The unit's subsystem exports comes first, then one subsystem per function in source order,
    // static negate included.
    EXPECT_EQ(Texts({"exports", "parser_initialize", "parser_reset", "negate", "parser_pick"}),
              xpathValues(databank, "//ad:Subsystem/@tlPath"));
    EXPECT_EQ(Texts({"parser_initialize", "parser_reset", "negate", "parser_pick"}),
              xpathValues(temp() + "/exports_c4/AnnoInfo.xml", "//ca:FC/ca:Info/@expr"));
}

// A failing goalgen must roll the unit back: status 1, the source equal to the fixture, and no
// global databank.
TEST_F(CodeCoverageRun, FailingGoalDefinitionRestoresSource)
{
    // Overwrites the goal C file (its tenth argument) half-way, then fails.
    useProgramFolderWithGoalgen("#!/bin/sh\nshift 9\necho 'half written' > \"$1\"\nexit 3\n");
    const ProcessResult run = annotate("unit_b.c");
    EXPECT_EQ(1, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("\nAborting code coverage annotation!\n"));
    // The source is compared with the fixture rather than with a .bak, so both the goal block and
    // anything the script wrote must be gone.
    EXPECT_EQ(readFile(kFixtures + "/unit_b.c"), readFile(base_ + "/src/unit_b.c"));
    // Because the failure happens before the merge, no global databank appears.
    EXPECT_FALSE(fileExists(temp() + "/GlobalAnaDBDesc.xml"));

    // The restored source can be annotated again, without a goal block refusal.
    ASSERT_EQ(0, unlink((tools_ + "/goalgen").c_str()));
    // goalgen becomes a link to the build's tool again, like the other entries of tools_.
    ASSERT_EQ(0, symlink((binDir() + "/goalgen").c_str(), (tools_ + "/goalgen").c_str()));
    const ProcessResult again = annotate("unit_b.c");
    EXPECT_EQ(0, again.status) << again.err << readFile(temp() + "/out6_gd.txt");
}

} // namespace
