// GNU probing: the script texts byte for byte, and real runs against gcc and g++ with the
// installed table maker, including compilers that are missing or print no include list.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CompileSettings.h"
#include "GnuProbing.h"
#include "RunSettings.h"
#include "support_compiler.h"

namespace {

using Words = std::vector<std::string>;

// The same Windows-style tool path, package and PATH lines for every environment, so each table
// row shows which of these values its environment puts into the script; the MSYS line is empty
// unless given.
GnuScriptValues valuesFor(CompileEnvironment environment, const std::string& msys = "")
{
    GnuScriptValues values;
    values.environment = environment;
    values.wrenvPath = "C:\\WindRiver\\wrenv.exe";
    values.wrenvPackage = "vxworks-653";
    values.cygwinPathLine = "PATH=C:\\cygwin\\bin;%PATH%";
    values.mingwPathLine = "PATH=C:\\mingw\\bin;%PATH%";
    values.msysPathLine = msys;
    return values;
}

struct IncludeScriptCase
{
    const char* name;
    GnuScriptValues values;
    // Together with vxWorks653 this picks the touched source file: foo.h whenever vxWorks653 is
    // false, otherwise foo.cpp for C++ and foo.c for C.
    bool cpp;
    bool vxWorks653;
    const char* expected;
};

// Rows show the choices: Linux and unknown run plain "sh -c" and keep lines with " /"; VxWorks
// prefixes both commands with wrenv whatever the 653 flag and keeps drive-letter lines; Cygwin
// adds its PATH line and converts folders through cygpath -m; MinGW adds its PATH line, then the
// MSYS line only when it is not empty.
const IncludeScriptCase includeScriptCases[] = {
    {"LinuxC", valuesFor(ENVIRONMENT_LINUX), false, false,
     "#!/bin/sh\n"
     "sh -c \"(cd '/w/tmp' && touch foo.h && gcc -Wp,-v foo.h 1> '/w/tmp/o1.txt' 2>&1)\"\n"
     "sh -c \"(grep ' /' '/w/tmp/o1.txt' | sed 's/^ \\/*/\\//g' 1> '/w/tmp/o2.txt' 2>&1)\"\n"},
    {"UnknownEnvironmentLikeLinux", valuesFor(ENVIRONMENT_UNKNOWN), true, true,
     "#!/bin/sh\n"
     "sh -c \"(cd '/w/tmp' && touch foo.cpp && gcc -Wp,-v foo.cpp 1> '/w/tmp/o1.txt' 2>&1)\"\n"
     "sh -c \"(grep ' /' '/w/tmp/o1.txt' | sed 's/^ \\/*/\\//g' 1> '/w/tmp/o2.txt' 2>&1)\"\n"},
    {"VxWorks653C", valuesFor(ENVIRONMENT_VXWORKS), false, true,
     "#!/bin/sh\n"
     "C:\\WindRiver\\wrenv.exe -p vxworks-653 sh -c \"(cd '/w/tmp' && touch foo.c && gcc -Wp,-v "
     "foo.c 1> '/w/tmp/o1.txt' 2>&1)\"\n"
     "C:\\WindRiver\\wrenv.exe -p vxworks-653 sh -c \"(grep -G ' .:' '/w/tmp/o1.txt' | sed "
     "'s/^ \\/*//g' 1> '/w/tmp/o2.txt' 2>&1)\"\n"},
    {"VxWorksWithout653", valuesFor(ENVIRONMENT_VXWORKS), true, false,
     "#!/bin/sh\n"
     "C:\\WindRiver\\wrenv.exe -p vxworks-653 sh -c \"(cd '/w/tmp' && touch foo.h && gcc -Wp,-v "
     "foo.h 1> '/w/tmp/o1.txt' 2>&1)\"\n"
     "C:\\WindRiver\\wrenv.exe -p vxworks-653 sh -c \"(grep -G ' .:' '/w/tmp/o1.txt' | sed "
     "'s/^ \\/*//g' 1> '/w/tmp/o2.txt' 2>&1)\"\n"},
    {"Cygwin", valuesFor(ENVIRONMENT_CYGWIN), false, false,
     "#!/bin/sh\nPATH=C:\\cygwin\\bin;%PATH%\n"
     "sh -c \"(cd '/w/tmp' && touch foo.h && gcc -Wp,-v foo.h 1> '/w/tmp/o1.txt' 2>&1)\"\n"
     "sh -c \"(grep ' /' '/w/tmp/o1.txt' | xargs cygpath -m 1> '/w/tmp/o2.txt' 2>&1)\"\n"},
    {"MinGWWithoutMsys", valuesFor(ENVIRONMENT_MINGW), false, false,
     "#!/bin/sh\nPATH=C:\\mingw\\bin;%PATH%\n"
     "sh -c \"(cd '/w/tmp' && touch foo.h && gcc -Wp,-v foo.h 1> '/w/tmp/o1.txt' 2>&1)\"\n"
     "sh -c \"(grep -G ' .:' '/w/tmp/o1.txt' | sed 's/^ \\/*//g' 1> '/w/tmp/o2.txt' 2>&1)\"\n"},
    {"MinGWWithMsys", valuesFor(ENVIRONMENT_MINGW, "PATH=C:\\msys\\bin;%PATH%"), false, false,
     "#!/bin/sh\nPATH=C:\\mingw\\bin;%PATH%\nPATH=C:\\msys\\bin;%PATH%\n"
     "sh -c \"(cd '/w/tmp' && touch foo.h && gcc -Wp,-v foo.h 1> '/w/tmp/o1.txt' 2>&1)\"\n"
     "sh -c \"(grep -G ' .:' '/w/tmp/o1.txt' | sed 's/^ \\/*//g' 1> '/w/tmp/o2.txt' 2>&1)\"\n"},
};

class GnuIncludeScriptTest : public ::testing::TestWithParam<IncludeScriptCase>
{
};

TEST_P(GnuIncludeScriptTest, TextPerEnvironment)
{
    const IncludeScriptCase& c = GetParam();
    // The temporary folder, compiler command and both output files are fixed, so only the
    // environment values and the two flags vary between rows.
    EXPECT_EQ(buildGnuIncludeProbeScript(c.values, "/w/tmp", "gcc", c.cpp, c.vxWorks653,
                                         "/w/tmp/o1.txt", "/w/tmp/o2.txt"),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Environments, GnuIncludeScriptTest,
                         ::testing::ValuesIn(includeScriptCases),
                         [](const ::testing::TestParamInfo<IncludeScriptCase>& info) {
                             return std::string(info.param.name);
                         });

struct MacroScriptCase
{
    const char* name;
    GnuScriptValues values;
    const char* cCompiler;
    const char* cppCompiler;
    // When true, a conversion line is expected for each compiler that is not empty; when false,
    // only the table-maker line follows the PATH lines.
    bool strict;
    const char* expected;
};

// Rows traced: Linux, MinGW and Cygwin source the table maker with "." and pass generated wrapper
// scripts such as ./cc_linux.sh; another environment runs it as a program and passes the compiler
// command itself; an empty compiler drops its --gcc or --g++ pair; VxWorks puts wrenv only on the
// table-maker line.
const MacroScriptCase macroScriptCases[] = {
    {"LinuxStrictBoth", valuesFor(ENVIRONMENT_LINUX), "gcc", "g++", true,
     "#!/bin/sh\n"
     "sh -c \"(cd '/w/tmp/lib/' && . '/opt/t/make_predef_macro_table' --gcc ./cc_linux.sh "
     "--g++ ./cpp_linux.sh)\"\n"
     "sh -c \"(. '/opt/t/gcc2c.sh' '/w/tmp/lib/')\"\n"
     "sh -c \"(. '/opt/t/gpp2cpp.sh' '/w/tmp/lib/')\"\n"},
    {"OtherEnvironmentStartsTheTools", valuesFor(ENVIRONMENT_MICROSOFT), "gcc -m32", "", true,
     "#!/bin/sh\n"
     "sh -c \"(cd '/w/tmp/lib/' && '/opt/t/make_predef_macro_table' --gcc gcc -m32)\"\n"
     "sh -c \"( '/opt/t/gcc2c.sh' '/w/tmp/lib/')\"\n"},
    {"VxWorksPrefixOnlyOnTheTableMaker", valuesFor(ENVIRONMENT_VXWORKS), "", "c++pentium.exe", true,
     "#!/bin/sh\n"
     "C:\\WindRiver\\wrenv.exe -p vxworks-653 sh -c \"(cd '/w/tmp/lib/' && . "
     "'/opt/t/make_predef_macro_table' --g++ ./cpp_vxworks.sh)\"\n"
     "sh -c \"(. '/opt/t/gpp2cpp.sh' '/w/tmp/lib/')\"\n"},
    {"MinGWNotStrict", valuesFor(ENVIRONMENT_MINGW, "PATH=C:\\msys;%PATH%"), "gcc", "g++", false,
     "#!/bin/sh\nPATH=C:\\mingw\\bin;%PATH%\nPATH=C:\\msys;%PATH%\n"
     "sh -c \"(cd '/w/tmp/lib/' && . '/opt/t/make_predef_macro_table' --gcc ./cc_mingw.sh "
     "--g++ ./cpp_mingw.sh)\"\n"},
    {"CygwinCOnly", valuesFor(ENVIRONMENT_CYGWIN), "gcc", "", false,
     "#!/bin/sh\nPATH=C:\\cygwin\\bin;%PATH%\n"
     "sh -c \"(cd '/w/tmp/lib/' && . '/opt/t/make_predef_macro_table' --gcc ./cc_cygwin.sh)\"\n"},
};

class GnuMacroScriptTest : public ::testing::TestWithParam<MacroScriptCase>
{
};

TEST_P(GnuMacroScriptTest, TextPerEnvironment)
{
    const MacroScriptCase& c = GetParam();
    EXPECT_EQ(buildGnuMacroTableScript(c.values, "/opt/t", "/w/tmp/lib/", c.cCompiler,
                                       c.cppCompiler, c.strict),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Environments, GnuMacroScriptTest, ::testing::ValuesIn(macroScriptCases),
                         [](const ::testing::TestParamInfo<MacroScriptCase>& info) {
                             return std::string(info.param.name);
                         });

// Wrapper text is the command, the options as given, then " $*", so " -m32 -O2 " leaves two spaces
// before "$*". In the folder case a single quote becomes '\'' and $, double quotes and backquotes
// get backslashes for the outer double-quoted sh -c.
TEST(GnuScripts, WrapperAndQuotedFolders)
{
    EXPECT_EQ(buildGnuWrapperScript("gcc", " -m32 -O2 "), "#!/bin/sh\ngcc -m32 -O2  $*");
    EXPECT_EQ(buildGnuWrapperScript("g++", ""), "#!/bin/sh\ng++ $*");
    // A folder stays one word for both shell levels; the compiler command stays as given.
    EXPECT_EQ(buildGnuIncludeProbeScript(valuesFor(ENVIRONMENT_LINUX), "/w/it's $x", "cc -m32",
                                         false, false, "/w/\"o1\"", "/w/`o2`"),
              "#!/bin/sh\n"
              "sh -c \"(cd '/w/it'\\''s \\$x' && touch foo.h && cc -m32 -Wp,-v foo.h 1> "
              "'/w/\\\"o1\\\"' 2>&1)\"\n"
              "sh -c \"(grep ' /' '/w/\\\"o1\\\"' | sed 's/^ \\/*/\\//g' 1> '/w/\\`o2\\`' "
              "2>&1)\"\n");
}

class GnuProbingRunTest : public CompilerTest
{
protected:
    void SetUp() override
    {
        CompilerTest::SetUp();
        // useBase asserts that mkdir succeeds, so it needs a base folder that does not exist yet;
        // the shell-character test calls it again with a second base.
        useBase(dir + "/base");
        setCompilerKind(COMPILER_GNU);
        setCompileEnvironment(ENVIRONMENT_LINUX);
    }

    void useBase(const std::string& base)
    {
        base_ = base;
        // The probes are expected to write their scripts and results under base/tmp, which temp()
        // names.
        setFolders(base, GOALCOV_BIN_DIR);
        ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((base + "/tmp").c_str(), 0755), 0);
    }

    std::string temp() const { return base_ + "/tmp"; }

    // A stand-in compiler that prints text and exits with status.
    std::string fakeCompiler(const std::string& text, int status)
    {
        const std::string path = dir + "/fakecc";
        writeFile(path,
                  "#!/bin/sh\nprintf '%s' '" + text + "' >&2\nexit " + std::to_string(status) +
                      "\n",
                  true);
        return path;
    }

    std::string base_;
};

// What the preprocessor prints for -v around the folders it searches.
std::string searchList(const std::string& folderLines,
                       const std::string& heading = "#include <...> search starts here:\n")
{
    return "#include \"...\" search starts here:\n" + heading + folderLines +
           "End of search list.\n";
}

TEST_F(GnuProbingRunTest, FindsTheRealIncludeFoldersOfGccAndGxx)
{
    for (SourceLanguage language : {LANGUAGE_C, LANGUAGE_CPP}) {
        // Settings are reset each round so the C round's folders do not carry into the C++ round;
        // only the C++ round is expected to list a folder containing "c++".
        compileSettings() = CompileSettings();
        setSourceLanguage(language);
        setCCompiler("gcc");
        setCppCompiler("g++");
        ASSERT_EQ(probeGnuIncludePaths(), 0);
        const Words& folders = getSystemIncludePaths();
        ASSERT_FALSE(folders.empty());
        EXPECT_NE(std::find(folders.begin(), folders.end(), "/usr/include"), folders.end());
        for (const std::string& folder : folders) {
            EXPECT_TRUE(testsupport::isFolder(folder)) << folder;
        }
        const bool hasCppFolder =
            std::any_of(folders.begin(), folders.end(),
                        [](const std::string& f) { return f.find("c++") != std::string::npos; });
        EXPECT_EQ(hasCppFolder, language == LANGUAGE_CPP);
    }
    // The probe is expected to leave its script and the touched foo.h in the temporary folder.
    EXPECT_TRUE(fileExists(temp() + "/get_gnu_preincl.sh"));
    EXPECT_TRUE(fileExists(temp() + "/foo.h"));
}

TEST_F(GnuProbingRunTest, CygwinAndMinGWFormsRunWithStandInTools)
{
    const std::string tools = dir + "/tools";
    ASSERT_EQ(mkdir(tools.c_str(), 0755), 0);
    writeFile(tools + "/cygpath", "#!/bin/sh\nshift\nfor a do echo \"C:$a\"; done\n", true);
    const std::string pathLine = "PATH=" + tools + ":" + getenv("PATH");
    setSourceLanguage(LANGUAGE_C);

    setCompileEnvironment(ENVIRONMENT_CYGWIN);
    compileSettings().cygwinPathLine = pathLine;
    setCCompiler(fakeCompiler(searchList(" /usr/include\n /opt/x\n"), 0));
    ASSERT_EQ(probeGnuIncludePaths(), 0);
    EXPECT_EQ(getSystemIncludePaths(), (Words{"C:/usr/include", "C:/opt/x"}));

    compileSettings() = CompileSettings();
    setCompileEnvironment(ENVIRONMENT_MINGW);
    compileSettings().mingwPathLine = pathLine;
    compileSettings().msysPathLine = pathLine;
    // Only lines matching ' .:' are kept: " c:/mingw/include" matches, while " /usr/include" and "
    // //D:/x" have no colon in the second place after the space, so one folder is expected.
    setCCompiler(fakeCompiler(searchList(" c:/mingw/include\n /usr/include\n //D:/x\n"), 0));
    ASSERT_EQ(probeGnuIncludePaths(), 0);
    EXPECT_EQ(getSystemIncludePaths(), (Words{"c:/mingw/include"}));
}

TEST_F(GnuProbingRunTest, LongFolderLinesArriveInPieces)
{
    setSourceLanguage(LANGUAGE_C);
    // Traced: a 600-character folder is expected back as its first 499 characters and then the
    // remaining 101 as a separate entry.
    const std::string folder = "/" + std::string(599, 'a');
    setCCompiler(fakeCompiler(searchList(" " + folder + "\n /usr/include\n"), 0));
    ASSERT_EQ(probeGnuIncludePaths(), 0);
    EXPECT_EQ(getSystemIncludePaths(),
              (Words{folder.substr(0, 499), folder.substr(499), "/usr/include"}));
}

// A compiler that ran prints the search list heading, whatever its language, even when it lists no
// folder; without the heading it did not run, and that is a failure, not an empty list.
TEST_F(GnuProbingRunTest, CompilerThatRanMayListNoFolder)
{
    setSourceLanguage(LANGUAGE_C);
    const struct
    {
        std::string output;
        Words folders;
    } cases[] = {
        {searchList(""), {}},
        {searchList(" /usr/include\n", "#include <...> Suche beginnt hier:\n"), {"/usr/include"}},
        {searchList(" /usr/include\r\n", "#include <...> search starts here:\r\n"),
         {"/usr/include"}},
    };
    for (const auto& c : cases) {
        compileSettings() = CompileSettings();
        setCCompiler(fakeCompiler(c.output, 0));
        StderrCapture capture;
        EXPECT_EQ(probeGnuIncludePaths(), 0) << c.output;
        EXPECT_EQ(capture.finish(), "");
        EXPECT_EQ(getSystemIncludePaths(), c.folders) << c.output;
    }
}

TEST_F(GnuProbingRunTest, MissingOrSilentCompilerIsAProbeFailure)
{
    setSourceLanguage(LANGUAGE_C);
    const std::string message = "Failed to read built in include paths of GNU compiler from file " +
                                temp() + "/get_gnu_preincl.txt\n";
    // Every case is expected to print the same message naming get_gnu_preincl.txt; the last shows
    // that folder-like text without the heading does not count as a list.
    const std::string compilers[] = {
        dir + "/missing/gcc",                                 // not there at all
        fakeCompiler("cc: fatal error: no input files\n", 1), // fails, prints no list
        fakeCompiler("", 0),                                  // prints nothing, status 0
        fakeCompiler(" /usr/include\n", 0),                   // folder-like text, no list
    };
    for (const std::string& compiler : compilers) {
        setCCompiler(compiler);
        StderrCapture capture;
        EXPECT_EQ(probeGnuIncludePaths(), -1) << compiler;
        EXPECT_EQ(capture.finish(), message) << compiler;
        // Settings are not reset between rounds, so this also checks that no round adds folders.
        EXPECT_TRUE(getSystemIncludePaths().empty());
    }
}

// A probe script cut short by a full disk must not run as a stub.
TEST_F(GnuProbingRunTest, ScriptCutShortByAFullDiskIsAWriteFailure)
{
    setSourceLanguage(LANGUAGE_C);
    setCCompiler("gcc");
    std::string errors;
    // A file-size limit of 10, far below the script's length, cuts the write short; the probe must
    // report the write failure and return -1.
    EXPECT_EQ(runWithFileSizeLimit(probeGnuIncludePaths, 10, errors), -1);
    EXPECT_EQ(errors, "Failed to write file " + temp() + "/get_gnu_preincl.sh\n");
}

TEST_F(GnuProbingRunTest, EmptyCommandOfTheLanguageWritesNothing)
{
    // Only the C++ command is set while the language is C, so the C command is empty: the probe
    // fails silently and writes no script.
    setSourceLanguage(LANGUAGE_C);
    setCppCompiler("g++");
    StderrCapture capture;
    EXPECT_EQ(probeGnuIncludePaths(), -1);
    EXPECT_EQ(capture.finish(), "");
    EXPECT_FALSE(fileExists(temp() + "/get_gnu_preincl.sh"));
}

TEST_F(GnuProbingRunTest, MacroTableForBothCompilers)
{
    setSourceLanguage(LANGUAGE_CPP);
    setCCompiler("gcc");
    setCppCompiler("g++");
    // These options are expected in both wrappers, joined with a trailing space, which gives two
    // spaces before "$*".
    compileSettings().probeCompilerOptions = {"-O2"};
    ASSERT_EQ(generateGnuMacroTable(), 0);
    EXPECT_EQ(getPredefinedMacroFile(), temp());
    const std::string lib = temp() + "/lib/";
    EXPECT_EQ(readFile(lib + "cc_linux.sh"), "#!/bin/sh\ngcc -O2  $*");
    EXPECT_EQ(readFile(lib + "cpp_linux.sh"), "#!/bin/sh\ng++ -O2  $*");
    const std::string cTable = readFile(lib + "predef_macros_c.txt");
    const std::string cppTable = readFile(lib + "predef_macros_cpp.txt");
    // __OPTIMIZE__ in the C table shows that -O2 reached gcc through the wrapper.
    EXPECT_NE(cTable.find("\n__OPTIMIZE__ 1\n"), std::string::npos) << "probe options reach gcc";
    EXPECT_NE(cppTable.find("\n__cplusplus "), std::string::npos);
    EXPECT_EQ(cTable.find("__cplusplus"), std::string::npos);
}

TEST_F(GnuProbingRunTest, StrictStandardConvertsTheCTable)
{
    setSourceLanguage(LANGUAGE_C);
    setCCompiler("gcc");
    // The C99 version is expected in the table, and after strict conversion every line must start
    // with an underscore.
    compileSettings().probeOptions = {"-std=c99"};
    setStrictLanguageStandard(true);
    ASSERT_EQ(generateGnuMacroTable(), 0);
    const std::string lib = temp() + "/lib/";
    // Only the C compiler is set, so no C++ wrapper is expected.
    EXPECT_FALSE(fileExists(lib + "cpp_linux.sh"));
    const Words table = readLines(lib + "predef_macros_c.txt");
    EXPECT_NE(std::find(table.begin(), table.end(), "__STRICT_ANSI__ 1"), table.end());
    EXPECT_NE(std::find(table.begin(), table.end(), "__STDC_VERSION__ 199901L"), table.end());
    for (const std::string& line : table) {
        EXPECT_EQ(line[0], '_') << "outside the reserved names: " << line;
    }
}

TEST_F(GnuProbingRunTest, ToolsStartedAsProgramsOutsideTheShellEnvironments)
{
    // In the unknown environment the tools run as programs and no wrappers are written;
    // "-std=c++11" in the command itself yields "__cplusplus 201103L".
    setCompileEnvironment(ENVIRONMENT_UNKNOWN);
    setSourceLanguage(LANGUAGE_CPP);
    setCppCompiler("g++ -std=c++11");
    setStrictLanguageStandard(true);
    ASSERT_EQ(generateGnuMacroTable(), 0);
    const std::string lib = temp() + "/lib/";
    EXPECT_FALSE(fileExists(lib + "cpp_linux.sh")) << "no wrappers here";
    const Words table = readLines(lib + "predef_macros_cpp.txt");
    EXPECT_NE(std::find(table.begin(), table.end(), "__cplusplus 201103L"), table.end());
    EXPECT_NE(std::find(table.begin(), table.end(), "__STRICT_ANSI__ 1"), table.end());
}

TEST_F(GnuProbingRunTest, FailingCompilerFailsTheMacroTableStrictOrNot)
{
    setSourceLanguage(LANGUAGE_C);
    setCCompiler(dir + "/missing/gcc");
    // The failure must hold whether or not conversion is strict; only the tail of stderr is
    // compared because the shell may print first, and no macro file may be recorded.
    for (bool strict : {false, true}) {
        setStrictLanguageStandard(strict);
        StderrCapture capture;
        EXPECT_EQ(generateGnuMacroTable(), -1);
        const std::string messages = capture.finish();
        const std::string expected = "Failed to invoke file " + temp() + "/lib/get_gnu_predef.sh\n";
        ASSERT_GE(messages.size(), expected.size());
        EXPECT_EQ(messages.substr(messages.size() - expected.size()), expected) << messages;
        EXPECT_EQ(getPredefinedMacroFile(), "");
    }
}

TEST_F(GnuProbingRunTest, MacroFolderThatCannotBeCreated)
{
    setCCompiler("gcc");
    // A plain file sits where the base folder should be, so creating tmp/lib/ under it fails and
    // the folder error is expected.
    writeFile(dir + "/plainfile", "a file where the base folder should be");
    setFolders(dir + "/plainfile", GOALCOV_BIN_DIR);
    StderrCapture capture;
    EXPECT_EQ(generateGnuMacroTable(), -1);
    EXPECT_EQ(capture.finish(),
              "Failed to create folder for temporary files " + dir + "/plainfile/tmp/lib/\n");
}

TEST_F(GnuProbingRunTest, BothProbesWorkInAFolderWithShellCharacters)
{
    // The base holds a quote, $(...), backquotes and double quotes; afterwards find looks for
    // "pwned" files up to depth 4, and finding none shows no command substitution ran.
    useBase(dir + "/it's a $(touch pwned) `touch pwned2` \"dir\"");
    setSourceLanguage(LANGUAGE_C);
    setCCompiler("gcc");
    setStrictLanguageStandard(true);
    ASSERT_EQ(probeGnuIncludePaths(), 0);
    ASSERT_EQ(generateGnuMacroTable(), 0);
    EXPECT_FALSE(getSystemIncludePaths().empty());
    EXPECT_TRUE(fileExists(temp() + "/lib/predef_macros_c.txt"));
    const ChildResult found =
        runChild({"/usr/bin/find", dir, ".", "-maxdepth", "4", "-name", "pwned*"}, "");
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, "") << "a command in the folder name ran";
}

} // namespace
