// Report language and unit id values that reach script lines and argument files: a value that
// would split a line is refused before anything is written; every other report language is
// taken as it stands and quoted where the script needs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"
#include "test_process.h"

namespace {

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::writeFile;

// Written as the source for every run, and compared with the file afterwards to show a refused run
// left it untouched.
const char* const kSource = "int unit_value(int x) { return x + 1; }\n";

class SettingsValues : public ::testing::Test
{
protected:
    // Runs annotool -codecov on src/unit.c with the given Localization name and File id.
    testsupport::ProcessResult annotate(const std::string& language, const std::string& id)
    {
        std::filesystem::create_directories(dir_ / "src");
        writeFile(source(), kSource);
        // Language and id go into the attributes unescaped, so a character reference such as &#10;
        // reaches annotool as a real control character after XML parsing.
        writeFile(
            dir_ / "ODCodeAnnotation.xml",
            "<ODCodeAnnotation>\n  <Localization name=\"" + language +
                "\"/>\n  <Environment name=\"Linux\"/>\n  <FileList>\n    <File absolute_path=\"" +
                source() +
                "\" annotate=\"yes\" tu_eval_function=\"unit_eval\" language=\"C\" id=\"" + id +
                "\"/>\n  </FileList>\n</ODCodeAnnotation>\n");
        testsupport::ProcessOptions options;
        options.folder = dir_.path();
        // The source path is given both as the annotool argument and as the File entry, so the
        // unit is found in the list.
        return testsupport::runProcess({std::string(GOALCOV_BIN_DIR) + "/annotool", dir_.path(),
                                        "-codecov", "gcc", "-c", source()},
                                       options);
    }

    std::string source() const { return dir_ / "src/unit.c"; }
    std::string temp() const { return dir_ / "tmp"; }

    testsupport::TempDir dir_{"settings_values_"};
};

TEST_F(SettingsValues, ReportLanguageIsTakenAsItStands)
{
    const testsupport::ProcessResult run = annotate("EN-us", "1");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string script = readFile(temp() + "/call11_xml2html.sh");
    // The language is expected as a bare word after --stringparam lang and again inside the XSLT
    // file name.
    EXPECT_NE(script.find(" --stringparam lang EN-us --stringparam javaScriptSupport 0 "),
              std::string::npos)
        << script;
    EXPECT_NE(script.find("/ReportGeneration/kivracv_m06_create_anarep_html_EN-us.xslt\""),
              std::string::npos)
        << script;
}

// A language with shell characters stays one quoted word: running the script starts nothing else.
TEST_F(SettingsValues, ReportLanguageWithShellCharactersIsQuoted)
{
    const testsupport::ProcessResult run = annotate("EN $(touch pwned) `touch pwned2`", "1");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string script = temp() + "/call11_xml2html.sh";
    // Inside double quotes, $ and backquote each get a backslash, so the shell reads the whole
    // value as one word.
    EXPECT_NE(
        readFile(script).find(" --stringparam lang \"EN \\$(touch pwned) \\`touch pwned2\\`\" "),
        std::string::npos)
        << readFile(script);
    testsupport::ProcessOptions options;
    options.folder = dir_.path();
    // The script's status is ignored. Only the absence of the files that the embedded commands
    // would create is checked, in both the base and the tmp folder.
    testsupport::runProcess({"/bin/sh", script}, options);
    for (const char* name : {"pwned", "pwned2"}) {
        EXPECT_FALSE(fileExists(dir_ / name)) << name;
        EXPECT_FALSE(fileExists(temp() + "/" + name)) << name;
    }
}

TEST_F(SettingsValues, ValuesThatWouldSplitALineAreRefused)
{
    struct Case
    {
        const char* language;
        const char* id;
        const char* message;
    } cases[] = {
        {"EN&#10;x", "1",
         "Invalid report language, it must not hold a line break or other control character: "
         "EN\nx\n"},
        {"EN&#9;x", "1",
         "Invalid report language, it must not hold a line break or other control character: "
         "EN\tx\n"},
        {"ENU", "1&#10;--output_xml&#10;/tmp/x",
         "Translation unit id holds a line break or other control character: "
         "unit_c1\n--output_xml\n/tmp/x\n"},
        {"ENU", "1&#13;",
         "Translation unit id holds a line break or other control character: unit_c1\r\n"},
    };
    // Each refusal must come before anything is written: no changed source, no backup and no
    // generated script.
    for (const Case& c : cases) {
        const testsupport::ProcessResult run = annotate(c.language, c.id);
        EXPECT_EQ(run.status, 1) << c.id;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(
            run.err.find("\nError when reading settings file for code coverage annotation!\n"),
            std::string::npos);
        EXPECT_EQ(readFile(source()), kSource);
        EXPECT_FALSE(fileExists(source() + ".bak"));
        EXPECT_FALSE(fileExists(temp() + "/call11_xml2html.sh"));
    }
}

} // namespace
