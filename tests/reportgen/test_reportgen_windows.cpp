// reportgen.exe, the Windows build, run under wine next to this build's reportgen: on the same
// inputs (the tests' and the shipped example's, with line feeds and with carriage return and line
// feed) both write the same report, byte for byte, and print the same; the argument-count error
// and a missing input end it as on Linux. Run by tools/run_windows_tests.sh, which names the
// program and wine in GOALCOV_WINDOWS_REPORTGEN and GOALCOV_WINE.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support_fixtures.h"

namespace {

std::string fromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A run under wine gets WINDOWS_TEST_TIME_LIMIT seconds (300 when not set) before it is ended: a
// hanging program fails the test.
std::vector<std::string> windowsReportgen()
{
    std::string limit = fromEnvironment("WINDOWS_TEST_TIME_LIMIT");
    return {"/usr/bin/timeout",
            "-k",
            "10",
            limit.empty() ? "300" : limit,
            fromEnvironment("GOALCOV_WINE"),
            fromEnvironment("GOALCOV_WINDOWS_REPORTGEN")};
}

// Windows' standard streams end their lines with a carriage return and a line feed.
std::string withLineFeeds(const std::string& text)
{
    return testsupport::replaceAll(text, "\r\n", "\n");
}

std::string withCarriageReturns(const std::string& text)
{
    return testsupport::replaceAll(withLineFeeds(text), "\n", "\r\n");
}

// The four inputs of one run, by the names the run gives them.
struct InputSet
{
    std::string name;
    std::string databank;
    std::string metaInfos;
    std::string dump;
    std::string mapping;
};

std::string readIn(const std::string& path)
{
    const std::string text = readFile(path);
    EXPECT_NE(text, "") << path;
    return withNamespaces(text);
}

// The shipped example run once by tools/run_example.sh with this build's programs: the inputs
// its report script hands reportgen.
InputSet exampleInputs(const std::string& folder)
{
    const std::string base = folder + "/base";
    const RunResult run =
        runCommand({"/bin/sh", std::string(GOALCOV_SOURCE_DIR) + "/tools/run_example.sh"},
                   {"--bin-dir", GOALCOV_BIN_DIR, "--out", base}, folder);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    return {"tank example", readIn(base + "/tmp/GlobalAnaDBDesc.xml"),
            readIn(base + "/tmp/MetaInfos.xml"), readIn(base + "/coverage.txt"),
            readIn(base + "/zocinfo.txt")};
}

std::vector<InputSet> inputSets(const std::string& scratch)
{
    const std::string annotool = std::string(GOALCOV_SOURCE_DIR) + "/tests/annotool/report/cases/";
    return {
        {"reportgen cases", readFixture("databank.xml"), readFixture("MetaInfos.xml"),
         readFixture("coverage.txt"), readFixture("zocinfo.txt")},
        {"annotool report cases", readIn(annotool + "GlobalAnaDBDesc.xml"),
         readIn(annotool + "MetaInfos.xml"), readIn(annotool + "coverage.txt"),
         readIn(annotool + "zocinfo.txt")},
        exampleInputs(scratch),
    };
}

const std::vector<std::string> kArguments = {"databank.xml", "MetaInfos.xml", "CovReport.xml",
                                             "coverage.txt", "zocinfo.txt"};

void writeInputs(const std::string& folder, const InputSet& inputs, bool crlf)
{
    auto put = [&](const char* name, const std::string& text) {
        writeFile(folder + "/" + name, crlf ? withCarriageReturns(text) : text);
    };
    put("databank.xml", inputs.databank);
    put("MetaInfos.xml", inputs.metaInfos);
    put("coverage.txt", inputs.dump);
    put("zocinfo.txt", inputs.mapping);
}

class WindowsReportgen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (fromEnvironment("GOALCOV_WINDOWS_REPORTGEN").empty() ||
            fromEnvironment("GOALCOV_WINE").empty()) {
            GTEST_SKIP() << "GOALCOV_WINDOWS_REPORTGEN and GOALCOV_WINE name no program to run";
        }
    }
};

TEST_F(WindowsReportgen, WritesTheLinuxReportByteForByte)
{
    TempDir scratch;
    for (const InputSet& inputs : inputSets(scratch.path())) {
        for (bool crlf : {false, true}) {
            const std::string what = inputs.name + (crlf ? ", CRLF" : ", LF");
            TempDir linux;
            TempDir windows;
            writeInputs(linux.path(), inputs, crlf);
            writeInputs(windows.path(), inputs, crlf);
            const RunResult expected = runReportgen(kArguments, linux.path());
            ASSERT_EQ(expected.status, 0) << what << ": " << expected.err;
            const RunResult result = runCommand(windowsReportgen(), kArguments, windows.path());
            EXPECT_EQ(result.status, 0) << what << ": " << result.err;
            EXPECT_EQ(withLineFeeds(result.out), expected.out) << what;
            EXPECT_EQ(withLineFeeds(result.err), expected.err) << what;
            const std::string report = readFile(linux.file("CovReport.xml"));
            ASSERT_NE(report, "") << what;
            EXPECT_TRUE(readFile(windows.file("CovReport.xml")) == report) << what;
        }
    }
}

TEST_F(WindowsReportgen, FailsAsOnLinux)
{
    const InputSet inputs = {"reportgen cases", readFixture("databank.xml"),
                             readFixture("MetaInfos.xml"), readFixture("coverage.txt"),
                             readFixture("zocinfo.txt")};
    for (const auto& args : wrongArgumentCounts(kArguments)) {
        TempDir folder;
        writeInputs(folder.path(), inputs, false);
        const RunResult result = runCommand(windowsReportgen(), args, folder.path());
        EXPECT_EQ(result.status, 1) << args.size();
        EXPECT_EQ(withLineFeeds(result.err), "Parameter error.\n") << args.size();
        EXPECT_EQ(result.out, "") << args.size();
        EXPECT_FALSE(testsupport::fileExists(folder.file("CovReport.xml")));
    }
    for (const MissingInputCase& row : missingInputCases()) {
        TempDir folder;
        writeInputs(folder.path(), inputs, false);
        for (const char* name : row.missing)
            ::remove(folder.file(name).c_str());
        const RunResult result = runCommand(windowsReportgen(), kArguments, folder.path());
        EXPECT_EQ(result.status, 255) << row.reported;
        EXPECT_EQ(withLineFeeds(result.err),
                  std::string("File ") + row.reported + " does not exist\n");
        EXPECT_FALSE(testsupport::fileExists(folder.file("CovReport.xml")));
    }
}

} // namespace
