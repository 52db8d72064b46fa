// The merged test-case mapping and coverage dump: the first folder's lines as they are, a later
// folder's renumbered test cases and rewritten goal variables.
#include "MergeContext.h"
#include "LineFilesMerge.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

std::string joined(const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
    }
    return text;
}

struct Case
{
    const char* name;
    std::string firstMapping;
    std::string firstDump;
    std::string laterMapping;
    std::string laterDump;
    std::unordered_map<std::string, std::string> goalVariableMap;
    Lines testCaseLines;
    Lines coverageLines;
    std::int64_t testCaseCounter;
};

class LineFiles : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override { resetMergeContext(); }
    void TearDown() override { resetMergeContext(); }
};

TEST_P(LineFiles, RenumberAndRewrite)
{
    const Case& c = GetParam();
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "z1.txt", c.firstMapping);
    testsupport::writeFile(dir / "c1.txt", c.firstDump);
    testsupport::writeFile(dir / "z2.txt", c.laterMapping);
    testsupport::writeFile(dir / "c2.txt", c.laterDump);
    adoptFirstLineFiles(dir / "z1.txt", dir / "c1.txt");
    FolderMergeState state;
    state.goalVariableMap = c.goalVariableMap;
    mergeLaterLineFiles(state, dir / "z2.txt", dir / "c2.txt");
    EXPECT_EQ(mergeContext().testCaseLines.text(), joined(c.testCaseLines));
    EXPECT_EQ(mergeContext().coverageLines.text(), joined(c.coverageLines));
    EXPECT_EQ(mergeContext().testCaseCounter, c.testCaseCounter);
}

const Case kCases[] = {
    {"CollidingTestCaseTakesTheCounter",
     "TESTCASE alpha 1\nTESTCASE gamma 2\n",
     "QEV_G7 1 1\n",
     "TESTCASE beta 1\n",
     "QEV_G7 2 1\n",
     {},
     {"TESTCASE alpha 1\n", "TESTCASE gamma 2\n", "TESTCASE beta 3\n"},
     {"QEV_G7 1 1\n", "QEV_G7 2 3\n"},
     4},
    {"GoalVariableMapsToTheMergedOne",
     "TESTCASE alpha 1\nTESTCASE gamma 2\n",
     "",
     "TESTCASE beta 1\n",
     "QEV_G7 2 1\nQEV_G8 1 1\n",
     {{"7", "95"}},
     {"TESTCASE alpha 1\n", "TESTCASE gamma 2\n", "TESTCASE beta 3\n"},
     {"QEV_G95 2 3\n", "QEV_G8 1 3\n"},
     4},
    {"HighTestCaseStaysAndMovesTheCounter",
     "TESTCASE a 3\n",
     "",
     "TESTCASE b 9\nTESTCASE c 2\n",
     "QEV_G1 1 9\nQEV_G1 1 2\nQEV_G1 1 5\n",
     {},
     {"TESTCASE a 3\n", "TESTCASE b 9\n", "TESTCASE c 10\n"},
     {"QEV_G1 1 9\n", "QEV_G1 1 10\n", "QEV_G1 1 5\n"},
     11},
    // The first folder's lines stay byte for byte; a later folder's are written with a line feed.
    // Lines without TESTCASE are dropped, an unterminated last line is not read.
    {"LineEndsAndOtherLines",
     "# run 1\r\nTESTCASE a 1\r\n",
     "QEV_G1 1 1\r\nQEV_G2 1 1",
     "other\nTESTCASE b 1 extra\r\n",
     "QEV_G1 4 1\r\nQEV_G3\n",
     {},
     {"TESTCASE a 1\r\n", "TESTCASE b 2\n"},
     {"QEV_G1 1 1\r\n", "QEV_G1 4 2\n", "QEV_G  QEV_G3\n"},
     3},
    {"EmptyFirstFolderStartsAtOne",
     "",
     "",
     "TESTCASE x 0\nTESTCASE y 1\n",
     "QEV_G4 % 0\n",
     {},
     {"TESTCASE x 1\n", "TESTCASE y 2\n"},
     {"QEV_G4 % 1\n"},
     3},
    // Harnesses may number test cases beyond 32 bits: the counter moves past such a number.
    {"TestCaseAboveThirtyTwoBitsKeepsLaterOnesApart",
     "TESTCASE a 1\n",
     "",
     "TESTCASE b 3000000000\nTESTCASE c 1\n",
     "QEV_G1 1 1\nQEV_G1 1 3000000000\n",
     {},
     {"TESTCASE a 1\n", "TESTCASE b 3000000000\n", "TESTCASE c 3000000001\n"},
     {"QEV_G1 1 3000000001\n", "QEV_G1 1 3000000000\n"},
     3000000002},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineFiles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
