// The options file: where it is found, and what its elements do to the compile and run settings.
#include "support_pipeline.h"

#include "AnnotationContext.h"
#include "CompileSettings.h"
#include "OptionsFile.h"
#include "RunSettings.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <string>

using namespace testing_pipeline;

namespace {

// The base folder B: the Lookup cases expect relative options paths and the BASE placeholder to
// resolve against it.
std::string g_base;

const bool g_run = addInProcessRun("/opt/goalcov/bin/annotool", "unit.c", &g_base);

// Puts every store that readCompileOptions reads or writes back to known values, including a fixed
// wrenv path, so the cases do not depend on one another.
void resetStores()
{
    AnnotationContext& context = annotationContext();
    context = AnnotationContext();
    compileSettings() = CompileSettings();
    setCompilerKind(COMPILER_UNKNOWN);
    setCompileEnvironment(ENVIRONMENT_UNKNOWN);
    setWrenvPath("C:\\WindRiver\\wrenv.exe");
}

// Applies options text as the options document; returns readCompileOptions' result.
int applyOptions(const std::string& options)
{
    resetStores();
    // The options path is set only for messages, such as the invalid compiler name message, which
    // names it. The document is parsed straight from the text, so readOptionsFile is not involved.
    annotationContext().optionsFilePath = g_base + "/options.xml";
    annotationContext().optionsDocument.reset(parseXmlText(options));
    return readCompileOptions();
}

TEST(OptionsFile, Lookup)
{
    resetStores();
    writeFile(g_base + "/opts.xml", "<Options/>");
    writeFile(g_base + "/broken.xml", "<Options>");
    // Each case gives the settings text, the expected result of readOptionsFile, whether an
    // options document ends up parsed, and the recorded path, which stays empty when no path
    // attribute is found.
    struct Case
    {
        const char* settings;
        int result;
        bool parsed;
        std::string path;
    } cases[] = {
        {"<S/>", 1, false, ""},
        {"<S><OptionsFile/></S>", 1, false, ""},
        {"<S><OptionsFile absolute_path='/no/such/options.xml'/></S>", 1, false,
         "/no/such/options.xml"},
        // A relative path is joined to B, not to the working folder.
        {"<S><OptionsFile relative_path='opts.xml'/></S>", 1, true, g_base + "/opts.xml"},
        // Only the first element counts, even when its file is missing.
        {"<S><OptionsFile relative_path='none.xml'/><OptionsFile relative_path='opts.xml'/></S>", 1,
         false, g_base + "/none.xml"},
        {"<S><OptionsFile absolute_path='BASE\\opts.xml'/></S>", 1, true, g_base + "/opts.xml"},
    };
    for (const Case& c : cases) {
        resetStores();
        std::string settings = c.settings;
        // The placeholder is replaced by B. In 'BASE\opts.xml' the backslash still resolves to
        // g_base + "/opts.xml", so backslashes in an absolute path are turned into slashes.
        const std::string::size_type at = settings.find("BASE");
        if (at != std::string::npos) {
            settings.replace(at, 4, g_base);
        }
        xmlDocPtr document = parseXmlText(settings);
        EXPECT_EQ(c.result, readOptionsFile(document)) << c.settings;
        EXPECT_EQ(c.parsed, annotationContext().optionsDocument != nullptr) << c.settings;
        EXPECT_EQ(c.path, annotationContext().optionsFilePath) << c.settings;
        // readCompileOptions returns 1 when an options document was parsed and 0 when there is
        // none, so a missing file is not an error.
        EXPECT_EQ(c.parsed ? 1 : 0, readCompileOptions()) << c.settings;
        xmlFreeDoc(document);
    }

    resetStores();
    // An options file that exists but cannot be parsed is the only lookup failure: the result is
    // -1 and the message names the file.
    xmlDocPtr document = parseXmlText("<S><OptionsFile relative_path='broken.xml'/></S>");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-1, readOptionsFile(document));
    EXPECT_NE(std::string::npos,
              ::testing::internal::GetCapturedStderr().find(
                  "Failed to read data from file with options for code coverage " + g_base +
                  "/broken.xml\n"));
    xmlFreeDoc(document);
}

TEST(OptionsFile, ListsAndSwitches)
{
    ASSERT_EQ(
        1,
        applyOptions(
            "<O>"
            "<CompilerIncludePaths no_auto='yes'><Path path='C:\\inc'/><Path "
            "path=''/></CompilerIncludePaths>"
            "<IncludePaths no_auto='TRUE'><Path path='a\\b'/></IncludePaths>"
            "<Defines><Define name='A' value='1'/><Define name='B' value=''/><Define name='C'/>"
            "<Define name='' value='x'/><Undefine name='U'/><Undefine name=''/></Defines>"
            "<AdvancedOptions><ParserOption name='--gnu' value='4'/><ParserOption name='--x'/>"
            "<CompilerOption name='-m' value='32'/><CompilerOption name='-O2'/></AdvancedOptions>"
            "</O>"));
    // no_auto='yes' leaves the automatic compiler include paths on, while no_auto='TRUE' on
    // IncludePaths turns the automatic base path off.
    EXPECT_TRUE(getAutoCompilerIncludePaths());
    EXPECT_FALSE(getAutoBaseIncludePath());
    // Backslashes become slashes and the empty path is dropped.
    EXPECT_EQ(StringList({"C:/inc"}), getSystemIncludePaths());
    EXPECT_EQ(StringList({"a/b"}), getIncludePaths());
    // Defines are joined as name=value, an empty or missing value leaves the bare name, and an
    // empty name drops the entry, for Undefine as well.
    EXPECT_EQ(StringList({"A=1", "B", "C"}), getDefines());
    EXPECT_EQ(StringList({"U"}), getUndefines());
    // Parser options stay as separate words, and compiler options are joined with '=', filling the
    // target configuration list and the probe list alike.
    EXPECT_EQ(StringList({"--gnu", "4", "--x"}), getParserOptions());
    EXPECT_EQ(StringList({"-m=32", "-O2"}), getTargetConfigCompilerOptions());
    EXPECT_EQ(StringList({"-m=32", "-O2"}), getProbeCompilerOptions());

    ::testing::internal::CaptureStderr();
    // An empty predefined_macros_file only prints a warning, with the empty name between two
    // spaces, and the file stays unset.
    ASSERT_EQ(1, applyOptions("<O><Defines predefined_macros_file=''/></O>"));
    EXPECT_EQ("Cannot find file  with predefined macros, ignoring option.\n",
              ::testing::internal::GetCapturedStderr());
    EXPECT_EQ("", getPredefinedMacroFile());
    writeFile(g_base + "/macros.txt", "");
    ASSERT_EQ(1,
              applyOptions("<O><Defines predefined_macros_file='" + g_base + "/macros.txt'/></O>"));
    EXPECT_EQ(g_base + "/macros.txt", getPredefinedMacroFile());
}

// Each case gives the kind and environment set before reading, the children placed inside
// Environment, and then the expected result, kind, environment and the three compiler commands.
struct EnvironmentCase
{
    const char* name;
    CompilerKind kindBefore;
    CompileEnvironment environmentBefore;
    const char* environmentChildren;
    int result;
    CompilerKind kind;
    CompileEnvironment environment;
    const char* cCompiler;
    const char* cppCompiler;
    const char* clangCompiler;
};

// The cases show the precedence. A compiler name sets the kind and, for most names, the
// environment; GNU keeps the environment and INTEGRITY keeps a kind already set. Element forms
// such as ARM_KEIL or GHS fill only values still unknown. ErrorKeepsEarlierEffects shows that DIAB
// stays applied when the later name X fails.
const EnvironmentCase kEnvironmentCases[] = {
    {"Msvc", COMPILER_GNU, ENVIRONMENT_LINUX, "<Compiler name='MSVC'/>", 1, COMPILER_MSVC,
     ENVIRONMENT_MICROSOFT, "", "", ""},
    {"GnuKeepsEnvironment", COMPILER_MSVC, ENVIRONMENT_MICROSOFT, "<Compiler name='GNU'/>", 1,
     COMPILER_GNU, ENVIRONMENT_MICROSOFT, "", "", ""},
    {"IntegrityKeepsSetKind", COMPILER_DIAB, ENVIRONMENT_LINUX, "<Compiler name='INTEGRITY'/>", 1,
     COMPILER_DIAB, ENVIRONMENT_INTEGRITY, "", "", ""},
    {"ArmIar", COMPILER_UNKNOWN, ENVIRONMENT_UNKNOWN, "<Compiler name='ARM_IAR'/>", 1,
     COMPILER_ARM_IAR, ENVIRONMENT_ARM, "", "", ""},
    {"CompilerWithoutNameIgnored", COMPILER_GNU, ENVIRONMENT_LINUX,
     "<Compiler cppcompiler='g++-12' ccompiler='gcc-12'/>", 1, COMPILER_GNU, ENVIRONMENT_LINUX, "",
     "", ""},
    {"EmptyNameTakesCommands", COMPILER_GNU, ENVIRONMENT_LINUX,
     "<Compiler name='' cppcompiler='g++-12' ccompiler='gcc-12'/>", 1, COMPILER_GNU,
     ENVIRONMENT_LINUX, "gcc-12", "g++-12", "g++-12"},
    {"ClangFromCCommandWithoutCpp", COMPILER_GNU, ENVIRONMENT_LINUX,
     "<Compiler name='GNU' ccompiler='gcc-12'/>", 1, COMPILER_GNU, ENVIRONMENT_LINUX, "gcc-12", "",
     "gcc-12"},
    {"UnknownCompilerName", COMPILER_GNU, ENVIRONMENT_LINUX, "<Compiler name='Borland'/>", -1,
     COMPILER_GNU, ENVIRONMENT_LINUX, "", "", ""},
    {"HostCygwinOverrides", COMPILER_MSVC, ENVIRONMENT_MICROSOFT,
     "<HostToolsEnvironment name='Cygwin'/>", 1, COMPILER_MSVC, ENVIRONMENT_CYGWIN, "", "", ""},
    {"CygwinElementKeepsSetEnvironment", COMPILER_MSVC, ENVIRONMENT_MICROSOFT, "<Cygwin/>", 1,
     COMPILER_MSVC, ENVIRONMENT_MICROSOFT, "", "", ""},
    {"HostGhsSetsKind", COMPILER_GNU, ENVIRONMENT_LINUX, "<HostToolsEnvironment name='GHS'/>", 1,
     COMPILER_GHS, ENVIRONMENT_LINUX, "", "", ""},
    {"HostGhsFromNothing", COMPILER_UNKNOWN, ENVIRONMENT_UNKNOWN,
     "<HostToolsEnvironment name='GHS'/>", 1, COMPILER_GHS, ENVIRONMENT_INTEGRITY, "", "", ""},
    {"ArmKeilElementFillsUnset", COMPILER_UNKNOWN, ENVIRONMENT_UNKNOWN, "<ARM_KEIL/>", 1,
     COMPILER_ARM_KEIL, ENVIRONMENT_ARM, "", "", ""},
    {"GhsElementKeepsSetValues", COMPILER_DIAB, ENVIRONMENT_VXWORKS, "<GHS/>", 1, COMPILER_DIAB,
     ENVIRONMENT_VXWORKS, "", "", ""},
    {"ErrorKeepsEarlierEffects", COMPILER_UNKNOWN, ENVIRONMENT_UNKNOWN,
     "<Compiler name='DIAB'/><Compiler name='X'/>", -1, COMPILER_DIAB, ENVIRONMENT_UNKNOWN, "", "",
     ""},
};

class OptionsEnvironments : public ::testing::TestWithParam<EnvironmentCase>
{
};

TEST_P(OptionsEnvironments, KindEnvironmentAndCommands)
{
    const EnvironmentCase& c = GetParam();
    resetStores();
    setCompilerKind(c.kindBefore);
    setCompileEnvironment(c.environmentBefore);
    annotationContext().optionsFilePath = g_base + "/options.xml";
    annotationContext().optionsDocument.reset(parseXmlText(
        std::string("<O><Environment>") + c.environmentChildren + "</Environment></O>"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(c.result, readCompileOptions());
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The message is checked only for failing cases; successful ones may print other output.
    if (c.result < 0) {
        EXPECT_EQ("Invalid compiler name in file " + g_base + "/options.xml\n", err);
    }
    EXPECT_EQ(c.kind, getCompilerKind());
    EXPECT_EQ(c.environment, getCompileEnvironment());
    EXPECT_EQ(c.cCompiler, getCCompiler());
    EXPECT_EQ(c.cppCompiler, getCppCompiler());
    EXPECT_EQ(c.clangCompiler, getClangCompiler());
}

// The case name becomes the test name, so a failing case is reported as, for example,
// Cases/OptionsEnvironments.Msvc.
INSTANTIATE_TEST_SUITE_P(Cases, OptionsEnvironments, ::testing::ValuesIn(kEnvironmentCases),
                         [](const ::testing::TestParamInfo<EnvironmentCase>& info) {
                             return info.param.name;
                         });

TEST(OptionsFile, EmbeddedEnvironmentValues)
{
    ASSERT_EQ(
        1,
        applyOptions(
            "<O><Environment>"
            "<VxWorks wrenv_path='D:\\wr\\wrenv.exe' package='vxworks-7' host_cg_tmp_dir='C:\\t'/>"
            "<VxWorks653 host_data_dir='h' target_data_dir='/t/data'/>"
            "<ARM isClangCompiler='true' compiler_install_dir='c:\\arm'/>"
            "<GHS bsp='sim800' os_dir=''/>"
            "</Environment></O>"));
    // A wrenv_path from the file replaces the one resetStores set.
    EXPECT_EQ("D:\\wr\\wrenv.exe", getWrenvPath());
    EXPECT_EQ("vxworks-7", getWrenvPackage());
    EXPECT_EQ("C:\\t", getHostCgTempDir());
    EXPECT_TRUE(isVxWorks653());
    EXPECT_EQ("/t/data", getVxWorks653TargetDataDir());
    EXPECT_EQ("c:\\arm", getCompilerInstallDir());
    EXPECT_FALSE(isClangBasedCompiler()); // read from ARM_KEIL only
    EXPECT_EQ("sim800", getGhsBsp());
    // Starting from unknown, VxWorks gives the environment and ARM the kind ARM_KEIL. GHS after
    // them changes neither, as GhsElementKeepsSetValues also shows.
    EXPECT_EQ(ENVIRONMENT_VXWORKS, getCompileEnvironment());
    EXPECT_EQ(COMPILER_ARM_KEIL, getCompilerKind());
}

TEST(OptionsFile, TargetConfigFile)
{
    writeFile(g_base + "/tc.xml", "<TargetConfiguration/>");
    ::testing::internal::CaptureStderr();
    // Only the first TargetConfigFile counts: its file exists, so the missing second one prints
    // nothing and automatic target configuration is turned off.
    ASSERT_EQ(1,
              applyOptions("<O><Environment><TargetConfigFile relative_path='tc.xml'/>"
                           "<TargetConfigFile absolute_path='/no/such.xml'/></Environment></O>"));
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ(g_base + "/tc.xml", getTargetConfigFile());
    EXPECT_FALSE(getAutoTargetConfig());

    ::testing::internal::CaptureStderr();
    // A target configuration file that cannot be read prints a message, but the options still
    // succeed and automatic target configuration stays on.
    ASSERT_EQ(
        1,
        applyOptions(
            "<O><Environment><TargetConfigFile absolute_path='/no/such.xml'/></Environment></O>"));
    EXPECT_EQ("Failed to read type information from file /no/such.xml\n",
              ::testing::internal::GetCapturedStderr());
    EXPECT_TRUE(getAutoTargetConfig());
}

} // namespace
