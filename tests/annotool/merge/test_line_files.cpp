// The merged test-case mapping and coverage dump: the first folder's lines as they are, a later
// folder's renumbered test cases and rewritten goal variables.
#include "MergeContext.h"
#include "LineFilesMerge.h"

#include "test_files.h"
#include "test_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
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

// Lines spilled block by block into a replacement's file: the file and the lines still held are
// every line in order, and the target changes only on commit. A block that cannot be written
// (a full disk) leaves no spill to hand on.
TEST(MergedLinesSpill, FileAndHeldBlocksAreEveryLine)
{
    testsupport::TempDir dir;
    const std::string target = dir / "coverage.txt";
    testsupport::writeFile(target, "earlier\n");
    auto fill = [](MergedLines& lines, std::string& expected) {
        for (int i = 0; i < 200000; ++i) {
            const std::string line = "QEV_G" + std::to_string(i) + " 1 " + std::to_string(i) + "\n";
            lines.append(line);
            expected += line;
        }
    };
    MergedLines lines;
    std::string expected;
    lines.append("first\n");
    expected = "first\n";
    lines.spillTo(std::make_unique<FileReplacement>(target, ReplaceFallback::Fail));
    fill(lines, expected);
    ASSERT_GT(expected.size(), 3u << 20);
    EXPECT_LE(lines.text().size(), 1u << 20);
    EXPECT_FALSE(lines.spillFailed());
    std::unique_ptr<FileReplacement> spill = lines.takeSpill();
    ASSERT_NE(spill, nullptr);
    const std::string held = lines.text();
    EXPECT_EQ(std::fwrite(held.data(), 1, held.size(), spill->file()), held.size());
    EXPECT_EQ(testsupport::readFile(target), "earlier\n");
    EXPECT_TRUE(spill->commit());
    EXPECT_EQ(testsupport::readFile(target), expected);

    std::string errors;
    EXPECT_EQ(testsupport::runWithFileSizeLimit(
                  [&]() {
                      MergedLines cut;
                      std::string all;
                      cut.spillTo(std::make_unique<FileReplacement>(target, ReplaceFallback::Fail));
                      fill(cut, all);
                      return cut.spillFailed() && cut.takeSpill() == nullptr ? 0 : -1;
                  },
                  1 << 20, errors),
              0);
    EXPECT_EQ(testsupport::readFile(target), expected);
}

} // namespace
