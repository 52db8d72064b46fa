// The front-end option lines per compiler kind and the PATH set-up lines.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CompileSettings.h"
#include "FrontEndOptions.h"
#include "RunSettings.h"
#include "support_compiler.h"
#include "test_files.h"

namespace {

// The option lines as the tool runs get them.
std::string writeAllOptions()
{
    return frontEndOptionLines();
}

// Gives each list exactly one entry, with a space and percent signs in the include folder and the
// define, so the expected text can show that each entry stays whole on its own line after the
// option that introduces it.
void fillLists()
{
    CompileSettings& settings = compileSettings();
    settings.systemIncludePaths = {"/usr/include"};
    settings.preIncludeFiles = {"pre.h"};
    settings.includePaths = {"/base dir"};
    settings.defines = {"A=%X% y"};
    settings.undefines = {"B"};
}

struct KindCase
{
    const char* name;
    CompilerKind kind;
    // Empty for kinds that add no diagnostic options, so "--display_error_number" is followed
    // directly by the system folder option.
    const char* diagnostics; // the lines after --display_error_number
    // The option written before each system include folder: "-I" for Msvc, Ansi and Unset,
    // "--sys_include" for the rest.
    const char* systemOption;
};

// Worked case for Msvc: the expected text is "--display_error_number", "--diag_suppress",
// "161,301,645", "-I", "/usr/include", then the pre-include, include, define and undefine lines,
// which are the same for every kind.
const KindCase kindCases[] = {
    {"Msvc", COMPILER_MSVC, "--diag_suppress\n161,301,645\n", "-I"},
    {"Gnu", COMPILER_GNU, "--diag_suppress\n161\n", "--sys_include"},
    {"Diab", COMPILER_DIAB, "", "--sys_include"},
    {"Ghs", COMPILER_GHS, "--variadic_macros\n--diag_suppress\n161\n", "--sys_include"},
    {"ArmKeil", COMPILER_ARM_KEIL, "--diag_suppress\n161\n", "--sys_include"},
    {"ArmIar", COMPILER_ARM_IAR, "", "--sys_include"},
    {"Ansi", COMPILER_ANSI, "", "-I"},
    {"Unset", COMPILER_UNKNOWN, "", "-I"},
};

class FrontEndOptionsTest : public ::testing::TestWithParam<KindCase>
{
protected:
    // compileSettings() hands out a reference to settings shared by all tests, so resetting before
    // and after keeps one kind's lists and compiler kind from reaching the next case.
    void SetUp() override { resetSettings(); }
    void TearDown() override { resetSettings(); }
};

TEST_P(FrontEndOptionsTest, WritesOneTokenPerLineForTheKind)
{
    const KindCase& c = GetParam();
    setCompilerKind(c.kind);
    fillLists();
    // Fixed order expected for every kind: error numbers, diagnostics, system folders,
    // pre-includes, include folders, defines, undefines.
    const std::string expected = std::string("--display_error_number\n") + c.diagnostics +
                                 c.systemOption + "\n/usr/include\n" +
                                 "--pre_include\npre.h\n-I\n/base dir\n-D\nA=%X% y\n-U\nB\n";
    EXPECT_EQ(writeAllOptions(), expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrontEndOptionsTest, ::testing::ValuesIn(kindCases),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                             // The case name becomes the test name suffix, so a failure names the
                             // compiler kind.
                             return std::string(info.param.name);
                         });

TEST(FrontEndOptions, BaseFolderAndParserOptionsFollowTheDiagnostics)
{
    resetSettings();
    setCompilerKind(COMPILER_GNU);
    // The folder holds a space yet is expected as one line after "--edg_base_dir", followed by the
    // parser options in the order given.
    setPredefinedMacroFile("/work/my base/tmp");
    compileSettings().parserOptions = {"--gcc", "--c99"};
    EXPECT_EQ(writeAllOptions(), "--display_error_number\n--diag_suppress\n161\n"
                                 "--edg_base_dir\n/work/my base/tmp\n--gcc\n--c99\n");
    resetSettings();
}

struct PathLineCase
{
    const char* value;
    int cygwinResult;
    // "OLD" means the call is expected to leave the line as it was.
    const char* cygwinLine; // after the call, starting from the line "OLD"
    int mingwResult;
    const char* mingwLine;
};

// Traced rows: a bare folder becomes "PATH=<value>;%PATH%" for both; "Path=" and "path=" prefixes
// are kept as is by Cygwin but wrapped by MinGW; "HOME=" is refused by Cygwin (0, line unchanged)
// but wrapped by MinGW; "LIB=" is wrapped by both; a value naming HOME and then PATH is refused by
// both.
const PathLineCase pathLineCases[] = {
    {"C:\\cygwin\\bin", 1, "PATH=C:\\cygwin\\bin;%PATH%", 1, "PATH=C:\\cygwin\\bin;%PATH%"},
    {"Path=C:\\x;%Path%", 1, "Path=C:\\x;%Path%", 1, "PATH=Path=C:\\x;%Path%;%PATH%"},
    {"PATH=/usr/bin", 1, "PATH=/usr/bin", 1, "PATH=/usr/bin"},
    {"path=/usr/bin", 1, "path=/usr/bin", 1, "PATH=path=/usr/bin;%PATH%"},
    {"HOME=C:\\x", 0, "OLD", 1, "PATH=HOME=C:\\x;%PATH%"},
    {"LIB=C:\\x", 1, "PATH=LIB=C:\\x;%PATH%", 1, "PATH=LIB=C:\\x;%PATH%"},
    {"HOME=C:\\x;PATH=C:\\y", 0, "OLD", 0, "OLD"},
};

TEST(PathLines, CygwinAndMinGWRefuseOtherAssignmentsDifferently)
{
    for (const PathLineCase& c : pathLineCases) {
        resetSettings();
        // Both lines start as "OLD" so a refused value shows up as a line the call did not touch.
        compileSettings().cygwinPathLine = "OLD";
        compileSettings().mingwPathLine = "OLD";
        EXPECT_EQ(buildCygwinPathLine(c.value), c.cygwinResult) << c.value;
        EXPECT_EQ(getCygwinPathLine(), c.cygwinLine) << c.value;
        EXPECT_EQ(buildMinGWPathLine(c.value), c.mingwResult) << c.value;
        EXPECT_EQ(getMinGWPathLine(), c.mingwLine) << c.value;
    }
    resetSettings();
}

TEST(PathLines, MsysLineIsAlwaysBuilt)
{
    resetSettings();
    // Unlike the other two, the MSYS line wraps even a value that already starts with "PATH=",
    // giving "PATH=PATH=...".
    buildMsysPathLine("PATH=C:\\msys\\bin");
    EXPECT_EQ(getMsysPathLine(), "PATH=PATH=C:\\msys\\bin;%PATH%");
    resetSettings();
}

TEST(CygwinBitness, KnownOnlyInsideCygwin)
{
    resetSettings();
    // Outside Cygwin the bitness is reported as unknown (-1); inside Cygwin with the installation
    // set to 64-bit the call returns 0 and the getter reports 0.
    setCompileEnvironment(ENVIRONMENT_LINUX);
    EXPECT_EQ(detectCygwinBitness(), -1);
    setCompileEnvironment(ENVIRONMENT_CYGWIN);
    setCygwinInstallation32Bit(false);
    EXPECT_EQ(detectCygwinBitness(), 0);
    EXPECT_EQ(getCygwinInstallation32Bit(), 0);
    resetSettings();
}

// An unknown bitness is taken from what uname -m prints; a failing uname leaves it unknown.
TEST(CygwinBitness, AnsweredByUname)
{
    testsupport::TempDir folder;
    const char* const oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath != nullptr ? oldPath : "";
    // The temporary folder goes first on PATH so the uname script written there is found before
    // the system one; PATH is restored at the end.
    ASSERT_EQ(setenv("PATH", (folder.path() + ":" + savedPath).c_str(), 1), 0);
    struct Case
    {
        const char* uname;
        int result;
        int is32Bit;
    } cases[] = {
        {"echo x86_64", 0, 0},
        {"echo i686", 0, 1},
        {"echo x86_64; exit 1", -1, -1},
    };
    for (const Case& c : cases) {
        testsupport::writeFile(folder / "uname", std::string("#!/bin/sh\n") + c.uname + "\n", true);
        // Resetting after each new script clears the previous round's answer, so the bitness is
        // unknown again and uname is asked anew.
        resetSettings();
        setCompileEnvironment(ENVIRONMENT_CYGWIN);
        EXPECT_EQ(detectCygwinBitness(), c.result) << c.uname;
        EXPECT_EQ(getCygwinInstallation32Bit(), c.is32Bit) << c.uname;
    }
    setenv("PATH", savedPath.c_str(), 1);
    resetSettings();
}

} // namespace
