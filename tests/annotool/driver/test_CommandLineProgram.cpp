// annotool's command-line forms, run as a child process: exit status and messages byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"
#include "test_process.h"

namespace {

using Outcome = testsupport::ProcessResult;

class AnnotoolRun : public testing::Test
{
protected:
    // Runs annotool in the work folder with the given words after the program path.
    Outcome run(const std::vector<std::string>& words)
    {
        std::vector<std::string> argv = {std::string(GOALCOV_BIN_DIR) + "/annotool"};
        argv.insert(argv.end(), words.begin(), words.end());
        testsupport::ProcessOptions options;
        options.folder = work_.path();
        return testsupport::runProcess(argv, options);
    }
    void TearDown() override
    {
        if (!testsupport::removeTree(work_.path())) {
            ADD_FAILURE() << "cannot remove " << work_.path();
        }
    }

    testsupport::TempDir work_{"annotool_cli_"};
};

const char* const kParseError =
    "\nError when parsing command line options for coverage annotation!\n";

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

// Lines too short for their mode fail before any settings file is looked at.
TEST_F(AnnotoolRun, TooFewWordsIsACommandLineError)
{
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"base"},
        {"base", "-merge", "options.xml"},
        {"base", "-merge"},
        {"base", "-zft", "-cfg", "cfg.xml"},
        {"base", "-zft", "-cfg", "cfg.xml", "-fct"},
        {"base", "-zft", "-cfg", "cfg.xml", "-fct", "fct.xml"},
    };
    for (const auto& words : lines) {
        const Outcome outcome = run(words);
        std::string shown;
        for (const std::string& word : words) {
            shown += word + " ";
        }
        EXPECT_EQ(outcome.status, 1) << shown;
        EXPECT_EQ(outcome.out, "") << shown;
        EXPECT_EQ(outcome.err, kParseError) << shown;
    }
}

// Full forms against an empty base folder: each mode fails its own way.
TEST_F(AnnotoolRun, EachFormReachesItsMode)
{
    struct Case
    {
        std::vector<std::string> words;
        int status;
        const char* lastLine;
    } cases[] = {
        {{"base", "-merge", "missing_options.xml", "ENU"},
         255,
         "\nAborting merging of code coverage reports!\n"},
        {{"base", "-gentargetconfig"}, 1, kParseError},
        {{"base", "-gentargetconfigkivra", "-cfg"}, 1, kParseError},
        {{"base", "-gentargetconfig", "-cfg", "missing.xml"}, 1, kParseError},
        {{"base", "-zft", "-cfg", "missing.xml", "-fct", "fct.xml", "s.c"}, 1, nullptr},
        {{"base", "-codecov", "-O2", "s.c"}, 1, nullptr},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.words);
        EXPECT_EQ(outcome.status, c.status) << c.words[1];
        EXPECT_EQ(outcome.out, "") << c.words[1];
        if (c.lastLine != nullptr) {
            EXPECT_TRUE(endsWith(outcome.err, c.lastLine)) << c.words[1] << ": " << outcome.err;
        }
        EXPECT_FALSE(outcome.err.empty()) << c.words[1];
    }
}

// Only the exact mode words choose another road; anything else runs the code-coverage one.
TEST_F(AnnotoolRun, OtherModeWordsRunTheCodeCoverageRoad)
{
    const Outcome reference = run({"base", "-codecov", "-DX=1", "unit.c"});
    for (const char* word :
         {"-CODECOV", "-Codecov", "-GENTARGETCONFIGKIVRA", "-ZFT", "-Merge", "codecov", ""}) {
        const Outcome outcome = run({"base", word, "-DX=1", "unit.c"});
        EXPECT_EQ(outcome.status, reference.status) << word;
        EXPECT_EQ(outcome.out, reference.out) << word;
        EXPECT_EQ(outcome.err, reference.err) << word;
    }
}
