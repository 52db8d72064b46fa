// The small unit end to end: goalgen writes the goal C file, gcc builds it with a test
// application that provides the dump function, the application writes the coverage dump, and
// (when reportgen is built beside goalgen) reportgen turns dump and databank into the report.
#include "support_goalgen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"
#include "test_process.h"

using namespace goalgen_test;
using testsupport::ProcessResult;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using Texts = std::vector<std::string>;

namespace {

// Runs a shell command line in folder; the words after it are its $1, $2 ..., unquoted.
ProcessResult shell(const std::string& command, const std::string& folder,
                    const std::vector<std::string>& words = {})
{
    std::vector<std::string> argv = {"/bin/sh", "-c", command, "sh"};
    argv.insert(argv.end(), words.begin(), words.end());
    return testsupport::runProcess(argv, {"", folder});
}

// Runs goalgen on the unit with the first goal number and dump file, builds and runs the test
// application; returns the coverage dump.
std::string run_unit(const TempDir& dir, int first_goal, const std::string& dump_file)
{
    std::vector<std::string> args = goalgen_arguments(
        dir.path(), test_data("cases/unit/AnnoInfo.xml"), test_data("cases/unit/ModelAnalysis.xml"),
        std::to_string(first_goal), test_data("cases/unit/AnnotatedCode.c"));
    args[7] = dump_file;
    ProcessResult generated = testsupport::runProcess(args, {"", dir.path()});
    EXPECT_EQ(generated.status, 0) << generated.err;
    ProcessResult built = shell("gcc -std=c99 -Wall -Werror -o app unit.c \"$1\"", dir.path(),
                                {test_data("cases/unit/harness.c")});
    EXPECT_EQ(built.status, 0) << built.err << readFile(dir.file("unit.c"));
    ProcessResult ran = shell("./app", dir.path());
    EXPECT_EQ(ran.status, 0) << ran.err;
    return readFile(dir.file(dump_file));
}

std::string expected_dump(int first_goal)
{
    // step(3) reaches x < limit (RelOp goal 2), the division on both paths, the statement three
    // times and the function entry; the second test case reaches nothing.
    auto goal = [first_goal](int n) { return "QEV_G" + std::to_string(n + first_goal - 1); };
    return "QEV_dummyG0 0 1\n" + goal(3) + " 1 1\n" + goal(7) + " 1 1\n" + goal(14) + " 3 1\n" +
           goal(15) + " 1 1\nQEV_dummyG0 0 2\n";
}

TEST(EndToEnd, GeneratedCodeBuildsAndDumpsTheReachedGoals)
{
    struct
    {
        int first_goal;
        const char* dump_file;
    } cases[] = {
        {1, "coverage.txt"}, // single form
        {150, "cov \"1\" \\x?"
              "?-.txt"}, // chunked form; the name is escaped in the literal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first_goal);
        TempDir dir;
        EXPECT_EQ(run_unit(dir, c.first_goal, c.dump_file), expected_dump(c.first_goal));
    }
}

TEST(EndToEnd, ChunkedFormWithSeveralReportAndTransferFunctions)
{
    // 60 relational operators: 300 goals in three report functions, 300 transfer lines in three
    // transfer functions; every operator reaches its first goal.
    TempDir dir;
    std::string items, observers, code;
    for (int i = 0; i < 60; i++) {
        std::string n = std::to_string(i);
        items += "<ca:RelOp relation=\"==\"><ca:Info uid=\"TC" + std::to_string(i + 1) +
                 "\" obsName=\"o" + n + "\"><ca:tlFunction name=\"run\"/></ca:Info></ca:RelOp>";
        observers += "struct qev_observer o" + n + ";\n";
        code += "  o" + n + ".prop1 = 1;\n";
    }
    writeFile(dir.file("AnnoInfo.xml"),
              "<?xml version=\"1.0\"?>\n<ca:CodeAnnotation xmlns:ca=\"urn:x-goalcov:coverage\">"
              "<TestCases>" +
                  items + "</TestCases></ca:CodeAnnotation>\n");
    writeFile(dir.file("ModelAnalysis.xml"),
              "<?xml version=\"1.0\"?>\n<ma:ModelAnalysis "
              "xmlns:ma=\"urn:x-goalcov:coverage/CodeGeneration\">"
              "<ma:Subsystem id=\"ss1\" tlPath=\"run\" stepFct=\"run\"/></ma:ModelAnalysis>\n");
    writeFile(dir.file("code.c"),
              "typedef unsigned int QEV_UINT32;\nstruct qev_observer { int prop1, prop2, prop3, "
              "prop4, prop5; };\n" +
                  observers + "void run(void)\n{\n" + code + "}\n");
    writeFile(dir.file("main.c"),
              "#include <stdio.h>\nvoid run(void);\nvoid eval_unit(int);\n"
              "void dump_goal(const char *f, const char *n, unsigned int c, int t)\n"
              "{ FILE *d = fopen(f, \"a\"); fprintf(d, \"%s %u %d\\n\", n, c, t); fclose(d); }\n"
              "int main(void) { run(); eval_unit(7); return 0; }\n");
    ProcessResult generated = testsupport::runProcess(
        goalgen_arguments(dir.path(), dir.file("AnnoInfo.xml"), dir.file("ModelAnalysis.xml"), "1",
                          dir.file("code.c")),
        {"", dir.path()});
    ASSERT_EQ(generated.status, 0) << generated.err;
    ProcessResult built =
        shell("gcc -std=c99 -Wall -Werror -o app unit.c main.c && ./app", dir.path());
    ASSERT_EQ(built.status, 0) << built.err;
    std::string expected;
    for (int g = 1; g <= 300; g++) {
        if (g % 100 == 1)
            expected += "QEV_dummyG0 0 7\n";
        if (g % 5 == 1)
            expected += "QEV_G" + std::to_string(g) + " 1 7\n";
    }
    EXPECT_EQ(readFile(dir.file("coverage.txt")), expected);
}

TEST(EndToEnd, ReportgenReadsDumpAndDatabank)
{
    std::string reportgen = std::string(GOALCOV_BIN_DIR) + "/reportgen";
    if (!testsupport::fileExists(reportgen))
        GTEST_SKIP() << "reportgen is not built";
    TempDir dir;
    run_unit(dir, 1, "coverage.txt");
    writeFile(
        dir.file("MetaInfos.xml"),
        "<?xml version=\"1.0\"?>\n<ar:AnalysisReport "
        "xmlns:ar=\"urn:x-goalcov:coverage/AnalysisReport\">"
        "<ar:MetaInfos title=\"General Information\"><ar:MetaInfo name=\"Unit\" "
        "value=\"unit\"/></ar:MetaInfos>"
        "<ar:MetaInfos title=\"Project Information\"/><ar:MetaInfos title=\"Test Information\"/>"
        "</ar:AnalysisReport>\n");
    writeFile(dir.file("zocinfo.txt"), "TESTCASE first 1\nTESTCASE second 2\n");
    ProcessResult outcome =
        testsupport::runProcess({reportgen, "AnaDBDesc.xml", "MetaInfos.xml", "CovReport.xml",
                                 "coverage.txt", "zocinfo.txt"},
                                {"", dir.path()});
    ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    GoalgenXml report(dir.file("CovReport.xml"));
    ASSERT_TRUE(report.ok());
    const std::string results = "/ar:AnalysisReport/ar:DetailedResults";
    // the module subsystem has no parent: only its two functions are written, renumbered
    EXPECT_EQ(report.texts(results + "/ar:Subsystem/@path"), (Texts{"step", "init"}));
    EXPECT_EQ(report.texts(results + "/ar:Subsystem/@id"), (Texts{"ss1", "ss2"}));
    EXPECT_EQ(
        report.texts(results + "/ar:Subsystem[1]/*[starts-with(local-name(), 'Testcase')]/@uid"),
        (Texts{"TC5", "TC9", "TC7", "TC3", "TC4", "TC2", "TC1"}));
    EXPECT_EQ(
        report.texts(results + "/ar:Subsystem[2]/*[starts-with(local-name(), 'Testcase')]/@uid"),
        (Texts{"TC9", "TC8"}));
    EXPECT_EQ(report.texts(results + "/ar:Subsystem[1]/ar:TestcaseRelop/ar:Property/@status"),
              (Texts{"unknown", "reached", "unknown", "unknown", "unknown"}));
    EXPECT_EQ(report.texts(results + "/ar:Subsystem[1]/ar:TestcaseRelop/ar:Property[2]/@id"),
              (Texts{"pr3"}));
    EXPECT_EQ(report.texts(results + "/ar:Subsystem[1]/ar:TestcaseRelop/ar:Property[2]/@testcase"),
              (Texts{"first"}));
    EXPECT_EQ(report.texts(results + "/ar:Subsystem[1]/ar:TestcaseStm/@execNum"), (Texts{"3"}));
    EXPECT_EQ(report.texts(results + "/ar:Subsystem[1]/ar:TestcaseCast/ar:Property/@status"),
              (Texts{"unreachable(inf)", "unknown"}));
    // the shared division is one item, reached in both of its subsystems
    EXPECT_EQ(report.texts(results + "/ar:Subsystem/ar:TestcaseDbz/ar:Property/@testcase"),
              (Texts{"first", "first"}));
    EXPECT_EQ(report.texts("/ar:AnalysisReport/ar:MetaInfos/@title"),
              (Texts{"General Information", "Project Information", "Test Information"}));
}

} // namespace
