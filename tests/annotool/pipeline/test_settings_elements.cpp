// The run defaults fixed while the command line is parsed, the settings file's own elements and
// the default compiler commands.
#include "support_pipeline.h"

#include "AnnotationContext.h"
#include "CodeCoverageSettings.h"
#include "CommandLine.h"
#include "CompileSettings.h"
#include "ModeEntryPoints.h"
#include "ReportPaths.h"
#include "RunSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace testing_pipeline;

namespace {

struct SourceCase
{
    const char* argument; // {B} is the base folder
    const char* path;
    const char* folder;
    const char* name;
};

// Each source case is parsed three times: with neither TMP nor TEMP set, with TMP only, and with
// both. One parse therefore checks how the source path is split and which host temp directory
// comes from the environment.
TEST(RunDefaults, SourceFileAndDefaults)
{
    const SourceCase cases[] = {
        {"unit.c", "{B}/unit.c", "{B}", "unit.c"},
        {"src/unit.c", "src/unit.c", "src", "unit.c"},
        {"C:\\work\\src\\unit.c", "C:/work/src/unit.c", "C:/work/src", "unit.c"},
        {"{B}/deep/unit.cpp", "{B}/deep/unit.cpp", "{B}/deep", "unit.cpp"},
    };
    // The parse is expected to load ODCodeAnnotation.xml from the base folder into
    // annotationContext().settingsDocument, so a minimal document is written before any parse.
    const testsupport::TempDir folder("goalcov-pipeline-");
    const std::string base = folder.path();
    writeFile(base + "/ODCodeAnnotation.xml", "<S/>");
    // Replaces only the first {B}. Each field holds at most one, so that is enough.
    auto expand = [&](std::string text) {
        const std::string::size_type at = text.find("{B}");
        return at == std::string::npos ? text : text.replace(at, 3, base);
    };
    for (const SourceCase& c : cases) {
        for (int variables = 0; variables < 3; ++variables) {
            // Both variables are cleared at the start of every round so a value set in the
            // previous round cannot reach this one.
            unsetenv("TEMP");
            unsetenv("TMP");
            if (variables >= 1) {
                setenv("TMP", "/tmp-from-tmp", 1);
            }
            if (variables == 2) {
                // With TMP and TEMP both set, the expected directory is /tmp-from-temp, so TEMP
                // takes precedence over TMP.
                setenv("TEMP", "/tmp-from-temp", 1);
            }
            // Clears the stored temp directory so that with no variable set the expected value is
            // empty rather than what the previous round stored.
            setHostCgTempDir("");
            // The words are kept as strings so &words[i][0] gives writable char pointers. argv
            // ends with nullptr, and argc 5 counts the program, base folder, -codecov, -c and the
            // source argument.
            std::string words[] = {"/opt/t/annotool", base, "-codecov", "-c", expand(c.argument)};
            char* argv[] = {&words[0][0], &words[1][0], &words[2][0],
                            &words[3][0], &words[4][0], nullptr};
            ASSERT_EQ(0, parseCommandLine(5, argv, nullptr));
            EXPECT_EQ(expand(c.path), getSourceFilePath()) << c.argument;
            EXPECT_EQ(expand(c.folder), getSourceFolder()) << c.argument;
            EXPECT_EQ(c.name, getSourceFileName()) << c.argument;
            EXPECT_EQ(variables == 0   ? ""
                      : variables == 1 ? "/tmp-from-tmp"
                                       : "/tmp-from-temp",
                      getHostCgTempDir());
            // These three values are fixed defaults: they are the same for every case and every
            // environment.
            EXPECT_EQ("C:\\WindRiver\\wrenv.exe", getWrenvPath());
            EXPECT_EQ("vxworks-6.9", getWrenvPackage());
            EXPECT_EQ("zoc_goal_dumptofile", getGoalDumpFunction());
            // The coverage, info and settings paths sit directly in the base folder given as the
            // second argument. The intermediate files go to its tmp subfolder.
            EXPECT_EQ(base + "/coverage.txt", getCoverageDataPath());
            EXPECT_EQ(base + "/zocinfo.txt", getInfoFilePath());
            EXPECT_EQ(base, getScriptWorkingDirectory());
            EXPECT_EQ(base + "/ODCodeAnnotation.xml", annotationContext().settingsFilePath);
            EXPECT_EQ(base + "/tmp/GDInfo.txt", annotationContext().gdInfoPath);
            EXPECT_EQ(base + "/tmp/tl_functions.txt", annotationContext().tlFunctionsPath);
            EXPECT_EQ(base + "/tmp/ModelAnalysis.xml", annotationContext().modelAnalysisPath);
            EXPECT_NE(nullptr, annotationContext().settingsDocument.get());
            // exitCleanup is expected to release the settings document. The next round's parse
            // loads it again.
            exitCleanup();
            EXPECT_EQ(nullptr, annotationContext().settingsDocument.get());
        }
    }
    unsetenv("TEMP");
    unsetenv("TMP");
}

// Applies settings children to fresh stores.
int applySettings(const std::string& children)
{
    // Drops documents left by an earlier call before the new one is set.
    freeAnnotationDocuments();
    // The path only appears in error messages, as the MinGW refusal below shows.
    annotationContext().settingsFilePath = "/b/ODCodeAnnotation.xml";
    annotationContext().settingsDocument.reset(parseXmlText("<S>" + children + "</S>"));
    // Every store that applySettingsElements may write is reset to a known value. An element
    // missing from the children then leaves that value as it is, for example /b/zocinfo.txt for
    // the info file.
    compileSettings() = CompileSettings();
    setCompilerKind(COMPILER_UNKNOWN);
    setCompileEnvironment(ENVIRONMENT_UNKNOWN);
    setVxWorks653(false);
    setVxWorksRtp(false);
    setReportLanguage("ENU");
    setInfoFilePath("/b/zocinfo.txt");
    setScriptWorkingDirectory("/b");
    setGoalDumpFunction("zoc_goal_dumptofile");
    return applySettingsElements();
}

struct EnvironmentName
{
    const char* name;
    CompilerKind kind;
    CompileEnvironment environment;
    bool vxWorks653;
};

// The names are matched exactly: lowercase linux leaves both kinds unknown. WorkbenchManaged653
// alone sets the 653 flag, and no name, not even VxWorks6gnu_RTP, sets the RTP flag.
TEST(SettingsElements, EnvironmentNames)
{
    const EnvironmentName names[] = {
        {"Microsoft", COMPILER_MSVC, ENVIRONMENT_MICROSOFT, false},
        {"Cygwin", COMPILER_GNU, ENVIRONMENT_CYGWIN, false},
        {"MinGW", COMPILER_GNU, ENVIRONMENT_MINGW, false},
        {"VxWorks6gnu", COMPILER_GNU, ENVIRONMENT_VXWORKS, false},
        {"VxWorks6gnu_RTP", COMPILER_GNU, ENVIRONMENT_VXWORKS, false},
        {"WorkbenchManaged653", COMPILER_GNU, ENVIRONMENT_VXWORKS, true},
        {"INTEGRITY5", COMPILER_GHS, ENVIRONMENT_INTEGRITY, false},
        {"Linux", COMPILER_GNU, ENVIRONMENT_LINUX, false},
        {"linux", COMPILER_UNKNOWN, ENVIRONMENT_UNKNOWN, false},
    };
    for (const EnvironmentName& n : names) {
        ASSERT_EQ(0, applySettings(std::string("<Environment name='") + n.name + "'/>"));
        EXPECT_EQ(n.kind, getCompilerKind()) << n.name;
        EXPECT_EQ(n.environment, getCompileEnvironment()) << n.name;
        EXPECT_EQ(n.vxWorks653, isVxWorks653()) << n.name;
        EXPECT_FALSE(isVxWorksRtp()) << n.name;
    }

    // The later Linux element still sets the environment, but its ccompiler='cc' is not taken, so
    // gcc.exe from the MinGW element stays.
    ASSERT_EQ(
        0, applySettings(
               "<Environment name='MinGW' install_bin_path='C:\\mingw\\bin' cppcompiler='g++.exe' "
               "ccompiler='gcc.exe'/><Environment name='Linux' ccompiler='cc'/>"));
    // install_bin_path becomes a PATH line that puts the folder before %PATH%, joined with a
    // semicolon.
    EXPECT_EQ("PATH=C:\\mingw\\bin;%PATH%", getMinGWPathLine());
    EXPECT_EQ("g++.exe", getCppCompiler());
    EXPECT_EQ("gcc.exe", getCCompiler()); // compiler attributes count for Cygwin and MinGW only
    EXPECT_EQ(ENVIRONMENT_LINUX, getCompileEnvironment());

    ::testing::internal::CaptureStderr();
    // A path given as LIBPATH=... is refused. applySettings returns -1, and the message names the
    // settings file set above.
    EXPECT_EQ(-1,
              applySettings(
                  "<Environment name='MinGW' install_bin_path='LIBPATH=/x' ccompiler='gcc.exe'/>"));
    EXPECT_EQ("Failed to parse path for MinGW binaries in file /b/ODCodeAnnotation.xml\n",
              ::testing::internal::GetCapturedStderr());
    // The refused element's ccompiler is not stored, so the command stays empty after the fresh
    // reset.
    EXPECT_EQ("", getCCompiler());
}

TEST(SettingsElements, ReportAndScriptValues)
{
    // The last Localization that has a name wins, and one without a name leaves JPN. An InfoFile
    // of $CONFIGDIR and an empty TargetProxyIDEFolder both leave the preset values, while
    // od_dump_function replaces the dump name.
    ASSERT_EQ(0, applySettings("<Localization name='DEU'/><Localization name='JPN'/><Localization/>"
                               "<InfoFile fullpath='$CONFIGDIR'/><od_dump_function name='my_dump'/>"
                               "<TargetProxyIDEFolder full_path=''/>"));
    EXPECT_EQ("JPN", getReportLanguage());
    EXPECT_EQ("/b/zocinfo.txt", getInfoFilePath());
    EXPECT_EQ("my_dump", getGoalDumpFunction());
    EXPECT_EQ("/b", getScriptWorkingDirectory());

    // A relative InfoFile path is kept as written, backslashes included. The IDE folder gets its
    // backslashes turned into slashes.
    ASSERT_EQ(0, applySettings("<InfoFile fullpath='rel\\zoc.txt'/><TargetProxyIDEFolder "
                               "full_path='C:\\ide\\proj'/>"));
    EXPECT_EQ("rel\\zoc.txt", getInfoFilePath());
    EXPECT_EQ("C:/ide/proj", getScriptWorkingDirectory());
}

struct CommandCase
{
    CompilerKind kind;
    CompileEnvironment environment;
    SourceLanguage language;
    const char* cCompiler;
    const char* cppCompiler;
    const char* clangCompiler;
};

// Only the command for the current source language is filled in, plus the clang command for Keil.
// ANSI gets none.
TEST(SettingsElements, DefaultCompilerCommands)
{
    const CommandCase cases[] = {
        {COMPILER_GNU, ENVIRONMENT_LINUX, LANGUAGE_C, "gcc", "", ""},
        {COMPILER_GNU, ENVIRONMENT_LINUX, LANGUAGE_CPP, "", "g++", ""},
        {COMPILER_GNU, ENVIRONMENT_VXWORKS, LANGUAGE_CPP, "", "c++pentium.exe", ""},
        {COMPILER_MSVC, ENVIRONMENT_MICROSOFT, LANGUAGE_C, "cl.exe", "", ""},
        {COMPILER_DIAB, ENVIRONMENT_VXWORKS, LANGUAGE_CPP, "", "dplus.exe", ""},
        {COMPILER_GHS, ENVIRONMENT_INTEGRITY, LANGUAGE_C, "ccintppc.exe", "", ""},
        {COMPILER_ARM_KEIL, ENVIRONMENT_ARM, LANGUAGE_C, "armcc.exe", "", "armclang.exe"},
        {COMPILER_ARM_IAR, ENVIRONMENT_ARM, LANGUAGE_CPP, "", "iccarm.exe", ""},
        {COMPILER_ANSI, ENVIRONMENT_LINUX, LANGUAGE_C, "", "", ""},
    };
    for (const CommandCase& c : cases) {
        // The store is reset for each case so a command filled in by the previous case does not
        // count as already set.
        compileSettings() = CompileSettings();
        setCompilerKind(c.kind);
        setCompileEnvironment(c.environment);
        setSourceLanguage(c.language);
        setDefaultCompilerCommands();
        EXPECT_EQ(c.cCompiler, getCCompiler()) << c.kind << "/" << c.language;
        EXPECT_EQ(c.cppCompiler, getCppCompiler()) << c.kind << "/" << c.language;
        EXPECT_EQ(c.clangCompiler, getClangCompiler()) << c.kind << "/" << c.language;
    }
    // A command that is already set stays.
    compileSettings() = CompileSettings();
    // With commands preset, setDefaultCompilerCommands keeps them instead of the Keil defaults
    // armcc.exe and armclang.exe.
    setCompilerKind(COMPILER_ARM_KEIL);
    setSourceLanguage(LANGUAGE_C);
    setCCompiler("my-armcc");
    setClangCompiler("my-clang");
    setDefaultCompilerCommands();
    EXPECT_EQ("my-armcc", getCCompiler());
    EXPECT_EQ("my-clang", getClangCompiler());
}

} // namespace
