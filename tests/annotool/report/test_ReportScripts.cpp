// Report area paths and folders, and the three report scripts as written (byte for byte).
#include "ModeEntryPoints.h"
#include "ReportPaths.h"
#include "RunSettings.h"
#include "RunSettingsStore.h"
#include "support_report.h"

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// setReportPaths derives the fixed paths from the stored temp folder. The coverage and info paths
// set before it must keep their values.
TEST(ReportPathsTest, FixedPathsLieBelowTempFolderAndDataPathsSurviveRefill)
{
    storeTempDirectory("/b/tmp");
    setCoverageDataPath("/b/coverage.txt");
    setInfoFilePath("/cfg/info.txt");
    setReportPaths();

    const ReportPaths& paths = reportPaths();
    // Folders and XML outputs all hang off the temp folder; for example, /b/tmp plus /covreport
    // gives the report folder.
    EXPECT_EQ(paths.reportFolder, "/b/tmp/covreport");
    EXPECT_EQ(paths.reportSourceFolder, "/b/tmp/covreport/source");
    EXPECT_EQ(paths.covReportPath, "/b/tmp/CovReport.xml");
    EXPECT_EQ(paths.covReportWithLinksPath, "/b/tmp/CovReportWithLinks.xml");
    EXPECT_EQ(paths.htmlReportPath, "/b/tmp/covreport/CovReportWithLinks.html");
    EXPECT_EQ(paths.shtStatusPath, "/b/tmp/shtstatus.xml");
    EXPECT_EQ(getGlobalAnnoInfoPath(), "/b/tmp/GlobalAnnoInfo.xml");
    EXPECT_EQ(getGlobalAnaDBDescPath(), "/b/tmp/GlobalAnaDBDesc.xml");
    EXPECT_EQ(getGlobalNotInstrumentedInfoPath(), "/b/tmp/GlobalNotInstrumentedInfo.xml");
    EXPECT_EQ(getMetaInfosPath(), "/b/tmp/MetaInfos.xml");
    EXPECT_EQ(getCoverageDataPath(), "/b/coverage.txt");
    EXPECT_EQ(getInfoFilePath(), "/cfg/info.txt");
}

using ReportFoldersTest = ReportTest;

// A second call on an existing area also returns 1. The nested source folder shows that parents
// were made too.
TEST_F(ReportFoldersTest, CreatesAreaAndSucceedsAgainWhenItExists)
{
    useFolders(root + "/base", "/opt/gc");
    EXPECT_EQ(createReportFolders(), 1);
    EXPECT_EQ(createReportFolders(), 1);
    struct stat info;
    ASSERT_EQ(::stat((root + "/base/tmp/covreport/source").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(ReportFoldersTest, FileInTheWayFailsWithTheFolderNamed)
{
    useFolders(root + "/base", "/opt/gc");
    ASSERT_EQ(::mkdir((root + "/base").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((root + "/base/tmp").c_str(), 0777), 0);
    // A plain file stands where the covreport folder belongs.
    writeFile(root + "/base/tmp/covreport", "not a folder");

    // The file is no folder: the message names the path it stands at.
    testing::internal::CaptureStderr();
    // The result is -1 plus exactly one line on standard error naming that path.
    EXPECT_EQ(createReportFolders(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to create folder for temporary files " + root + "/base/tmp/covreport\n");
}

// The scripts' layout, with the values as they must appear between the quotes.
const char* const kCall8 =
    "#!/bin/sh\n"
    "\"@T@/reportgen\" \"@D@/GlobalAnaDBDesc.xml\" \"@D@/MetaInfos.xml\" \"@D@/CovReport.xml\" "
    "\"@B@/coverage.txt\" \"@B@/zocinfo.txt\" 1>\"@D@/out8_covreportxml.txt\" 2>&1\n";
// srchtml gets its seven paths quoted and the fixed words 5 on on off unquoted.
const char* const kCall10 = "#!/bin/sh\n"
                            "\"@T@/srchtml\" \"@D@/GlobalAnnoInfo.xml\" \"@D@/CovReport.xml\" "
                            "\"@D@/GlobalNotInstrumentedInfo.xml\" "
                            "\"@D@\" \"@D@/shtstatus.xml\" \"@D@/covreport/source\" "
                            "\"@D@/CovReportWithLinks.xml\" 5 on on off "
                            "1>\"@D@/out10_sht.txt\" 2>&1\n";
// xsltproc is found on PATH. @L@ stands outside quotes, so the language word carries its own
// quotes when it needs them, while @S@ sits inside the quoted sheet path.
const char* const kCall11 =
    "#!/bin/sh\n"
    "xsltproc --nonet --novalid --stringparam lang @L@ --stringparam javaScriptSupport 0 "
    "--stringparam ccv on --stringparam showMode all --stringparam repdir . "
    "--output \"@D@/covreport/CovReportWithLinks.html\" "
    "\"@T@/ReportGeneration/kivracv_m06_create_anarep_html_@S@.xslt\" "
    "\"@D@/CovReportWithLinks.xml\" "
    "1>\"@D@/out11_xml2html.txt\" 2>&1\n";

// One way of naming the folders and the language, together with the spellings the written scripts
// must show.
struct ScriptCase
{
    const char* name;
    std::string baseName; // B = root + "/" + baseName
    // The program folder as given. Windows backslashes are expected as slashes in the script.
    std::string program;
    // The report language as passed to setReportLanguage.
    std::string language;
    // The values as the script must spell them (@R@ stands for the test's root folder).
    std::string quotedBase;
    // The program folder with backslashes turned into slashes and $ escaped.
    std::string quotedProgram;
    // The language as one shell word: bare when plain, otherwise in double quotes, and "" when
    // empty.
    std::string languageWord;
    // The language as it goes, unescaped, into the style sheet's file name.
    std::string sheetLanguage;
};

// Covers plain names; blanks, a percent sign and a Windows program path; quote, dollar and
// backtick characters; and an empty language.
const std::vector<ScriptCase> kScriptCases = {
    {"plain", "base", "/opt/gc", "ENU", "@R@/base", "/opt/gc", "ENU", "ENU"},
    {"japanese_percent_blank", "50% base", "C:\\gc tools\\bin", "JPN", "@R@/50% base",
     "C:/gc tools/bin", "JPN", "JPN"},
    {"shell_characters", "we \"ird' $(x) `y`", "/opt/a$b", "EN U", "@R@/we \\\"ird' \\$(x) \\`y\\`",
     "/opt/a\\$b", "\"EN U\"", "EN U"},
    {"empty_language", "base", "/opt/gc", "", "@R@/base", "/opt/gc", "\"\"", ""},
};

class ScriptTextTest : public ReportTest, public testing::WithParamInterface<ScriptCase>
{
};

// Fills the tokens in order. @D@ becomes @B@/tmp first so the next step fills it, and @R@ comes
// last because quotedBase contains it. For plain, "@D@/x" becomes "@B@/tmp/x", then
// "@R@/base/tmp/x", then root + "/base/tmp/x".
std::string expand(std::string text, const ScriptCase& c, const std::string& root)
{
    text = replaceAll(text, "@D@", "@B@/tmp");
    text = replaceAll(text, "@B@", c.quotedBase);
    text = replaceAll(text, "@T@", c.quotedProgram);
    text = replaceAll(text, "@L@", c.languageWord);
    text = replaceAll(text, "@S@", c.sheetLanguage);
    return replaceAll(text, "@R@", root);
}

TEST_P(ScriptTextTest, WritesTheThreeScriptsVerbatimAndExecutable)
{
    const ScriptCase& c = GetParam();
    const std::string base = root + "/" + c.baseName;
    useFolders(base, c.program);
    setCompileEnvironment(ENVIRONMENT_LINUX);
    setReportLanguage(c.language);
    ASSERT_EQ(createReportFolders(), 1);

    // Not run: the tools need not exist.
    EXPECT_EQ(writeCoverageReportScript(false), 0);
    EXPECT_EQ(writeSourceHtmlScript(false), 0);
    EXPECT_EQ(writeHtmlReportScript(false), 0);

    // Each script file name is paired with the template its content must match.
    const std::vector<std::pair<std::string, const char*>> scripts = {
        {"call8_covreportxml.sh", kCall8},
        {"call10_srchtml.sh", kCall10},
        {"call11_xml2html.sh", kCall11}};
    for (const auto& script : scripts) {
        const std::string path = base + "/tmp/" + script.first;
        EXPECT_EQ(readFile(path), expand(script.second, c, root)) << script.first;
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // Masking with 07777 drops the file-type bits, so only the permission bits are compared
        // with 0755.
        EXPECT_EQ(info.st_mode & 07777, 0755u) << script.first;
    }
}

// Each case's name becomes the test name suffix, so names keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, ScriptTextTest, testing::ValuesIn(kScriptCases),
                         [](const testing::TestParamInfo<ScriptCase>& info) {
                             return info.param.name;
                         });

// One compile environment, and whether the call8 script must first move the coverage dump into
// base.
struct DumpMoveCase
{
    const char* name;
    CompileEnvironment environment;
    // Passed to setVxWorks653.
    bool vxWorks653;
    std::string moveLine; // "" when call8 must not move the dump
};

// Only VxWorks and Integrity move a dump. Plain VxWorks takes it from the host temp folder with
// backslashes as slashes, VxWorks 653 from its host data folder, and Integrity from the GHS
// folder.
const std::vector<DumpMoveCase> kDumpMoveCases = {
    {"linux", ENVIRONMENT_LINUX, false, ""},
    {"microsoft", ENVIRONMENT_MICROSOFT, false, ""},
    {"cygwin", ENVIRONMENT_CYGWIN, false, ""},
    {"mingw", ENVIRONMENT_MINGW, false, ""},
    {"vxworks", ENVIRONMENT_VXWORKS, false, "mv \"C:/cg/tmp/coverage.txt\" \"@B@/coverage.txt\"\n"},
    {"vxworks653", ENVIRONMENT_VXWORKS, true,
     "mv \"/host/653 data/coverage.txt\" \"@B@/coverage.txt\"\n"},
    {"integrity", ENVIRONMENT_INTEGRITY, true,
     "mv \"/ghs/data/coverage.txt\" \"@B@/coverage.txt\"\n"},
};

class DumpMoveTest : public ReportTest, public testing::WithParamInterface<DumpMoveCase>
{
};

TEST_P(DumpMoveTest, MovesTheDumpFromTheHostFolderOfTheEnvironmentFirst)
{
    const DumpMoveCase& c = GetParam();
    const std::string base = root + "/base";
    useFolders(base, "/opt/gc");
    setCompileEnvironment(c.environment);
    setVxWorks653(c.vxWorks653);
    // All three host folders are set, so each case shows which one its environment picks.
    setHostCgTempDir("C:\\cg\\tmp");
    setVxWorks653HostDataDir("/host/653 data");
    setGhsHostDataDir("/ghs/data");
    ASSERT_EQ(createReportFolders(), 1);

    ASSERT_EQ(writeCoverageReportScript(false), 0);
    std::string expected = kCall8;
    // The move line goes right after the shebang line, before reportgen. An empty line leaves
    // kCall8 unchanged.
    expected.insert(std::string("#!/bin/sh\n").size(), c.moveLine);
    // The plain base and program folder need no escaping.
    expected = replaceAll(expected, "@D@", "@B@/tmp");
    expected = replaceAll(expected, "@B@", base);
    expected = replaceAll(expected, "@T@", "/opt/gc");
    EXPECT_EQ(readFile(base + "/tmp/call8_covreportxml.sh"), expected);
}

INSTANTIATE_TEST_SUITE_P(Environments, DumpMoveTest, testing::ValuesIn(kDumpMoveCases),
                         [](const testing::TestParamInfo<DumpMoveCase>& info) {
                             return info.param.name;
                         });

using ScriptWriteFailureTest = ReportTest;

// The three writers, paired with the script each one writes and wrapped in one call type,
// int(bool).
const std::vector<std::pair<std::string, std::function<int(bool)>>> kWriters = {
    {"call8_covreportxml.sh", writeCoverageReportScript},
    {"call10_srchtml.sh", writeSourceHtmlScript},
    {"call11_xml2html.sh", writeHtmlReportScript},
};

TEST_F(ScriptWriteFailureTest, MissingTempFolderFailsWithTheScriptNamed)
{
    // Without createReportFolders the temp folder is missing, so each writer fails to open its
    // script and returns -1 before any run.
    useFolders(root + "/absent", "/opt/gc");
    for (const auto& writer : kWriters) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(writer.second(true), -1) << writer.first;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Failed to write file " + root + "/absent/tmp/" + writer.first + "\n");
    }
}

TEST_F(ScriptWriteFailureTest, ScriptCutShortByAFullDeviceIsAFailure)
{
    useFolders(root + "/base", "/opt/gc");
    ASSERT_EQ(createReportFolders(), 1);
    for (const auto& writer : kWriters) {
        const std::string path = root + "/base/tmp/" + writer.first;
        // /dev/full opens, but every write to it fails with ENOSPC. The writer has to notice the
        // failed write or close to report -1.
        ASSERT_EQ(::symlink("/dev/full", path.c_str()), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(writer.second(false), -1) << writer.first;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to write file " + path + "\n");
    }
}

} // namespace
