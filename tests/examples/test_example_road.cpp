// The shipped example from source to HTML report, through tools/run_example.sh with the programs
// of this build: annotation of every unit, the test run, the three report scripts and the summary.
#include <goalcov/xml_namespaces.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.h"
#include "test_process.h"
#include "test_xml.h"

namespace {

using testsupport::fileExists;
using testsupport::programFolder;
using testsupport::readFile;
using testsupport::TempDir;

// GOALCOV_SOURCE_DIR comes from the build. The script is later run through /bin/sh, so it needs no
// execute permission, and kExample holds the untouched sources that the annotated copies are
// compared with.
const std::string kSourceDir = GOALCOV_SOURCE_DIR;
const std::string kScript = kSourceDir + "/tools/run_example.sh";
const std::string kExample = kSourceDir + "/examples/tank";

struct ScriptRun
{
    int status = -1;
    // Standard output comes first and standard error after it, so a search finds a message in
    // either stream, though their interleaving is lost.
    std::string output; // standard output, then standard error
};

ScriptRun runExample(const std::string& folder, const std::vector<std::string>& arguments)
{
    // ProcessOptions {"", folder} leaves program empty, so argv[0], /bin/sh, is run, and sets the
    // child's working folder. A child ended by a signal reports status -1, which the checks treat
    // as a failure.
    std::vector<std::string> argv = {"/bin/sh", kScript};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const testsupport::ProcessResult result = testsupport::runProcess(argv, {"", folder});
    ScriptRun run;
    run.status = result.status;
    run.output = result.out + result.err;
    return run;
}

// A report with its prefix bound, queried by XPath.
class XmlFile : public testsupport::XmlDocument
{
public:
    // Binding "ar" here means every query in these tests can spell report elements as ar:Name.
    explicit XmlFile(const std::string& path) : testsupport::XmlDocument(path)
    {
        bind("ar", AnalysisReportNamespaceUri);
    }
};

// The road is a whole annotate-build-test-report run: it runs once for all tests of the suite.
class ExampleRoad : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The suite's single run lives on the heap so that TearDownTestSuite can end it, and with
        // it the temporary folder, once the last test is done. The output folder's name holds a
        // space, so the whole run goes through a path with one.
        folder_ = new TempDir("goalcov_example_");
        base_ = folder_->path() + "/base folder";
        run_ = new ScriptRun(
            runExample(folder_->path(), {"--bin-dir", programFolder(), "--out", base_}));
    }
    // The pointers are reset to null so that a later setup of the suite starts without the freed
    // objects.
    static void TearDownTestSuite()
    {
        delete run_;
        delete folder_;
        run_ = nullptr;
        folder_ = nullptr;
    }
    // Every test first requires the shared run to have succeeded and prints the script's output
    // otherwise, so a broken run shows its cause in each test instead of in misleading file
    // checks.
    void SetUp() override { ASSERT_EQ(run_->status, 0) << run_->output; }

    static std::string base() { return base_; }
    static std::string report() { return base_ + "/tmp/CovReport.xml"; }
    static const std::string& output() { return run_->output; }

private:
    static TempDir* folder_;
    static std::string base_;
    static ScriptRun* run_;
};

TempDir* ExampleRoad::folder_ = nullptr;
std::string ExampleRoad::base_;
ScriptRun* ExampleRoad::run_ = nullptr;

TEST_F(ExampleRoad, AnnotatesTheListedUnitsOnly)
{
    // For each listed unit, the .bak file must hold the shipped source, the annotated source must
    // differ from it, and it must contain that unit's evaluation function, e.g. "void
    // filter_evaluate(int tcase_number)".
    for (const char* unit : {"filter", "monitor", "control"}) {
        SCOPED_TRACE(unit);
        const std::string source = base() + "/src/" + unit + ".c";
        const std::string original = readFile(kExample + "/src/" + unit + ".c");
        EXPECT_EQ(readFile(source + ".bak"), original);
        const std::string annotated = readFile(source);
        EXPECT_NE(annotated, original);
        EXPECT_NE(annotated.find(std::string("void ") + unit + "_evaluate(int tcase_number)"),
                  std::string::npos);
    }
    // The harness is listed with annotate="no": annotool leaves it as it is.
    EXPECT_EQ(readFile(base() + "/test/tank_tests.c"), readFile(kExample + "/test/tank_tests.c"));
    EXPECT_FALSE(fileExists(base() + "/test/tank_tests.c.bak"));
}

TEST_F(ExampleRoad, TestRunWritesMappingAndDump)
{
    // The test cases are numbered 1 to 3 in this order, and these numbers appear in the third
    // field of coverage.txt.
    EXPECT_EQ(readFile(base() + "/zocinfo.txt"),
              "TESTCASE fill_tank 1\nTESTCASE no_demand 2\nTESTCASE sensor_spike 3\n");

    // Every evaluation function opens its report of a test case with the marker line.
    std::istringstream dump(readFile(base() + "/coverage.txt"));
    std::string line;
    // Indexed by test case number 1 to 3; slot 0 stays unused.
    int markers[4] = {0, 0, 0, 0};
    int goalLines = 0;
    while (std::getline(dump, line)) {
        std::istringstream fields(line);
        std::string name, rest;
        long count = -1;
        int testCase = 0;
        // Each dump line must have exactly three fields, a name, a count and a test case number,
        // with nothing after them.
        ASSERT_TRUE(static_cast<bool>(fields >> name >> count >> testCase)) << line;
        EXPECT_FALSE(fields >> rest) << line;
        // This is asserted before markers is indexed, so a bad number stops the test instead of
        // writing outside the array.
        ASSERT_TRUE(testCase >= 1 && testCase <= 3) << line;
        if (name == "QEV_dummyG0") {
            EXPECT_EQ(count, 0);
            ++markers[testCase];
        } else {
            EXPECT_EQ(name.rfind("QEV_G", 0), 0u) << line;
            EXPECT_GT(count, 0) << line;
            ++goalLines;
        }
    }
    // Three markers per test case, one from each of the three annotated units' evaluation
    // functions.
    EXPECT_EQ(markers[1], 3);
    EXPECT_EQ(markers[2], 3);
    EXPECT_EQ(markers[3], 3);
    EXPECT_GT(goalLines, 0);
}

TEST_F(ExampleRoad, ReportsGoalsPerSubsystem)
{
    XmlFile doc(report());
    ASSERT_TRUE(doc.ok());
    struct Row
    {
        const char* path;
        int reached;
        int total;
    };
    // One subsystem per function; the module subsystems are the parents and are not written.
    const Row rows[] = {{"filter_reset", 5, 5},    {"filter_step", 12, 14}, {"monitor_reset", 2, 2},
                        {"monitor_check", 15, 17}, {"control_reset", 2, 2}, {"control_state", 2, 2},
                        {"control_step", 12, 16}};
    std::vector<std::string> expectedPaths;
    for (const Row& row : rows)
        expectedPaths.push_back(row.path);
    // The rows' order is the expected document order of the Subsystem elements, and no other
    // subsystem may appear.
    EXPECT_EQ(doc.texts("//ar:DetailedResults/ar:Subsystem/@path"), expectedPaths);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // Goals are the Property grandchildren of the subsystem, whatever the item element in
        // between. The rows add up to the global figures: totals 5+14+2+17+2+2+16 = 58, reached
        // 5+12+2+15+2+2+12 = 50.
        const std::string goals =
            "//ar:Subsystem[@path='" + std::string(row.path) + "']/*/ar:Property";
        EXPECT_EQ(doc.number("count(" + goals + ")"), row.total);
        EXPECT_EQ(doc.number("count(" + goals + "[@status='reached'])"), row.reached);
    }
}

TEST_F(ExampleRoad, NamesTheFirstTestCaseThatReachedEachGoal)
{
    XmlFile doc(report());
    ASSERT_TRUE(doc.ok());
    struct Goal
    {
        const char* element;
        const char* expression;
        int index; // the item's goals in order; a decision's second goal is its true outcome
        const char*
            testCase; // the first in name order of those that reached it; empty: not reached
    };
    const Goal goals[] = {
        {"TestcaseD", "sample > FILTER_MAX", 2, "sensor_spike"},
        {"TestcaseD", "sample > FILTER_MAX", 1, "fill_tank"},
        {"TestcaseD", "sample < FILTER_MIN", 2, ""},
        {"TestcaseStm", "sample = FILTER_MIN;", 1, ""},
        {"TestcaseD", "count < FILTER_WINDOW", 1, "fill_tank"},
        {"TestcaseD", "delta < 0", 2, "sensor_spike"},
        {"TestcaseD", "delta > MONITOR_MAX_JUMP", 2, "sensor_spike"},
        {"TestcaseD", "faults >= MONITOR_FAULT_LIMIT", 1, "sensor_spike"},
        {"TestcaseD", "faults >= MONITOR_FAULT_LIMIT", 2, ""},
        {"TestcaseStm", "result = MONITOR_TRIPPED;", 1, ""},
        {"TestcaseStm", "faults--;", 1, "sensor_spike"},
        {"TestcaseD", "demand && level < LEVEL_HIGH", 1, "no_demand"},
        {"TestcaseD", "demand && level < LEVEL_HIGH", 2, "fill_tank"},
        {"TestcaseD", "level >= LEVEL_HIGH", 2, "fill_tank"},
        {"TestcaseD", "monitor == MONITOR_TRIPPED", 2, ""},
        {"TestcaseStm", "state = CONTROL_FAULT;", 1, ""},
        {"TestcaseSc", "case CONTROL_IDLE", 1, "fill_tank"},
        {"TestcaseSc", "case CONTROL_FILLING", 1, "fill_tank"},
        {"TestcaseSc", "case CONTROL_FAULT", 1, ""},
        {"TestcaseSc", "default", 1, ""},
        {"TestcaseFEntry", "control_state", 1, "fill_tank"},
    };
    for (const Goal& goal : goals) {
        const std::string item =
            "//ar:" + std::string(goal.element) + "[@expression='" + goal.expression + "']";
        // XPath positions count from 1, so index 2 picks an item's second Property, e.g. a
        // decision's true outcome.
        const std::string property = item + "/ar:Property[" + std::to_string(goal.index) + "]";
        SCOPED_TRACE(property);
        // The expression must name exactly one item, or the indexed Property could belong to
        // another one.
        ASSERT_EQ(doc.number("count(" + item + ")"), 1);
        // An empty test case name marks an unreached goal: its status must be "unknown" and it
        // must have no testcase attribute, whose string() then gives the expected "".
        const bool reached = *goal.testCase != '\0';
        EXPECT_EQ(doc.text(property + "/@status"), reached ? "reached" : "unknown");
        EXPECT_EQ(doc.number("count(" + property + "/@testcase)"), reached ? 1 : 0);
        EXPECT_EQ(doc.text(property + "/@testcase"), goal.testCase);
    }
}

TEST_F(ExampleRoad, WritesTheGlobalStatistics)
{
    XmlFile doc(report());
    ASSERT_TRUE(doc.ok());
    struct Figure
    {
        const char* xpath;
        int value;
    };
    // Each figure's path is appended to this CoverageStatistics element, so e.g. the first reads
    // the STM total of the global coverage.
    const std::string coverage =
        "/ar:AnalysisReport/ar:GlobalStatistics/ar:CoverageStatistics[@id='ID:CS:GLOBAL']";
    const std::string kinds = "/ar:AnalysisReport/ar:GlobalStatistics/ar:TestCaseStatistics";
    // Statements count with the number of statements of their block.
    const Figure figures[] = {
        {"/ar:CoverageStatistic[@kind='STM']/@total", 45},
        {"/ar:CoverageStatistic[@kind='STM']/@reached", 42},
        {"/ar:CoverageStatistic[@kind='DEC']/@total", 26},
        {"/ar:CoverageStatistic[@kind='DEC']/@reached", 23},
        {"/ar:CoverageStatistic[@kind='COND']/@total", 0},
        {"/ar:CoverageStatistic[@kind='CDC']/@total", 37},
        {"/ar:CoverageStatistic[@kind='CDC']/@reached", 32},
    };
    for (const Figure& figure : figures) {
        EXPECT_EQ(doc.number(coverage + figure.xpath), figure.value) << figure.xpath;
    }
    const Figure perKind[] = {
        {"/ar:DStatistics/ar:TestCaseValues/@total", 13},
        {"/ar:DStatistics/ar:TestCaseValues/@reached", 10},
        {"/ar:DStatistics/ar:PropertyValues/@unknown", 3},
        {"/ar:FEntryStatistics/ar:PropertyValues/@total", 7},
        {"/ar:FEntryStatistics/ar:PropertyValues/@reached", 7},
        {"/ar:ScStatistics/ar:PropertyValues/@total", 4},
        {"/ar:ScStatistics/ar:PropertyValues/@reached", 2},
        {"/ar:StmStatistics/ar:TestCaseValues/@notReached", 3},
    };
    for (const Figure& figure : perKind) {
        EXPECT_EQ(doc.number(kinds + figure.xpath), figure.value) << figure.xpath;
    }
    // Every goal of the example is reported, the unreached ones as such.
    EXPECT_EQ(doc.number("count(//ar:Property)"), 58);
    EXPECT_EQ(doc.number("count(//ar:Property[@status='reached'])"), 50);
    EXPECT_EQ(doc.number("count(//ar:Property[@status='unknown'])"), 8);
    EXPECT_EQ(doc.text("//ar:MetaInfos[@title='Project Information']/ar:MetaInfo[@name='Zelvane "
                       "Project']/@value"),
              "tank");
}

TEST_F(ExampleRoad, RendersHtmlAndPrintsTheSummary)
{
    // The HTML page must exist and be non-empty, and must name each of the seven subsystems
    // checked in the XML report.
    const std::string html = base() + "/tmp/covreport/CovReportWithLinks.html";
    const std::string page = readFile(html);
    ASSERT_FALSE(page.empty()) << html;
    for (const char* subsystem : {"filter_reset", "filter_step", "monitor_reset", "monitor_check",
                                  "control_reset", "control_state", "control_step"}) {
        EXPECT_NE(page.find(subsystem), std::string::npos) << subsystem;
    }
    // The summary's column spacing is matched exactly; 50 of 58 is 86.2%, shown as 86%, and 12 of
    // 16 is 75%.
    EXPECT_NE(output().find("overall                   50 of 58 (86%)"), std::string::npos)
        << output();
    EXPECT_NE(output().find("control_step              12 of 16 (75%)"), std::string::npos)
        << output();
    EXPECT_NE(output().find("HTML report:     " + html), std::string::npos) << output();
}

// The script stops at the first step that fails, says why and leaves no success behind.
TEST(ExampleScript, StopsWithAClearMessage)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> setUp; // prepares the folder first
        std::vector<std::string> arguments;
        const char* message;
    };
    // All cases share one folder and run in order; only the first case creates "mine" with a file
    // the script must not touch.
    TempDir folder("goalcov_example_");
    const std::string dir = folder.path();
    const Case cases[] = {
        {"foreign base folder",
         [](const std::string& d) {
             std::filesystem::create_directories(d + "/mine");
             testsupport::writeFile(d + "/mine/data.txt", "keep\n");
         },
         {"--bin-dir", programFolder(), "--out", dir + "/mine"},
         "was not made by this script"},
        {"no programs",
         [](const std::string& d) { std::filesystem::create_directories(d + "/empty"); },
         {"--bin-dir", dir + "/empty", "--out", dir + "/out1"},
         "annotool is missing in"},
        {"unknown option", nullptr, {"--fast"}, "usage: sh tools/run_example.sh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setUp) {
            // Cases without setUp run on the folder as the earlier cases left it.
            c.setUp(dir);
        }
        ScriptRun run = runExample(dir, c.arguments);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // No "HTML report:" line may appear, since the script prints it only after a full run.
        EXPECT_EQ(run.output.find("HTML report:"), std::string::npos) << run.output;
    }
    // The refused foreign folder must keep its content unchanged after every case has run.
    EXPECT_EQ(readFile(dir + "/mine/data.txt"), "keep\n");
}

} // namespace
