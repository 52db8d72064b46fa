// compiler_info.txt, byte for byte.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "CompileSettings.h"
#include "CompilerInfo.h"
#include "RunSettings.h"
#include "support_compiler.h"

namespace {

// With every list empty, each heading is preceded by a newline and ends in ": \n". This block
// closes the expected text of every parameterised case.
const char* const listBlock = "\nList of system and built in compiler include paths: \n"
                              "\nList of pre include paths: \n"
                              "\nList of include paths: \n"
                              "\nList of defined macros: \n"
                              "\nList of undefined macros: \n";

// Each row gives the kind, language, bitness, Clang flag and three command names. middle holds the
// kind-dependent header lines expected between the command line block and the lists.
struct InfoCase
{
    const char* name;
    CompilerKind kind;
    SourceLanguage language;
    bool target32Bit;
    bool clang;
    const char* cCompiler;
    const char* cppCompiler;
    const char* clangCompiler;
    const char* middle; // the text between the command line block and the lists
};

// Worked rows: DIAB prints no compiler or bit size line. An empty command name drops its line.
// Keil C++ based on Clang names the Clang command, while Keil C names the C command even with a
// Clang command set. LANGUAGE_NONE drops both the language and the command line, and the unknown
// kind with no language prints nothing there.
const InfoCase infoCases[] = {
    {"MsvcC", COMPILER_MSVC, LANGUAGE_C, true, false, "cl.exe", "", "",
     "Compiler: Microsoft cl.exe\nCompile target bit size: 32 bit\nSource code language: C\n"
     "C compiler command name: cl.exe\n"},
    {"GnuCpp64", COMPILER_GNU, LANGUAGE_CPP, false, false, "gcc", "g++", "",
     "Compiler: GNU compiler\nCompile target bit size: 64 bit\nSource code language: C++\n"
     "C++ compiler command name: g++\n"},
    {"DiabHasNoCompilerLines", COMPILER_DIAB, LANGUAGE_C, true, false, "dcc.exe", "", "",
     "Source code language: C\nC compiler command name: dcc.exe\n"},
    {"GhsEmptyCompiler", COMPILER_GHS, LANGUAGE_C, true, false, "", "", "",
     "Compiler: GHS compiler\nCompile target bit size: 32 bit\nSource code language: C\n"},
    {"KeilClangCppNamesClang", COMPILER_ARM_KEIL, LANGUAGE_CPP, true, true, "", "armcc.exe",
     "armclang.exe",
     "Compiler: ARM Keil compiler\nCompile target bit size: 32 bit\n"
     "Compiler is based on Clang\nSource code language: C++\n"
     "C++ compiler command name: armclang.exe\n"},
    {"KeilCNamesCCompiler", COMPILER_ARM_KEIL, LANGUAGE_C, true, false, "armcc.exe", "",
     "armclang.exe",
     "Compiler: ARM Keil compiler\nCompile target bit size: 32 bit\n"
     "Compiler is not based on Clang\nSource code language: C\n"
     "C compiler command name: armcc.exe\n"},
    {"IarNoLanguage", COMPILER_ARM_IAR, LANGUAGE_NONE, true, false, "iccarm.exe", "", "",
     "Compiler: ARM IAR compiler\nCompile target bit size: 32 bit\n"},
    {"AnsiCppWithoutCommand", COMPILER_ANSI, LANGUAGE_CPP, true, false, "", "", "",
     "Compiler: ANSI compatible compiler\nCompile target bit size: 32 bit\n"
     "Source code language: C++\n"},
    {"UnsetKindNoLanguage", COMPILER_UNKNOWN, LANGUAGE_NONE, true, false, "", "", "", ""},
};

class CompilerInfoTest : public CompilerTest, public ::testing::WithParamInterface<InfoCase>
{
};

TEST_P(CompilerInfoTest, HeaderLinesFollowKindLanguageAndCommands)
{
    const InfoCase& c = GetParam();
    // The command line line repeats these arguments joined by single blanks, followed by an empty
    // line.
    setArguments({"/opt/annotool", "/b", "-codecov", "x.c"});
    setCompilerKind(c.kind);
    setSourceLanguage(c.language);
    setClangBasedCompiler(c.clang);
    setTarget32Bit(c.target32Bit);
    setCCompiler(c.cCompiler);
    setCppCompiler(c.cppCompiler);
    setClangCompiler(c.clangCompiler);
    // Passes only if the text matches byte for byte, including the blank before each newline in
    // the list headings.
    EXPECT_EQ(buildCompilerInfoText(),
              std::string("Command line: /opt/annotool /b -codecov x.c\n\n") + c.middle +
                  listBlock);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CompilerInfoTest, ::testing::ValuesIn(infoCases),
                         [](const ::testing::TestParamInfo<InfoCase>& info) {
                             return std::string(info.param.name);
                         });

class CompilerInfoFileTest : public CompilerTest
{
};

// The settings are written straight into the store. The empty system path entry comes out as an
// empty line after /usr/include. The %d%s in P must appear verbatim in both the command line and
// the macro list. The macro file line follows the lists, and here it names dir + "/tmp".
TEST_F(CompilerInfoFileTest, WritesEveryListAndTheMacroFileVerbatim)
{
    setFolders(dir, dir);
    // writeCompilerInfo writes into the tmp folder under the first folder given to setFolders, so
    // that folder must exist first.
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/tmp"));
    setArguments({"/opt/annotool", dir, "-codecov", "-DP=%d%s", "unit.cpp"});
    setCompilerKind(COMPILER_GNU);
    setSourceLanguage(LANGUAGE_CPP);
    setCppCompiler("g++");
    CompileSettings& settings = compileSettings();
    settings.systemIncludePaths = {"/usr/include", ""};
    settings.preIncludeFiles = {"pre.h"};
    settings.includePaths = {dir};
    settings.defines = {"P=%d%s", "Q"};
    settings.undefines = {"R"};
    settings.predefinedMacroFile = dir + "/tmp";

    ASSERT_EQ(writeCompilerInfo(), 0);
    EXPECT_EQ(readFile(dir + "/tmp/compiler_info.txt"),
              "Command line: /opt/annotool " + dir +
                  " -codecov -DP=%d%s unit.cpp\n\n"
                  "Compiler: GNU compiler\nCompile target bit size: 32 bit\n"
                  "Source code language: C++\nC++ compiler command name: g++\n"
                  "\nList of system and built in compiler include paths: \n/usr/include\n\n"
                  "\nList of pre include paths: \npre.h\n"
                  "\nList of include paths: \n" +
                  dir +
                  "\n"
                  "\nList of defined macros: \nP=%d%s\nQ\n"
                  "\nList of undefined macros: \nR\n"
                  "Predefined macro file: " +
                  dir + "/tmp\n");
}

TEST_F(CompilerInfoFileTest, MissingTempFolderFailsWithMessage)
{
    setFolders(dir + "/absent", dir);
    StderrCapture capture;
    EXPECT_EQ(writeCompilerInfo(), -1);
    EXPECT_EQ(capture.finish(), "Failed to write file " + dir + "/absent/tmp/compiler_info.txt\n");
}

TEST_F(CompilerInfoFileTest, FullDiskFailsWithMessage)
{
    setFolders(dir, dir);
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/tmp"));
    std::string errors;
    // runWithFileSizeLimit runs writeCompilerInfo under a file size limit of 10 and collects its
    // error output into errors. Writing the file then fails, with the same message as a failed
    // open.
    EXPECT_EQ(runWithFileSizeLimit(writeCompilerInfo, 10, errors), -1);
    EXPECT_EQ(errors, "Failed to write file " + dir + "/tmp/compiler_info.txt\n");
}

} // namespace
