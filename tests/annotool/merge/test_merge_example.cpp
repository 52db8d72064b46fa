// The shipped example measured in parts and merged: the tank's test cases run in two base folders
// (tools/run_example.sh with TANK_TEST_CASES), the folders merged with annotool -merge, and the
// merged report compared with the report of one run of all test cases. Then the merged folder is
// merged again with a third run.
#include "test_files.h"
#include "test_process.h"
#include "test_xml.h"

#include <goalcov/xml_namespaces.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using testsupport::readFile;
using testsupport::replaceAll;

std::string binDir()
{
    const char* env = std::getenv("GOALCOV_BIN_DIR");
    return env != nullptr && *env != '\0' ? env : GOALCOV_BIN_DIR;
}

class MergedExample : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { dir_ = new testsupport::TempDir("goalcov_merge_example_"); }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }

    // One annotate-build-test-report run of the example in base folder dir/name.
    static testsupport::ProcessResult runExample(const std::string& name, const char* testCases)
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::string(*entry).rfind("TANK_TEST_CASES=", 0) != 0) {
                environment.emplace_back(*entry);
            }
        }
        if (testCases != nullptr) {
            environment.push_back(std::string("TANK_TEST_CASES=") + testCases);
        }
        testsupport::ProcessOptions options;
        options.program = "/bin/sh";
        options.environment = &environment;
        return testsupport::runProcess({"sh",
                                        std::string(GOALCOV_SOURCE_DIR) + "/tools/run_example.sh",
                                        "--bin-dir", binDir(), "--out", folder(name)},
                                       options);
    }

    static testsupport::ProcessResult merge(const std::string& base, const std::string& entries)
    {
        testsupport::writeFile(base + "/merge.xml",
                               "<MergeOptions><MergeCoverageInformation>" + entries +
                                   "</MergeCoverageInformation></MergeOptions>\n");
        testsupport::ProcessOptions options;
        options.folder = base;
        return testsupport::runProcess({binDir() + "/annotool", base, "-merge", "merge.xml", "EN"},
                                       options);
    }

    static std::string folder(const std::string& name) { return dir_->path() + "/" + name; }

    // The analysis report with the base folders of the runs taken out of its file names.
    static std::string report(const std::string& name)
    {
        std::string text = readFile(folder(name) + "/tmp/CovReport.xml");
        for (const char* run : {"part1", "part2", "part3", "all"}) {
            text = replaceAll(text, folder(run) + "/", "B/");
        }
        return text;
    }

    static testsupport::TempDir* dir_;
};

testsupport::TempDir* MergedExample::dir_ = nullptr;

TEST_F(MergedExample, TwoPartsGiveTheReportOfOneRunAndMergeAgain)
{
    for (const auto& run :
         {std::make_pair("all", static_cast<const char*>(nullptr)),
          std::make_pair("part1", "fill_tank,no_demand"), std::make_pair("part2", "sensor_spike"),
          std::make_pair("part3", "no_demand")}) {
        const testsupport::ProcessResult result = runExample(run.first, run.second);
        ASSERT_EQ(result.status, 0) << run.first << "\n" << result.out << result.err;
    }
    EXPECT_EQ(readFile(folder("part2") + "/zocinfo.txt"), "TESTCASE sensor_spike 1\n");

    const std::string merged = folder("merged");
    std::filesystem::create_directories(merged);
    testsupport::ProcessResult run =
        merge(merged, "<File relative_path='../part1/ODCodeAnnotation.xml'/>"
                      "<File absolute_path='" +
                          folder("part2") + "/ODCodeAnnotation.xml'/>");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "\nMerging of code coverage reports finished successfully.\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(merged + "/tmp/zocinfo.txt"),
              "TESTCASE fill_tank 1\nTESTCASE no_demand 2\nTESTCASE sensor_spike 3\n");
    // Same goals, same statuses, same first test cases and statistics as the run of all test cases.
    EXPECT_EQ(report("merged"), report("all"));
    testsupport::XmlDocument html(merged + "/tmp/covreport/CovReportWithLinks.html", true);
    EXPECT_GT(html.count("//*[contains(text(), 'control_step')]"), 0);

    // The merged folder (a ReportFile entry) with a third run of one test case: nothing new to
    // cover.
    const std::string again = folder("again");
    std::filesystem::create_directories(again);
    run = merge(again, "<ReportFile absolute_path='" + merged +
                           "/tmp/covreports/CovReportWithLinks.html'/><File absolute_path='" +
                           folder("part3") + "/ODCodeAnnotation.xml'/>");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(readFile(again + "/tmp/zocinfo.txt"),
              "TESTCASE fill_tank 1\nTESTCASE no_demand 2\nTESTCASE sensor_spike 3\nTESTCASE "
              "no_demand 4\n");
    testsupport::XmlDocument all(folder("all") + "/tmp/CovReport.xml");
    testsupport::XmlDocument twice(again + "/tmp/CovReport.xml");
    for (testsupport::XmlDocument* document : {&all, &twice}) {
        document->bind("ar", AnalysisReportNamespaceUri);
    }
    const std::string statistics =
        "/ar:AnalysisReport/ar:GlobalStatistics/ar:CoverageStatistics/ar:CoverageStatistic";
    EXPECT_EQ(twice.texts(statistics + "/@reached"), all.texts(statistics + "/@reached"));
    EXPECT_EQ(twice.texts(statistics + "/@total"), all.texts(statistics + "/@total"));
    EXPECT_EQ(twice.count("//ar:Property[@status='reached']"),
              all.count("//ar:Property[@status='reached']"));
    EXPECT_EQ(twice.count("//ar:Property"), all.count("//ar:Property"));
}

} // namespace
