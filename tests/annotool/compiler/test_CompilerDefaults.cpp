// The compiler defaults collection (order of the lists, switches, which probe runs for which
// kind, failure messages), the front end's own macro filters and the option strings.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CompileSettings.h"
#include "CompilerDefaults.h"
#include "RunSettings.h"
#include "support_compiler.h"

namespace {

using Words = std::vector<std::string>;

// Points both folders given to setFolders at the test's dir, which is why dir shows up as the base
// folder in the expected include paths.
class CompilerDefaultsTest : public CompilerTest
{
protected:
    void SetUp() override
    {
        CompilerTest::SetUp();
        setFolders(dir, dir);
    }
};

// INCLUDE is split on ';'. The empty entry between ";;" is kept, but nothing follows the trailing
// ';'. INCLUDEX is not taken. "Include" is taken despite its case, and "include=" adds nothing.
// This gives the four system paths checked below.
TEST_F(CompilerDefaultsTest, MsvcOrderOfEveryList)
{
    setCompilerKind(COMPILER_MSVC);
    setCompileEnvironment(ENVIRONMENT_MICROSOFT);
    setArguments({"annotool", dir, "-codecov", "/MDd", "/Iinc", "-DA=1", "/MD", "-UB", "u.c"});
    setEnvironment({"PATH=/bin", "INCLUDE=C:\\a;;C:\\b;", "INCLUDEX=C:\\no", "Include=C:\\c",
                    "include=", "LIB=C:\\lib"});
    getIncludePaths().push_back("fromOptionsFile");

    ASSERT_EQ(collectCompilerDefaults(), 0);

    EXPECT_EQ(getSystemIncludePaths(), (Words{"C:\\a", "", "C:\\b", "C:\\c"}));
    // The entry pushed before collection stays first, then comes the base folder dir, then "inc"
    // from /Iinc.
    EXPECT_EQ(getIncludePaths(), (Words{"fromOptionsFile", dir, "inc"}));
    // -DA=1 comes first although /MDd precedes it on the command line. /MDd then adds _DEBUG, _MT
    // and _DLL, and /MD adds _MT and _DLL again; the duplicates are kept.
    EXPECT_EQ(getDefines(), (Words{"A=1", "_DEBUG", "_MT", "_DLL", "_MT", "_DLL"}));
    EXPECT_EQ(getUndefines(), (Words{"B"}));
}

// With both auto switches off, the INCLUDE variable adds nothing and the include list ends empty
// even with -Iinc given. -DA and /MT still reach the defines.
TEST_F(CompilerDefaultsTest, SwitchesTurnOffEnvironmentAndBaseFolderButNotMacros)
{
    setCompilerKind(COMPILER_MSVC);
    setArguments({"annotool", dir, "-codecov", "-Iinc", "-DA", "/MT", "u.c"});
    setEnvironment({"INCLUDE=C:\\a"});
    setAutoCompilerIncludePaths(false);
    setAutoBaseIncludePath(false);

    ASSERT_EQ(collectCompilerDefaults(), 0);

    EXPECT_TRUE(getSystemIncludePaths().empty());
    EXPECT_TRUE(getIncludePaths().empty());
    EXPECT_EQ(getDefines(), (Words{"A", "_MT"}));
}

// One row per compiler kind and setting combination. result is what collectCompilerDefaults
// returns, and lastMessage is compared with the tail of stderr. baseFolderAdded says whether dir
// and the KEPT define reached their lists.
struct ProbeCase
{
    const char* name;
    CompilerKind kind;
    bool autoIncludes;
    bool macroFileGiven;
    int result;
    const char* lastMessage; // the collection's own message, "" when none
    bool baseFolderAdded;
};

// Rows whose include probe fails have baseFolderAdded false, so that failure ends collection
// before the base folder and command line defines are added. Failing macro probes, and the GHS
// probe, come after that step, so those rows still show them. IAR runs its macro probe even with a
// macro file given.
const ProbeCase probeCases[] = {
    {"GnuWithMacroFileRunsNoProbe", COMPILER_GNU, false, true, 0, "", true},
    {"KeilWithMacroFileRunsNoProbe", COMPILER_ARM_KEIL, false, true, 0, "", true},
    {"AnsiRunsNoProbe", COMPILER_ANSI, true, false, 0, "", true},
    {"GnuMacroTableWithoutCompilers", COMPILER_GNU, false, false, -1,
     "Failed to generate file with the list of built in macros of the GNU compiler. Cannot "
     "annotate source code for code coverage without this file.\n",
     true},
    {"GnuIncludeProbeWithoutCompiler", COMPILER_GNU, true, false, -1,
     "Failed to get built in include paths of the GNU compiler. Cannot annotate source code for "
     "code coverage without knowing the include paths.\n",
     false},
    {"DiabIncludeProbeFailsBeforeBaseFolder", COMPILER_DIAB, true, false, -1,
     "Failed to get built in include paths of the DIAB compiler. Cannot annotate source code for "
     "code coverage without knowing the include paths.\n",
     false},
    {"DiabMacroProbe", COMPILER_DIAB, false, true, -1,
     "Failed to get built in defined macros of the DIAB compiler. Cannot annotate source code "
     "for code coverage without knowing the defined macros.\n",
     true},
    {"KeilIncludeProbe", COMPILER_ARM_KEIL, true, false, -1,
     "Failed to get built in include paths of the ARM Keil compiler. Cannot annotate source "
     "code for code coverage without knowing the include paths.\n",
     false},
    {"KeilMacroProbe", COMPILER_ARM_KEIL, false, false, -1,
     "Failed to get built in defined macros of the ARM Keil compiler. Cannot annotate source "
     "code for code coverage without knowing the defined macros.\n",
     true},
    {"IarIncludeProbe", COMPILER_ARM_IAR, true, false, -1,
     "Failed to get built in include paths of the ARM IAR compiler. Cannot annotate source code "
     "for code coverage without knowing the include paths.\n",
     false},
    {"IarMacroProbeRunsEvenWithMacroFile", COMPILER_ARM_IAR, false, true, -1,
     "Failed to get built in defined macros of the ARM IAR compiler. Cannot annotate source code "
     "for code coverage without knowing the defined macros.\n",
     true},
    {"GhsProbeInStepFive", COMPILER_GHS, true, false, -1,
     "Failed to get built in defined macros and include paths of the GHS compiler. Cannot "
     "annotate source code for code coverage without knowing the defined macros and include "
     "paths.\n",
     true},
};

class CompilerDefaultsProbeTest : public CompilerDefaultsTest,
                                  public ::testing::WithParamInterface<ProbeCase>
{
};

// No compiler command is set, so every probe that runs fails.
TEST_P(CompilerDefaultsProbeTest, RunsTheProbesOfTheKind)
{
    const ProbeCase& c = GetParam();
    // The C language is set for every row, so each probe that runs works on the C variant of its
    // kind.
    setCompilerKind(c.kind);
    setSourceLanguage(LANGUAGE_C);
    setArguments({"annotool", dir, "-codecov", "-DKEPT", "u.c"});
    setAutoCompilerIncludePaths(c.autoIncludes);
    if (c.macroFileGiven) {
        setPredefinedMacroFile("/given");
    }
    StderrCapture capture;
    EXPECT_EQ(collectCompilerDefaults(), c.result);
    const std::string messages = capture.finish();
    const std::string last = c.lastMessage;
    // Guards the substr below: with a shorter stderr, messages.size() - last.size() would wrap
    // around as an unsigned value.
    ASSERT_GE(messages.size(), last.size()) << messages;
    EXPECT_EQ(messages.substr(messages.size() - last.size()), last) << messages;
    // An empty expected message matches any tail, so this extra check requires stderr to be wholly
    // empty for rows that expect no message.
    if (last.empty()) {
        EXPECT_EQ(messages, "");
    }
    // Both lists follow the same flag because the base folder and -DKEPT are added in the same
    // step.
    EXPECT_EQ(getIncludePaths().empty(), !c.baseFolderAdded);
    EXPECT_EQ(getDefines().empty(), !c.baseFolderAdded);
    EXPECT_TRUE(getSystemIncludePaths().empty());
    // The macro file setting comes back as it was set; a failing probe leaves it unchanged.
    EXPECT_EQ(getPredefinedMacroFile(), c.macroFileGiven ? "/given" : "");
}

// The name lambda gives each instance its row's name, such as
// Kinds/CompilerDefaultsProbeTest.DiabMacroProbe, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(Kinds, CompilerDefaultsProbeTest, ::testing::ValuesIn(probeCases),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) {
                             return std::string(info.param.name);
                         });

// A line counts as the front end's own only when a listed name starts the line and one blank
// follows it. "__STDC__1", a leading blank and the bare name all fail. The match is case
// sensitive, and only the Clang filter also claims __VERSION__.
TEST(FrontEndOwnMacros, NameFollowedByOneBlankAtTheStart)
{
    const struct
    {
        const char* line;
        bool own;
        bool ownClang;
    } cases[] = {
        {"__STDC__ 1", true, true},
        {"__STDC__1", false, false},
        {" __STDC__ 1", false, false},
        {"__STDC__", false, false},
        {"__STDC_VERSION__ 199901L", true, true},
        {"__STDC_HOSTED__ 1", true, true},
        {"__TIME__ x", true, true},
        {"__EDG__ 1", true, true},
        {"__EDG_SIZE_TYPE__ unsigned", true, true},
        {"__VERSION__ \"12.2\"", false, true},
        {"__stdc__ 1", false, false},
        {"__GNUC__ 12", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isFrontEndOwnMacro(c.line), c.own) << c.line;
        EXPECT_EQ(isFrontEndOwnMacroClang(c.line), c.ownClang) << c.line;
    }
}

TEST(OptionStrings, ProbeAndTargetConfigForms)
{
    // Clears the store first so options left by other tests in the process cannot reach the
    // strings.
    resetSettings();
    EXPECT_EQ(buildProbeOptionString(), "");
    // With every list empty the probe string is "", but the target config string still carries its
    // fixed -I targetconf_h_files part with a blank on each side.
    EXPECT_EQ(buildTargetConfigOptionString(), " -I targetconf_h_files ");

    compileSettings().probeOptions = {"-m32"};
    compileSettings().probeCompilerOptions = {"-O2"};
    compileSettings().targetConfigCompileOptions = {"-m32", "-std=c99"};
    compileSettings().targetConfigCompilerOptions = {"-O2"};
    // Probe options come before probe compiler options, each followed by a blank, after a leading
    // blank: {"-m32"} and {"-O2"} give " -m32 -O2 ".
    EXPECT_EQ(buildProbeOptionString(), " -m32 -O2 ");
    EXPECT_EQ(buildTargetConfigOptionString(), " -I targetconf_h_files -m32 -std=c99 -O2 ");

    compileSettings().probeOptions.clear();
    // With the probe options cleared, only the compiler options remain, still wrapped in blanks.
    EXPECT_EQ(buildProbeOptionString(), " -O2 ");
    // Resets again so the options set here do not reach later tests.
    resetSettings();
}

} // namespace
