// The settings phase of annotool -codecov, run as a child in a temp base folder: every refusal
// gives its message and status, a source outside the file list ends quietly, and no refusal
// touches the source file.
#include "support_pipeline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace testing_pipeline;

namespace {

const char* const kSource = "int unit_value(int x) { return x + 1; }\n";

// One run of annotool -codecov: the files written into the base folder before it starts, the
// expected exit status and the messages expected on standard error.
struct SettingsCase
{
    const char* name;
    const char* settings; // {B} stands for the base folder; nullptr: no settings file
    const char* options;  // written to {B}/options.xml when not null
    const char* source;   // content of {B}/src/unit.c, kSource when null
    int status;
    // Each message only has to occur somewhere in standard error, so several can be checked in one
    // run.
    std::vector<const char*> messages; // each must appear on standard error ({B} replaced)
};

// A settings file whose single entry names src/unit.c; environment and entry vary per case.
std::string settingsWith(const std::string& environment, const std::string& fileAttributes,
                         const std::string& extra = "")
{
    // Builds a settings file whose OptionsFile points at {B}/options.xml. A case without options
    // therefore names an options file that is never written. Extra elements follow the FileList.
    return "<ODCodeAnnotation>\n  " + environment +
           "\n  <OptionsFile absolute_path=\"{B}/options.xml\"/>\n" +
           "  <FileList>\n    <File absolute_path=\"{B}/src/unit.c\" " + fileAttributes +
           "/>\n  </FileList>\n  " + extra + "\n</ODCodeAnnotation>\n";
}

const std::string kLinux = "<Environment name=\"Linux\"/>";
// The entry attributes that let a unit pass the settings checks; cases replace one of them to
// trigger a refusal.
const std::string kUnit = "annotate=\"yes\" tu_eval_function=\"unit_eval\" language=\"C\"";

// The strings are static because each SettingsCase keeps only their c_str() pointers, which must
// stay valid after this function returns and while the suite runs.
std::vector<SettingsCase> settingsCases()
{
    // With annotate="no" the run ends with status 0 and prints nothing.
    static const std::string notListed =
        settingsWith(kLinux, "annotate=\"no\" tu_eval_function=\"unit_eval\"");
    // A File entry without absolute_path only yields the general settings error.
    static const std::string noPath =
        "<R><FileList><File annotate=\"yes\" tu_eval_function=\"e\"/></FileList></R>";
    static const std::string noEval = settingsWith(kLinux, "annotate=\"yes\" language=\"C\"");
    static const std::string noLanguage =
        settingsWith(kLinux, "annotate=\"yes\" tu_eval_function=\"e\" language=\"c#\"");
    static const std::string unknownEnvironment =
        settingsWith("<Environment name=\"Solaris\"/>", kUnit);
    static const std::string linux = settingsWith(kLinux, kUnit);
    static const std::string cygwinPath =
        settingsWith("<Environment name=\"Cygwin\" install_bin_path=\"HOME=/x\"/>", kUnit);
    static const std::string badDump =
        settingsWith(kLinux, kUnit, "<od_dump_function name=\"dump;touch x\"/>");
    static const std::string badEval =
        settingsWith(kLinux, "annotate=\"yes\" tu_eval_function=\"unit-eval\" language=\"C\"");
    // The character reference puts a real line break into the language, and the expected message
    // shows it split over two lines.
    static const std::string badLanguage =
        settingsWith(kLinux, kUnit, "<Localization name=\"EN&#10;$(id)\"/>");
    // The expected message joins the id to a unit_c prefix, giving unit_c/../../escaped, which
    // would lead outside the temp folder.
    static const std::string escapingId = settingsWith(kLinux, kUnit + " id=\"/../../escaped\"");
    return {
        {"NoSettingsFile",
         nullptr,
         nullptr,
         nullptr,
         1,
         {"Failed to read data from file {B}/ODCodeAnnotation.xml\n",
          "\nError when reading settings file for code coverage annotation!\n",
          "\nError when parsing command line options for coverage annotation!\n"}},
        {"SourceNotAnnotated", notListed.c_str(), nullptr, nullptr, 0, {}},
        {"EntryWithoutPath",
         noPath.c_str(),
         nullptr,
         nullptr,
         1,
         {"\nError when reading settings file for code coverage annotation!\n"}},
        {"NoEvaluationFunction",
         noEval.c_str(),
         nullptr,
         nullptr,
         1,
         {"Error in internal annotation data, no evaluation function defined for translation unit "
          "unit.c\n"}},
        {"NoLanguage",
         noLanguage.c_str(),
         nullptr,
         nullptr,
         1,
         {"No language or not supported language specified: Annotation of code is supported only "
          "for C++ and C. \n"}},
        {"UnknownEnvironment",
         unknownEnvironment.c_str(),
         nullptr,
         nullptr,
         1,
         {"Unknown compile environment, cannot parse and annotate source code.\n"}},
        {"MalformedOptionsFile",
         linux.c_str(),
         "<Options><Defines>",
         nullptr,
         1,
         {"Failed to read data from file with options for code coverage {B}/options.xml\n"}},
        {"InvalidCompilerName",
         linux.c_str(),
         "<O><Environment><Compiler name=\"Borland\"/></Environment></O>",
         nullptr,
         1,
         {"Invalid compiler name in file {B}/options.xml\n"}},
        {"OptionsMinGWPath",
         linux.c_str(),
         "<O><Environment><MinGW install_bin_path=\"LIBPATH=/x\"/></Environment></O>",
         nullptr,
         1,
         {"Failed to parse path for MinGW binaries in file {B}/options.xml\n"}},
        {"SettingsCygwinPath",
         cygwinPath.c_str(),
         nullptr,
         nullptr,
         1,
         {"Failed to parse path for cygwin binaries in file {B}/ODCodeAnnotation.xml\n"}},
        {"VxWorksWithoutTargetConfig",
         linux.c_str(),
         "<O><Environment><Compiler name=\"ANSI\"/><HostToolsEnvironment "
         "name=\"VxWorks\"/></Environment></O>",
         nullptr,
         1,
         {"Failed to generate target configuration file.\n"}},
        {"SixtyFourBitOutsideHostEnvironments",
         linux.c_str(),
         "<O><Environment><Compiler name=\"ANSI\"/><HostToolsEnvironment name=\"VxWorks\"/>"
         "<TargetConfigFile absolute_path=\"{B}/tc64.xml\"/></Environment></O>",
         nullptr,
         1,
         {"Computation of code coverage for 64 bit targets is only supported for Windows MSVC, "
          "Cygwin GNU, MinGW GNU "
          "or Linux GNU target environments.\n"}},
        // Values that generated scripts and C code would carry unquoted are refused up front.
        {"DumpFunctionNotIdentifier", badDump.c_str(), nullptr, nullptr, 1, {"dump;touch x\n"}},
        {"EvaluationFunctionNotIdentifier", badEval.c_str(), nullptr, nullptr, 1, {"unit-eval\n"}},
        {"ReportLanguageOnTwoLines", badLanguage.c_str(), nullptr, nullptr, 1, {"EN\n$(id)\n"}},
        {"UnitIdLeavingTempFolder",
         escapingId.c_str(),
         nullptr,
         nullptr,
         1,
         {"folder outside the folder for temporary files: unit_c/../../escaped\n"}},
        {"SourceAnnotatedBefore",
         linux.c_str(),
         nullptr,
         "int f(void) { return 0; }\n\n\n/* ---------------------------------- */\n"
         "/* Declaration of new goal variables. */\n/* ---------------------------------- */\n",
         1,
         {"Source file already holds a goal block, restore its original code before annotating it "
          "again: {B}/src/unit.c\n"}},
    };
}

// Every case gets its own temp base folder, so files from one case never reach another.
class SettingsErrors : public ::testing::TestWithParam<SettingsCase>
{
protected:
    testsupport::TempDir folder_{"goalcov-pipeline-"};
    // Must stay declared after folder_, because members are initialised in declaration order and
    // base_ reads folder_.
    const std::string base_ = folder_.path();
};

TEST_P(SettingsErrors, MessageAndStatus)
{
    const SettingsCase& c = GetParam();
    std::filesystem::create_directories(base_ + "/src");
    const std::string sourcePath = base_ + "/src/unit.c";
    const std::string source = c.source != nullptr ? c.source : kSource;
    writeFile(sourcePath, source);
    if (c.settings != nullptr) {
        writeFile(base_ + "/ODCodeAnnotation.xml", replaceAll(c.settings, "{B}", base_));
    }
    if (c.options != nullptr) {
        writeFile(base_ + "/options.xml", replaceAll(c.options, "{B}", base_));
    }
    // Written for every case, but only the case whose options name {B}/tc64.xml reads it.
    writeFile(
        base_ + "/tc64.xml",
        "<TargetConfiguration><ExtendedInfo is_64bit_target=\"true\"/></TargetConfiguration>");

    // The argument after -codecov names the compiler, and the rest is the compile line annotool
    // stands in for.
    const ProcessResult run = testsupport::runProcess(
        {binDir() + "/annotool", base_, "-codecov", "gcc", "-c", sourcePath}, {"", base_});
    EXPECT_EQ(c.status, run.status) << run.err;
    for (const char* message : c.messages) {
        EXPECT_NE(std::string::npos, run.err.find(replaceAll(message, "{B}", base_))) << run.err;
    }
    // Only the unannotated source ends with status 0. It must be silent and must not create a
    // tmp/unit folder.
    if (c.status == 0) {
        EXPECT_EQ("", run.err);
        EXPECT_FALSE(fileExists(base_ + "/tmp/unit"));
    }
    // No case may reach the annotation step. The source must still be unchanged and have no
    // backup.
    EXPECT_EQ(std::string::npos, run.out.find("Starting annotation")) << run.out;
    EXPECT_EQ(source, readFile(sourcePath));
    // The backup is taken last in the settings phase; a refused source never gets one.
    EXPECT_FALSE(fileExists(sourcePath + ".bak"));
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsErrors, ::testing::ValuesIn(settingsCases()),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) {
                             return info.param.name;
                         });

} // namespace
