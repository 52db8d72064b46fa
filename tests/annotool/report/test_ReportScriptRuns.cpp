// The report scripts run through /bin/sh: with recording stand-ins in folders whose names hold
// shell characters, and with the real reportgen, srchtml and xsltproc on a small project.
#include "ModeEntryPoints.h"
#include "ReportPaths.h"
#include "RunSettings.h"
#include "support_report.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Appends its name and then each argument on a line of its own to $REPORT_TEST_ARGS, says
// something on standard output and ends with $REPORT_TEST_STATUS (0 when unset).
std::string recordingStandIn(const std::string& name)
{
    // The name sits between single quotes, so it must contain no single quote. The braces send the
    // name and every argument through one appending redirection, so all three scripts record into
    // one args file in the order they run.
    return "#!/bin/sh\n"
           "{ printf '%s\\n' '" +
           name +
           "'; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >>\"$REPORT_TEST_ARGS\"\n"
           "echo '" +
           name +
           " ran'\n"
           "exit ${REPORT_TEST_STATUS:-0}\n";
}

// Puts a newline after each word, the way the recording script prints them: {"a", "b"} gives
// "a\nb\n".
std::string lines(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words) {
        text += word + "\n";
    }
    return text;
}

// Puts a recording xsltproc first on PATH, because the HTML script calls xsltproc by bare name.
// reportgen and srchtml are called under the program folder that makeProgramFolder fills.
class StandInRunTest : public ReportTest
{
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        const char* path = std::getenv("PATH");
        // An unset PATH is saved as "" and restored as an empty PATH.
        savedPath = path != nullptr ? path : "";
        ::mkdir((root + "/path").c_str(), 0777);
        writeFile(root + "/path/xsltproc", recordingStandIn("xsltproc"), true);
        ::setenv("PATH", (root + "/path:" + savedPath).c_str(), 1);
        ::setenv("REPORT_TEST_ARGS", (root + "/args.txt").c_str(), 1);
        ::setenv("REPORT_TEST_INJECTED", (root + "/injected").c_str(), 1);
        ::unsetenv("REPORT_TEST_STATUS");
    }
    // PATH and the exit status are restored before the base fixture tears down, so no later test
    // picks up the recording xsltproc or a failing status.
    void TearDown() override
    {
        ::setenv("PATH", savedPath.c_str(), 1);
        ::unsetenv("REPORT_TEST_STATUS");
        ReportTest::TearDown();
    }
    // T with stand-ins for reportgen and srchtml.
    void makeProgramFolder(const std::string& program)
    {
        ::mkdir(program.c_str(), 0777);
        writeFile(program + "/reportgen", recordingStandIn("reportgen"), true);
        writeFile(program + "/srchtml", recordingStandIn("srchtml"), true);
    }
    // PATH as it was before SetUp, put back by TearDown.
    std::string savedPath;
};

TEST_F(StandInRunTest, FolderNamesAndLanguageFromOutsideStayOneWordAndRunNothing)
{
    // Each of these would run a command or split a word if it reached the shell unquoted.
    const std::string payload =
        "a \"q' $(echo hit >>$REPORT_TEST_INJECTED) `echo hit >>$REPORT_TEST_INJECTED`;x&";
    // The base, program and host folders all carry the payload, so every path the scripts quote is
    // exercised. The language carries a command substitution of its own.
    const std::string base = root + "/base " + payload;
    const std::string program = root + "/tools " + payload;
    const std::string host = root + "/host " + payload;
    const std::string language = "EN $(echo hit >>$REPORT_TEST_INJECTED)";
    makeProgramFolder(program);
    ::mkdir(host.c_str(), 0777);
    // Under the VxWorks environment the coverage script first moves this dump into base. The
    // checks below see it leave host and arrive there.
    writeFile(host + "/coverage.txt", "QEV_G1 1 1\n");

    useFolders(base, program);
    setCompileEnvironment(ENVIRONMENT_VXWORKS);
    setHostCgTempDir(host);
    setReportLanguage(language);
    // 1 means the report area under base/tmp exists.
    ASSERT_EQ(createReportFolders(), 1);

    // true runs each script after writing it. 0 means it ran and its child exited with 0.
    EXPECT_EQ(writeCoverageReportScript(true), 0);
    EXPECT_EQ(writeSourceHtmlScript(true), 0);
    EXPECT_EQ(writeHtmlReportScript(true), 0);

    // The marker file appears only if some part of the payload was executed by the shell.
    EXPECT_FALSE(fileExists(root + "/injected"));
    EXPECT_EQ(readFile(base + "/coverage.txt"), "QEV_G1 1 1\n");
    EXPECT_FALSE(fileExists(host + "/coverage.txt"));
    const std::string d = base + "/tmp";
    // Each argument must arrive as one unchanged line, in the order reportgen, srchtml, xsltproc,
    // so no quoting was lost, doubled or split.
    EXPECT_EQ(
        readFile(root + "/args.txt"),
        lines({"reportgen",
               d + "/GlobalAnaDBDesc.xml",
               d + "/MetaInfos.xml",
               d + "/CovReport.xml",
               base + "/coverage.txt",
               base + "/zocinfo.txt",
               "srchtml",
               d + "/GlobalAnnoInfo.xml",
               d + "/CovReport.xml",
               d + "/GlobalNotInstrumentedInfo.xml",
               d,
               d + "/shtstatus.xml",
               d + "/covreport/source",
               d + "/CovReportWithLinks.xml",
               "5",
               "on",
               "on",
               "off",
               "xsltproc",
               "--nonet",
               "--novalid",
               "--stringparam",
               "lang",
               language,
               "--stringparam",
               "javaScriptSupport",
               "0",
               "--stringparam",
               "ccv",
               "on",
               "--stringparam",
               "showMode",
               "all",
               "--stringparam",
               "repdir",
               ".",
               "--output",
               d + "/covreport/CovReportWithLinks.html",
               program + "/ReportGeneration/kivracv_m06_create_anarep_html_" + language + ".xslt",
               d + "/CovReportWithLinks.xml"}));
    // Each script sends its tool's standard output and error into its own file in the temp folder.
    EXPECT_EQ(readFile(d + "/out8_covreportxml.txt"), "reportgen ran\n");
    EXPECT_EQ(readFile(d + "/out10_sht.txt"), "srchtml ran\n");
    EXPECT_EQ(readFile(d + "/out11_xml2html.txt"), "xsltproc ran\n");
}

// REPORT_TEST_STATUS=1 makes every recording script exit with 1. Each writer then gives -2, not
// the -1 of a write failure.
TEST_F(StandInRunTest, FailingChildGivesMinusTwo)
{
    makeProgramFolder(root + "/tools");
    useFolders(root + "/base", root + "/tools");
    ASSERT_EQ(createReportFolders(), 1);
    ::setenv("REPORT_TEST_STATUS", "1", 1);
    EXPECT_EQ(writeCoverageReportScript(true), -2);
    EXPECT_EQ(writeSourceHtmlScript(true), -2);
    EXPECT_EQ(writeHtmlReportScript(true), -2);
}

// Runs the real tools from GOALCOV_BIN_DIR on fixture data.
class RealToolsRunTest : public ReportTest
{
protected:
    // The small project's run data in base, with the real tools in T; its temp folder.
    std::string writeProject(const std::string& base)
    {
        const std::string d = base + "/tmp";
        useFolders(base, GOALCOV_BIN_DIR);
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_EQ(createReportFolders(), 1);
        for (const char* name : {"GlobalAnaDBDesc.xml", "MetaInfos.xml", "GlobalAnnoInfo.xml",
                                 "GlobalNotInstrumentedInfo.xml"}) {
            writeFile(d + "/" + name, readFixture(name));
        }
        // srchtml renders this copy, and its page appears as report_copies_demo.c.html in the
        // source folder.
        EXPECT_EQ(::mkdir((d + "/report_copies").c_str(), 0777), 0);
        writeFile(d + "/report_copies/demo.c", readFixture("demo.c"));
        writeFile(base + "/coverage.txt", readFixture("coverage.txt"));
        writeFile(base + "/zocinfo.txt", readFixture("zocinfo.txt"));
        return d;
    }
};

TEST_F(RealToolsRunTest, ScriptsTurnTheProjectIntoReportAndHtmlPage)
{
    // The blank in base checks that quoted paths reach the real tools whole.
    const std::string base = root + "/real base";
    const std::string d = writeProject(base);

    // On failure the tool's own output is printed with the message.
    ASSERT_EQ(writeCoverageReportScript(true), 0) << readFile(d + "/out8_covreportxml.txt");
    ASSERT_EQ(writeSourceHtmlScript(true), 0) << readFile(d + "/out10_sht.txt");
    ASSERT_EQ(writeHtmlReportScript(true), 0) << readFile(d + "/out11_xml2html.txt");

    const std::string report = d + "/CovReport.xml";
    // The expected values come from the fixtures: one subsystem, test case smoke, and the status
    // listed for each property.
    EXPECT_EQ(xpathCount(report, "/ar:AnalysisReport/ar:DetailedResults/ar:Subsystem"), 1);
    EXPECT_EQ(xpathText(report, "//ar:Property[@id='pr1']/@testcase"), "smoke");
    EXPECT_EQ(xpathText(report, "//ar:Property[@id='pr1']/@status"), "reached");
    EXPECT_EQ(xpathText(report, "//ar:Property[@id='pr2']/@status"), "unknown");
    EXPECT_EQ(xpathText(report, "//ar:Property[@id='pr3']/@status"), "reached");
    EXPECT_EQ(xpathText(report, "//ar:MetaInfo[@name='Project']/@value"), "demo");

    // srchtml added source links to two elements.
    EXPECT_EQ(xpathCount(d + "/CovReportWithLinks.xml", "//*[@sourceLink]"), 2);
    EXPECT_TRUE(fileExists(d + "/shtstatus.xml"));
    EXPECT_TRUE(fileExists(d + "/covreport/source/report_copies_demo.c.html"));
    const std::string html = readFile(d + "/covreport/CovReportWithLinks.html");
    EXPECT_NE(html.find("<html"), std::string::npos);
    EXPECT_NE(html.find("smoke"), std::string::npos);
}

// srchtml that cannot read the annotation fails its script, with the reason in the status file.
TEST_F(RealToolsRunTest, SourceScriptFailsWhenSrchtmlCannotReadItsInputs)
{
    const std::string d = writeProject(root + "/real base");
    const std::string annotation = readFixture("GlobalAnnoInfo.xml");
    // Half of the XML cannot be parsed. The coverage script does not read this file, so it still
    // succeeds.
    writeFile(d + "/GlobalAnnoInfo.xml", annotation.substr(0, annotation.size() / 2));
    ASSERT_EQ(writeCoverageReportScript(true), 0) << readFile(d + "/out8_covreportxml.txt");
    // -2 means the script ran but srchtml exited with a nonzero status.
    EXPECT_EQ(writeSourceHtmlScript(true), -2) << readFile(d + "/out10_sht.txt");
    EXPECT_NE(readFile(d + "/shtstatus.xml").find("status=\"failed\""), std::string::npos);
    // srchtml writes no linked report when it fails.
    EXPECT_FALSE(fileExists(d + "/CovReportWithLinks.xml"));
}

} // namespace
