// The -gentargetconfig and -gentargetconfigkivra modes end to end: the real annotool as a child
// process, compiling and running the installed probe with gcc and g++, and every failure road
// with its messages and exit status.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support_compiler.h"

namespace {

const std::string annotool = std::string(GOALCOV_BIN_DIR) + "/annotool";
// The leading newline is part of what annotool prints on success.
const char* const successLine = "\nGeneration of target configuration finished successfully.\n";
const char* const formalTestingFailure =
    "\nError when reading settings file for generating target configuration information for "
    "formal testing annotation!\n";
const char* const kivraFailure =
    "\nError when reading settings file for generating target configuration information for "
    "Zelvane Kivra!\n";
const char* const commandLineFailure =
    "\nError when parsing command line options for coverage annotation!\n";

// Wraps the given Environment elements in a TargetConfigSettings document with an XML declaration.
std::string settings(const std::string& environments)
{
    return "<?xml version=\"1.0\"?>\n<TargetConfigSettings>\n" + environments +
           "</TargetConfigSettings>\n";
}

class TargetConfigModeTest : public CompilerTest
{
protected:
    void SetUp() override
    {
        CompilerTest::SetUp();
        base = dir + "/base";
        temp = base + "/tmp";
        // Only base is created. annotool must create base/tmp itself, as
        // TempFolderThatCannotBeCreated shows from its message.
        std::filesystem::create_directories(base);
    }

    ChildResult run(const std::string& mode, const std::string& settingsText)
    {
        writeFile(dir + "/settings.xml", settingsText);
        // The working folder is dir, so the relative -cfg name settings.xml is found there.
        return runChild({annotool, base, mode, "-cfg", "settings.xml"}, dir);
    }

    std::string base;
    std::string temp;
};

struct SuccessCase
{
    const char* name;
    const char* mode;
    std::string environments;
    const char* compiler; // expected in targetconf.sh
};

// A complete PATH assignment keeps the Cygwin and MinGW scripts' tools reachable here.
std::string pathAssignment()
{
    // Copies this process's own PATH into a PATH= line, used as install_bin_path.
    return std::string("PATH=") + std::getenv("PATH");
}

TEST_F(TargetConfigModeTest, GeneratesTargetConfigWithTheMachinesCompilers)
{
    // The cases show the rules. The language is matched without regard to letter case, and any C++
    // spelling chooses g++. ccompiler does not apply to a C++ build. The last known Environment
    // wins, while a language set by an earlier one stays. Names are matched exactly, so "linux" is
    // skipped.
    const SuccessCase cases[] = {
        {"LinuxCppDefaultsToGxx", "-gentargetconfig",
         "<Environment name=\"Linux\" language=\"C++\"/>", "g++"},
        {"LinuxCDefaultsToGcc", "-gentargetconfigkivra",
         "<Environment name=\"Linux\" language=\"c\"/>", "gcc"},
        {"CygwinWithItsPathLine", "-gentargetconfig",
         "<Environment name=\"Cygwin\" install_bin_path=\"" + pathAssignment() +
             "\" ccompiler=\"gcc -Wall\" language=\"cpp\"/>",
         "g++"},
        {"LastEnvironmentWinsLanguageStays", "-gentargetconfigkivra",
         "<Environment name=\"MSVC\" language=\"C\"/><Other/>"
         "<Environment name=\"Cygwin\"/>",
         "gcc"},
        {"UnknownEnvironmentNamesIgnored", "-gentargetconfig",
         "<Environment language=\"C\"/><Environment name=\"linux\" language=\"C\"/>"
         "<Environment name=\"Linux\" language=\"CPP\"/>",
         "g++"},
    };
    for (const SuccessCase& c : cases) {
        // Each case starts from an empty base, so no file from an earlier case can satisfy its
        // checks.
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base);
        const ChildResult result = run(c.mode, settings(c.environments));
        EXPECT_EQ(result.status, 0) << c.name << "\n" << result.err;
        EXPECT_EQ(result.out, successLine) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_TRUE(fileExists(temp + "/targetconfig.xml")) << c.name;
        // " && <compiler> -I " is where the compile command sits inside the sh -c line.
        EXPECT_NE(readFile(temp + "/targetconf.sh").find(std::string(" && ") + c.compiler + " -I "),
                  std::string::npos)
            << c.name << "\n"
            << readFile(temp + "/targetconf.sh");
    }
}

TEST_F(TargetConfigModeTest, SettingsPathWithBackslashesIsNormalised)
{
    std::filesystem::create_directories(dir + "/sub");
    writeFile(dir + "/sub/s.xml", settings("<Environment name=\"Linux\" language=\"C\"/>"));
    // The backslash in sub\s.xml must be read as a folder separator, or the settings file would
    // not be found.
    const ChildResult result =
        runChild({annotool, base, "-gentargetconfig", "-cfg", "sub\\s.xml"}, dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, successLine);
}

// The settings are read with the defaults their DTD declares: here the environment's name and
// language come from the declaration alone.
TEST_F(TargetConfigModeTest, AttributeDefaultsOfTheSettingsDtdCount)
{
    // Only the internal DTD's ATTLIST gives the empty Environment its name Linux and language C.
    // The script's use of gcc shows both were applied.
    const ChildResult result =
        run("-gentargetconfig", "<?xml version=\"1.0\"?>\n"
                                "<!DOCTYPE TargetConfigSettings [\n"
                                "<!ATTLIST Environment name CDATA \"Linux\" language CDATA \"C\">\n"
                                "]>\n"
                                "<TargetConfigSettings><Environment/></TargetConfigSettings>\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, successLine);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(readFile(temp + "/targetconf.sh").find(" && gcc -I "), std::string::npos)
        << readFile(temp + "/targetconf.sh");
}

struct FailureCase
{
    const char* name;
    const char* mode;
    std::string environments;
    std::string err; // the whole of standard error
};

TEST_F(TargetConfigModeTest, SettingsFailuresGiveTheirMessages)
{
    // MSVC needs a vcvars path for -gentargetconfig, an msvcmake path for -gentargetconfigkivra,
    // and a CPU for either. "c " with a blank is not a language. install_bin_path must be a PATH=
    // assignment alone. A MinGW probe built with -m64 runs, then is refused.
    const FailureCase cases[] = {
        {"NoEnvironment", "-gentargetconfig", "",
         std::string("Unknown compile environment, cannot generate target configuration.\n") +
             formalTestingFailure},
        {"NoLanguage", "-gentargetconfigkivra", "<Environment name=\"Linux\"/>",
         std::string("No language or not supported language specified: Generation of target "
                     "configuration is supported only for C++ and C. \n") +
             kivraFailure},
        {"LanguageWithBlank", "-gentargetconfig", "<Environment name=\"Linux\" language=\"c \"/>",
         std::string("No language or not supported language specified: Generation of target "
                     "configuration is supported only for C++ and C. \n") +
             formalTestingFailure},
        {"VcvarsMissing", "-gentargetconfig",
         "<Environment name=\"MSVC\" zelv_msvcmake_path=\"C:/m\" cpu=\"x86\" language=\"C\"/>",
         std::string("Path to vcvars script for setting up MSVC compile environment not "
                     "specified, cannot generate target configuration.\n") +
             formalTestingFailure},
        {"MsvcmakeMissing", "-gentargetconfigkivra",
         "<Environment name=\"MSVC\" install_vcvars_path=\"C:/v\" cpu=\"x86\" language=\"C\"/>",
         std::string("Path to Zelvane msvcmake script for setting up MSVC compile environment not "
                     "specified, cannot generate target configuration.\n") +
             kivraFailure},
        {"CpuMissing", "-gentargetconfig",
         "<Environment name=\"MSVC\" install_vcvars_path=\"C:/v\" language=\"C++\"/>",
         std::string("Target CPU for MSVC compile environment not specified, cannot generate "
                     "target configuration.\n") +
             formalTestingFailure},
        {"CygwinPathRefused", "-gentargetconfig",
         "<Environment name=\"Cygwin\" install_bin_path=\"HOME=C:\\x\" language=\"C\"/>",
         std::string("Failed to parse path for Cygwin binaries in file settings.xml\n") +
             formalTestingFailure},
        {"MinGWPathRefused", "-gentargetconfigkivra",
         "<Environment name=\"MinGW\" install_bin_path=\"HOME=C:\\x;PATH=C:\\y\" "
         "language=\"C\"/>",
         std::string("Failed to parse path for MinGW binaries in file settings.xml\n") +
             kivraFailure},
        {"CompilerFails", "-gentargetconfig",
         "<Environment name=\"Cygwin\" install_bin_path=\"" + pathAssignment() +
             "\" ccompiler=\"false\" language=\"C\"/>",
         "Failed to invoke file " + temp + "/targetconf.sh\n" +
             "Failed to generate target configuration file.\n" + formalTestingFailure},
        {"MinGWRefuses64Bit", "-gentargetconfig",
         "<Environment name=\"MinGW\" install_bin_path=\"" + pathAssignment() +
             "\" ccompiler=\"gcc -m64\" language=\"C\"/>",
         std::string("Zelvane Formal Testing for 64 bit targets is only supported for Windows "
                     "MSVC, Cygwin GNU or Linux GNU target environments.\n") +
             formalTestingFailure},
    };
    // Every failure exits with status 1 and prints nothing on standard output; all messages go to
    // standard error.
    for (const FailureCase& c : cases) {
        const ChildResult result = run(c.mode, settings(c.environments));
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
    }
    // The refused 64-bit configuration stays in the temp folder.
    EXPECT_TRUE(fileExists(temp + "/targetconfig.xml"));
}

TEST_F(TargetConfigModeTest, TempFolderThatCannotBeCreated)
{
    // A plain file at the base path makes creating base/tmp fail.
    const std::string fileBase = dir + "/plainfile";
    writeFile(fileBase, "a file where the base folder should be");
    writeFile(dir + "/settings.xml", settings("<Environment name=\"Linux\" language=\"C\"/>"));
    const ChildResult result =
        runChild({annotool, fileBase, "-gentargetconfig", "-cfg", "settings.xml"}, dir);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Failed to create folder for temporary files " + fileBase + "/tmp\n" +
                              formalTestingFailure);
}

// A full disk or a failed sync while the probe headers are copied fails the run, and the next
// run copies them whole. Each row starts from a fresh base folder, or from one whose earlier run
// left all but the header copies; the fault hits the k-th such call of every process, for
// k = 1, 2, ... until a run has no call left to hit.
TEST_F(TargetConfigModeTest, FaultWhileCopyingTheProbeHeadersIsMendedByTheNextRun)
{
    namespace fs = std::filesystem;
    // strace is needed to inject faults into system calls, so the test is skipped where it cannot
    // trace.
    if (!testsupport::canTrace()) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    const std::string installed =
        readFile(std::string(GOALCOV_BIN_DIR) + "/CodeCoverage/TargetConfiguration/src/"
                                                "targetconf_h_files/targetconf_measure.h");
    ASSERT_NE(installed, "");
    const std::string copies = temp + "/targetconf_h_files";
    const std::string settingsText = settings("<Environment name=\"Linux\" language=\"C\"/>");
    writeFile(dir + "/settings.xml", settingsText);
    const std::string saved = dir + "/saved";
    const std::vector<std::string> environment = testsupport::tracedEnvironment();
    const struct
    {
        const char* call;
        const char* fault;
        bool headersMissing;
    } rows[] = {
        {"copy_file_range", "error=ENOSPC", false},
        {"copy_file_range", "error=ENOSPC", true},
        {"fsync", "error=EIO", false},
        {"fsync", "error=EIO", true},
    };
    for (const auto& row : rows) {
        fs::remove_all(base);
        fs::create_directories(base);
        // For these rows, a full run first leaves every output in place; then only the header
        // copies are removed.
        if (row.headersMissing) {
            ASSERT_EQ(run("-gentargetconfig", settingsText).status, 0);
            fs::remove_all(copies);
        }
        fs::remove_all(saved);
        // This snapshot is put back before each k, so each attempt starts from the same state.
        fs::copy(base, saved, fs::copy_options::recursive);
        int injected = 0;
        for (int k = 1;; ++k) {
            const std::string what = std::string(row.call) + " " + row.fault + " " +
                                     (row.headersMissing ? "headers missing " : "fresh ") +
                                     std::to_string(k);
            fs::remove_all(base);
            fs::copy(saved, base, fs::copy_options::recursive);
            testsupport::ProcessOptions options;
            options.folder = dir;
            options.environment = &environment;
            // strace follows child processes (-f), traces only the chosen call, and makes its k-th
            // occurrence fail with the given error. Each traced call is logged to dir/trace.
            const ChildResult faulted = testsupport::runProcess(
                {"/usr/bin/strace", "-f", "-qq", "-o", dir + "/trace", "-e",
                 std::string("trace=") + row.call, "-e",
                 std::string("inject=") + row.call + ":" + row.fault + ":when=" + std::to_string(k),
                 annotool, base, "-gentargetconfig", "-cfg", "settings.xml"},
                options);
            // No "(INJECTED)" in the trace means the run made fewer than k such calls. That run
            // must succeed, and it ends the row.
            if (readFile(dir + "/trace").find("(INJECTED)") == std::string::npos) {
                EXPECT_EQ(faulted.status, 0) << what << ": " << faulted.err;
                break;
            }
            ++injected;
            // A hit can still end in success. Then the header copy must already be whole.
            if (faulted.status == 0) {
                EXPECT_EQ(readFile(copies + "/targetconf_measure.h"), installed) << what;
            }
            // A plain run after the fault must succeed and leave a whole header copy.
            const ChildResult next = run("-gentargetconfig", settingsText);
            EXPECT_EQ(next.status, 0) << what << ": " << next.err;
            EXPECT_EQ(readFile(copies + "/targetconf_measure.h"), installed) << what;
            // Neither a folder copied below the copy nor a temporary file beside it.
            EXPECT_EQ(testsupport::folderEntries(copies),
                      std::vector<std::string>{"targetconf_measure.h"})
                << what;
        }
        // At least one fault must have been injected, or the row never reached the call it
        // targets.
        EXPECT_GT(injected, 0) << row.call;
    }
}

TEST_F(TargetConfigModeTest, CommandLineFailures)
{
    const std::string notSpecified =
        std::string("\nError, settings file for generation of target configuration not "
                    "specified!\n") +
        commandLineFailure;
    // Both messages end with the command-line failure line.
    const std::string unreadable =
        "\nError when reading settings file for generation of target configuration!\n" +
        std::string(commandLineFailure);
    writeFile(dir + "/broken.xml", "<TargetConfigSettings>");
    const struct
    {
        std::vector<std::string> words;
        // When errPrefix is set, only the end of standard error is compared, because libxml2's
        // messages come first.
        std::string errPrefix; // empty when the whole of standard error is given
        std::string err;       // the whole of standard error, or its end
    } cases[] = {
        {{annotool, base, "-gentargetconfig", "-CFG", "settings.xml"}, "", notSpecified},
        {{annotool, base, "-gentargetconfigkivra", "-cfg"}, "", notSpecified},
        {{annotool, base, "-gentargetconfig"}, "", notSpecified},
        {{annotool, base, "-gentargetconfig", "-cfg", "broken.xml"},
         "Failed to read data from file broken.xml\n",
         unreadable},
        {{annotool, base, "-gentargetconfigkivra", "-cfg", "missing.xml"},
         "Failed to read data from file missing.xml\n",
         unreadable},
    };
    for (const auto& c : cases) {
        const ChildResult result = runChild(c.words, dir);
        EXPECT_EQ(result.status, 1) << c.words.back();
        EXPECT_EQ(result.out, "");
        if (c.errPrefix.empty()) {
            EXPECT_EQ(result.err, c.err) << c.words.back();
        } else {
            // libxml2's own parser messages come before ours.
            const std::string ours = c.errPrefix + c.err;
            ASSERT_GE(result.err.size(), ours.size()) << result.err;
            // Compares the last characters of standard error with our own messages; the size check
            // just above keeps substr in range.
            EXPECT_EQ(result.err.substr(result.err.size() - ours.size()), ours) << result.err;
        }
    }
    // None of these command-line failures creates the temp folder.
    EXPECT_FALSE(fileExists(temp));
}

} // namespace
