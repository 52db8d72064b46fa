// The compile command parser's rule tables per compiler kind, and the include, define and
// undefine word rules that the defaults collection takes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CompileCommandParser.h"
#include "CompileSettings.h"
#include "RunSettings.h"
#include "support_compiler.h"

namespace {

using Words = std::vector<std::string>;

// Program path, base folder and mode word; the parser reads the compile command only from the
// words after "-codecov".
const Words commandPrefix = {"/opt/tools/annotool", "/work/base", "-codecov"};

void setCommand(const Words& tail)
{
    Words words = commandPrefix;
    words.insert(words.end(), tail.begin(), tail.end());
    setArguments(words);
}

// One row runs the parser once; pair is expected both as the probe options and as the target
// configuration options, since the test compares each against it.
struct ParserCase
{
    const char* name;
    CompilerKind kind;
    CompileEnvironment environment;
    Words tail; // the words after the mode word
    Words pair;
    Words systemIncludes;
    Words preIncludes;
    bool strict;
    bool rtp;
};

// For example, GNU "/m32" comes out as "-m32", and "-isystem/opt/inc" still takes the next word
// "/next" as the system include. For MSVC, "-TC" comes out as "/TC", while "/mtd" is dropped
// because runtime names match case. A Diab target only sets rtp with ":rtp" behind it, and IAR or
// an unset kind take nothing.
const ParserCase parserCases[] = {
    {"GnuIsystemTakesNextWord",
     COMPILER_GNU,
     ENVIRONMENT_LINUX,
     {"-isystem", "/opt/inc", "unit.c"},
     {},
     {"/opt/inc"},
     {},
     false,
     false},
    {"GnuJoinedIsystemStillTakesNextWord",
     COMPILER_GNU,
     ENVIRONMENT_LINUX,
     {"-isystem/opt/inc", "/next", "unit.c"},
     {},
     {"/next"},
     {},
     false,
     false},
    {"GnuIncludeAsLastWordAddsNothing",
     COMPILER_GNU,
     ENVIRONMENT_LINUX,
     {"-include", "pre.h", "-include"},
     {},
     {},
     {"pre.h"},
     false,
     false},
    {"GnuStrictStandardAndSlashOption",
     COMPILER_GNU,
     ENVIRONMENT_LINUX,
     {"-std=c99", "/m32", "-m64", "unit.c"},
     {"-std=c99", "-m32", "-m64"},
     {},
     {},
     true,
     false},
    {"GnuDialectIsNotStrict",
     COMPILER_GNU,
     ENVIRONMENT_LINUX,
     {"-std=gnu99", "-O2", "unit.c"},
     {"-std=gnu99"},
     {},
     {},
     false,
     false},
    {"GnuAnsi",
     COMPILER_GNU,
     ENVIRONMENT_LINUX,
     {"-ansi", "unit.c"},
     {"-ansi"},
     {},
     {},
     true,
     false},
    {"GnuTargetWordsIgnoredOutsideVxWorks",
     COMPILER_GNU,
     ENVIRONMENT_LINUX,
     {"-mcpu=pentium", "-mrtp", "-march=i486", "unit.c"},
     {},
     {},
     {},
     false,
     false},
    {"GnuTargetWordsInVxWorks",
     COMPILER_GNU,
     ENVIRONMENT_VXWORKS,
     {"-mcpu=pentium", "-mrtp", "-march=i486", "-mtune=i486", "-mvthreads", "unit.c"},
     {"-mcpu=pentium", "-mrtp", "-march=i486", "-mtune=i486", "-mvthreads"},
     {},
     {},
     false,
     true},
    {"MsvcRuntimeNamesAreCaseSensitive",
     COMPILER_MSVC,
     ENVIRONMENT_MICROSOFT,
     {"-MTd", "/MTd", "/mtd", "/std:c++17", "unit.c"},
     {"/MTd", "/MTd", "/std:c++17"},
     {},
     {},
     false,
     false},
    {"MsvcWordOrderIsKept",
     COMPILER_MSVC,
     ENVIRONMENT_MICROSOFT,
     {"/MD", "/TP", "-TC", "/MDd", "/MT", "unit.c"},
     {"/MD", "/TP", "/TC", "/MDd", "/MT"},
     {},
     {},
     false,
     false},
    {"DiabTargetAndStrict",
     COMPILER_DIAB,
     ENVIRONMENT_VXWORKS,
     {"-tPPCE500FS:rtp", "-Xansi", "-m32", "unit.c"},
     {"-tPPCE500FS:rtp", "-Xansi"},
     {},
     {},
     true,
     true},
    {"DiabTargetWithoutRtp",
     COMPILER_DIAB,
     ENVIRONMENT_VXWORKS,
     {"-tPPCE500FS:simple", "unit.c"},
     {"-tPPCE500FS:simple"},
     {},
     {},
     false,
     false},
    {"DiabSysIncludeForms",
     COMPILER_DIAB,
     ENVIRONMENT_VXWORKS,
     {"--sys_include=/inc", "--preinclude", "a.h", "--preinclude=b.h", "--sys_include"},
     {},
     {"/inc"},
     {"a.h", "b.h"},
     false,
     false},
    {"GhsSysIncludeAndStandard",
     COMPILER_GHS,
     ENVIRONMENT_INTEGRITY,
     {"--sys_include", "/inc", "--preinclude=a.h", "-std=c++14", "unit.c"},
     {"-std=c++14"},
     {"/inc"},
     {"a.h"},
     true,
     false},
    {"KeilSameRulesAsGhs",
     COMPILER_ARM_KEIL,
     ENVIRONMENT_ARM,
     {"--sys_include=/inc", "-m64", "-ansi", "unit.c"},
     {"-m64", "-ansi"},
     {"/inc"},
     {},
     true,
     false},
    {"IarTakesNothing",
     COMPILER_ARM_IAR,
     ENVIRONMENT_ARM,
     {"-m32", "--sys_include=/inc", "-ansi", "unit.c"},
     {},
     {},
     {},
     false,
     false},
    {"UnsetKindTakesNothing",
     COMPILER_UNKNOWN,
     ENVIRONMENT_UNKNOWN,
     {"-m32", "-isystem", "/inc", "unit.c"},
     {},
     {},
     {},
     false,
     false},
};

// Resetting before and after each case keeps a kind or environment from one row out of the next.
class CompileCommandParserTest : public ::testing::TestWithParam<ParserCase>
{
protected:
    void SetUp() override { resetSettings(); }
    void TearDown() override { resetSettings(); }
};

TEST_P(CompileCommandParserTest, AppliesTheRulesOfTheCompilerKind)
{
    // Kind and environment are set before the command, as the parser's rules depend on both.
    const ParserCase& c = GetParam();
    setCompilerKind(c.kind);
    setCompileEnvironment(c.environment);
    setCommand(c.tail);

    parseCompileCommandOptions();

    EXPECT_EQ(getProbeOptions(), c.pair);
    EXPECT_EQ(getTargetConfigCompileOptions(), c.pair);
    EXPECT_EQ(getSystemIncludePaths(), c.systemIncludes);
    EXPECT_EQ(getPreIncludeFiles(), c.preIncludes);
    EXPECT_EQ(getStrictLanguageStandard(), c.strict);
    EXPECT_EQ(isVxWorksRtp(), c.rtp);
}

// Each instance is named after its row's name field, so a failure names the rule it broke.
INSTANTIATE_TEST_SUITE_P(Kinds, CompileCommandParserTest, ::testing::ValuesIn(parserCases),
                         [](const ::testing::TestParamInfo<ParserCase>& info) {
                             return std::string(info.param.name);
                         });

// A match needs exactly one leading '-' or '/' followed by the whole name in the same case; a
// double dash, extra letters, another case, no lead or an empty word all fail.
TEST(CompileCommandWords, OptionNamesMatchExactlyAfterDashOrSlash)
{
    EXPECT_TRUE(isOptionNamed("-m32", "m32"));
    EXPECT_TRUE(isOptionNamed("/m32", "m32"));
    EXPECT_FALSE(isOptionNamed("--m32", "m32"));
    EXPECT_FALSE(isOptionNamed("-m32x", "m32"));
    EXPECT_FALSE(isOptionNamed("-M32", "m32"));
    EXPECT_FALSE(isOptionNamed("m32", "m32"));
    EXPECT_FALSE(isOptionNamed("", "m32"));
}

TEST(CompileCommandWords, OnlyStrictStandardsSetTheSwitch)
{
    const char* strict[] = {"c89",   "c90",          "iso9899:1990", "iso9899:199409",
                            "c99",   "iso9899:1999", "c11",          "iso9899:2011",
                            "c++98", "c++03",        "c++11",        "c++14"};
    // Dialects, newer standards, upper case and a trailing blank all leave the switch off.
    const char* notStrict[] = {"gnu99", "c17", "c++17", "gnu++11", "C99", "c99 "};
    for (const char* standard : strict) {
        // Each standard starts from a reset, so a strict one checked before cannot leave the
        // switch set for the next.
        resetSettings();
        checkLanguageStandardOption(std::string("-std=") + standard);
        EXPECT_TRUE(getStrictLanguageStandard()) << standard;
    }
    for (const char* standard : notStrict) {
        resetSettings();
        checkLanguageStandardOption(std::string("-std=") + standard);
        EXPECT_FALSE(getStrictLanguageStandard()) << standard;
    }
    resetSettings();
    // The text behind the first "-std=" is "c99x/-std=c99", which is no strict name, so the later
    // "-std=c99" does not count.
    checkLanguageStandardOption("-Wno-std=c99x/-std=c99");
    EXPECT_FALSE(getStrictLanguageStandard()) << "only the text behind the first -std= counts";
    resetSettings();
}

// One command tail with the include paths, defines and undefines expected from it, in command
// order.
struct ValueCase
{
    const char* name;
    CompilerKind kind;
    Words tail;
    Words includes;
    Words defines;
    Words undefines;
};

// The rows pin the exact values taken: "-I" alone takes the next word "/a", "-I/b" gives "/b",
// "-isystem" gives "system" while its "x" is not taken, and "/I" as the last word adds nothing.
// Among defines, "-dDEBUG" gives "EBUG", GNU skips "/DX", and a bare last "-U" adds no undefine.
// In the bare-define row, "-D" takes "-UX" as its value, so no undefine is added. In the row that
// follows, "-DX" is both the value of "-I" and a define "X".
const ValueCase valueCases[] = {
    {"GnuIncludeForms",
     COMPILER_GNU,
     {"-I", "/a", "-I/b", "-isystem", "x", "-include", "/I"},
     {"/a", "/b", "system", "nclude"},
     {},
     {}},
    {"GnuDefineForms",
     COMPILER_GNU,
     {"-DNAME=1", "-D", "NAME", "-dDEBUG", "/DX", "-UFOO", "-U"},
     {},
     {"NAME=1", "NAME", "EBUG"},
     {"FOO"}},
    {"BareDefineConsumesTheNextWord", COMPILER_GNU, {"-D", "-UX"}, {}, {"-UX"}, {}},
    {"PassesSeeWordsConsumedByTheOther", COMPILER_GNU, {"-I", "-DX"}, {"-DX"}, {"X"}, {}},
    {"SlashWordsForOtherKinds",
     COMPILER_MSVC,
     {"/dX", "/Data/x", "/usr/lib", "/Iinc"},
     {"inc"},
     {"", "ata/x"},
     {""}},
    {"DefineWithPercentAndBlank",
     COMPILER_GNU,
     {"-DA=%PATH%", "-D", "B=x y"},
     {},
     {"A=%PATH%", "B=x y"},
     {}},
};

class CommandLineValuesTest : public ::testing::TestWithParam<ValueCase>
{
protected:
    void SetUp() override { resetSettings(); }
    void TearDown() override { resetSettings(); }
};

TEST_P(CommandLineValuesTest, TakesValuesOfIncludeDefineAndUndefineWords)
{
    const ValueCase& c = GetParam();
    setCompilerKind(c.kind);
    // The words begin with a program, a base and the mode word, matching the layout setCommand
    // builds.
    setArguments([&] {
        Words words = {"annotool", "base", "-codecov"};
        words.insert(words.end(), c.tail.begin(), c.tail.end());
        return words;
    }());
    Words defines;
    Words undefines;
    // Defines and undefines come back through the two lists, include paths as the return value;
    // both read the same stored argument copy.
    commandLineMacros(defines, undefines);
    EXPECT_EQ(commandLineIncludePaths(), c.includes);
    EXPECT_EQ(defines, c.defines);
    EXPECT_EQ(undefines, c.undefines);
}

// Instance names are the rows' name fields.
INSTANTIATE_TEST_SUITE_P(Words, CommandLineValuesTest, ::testing::ValuesIn(valueCases),
                         [](const ::testing::TestParamInfo<ValueCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
