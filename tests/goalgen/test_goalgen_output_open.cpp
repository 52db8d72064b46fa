// An output file goalgen cannot open: the system's report for the path as the user gave it
// comes first, then errorlib's open error, and the run ends with that error's status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"
#include "test_process.h"

namespace {

// One Div item for function f with observer obs: enough input for a run to reach the opening of
// its outputs.
const char* const kAnnotation =
    "<?xml version=\"1.0\"?>\n<ca:CodeAnnotation xmlns:ca=\"urn:x-goalcov:coverage\"><TestCases>"
    "<ca:Div><ca:Info uid=\"TC1\" obsName=\"obs\"><ca:tlFunction name=\"f\"/></ca:Info></ca:Div>"
    "</TestCases></ca:CodeAnnotation>\n";
const char* const kModel =
    "<?xml version=\"1.0\"?>\n<ma:ModelAnalysis xmlns:ma=\"urn:x-goalcov:coverage/CodeGeneration\">"
    "<ma:Subsystem id=\"ss1\" stepFct=\"f\"/></ma:ModelAnalysis>\n";

TEST(GoalgenOutputOpen, SystemReportForThePathPrecedesTheOpenError)
{
    struct Case
    {
        const char* name;
        int argument; // 8 info file, 9 databank
        const char* path;
    } cases[] = {{"info file", 8, "nodir/gd.txt"}, {"databank", 9, "nodir/AnaDBDesc.xml"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        testsupport::writeFile(dir / "AnnoInfo.xml", kAnnotation);
        testsupport::writeFile(dir / "ModelAnalysis.xml", kModel);
        testsupport::writeFile(dir / "code.c", "int f(void);\n");
        // All paths are relative to the child's working folder dir; indexes 8 and 9 are the info
        // file and the databank.
        std::vector<std::string> argv = {std::string(GOALCOV_BIN_DIR) + "/goalgen",
                                         "AnnoInfo.xml",
                                         "ModelAnalysis.xml",
                                         "code.c",
                                         "1",
                                         "eval_unit",
                                         "dump_goal",
                                         "coverage.txt",
                                         "GDInfo.txt",
                                         "AnaDBDesc.xml",
                                         "unit.c"};
        // The folder nodir does not exist, so opening this path fails with "No such file or
        // directory".
        argv[c.argument] = c.path;
        testsupport::ProcessOptions options;
        options.folder = dir.path();
        testsupport::ProcessResult result = testsupport::runProcess(argv, options);

        EXPECT_EQ(result.status, 252) << result.err;
        // The system report must name the path exactly as given, relative, not resolved against
        // the folder.
        const std::string report = std::string(c.path) + ": No such file or directory\n";
        const std::size_t reported = result.err.find(report);
        const std::size_t message =
            result.err.find(std::string("unable to open file \"") + c.path + "\"");
        ASSERT_NE(reported, std::string::npos) << result.err;
        ASSERT_NE(message, std::string::npos) << result.err;
        // The report must start a line of its own rather than sit inside another message.
        EXPECT_TRUE(reported == 0 || result.err[reported - 1] == '\n') << result.err;
        // The system report must come before errorlib's open error.
        EXPECT_LT(reported, message) << result.err;
    }
}

} // namespace
