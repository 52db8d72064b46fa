// Target-configuration build and reading: targetconf.sh byte for byte per environment, real builds
// of the installed probe with gcc and g++ (Linux, and the Cygwin, MinGW and Microsoft forms with
// stand-in tools), stale results of earlier runs, failures, and the reading of targetconfig.xml.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "CompileSettings.h"
#include "RunSettings.h"
#include "TargetConfigBuild.h"
#include "support_compiler.h"

namespace {

// Fills every script field with fixed paths under /w/tmp, so each expected script can be written
// out literally. The compiler is cl.exe for the Microsoft environment and gcc for any other. The
// probe name comes from targetConfigProgramName: the expected texts show targetconf for Linux and
// targetconf.exe for Cygwin, MinGW and Microsoft.
TargetConfigScriptValues scriptValues(CompileEnvironment environment)
{
    TargetConfigScriptValues v;
    v.environment = environment;
    v.tempFolder = "/w/tmp";
    v.compiler = environment == ENVIRONMENT_MICROSOFT ? "cl.exe" : "gcc";
    // The blanks before and after the options are kept as they are, which is why every expected
    // command line shows two blanks before -o or before the quoted source.
    v.options = " -I targetconf_h_files ";
    v.probeSource = "/w/tmp/targetconf.c";
    v.probeProgram = targetConfigProgramName(environment);
    v.configFile = "/w/tmp/targetconfig.xml";
    v.compileOutput = "/w/tmp/targetconf1.txt";
    v.probeOutput = "/w/tmp/targetconf2.txt";
    return v;
}

// Expected command part shared by Cygwin and MinGW, coming after the shebang and PATH lines. One
// sh -c line compiles the probe into targetconf.exe with compiler output in targetconf1.txt. A
// second runs the probe with the XML path as its argument, with its output in targetconf2.txt.
const char* const shellCommands =
    "sh -c \"(cd '/w/tmp' && gcc -I targetconf_h_files  -o targetconf.exe '/w/tmp/targetconf.c' "
    "1> '/w/tmp/targetconf1.txt' 2>&1)\"\n"
    "sh -c \"(cd '/w/tmp' && ./targetconf.exe '/w/tmp/targetconfig.xml' 1> "
    "'/w/tmp/targetconf2.txt' 2>&1)\"\n";

// Expected Microsoft command part. Each step gets its own cd into the temp folder. Paths are in
// double quotes instead of single quotes. The program is named with /Fe instead of -o, and it is
// started without ./.
const char* const msvcCommands =
    "cd \"/w/tmp\"\n"
    "cl.exe -I targetconf_h_files  \"/w/tmp/targetconf.c\" /Fetargetconf.exe 1> "
    "\"/w/tmp/targetconf1.txt\" 2>&1\n"
    "cd \"/w/tmp\"\n"
    "targetconf.exe \"/w/tmp/targetconfig.xml\" 1> \"/w/tmp/targetconf2.txt\" 2>&1\n";

// Linux gets no PATH line. Cygwin always writes cygwinPathLine and never msysPathLine. MinGW
// writes mingwPathLine, then msysPathLine only when that is set. An unknown environment gets the
// shebang alone.
TEST(TargetConfigScript, TextPerEnvironment)
{
    TargetConfigScriptValues linux = scriptValues(ENVIRONMENT_LINUX);
    EXPECT_EQ(buildTargetConfigScript(linux),
              "#!/bin/sh\n"
              "sh -c \"(cd '/w/tmp' && gcc -I targetconf_h_files  -o targetconf "
              "'/w/tmp/targetconf.c' 1> '/w/tmp/targetconf1.txt' 2>&1)\"\n"
              "sh -c \"(cd '/w/tmp' && ./targetconf '/w/tmp/targetconfig.xml' 1> "
              "'/w/tmp/targetconf2.txt' 2>&1)\"\n");

    TargetConfigScriptValues cygwin = scriptValues(ENVIRONMENT_CYGWIN);
    // cygwinPathLine is still empty here, so the script's second line is blank: "#!/bin/sh\n\n".
    EXPECT_EQ(buildTargetConfigScript(cygwin), std::string("#!/bin/sh\n\n") + shellCommands)
        << "an empty Cygwin PATH line still gives its line";
    cygwin.cygwinPathLine = "PATH=C:\\cygwin\\bin;%PATH%";
    // Setting msysPathLine on Cygwin must not change the output; only the Cygwin line appears.
    cygwin.msysPathLine = "PATH=unused";
    EXPECT_EQ(buildTargetConfigScript(cygwin),
              std::string("#!/bin/sh\nPATH=C:\\cygwin\\bin;%PATH%\n") + shellCommands);

    TargetConfigScriptValues mingw = scriptValues(ENVIRONMENT_MINGW);
    mingw.mingwPathLine = "PATH=C:\\mingw\\bin;%PATH%";
    EXPECT_EQ(buildTargetConfigScript(mingw),
              std::string("#!/bin/sh\nPATH=C:\\mingw\\bin;%PATH%\n") + shellCommands);
    mingw.msysPathLine = "PATH=C:\\msys\\bin;%PATH%";
    EXPECT_EQ(buildTargetConfigScript(mingw),
              std::string("#!/bin/sh\nPATH=C:\\mingw\\bin;%PATH%\nPATH=C:\\msys\\bin;%PATH%\n") +
                  shellCommands);

    // No commands at all for an unknown environment, not even the compile line.
    EXPECT_EQ(buildTargetConfigScript(scriptValues(ENVIRONMENT_UNKNOWN)), "#!/bin/sh\n");
}

// Without vcvarsPath, the set-up line is: call "<msvcmakePath>" nmake setEnv <cpu> <ideVersion>. A
// set vcvarsPath replaces it with: call "<vcvarsPath>" <cpu>. An empty CPU drops the set-up line.
TEST(TargetConfigScript, MicrosoftSetUpLine)
{
    TargetConfigScriptValues v = scriptValues(ENVIRONMENT_MICROSOFT);
    v.msvcmakePath = "/zelv/msvcmake";
    v.msvcTargetCpu = "x64";
    EXPECT_EQ(buildTargetConfigScript(v),
              std::string("#!/bin/sh\ncall \"/zelv/msvcmake\" nmake setEnv x64 \n") + msvcCommands)
        << "an empty IDE version leaves the blank after the CPU";
    v.ideVersion = "17";
    EXPECT_EQ(buildTargetConfigScript(v),
              std::string("#!/bin/sh\ncall \"/zelv/msvcmake\" nmake setEnv x64 17\n") +
                  msvcCommands);
    v.vcvarsPath = "/vs/vcvars all.bat";
    EXPECT_EQ(buildTargetConfigScript(v),
              std::string("#!/bin/sh\ncall \"/vs/vcvars all.bat\" x64\n") + msvcCommands)
        << "the vcvars line wins over the msvcmake line";
    // A Windows path keeps its single backslashes, as the user wrote it.
    v.vcvarsPath = "C:\\Program Files\\VC\\vcvarsall.bat";
    v.msvcTargetCpu = "x86";
    EXPECT_EQ(buildTargetConfigScript(v),
              std::string("#!/bin/sh\ncall \"C:\\Program Files\\VC\\vcvarsall.bat\" x86\n") +
                  msvcCommands);
    v.msvcTargetCpu = "x64";
    // A dollar sign or double quote inside the path is escaped with a backslash inside the quotes.
    // For example, /vs/$x "q" becomes "/vs/\$x \"q\"". The Windows path just above kept its
    // backslashes undoubled.
    v.vcvarsPath = "/vs/$x \"q\"";
    EXPECT_EQ(buildTargetConfigScript(v),
              std::string("#!/bin/sh\ncall \"/vs/\\$x \\\"q\\\"\" x64\n") + msvcCommands);
    v.msvcTargetCpu = "";
    EXPECT_EQ(buildTargetConfigScript(v), std::string("#!/bin/sh\n") + msvcCommands)
        << "no set-up line without a target CPU";
}

// Fixture for real builds. It puts the settings under a per-test base folder and selects a GNU,
// Linux, C configuration using gcc and g++; tests then change single settings before building.
class TargetConfigBuildTest : public CompilerTest
{
protected:
    void SetUp() override
    {
        CompilerTest::SetUp();
        useBase(dir + "/base");
    }

    // A test may call this again to move everything to another base. It creates base/tmp first,
    // takes the probe sources from the installed TargetConfiguration/src folder and writes the
    // result to tmp/targetconfig.xml.
    void useBase(const std::string& base)
    {
        setFolders(base, GOALCOV_BIN_DIR);
        std::filesystem::create_directories(base + "/tmp");
        temp = base + "/tmp";
        setTargetConfigSourceFolder(std::string(GOALCOV_BIN_DIR) +
                                    "/CodeCoverage/TargetConfiguration/src");
        setTargetConfigFile(temp + "/targetconfig.xml");
        setCompilerKind(COMPILER_GNU);
        setCompileEnvironment(ENVIRONMENT_LINUX);
        setSourceLanguage(LANGUAGE_C);
        setCCompiler("gcc");
        setCppCompiler("g++");
    }

    // Builds and reads; true when both succeeded.
    bool buildAndRead()
    {
        // The build reports success as 0 and the read reports it as 1. The && skips the read when
        // the build failed.
        return buildTargetConfiguration() == 0 && readTargetConfiguration() == 1;
    }

    std::string temp;
};

TEST_F(TargetConfigBuildTest, RealProbeWithGccAndGxx)
{
    // The probe reports the host's pointer size. On a 64-bit host, the read clears the 32-bit flag
    // set before each build; on a 32-bit host the flag stays set.
    const bool machineIs64Bit = sizeof(void*) == 8;
    for (SourceLanguage language : {LANGUAGE_C, LANGUAGE_CPP}) {
        setSourceLanguage(language);
        setTarget32Bit(true);
        // On failure the compiler output in targetconf1.txt is printed, since that is where gcc or
        // g++ wrote its errors.
        ASSERT_TRUE(buildAndRead()) << readFile(temp + "/targetconf1.txt");
        EXPECT_EQ(isTarget32Bit(), !machineIs64Bit);
        EXPECT_TRUE(fileExists(temp + "/targetconf_h_files/targetconf_measure.h"));
        EXPECT_TRUE(fileExists(temp + "/targetconf.h"));
        EXPECT_TRUE(fileExists(temp + "/targetconf"));
        // The script must name only the compiler for the current language: no g++ in the C build
        // and no gcc in the C++ build.
        EXPECT_EQ(readFile(temp + "/targetconf.sh").find(language == LANGUAGE_C ? "g++" : "gcc"),
                  std::string::npos);
    }
    // After both runs, both probe sources are in the temp folder.
    EXPECT_TRUE(fileExists(temp + "/targetconf.c"));
    EXPECT_TRUE(fileExists(temp + "/targetconf.cpp"));
}

TEST_F(TargetConfigBuildTest, CompileOptionsReachTheProbe)
{
    // Compile options come first, then compiler options, both after the -I folder and before the
    // two fixed blanks. That gives "gcc -I targetconf_h_files -DTARGETCONF_UNUSED=1 -O2  -o
    // targetconf '".
    compileSettings().targetConfigCompileOptions = {"-DTARGETCONF_UNUSED=1"};
    compileSettings().targetConfigCompilerOptions = {"-O2"};
    ASSERT_TRUE(buildAndRead());
    const std::string script = readFile(temp + "/targetconf.sh");
    EXPECT_NE(script.find("gcc -I targetconf_h_files -DTARGETCONF_UNUSED=1 -O2  -o targetconf '"),
              std::string::npos)
        << script;
}

// The Cygwin and MinGW script forms are run on this Linux host; both must leave the probe as
// targetconf.exe.
TEST_F(TargetConfigBuildTest, WindowsShellFormsRunWithTheirProgramName)
{
    for (CompileEnvironment environment : {ENVIRONMENT_CYGWIN, ENVIRONMENT_MINGW}) {
        setCompileEnvironment(environment);
        // A complete PATH assignment keeps the script's tools reachable here.
        compileSettings().cygwinPathLine = std::string("PATH=") + getenv("PATH");
        // Each environment reads only its own path line, so both are set to the same full PATH
        // assignment.
        compileSettings().mingwPathLine = compileSettings().cygwinPathLine;
        ASSERT_TRUE(buildAndRead()) << readFile(temp + "/targetconf.sh");
        EXPECT_TRUE(fileExists(temp + "/targetconf.exe"));
    }
}

TEST_F(TargetConfigBuildTest, MicrosoftFormRunsWithStandInTools)
{
    const std::string tools = dir + "/tools";
    ASSERT_EQ(mkdir(tools.c_str(), 0755), 0);
    writeFile(tools + "/call", "#!/bin/sh\nexit 0\n", true);
    // cl.exe's /Fe names the program; everything else goes to gcc as it is.
    writeFile(tools + "/cl.exe",
              "#!/bin/sh\nfor a do\n  shift\n  case \"$a\" in\n"
              "    /Fe*) set -- \"$@\" -o \"${a#/Fe}\" ;;\n    *) set -- \"$@\" \"$a\" ;;\n"
              "  esac\ndone\nexec gcc \"$@\"\n",
              true);
    const std::string oldPath = getenv("PATH");
    // temp is on PATH too, because the Microsoft script starts targetconf.exe without ./ after
    // cd-ing there.
    setenv("PATH", (tools + ":" + temp + ":" + oldPath).c_str(), 1);
    setCompilerKind(COMPILER_MSVC);
    setCompileEnvironment(ENVIRONMENT_MICROSOFT);
    setCCompiler("cl.exe");
    setVcvarsPath("C:/VS/vcvarsall.bat");
    setMsvcTargetCpu("x64");
    const bool built = buildAndRead();
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(built) << readFile(temp + "/targetconf1.txt");
    EXPECT_TRUE(fileExists(temp + "/targetconf.exe"));
}

TEST_F(TargetConfigBuildTest, StaleResultsOfAnEarlierRunDoNotPass)
{
    // A first good run leaves a probe program and a targetconfig.xml behind for the two cases
    // below.
    ASSERT_TRUE(buildAndRead());
    // A compiler that fails leaves no program, so the old one must not run.
    setCCompiler("false");
    {
        StderrCapture capture;
        // With "false" as compiler, the build must fail. Afterwards the old targetconfig.xml is
        // gone, so the build removed it before running anything.
        EXPECT_EQ(buildTargetConfiguration(), -1);
        EXPECT_EQ(capture.finish(), "Failed to invoke file " + temp + "/targetconf.sh\n");
    }
    EXPECT_FALSE(fileExists(temp + "/targetconfig.xml"));
    // A probe that ends well without writing the file must not pass on an old file.
    writeFile(temp + "/targetconfig.xml", "<TargetConfiguration/>");
    const std::string fakeCompiler = dir + "/fakecc";
    // The fake compiler ignores its arguments and writes, into the current folder, a targetconf
    // script that only exits 0.
    writeFile(fakeCompiler,
              "#!/bin/sh\nprintf '#!/bin/sh\\nexit 0\\n' > targetconf && chmod 755 targetconf\n",
              true);
    setCCompiler(fakeCompiler);
    StderrCapture capture;
    EXPECT_EQ(buildTargetConfiguration(), -1);
    EXPECT_EQ(capture.finish(), "Failed to read target configuration file\n");
}

TEST_F(TargetConfigBuildTest, RefusedEnvironmentsCopyNothing)
{
    const struct
    {
        CompileEnvironment environment;
        const char* name;
    } cases[] = {{ENVIRONMENT_VXWORKS, "VxWorks"},
                 {ENVIRONMENT_INTEGRITY, "Integrity"},
                 {ENVIRONMENT_ARM, "ARM"}};
    // VxWorks, Integrity and ARM are each refused with a message naming the environment. No probe
    // source reaches the temp folder.
    for (const auto& c : cases) {
        setCompileEnvironment(c.environment);
        StderrCapture capture;
        EXPECT_EQ(buildTargetConfiguration(), -1);
        EXPECT_EQ(capture.finish(),
                  std::string("Cannot automatically generate target configuration file for ") +
                      c.name +
                      " environment. Please generate file with target configuration and add its "
                      "location to the options file.\n");
        EXPECT_FALSE(fileExists(temp + "/targetconf.c"));
    }
}

TEST_F(TargetConfigBuildTest, FailuresBeforeAndAfterTheRun)
{
    // Unknown environment: the script is its first line alone, so no file appears.
    setCompileEnvironment(ENVIRONMENT_UNKNOWN);
    {
        StderrCapture capture;
        EXPECT_EQ(buildTargetConfiguration(), -1);
        EXPECT_EQ(capture.finish(), "Failed to read target configuration file\n");
        // The script file is still written, holding only the shebang line.
        EXPECT_EQ(readFile(temp + "/targetconf.sh"), "#!/bin/sh\n");
    }
    setCompileEnvironment(ENVIRONMENT_LINUX);
    // A folder in place of targetconf.sh makes writing the script fail.
    ASSERT_EQ(unlink((temp + "/targetconf.sh").c_str()), 0);
    ASSERT_EQ(mkdir((temp + "/targetconf.sh").c_str(), 0755), 0);
    {
        StderrCapture capture;
        EXPECT_EQ(buildTargetConfiguration(), -1);
        EXPECT_EQ(capture.finish(), "Failed to write file " + temp + "/targetconf.sh\n");
    }
    // A source folder without targetconf.c gives two messages: first the open failure, then the
    // copy failure, which ends in a blank before its newline.
    setTargetConfigSourceFolder(dir + "/nosources");
    StderrCapture capture;
    EXPECT_EQ(buildTargetConfiguration(), -1);
    EXPECT_EQ(capture.finish(), "Failed to open file " + dir + "/nosources/targetconf.c\n" +
                                    "Failed to copy file " + dir +
                                    "/nosources/targetconf.c to working dir, cannot generate "
                                    "target configuration file. \n");
}

// Small probe sources copy in whole; the script that follows is cut short by the full disk.
TEST_F(TargetConfigBuildTest, ScriptCutShortByAFullDiskDoesNotRun)
{
    const std::string sources = dir + "/src";
    std::filesystem::create_directories(sources + "/targetconf_h_files");
    writeFile(sources + "/targetconf.c", "int x;\n");
    writeFile(sources + "/targetconf.h", "\n");
    setTargetConfigSourceFolder(sources);
    std::string errors;
    // The sources are 7 and 1 bytes long and stay within the limit of 10 passed here. The script's
    // shebang line alone is already 10 bytes, so writing the script is what fails.
    EXPECT_EQ(runWithFileSizeLimit(buildTargetConfiguration, 10, errors), -1);
    EXPECT_EQ(errors, "Failed to write file " + temp + "/targetconf.sh\n");
}

TEST_F(TargetConfigBuildTest, WorksInAFolderWithShellCharacters)
{
    // The base folder name contains a single quote, double quotes, a $(...) and a backtick
    // command. The build must still succeed. Files named pwned* would appear only if the shell had
    // run either substitution, so the search must find none.
    useBase(dir + "/it's a $(touch pwned) `touch pwned2` \"dir\"");
    ASSERT_TRUE(buildAndRead()) << readFile(temp + "/targetconf1.txt");
    // -maxdepth 4 from dir reaches into base and its tmp folder, the folders where the shell runs
    // its commands.
    const ChildResult found =
        runChild({"/usr/bin/find", dir, ".", "-maxdepth", "4", "-name", "pwned*"}, "");
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, "") << "a command in the folder name ran";
}

// Each step leaves the temp folder's copy of the probe headers as an earlier run, a fault or an
// update of the installation could; the next build puts the installed headers over it, whole,
// and never below it.
TEST_F(TargetConfigBuildTest, IncludeFolderIsCopiedOverItsEarlierCopy)
{
    namespace fs = std::filesystem;
    // Works on a copy of the installed sources, so the steps can change a header without touching
    // the installation.
    const std::string sources = dir + "/src";
    fs::copy(std::string(GOALCOV_BIN_DIR) + "/CodeCoverage/TargetConfiguration/src", sources,
             fs::copy_options::recursive);
    setTargetConfigSourceFolder(sources);
    const std::string header = "/targetconf_h_files/targetconf_measure.h";
    const std::string extra = "/targetconf_h_files/more/extra.h";
    const struct
    {
        const char* name;
        std::function<void()> before;
    } steps[] = {
        {"a fresh temp folder", [] {}},
        {"a second run", [] {}},
        {"an installed header that changed",
         [&] { writeFile(sources + header, readFile(sources + header) + "/* updated */\n"); }},
        {"a copy a full disk left empty", [&] { writeFile(temp + header, ""); }},
        {"a copy without its folder", [&] { fs::remove_all(temp + "/targetconf_h_files"); }},
        {"a header added in a folder of its own",
         [&] {
             fs::create_directories(sources + "/targetconf_h_files/more");
             writeFile(sources + extra, "/* extra */\n");
         }},
    };
    // Each step's change is made first, then a full build and read. The header copy must then
    // match its source. A nested targetconf_h_files folder is what copying into an existing copy
    // would produce, so it must not appear.
    for (const auto& step : steps) {
        step.before();
        ASSERT_TRUE(buildAndRead()) << step.name << ": " << readFile(temp + "/targetconf1.txt");
        EXPECT_EQ(readFile(temp + header), readFile(sources + header)) << step.name;
        EXPECT_FALSE(fs::exists(temp + "/targetconf_h_files/targetconf_h_files")) << step.name;
    }
    // The header added in a subfolder in the last step is copied as well.
    EXPECT_EQ(readFile(temp + extra), "/* extra */\n");
}

// One read case. A null content means no file is written. result is what readTargetConfiguration
// must return, and target32Bit is the flag afterwards.
struct ReadCase
{
    const char* name;
    const char* content; // nullptr: no file
    int result;
    bool target32Bit;
};

// Only "true", in any letter case and with no blanks, clears the 32-bit flag. It must be on the
// first direct ExtendedInfo child of TargetConfiguration that carries the attribute. "yes", "1", a
// trailing blank, another root or a nested element read as success but leave the flag as it was. A
// bad or missing file returns 0.
const ReadCase readCases[] = {
    {"True64",
     "<TargetConfiguration><ExtendedInfo is_64bit_target=\"true\"/></TargetConfiguration>", 1,
     false},
    {"Upper", "<TargetConfiguration><ExtendedInfo is_64bit_target=\"TRUE\"/></TargetConfiguration>",
     1, false},
    {"Capital",
     "<TargetConfiguration><a/><ExtendedInfo is_64bit_target=\"True\"/></TargetConfiguration>", 1,
     false},
    {"Yes", "<TargetConfiguration><ExtendedInfo is_64bit_target=\"yes\"/></TargetConfiguration>", 1,
     true},
    {"One", "<TargetConfiguration><ExtendedInfo is_64bit_target=\"1\"/></TargetConfiguration>", 1,
     true},
    {"TrailingBlank",
     "<TargetConfiguration><ExtendedInfo is_64bit_target=\"TRUE \"/></TargetConfiguration>", 1,
     true},
    {"OtherRoot", "<Configuration><ExtendedInfo is_64bit_target=\"true\"/></Configuration>", 1,
     true},
    {"FirstWithAttributeDecides",
     "<TargetConfiguration><ExtendedInfo/><ExtendedInfo is_64bit_target=\"true\"/>"
     "</TargetConfiguration>",
     1, false},
    {"FirstFalseWins",
     "<TargetConfiguration><ExtendedInfo is_64bit_target=\"false\"/>"
     "<ExtendedInfo is_64bit_target=\"true\"/></TargetConfiguration>",
     1, true},
    {"OnlyDirectChildren",
     "<TargetConfiguration><x><ExtendedInfo is_64bit_target=\"true\"/></x></TargetConfiguration>",
     1, true},
    {"Unparsable", "<TargetConfiguration>", 0, true},
    {"Missing", nullptr, 0, true},
};

class TargetConfigReadTest : public CompilerTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(TargetConfigReadTest, ReadsTheBitSize)
{
    const ReadCase& c = GetParam();
    const std::string path = dir + "/targetconfig.xml";
    if (c.content != nullptr) {
        writeFile(path, c.content);
    }
    setTargetConfigFile(path);
    // Standard error is captured only to keep libxml2's parser messages out of the test log; its
    // text is not checked.
    StderrCapture quiet; // libxml2's own parser messages
    EXPECT_EQ(readTargetConfiguration(), c.result);
    quiet.finish();
    EXPECT_EQ(isTarget32Bit(), c.target32Bit);
}

// Each case's name becomes the test's suffix, for example
// Files/TargetConfigReadTest.ReadsTheBitSize/True64.
INSTANTIATE_TEST_SUITE_P(Files, TargetConfigReadTest, ::testing::ValuesIn(readCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
