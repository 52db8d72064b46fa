// goalgen's outputs for the units under cases/, byte for byte. Each case folder holds the inputs
// (AnnoInfo.xml, ModelAnalysis.xml, AnnotatedCode.c and the first goal number in first_goal) and,
// under expected/, the info file, the goal block that follows the annotated code in the goal C
// file and the databank in canonical form.
#include "support_goalgen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"
#include "test_process.h"
#include "test_xml.h"

namespace {

using testsupport::readFile;

const std::string kCases = std::string(GOALCOV_TEST_DATA_DIR) + "/cases";

int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The case folders, sorted.
std::vector<std::string> caseNames()
{
    std::vector<std::string> names;
    for (const std::string& name : testsupport::folderEntries(kCases)) {
        if (testsupport::isFolder(kCases + "/" + name)) {
            names.push_back(name);
        }
    }
    return names;
}

class GoalgenCase : public ::testing::TestWithParam<std::string>
{
};

TEST_P(GoalgenCase, OutputsAreTheExpectedOnes)
{
    const std::string input = kCases + "/" + GetParam();
    const std::string expected = input + "/expected/";
    testsupport::TempDir dir("goalgen_case_");
    // an earlier goal C file is replaced, not added to
    testsupport::writeFile(dir / "unit.c", "old\n");
    std::string firstGoal = readFile(input + "/first_goal");
    ASSERT_FALSE(firstGoal.empty()) << input;
    firstGoal.pop_back();
    const testsupport::ProcessResult run = testsupport::runProcess(
        goalgen_test::goalgen_arguments(dir.path(), input + "/AnnoInfo.xml",
                                        input + "/ModelAnalysis.xml", firstGoal,
                                        input + "/AnnotatedCode.c"),
        {"", dir.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(dir / "GDInfo.txt"), readFile(expected + "GDInfo.txt"));
    EXPECT_EQ(readFile(dir / "unit.c"),
              readFile(input + "/AnnotatedCode.c") + readFile(expected + "goal_block.c"));
    const std::string databank = readFile(dir / "AnaDBDesc.xml");
    EXPECT_EQ(testsupport::canonicalXml(databank), readFile(expected + "AnaDBDesc.xml"));
    // the canonical form would hide a namespace declared again below the root
    EXPECT_EQ(occurrences(databank, "xmlns:ad"), 1);
    EXPECT_EQ(testsupport::folderEntries(dir.path()),
              (std::vector<std::string>{"AnaDBDesc.xml", "GDInfo.txt", "unit.c"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, GoalgenCase, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

TEST(GoalgenCases, FolderIsFound)
{
    // an empty list would pass without running a single case
    EXPECT_GE(caseNames().size(), 13u) << kCases;
}

} // namespace
