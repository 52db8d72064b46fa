// parseCommandLine's storage of the command line, the environment, the folders and the mode,
// and exitCleanup's release of the copies.
#include "CommandLine.h"
#include "RunSettings.h"

#include <gtest/gtest.h>

#include "test_files.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A "-zft" line of three words stops before the mode's own parser, after everything is stored.
int parseWords(std::vector<std::string> words, char** envp = nullptr)
{
    // Each pointer aims into a string of the by-value words vector, which lives until
    // parseCommandLine returns; taking word by reference keeps the pointers off short-lived loop
    // copies.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    // The trailing null gives argv the shape of main's vector, while the count passed covers only
    // the words themselves.
    argv.push_back(nullptr);
    return parseCommandLine(static_cast<int>(words.size()), argv.data(), envp);
}

std::string workingFolder()
{
    char buffer[4096];
    // When getcwd fails the folder is empty, so every expectation built from it turns into the
    // bare relative form.
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

} // namespace

TEST(ParseCommandLine, ShortLineStoresNothing)
{
    // Clears copies a previous test may have left, so the null checks below reflect only this
    // call; the count itself is not reset, which is why it is read first.
    exitCleanup();
    const int countBefore = getArgumentCount();
    // Two words are too short for a mode: the result is -1 and the stored count must stay whatever
    // it was before.
    EXPECT_EQ(parseWords({"annotool", "/base"}), -1);
    EXPECT_EQ(getArgumentCount(), countBefore);
    EXPECT_EQ(getArgumentVector(), nullptr);
    EXPECT_EQ(getEnvironmentVector(), nullptr);
}

TEST(ParseCommandLine, CopiesWordsAndEnvironment)
{
    char first[] = "A=1";
    char second[] = "INCLUDE=/x";
    char* environment[] = {first, second, nullptr};
    // The three-word "-zft" line also gives -1, yet here the words and the environment must be
    // stored.
    EXPECT_EQ(parseWords({"/opt/tools/annotool", "/base", "-zft"}, environment), -1);
    EXPECT_EQ(getArgumentCount(), 3);
    char** words = getArgumentVector();
    ASSERT_NE(words, nullptr);
    EXPECT_STREQ(words[0], "/opt/tools/annotool");
    EXPECT_STREQ(words[2], "-zft");
    EXPECT_EQ(words[3], nullptr);
    char** env = getEnvironmentVector();
    ASSERT_NE(env, nullptr);
    // The stored environment is a separate array with the same entries, not the caller's pointer
    // kept.
    EXPECT_NE(env, environment);
    EXPECT_STREQ(env[1], "INCLUDE=/x");
    EXPECT_EQ(env[2], nullptr);

    // A second clean-up straight after the first must be harmless; it releases only the two
    // vectors, so the count of 3 survives.
    exitCleanup();
    exitCleanup();
    EXPECT_EQ(getArgumentVector(), nullptr);
    EXPECT_EQ(getEnvironmentVector(), nullptr);
    EXPECT_EQ(getArgumentCount(), 3);
    // The streams stay usable for the lines printed after the clean-up.
    EXPECT_GE(std::fputs("", stdout), 0);

    // An environment holding only its terminator still yields a non-null copy with a null first
    // entry.
    char* empty[] = {nullptr};
    parseWords({"annotool", "/base", "-zft"}, empty);
    ASSERT_NE(getEnvironmentVector(), nullptr);
    EXPECT_EQ(getEnvironmentVector()[0], nullptr);
    exitCleanup();
}

// The folder of the running test program: where a program started through PATH lies.
std::string imageFolder()
{
    char buffer[4096];
    // readlink neither null-terminates nor succeeds always; a length of -1 yields an empty image,
    // and rfind then gives npos, so substr returns the whole empty string.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string image(buffer, length > 0 ? static_cast<size_t>(length) : 0);
    return image.substr(0, image.rfind('/'));
}

TEST(ParseCommandLine, DerivesFolders)
{
    const std::string cwd = workingFolder();
    // Cases cover the main rules: backslashes become slashes, a bare name is looked up as the
    // running image, "./" and plain relative names join the working folder, a lone "/annotool"
    // gives an empty folder, and a base keeps its trailing "/" or ".". The temp folder is always
    // base plus "/tmp".
    struct Case
    {
        std::string program;
        std::string base;
        std::string programFolder;
        std::string baseFolder;
    } cases[] = {
        {"/opt/tools/annotool", "/work/base", "/opt/tools", "/work/base"},
        {"C:\\tools\\bin\\annotool.exe", "/work/base\\sub", "C:/tools/bin", "/work/base/sub"},
        {"annotool", "/b/", imageFolder(), "/b/"},
        {"./annotool", "rel/base", cwd, cwd + "/rel/base"},
        {"tools/annotool", "/b", cwd + "/tools", "/b"},
        {"/annotool", ".", "", cwd + "/."},
        // No "." or ".." parts in the program folder: the scripts name the tools through it.
        {"tools/.././bin//annotool", "/b", cwd + "/bin", "/b"},
        {"/nonexistent_goalcov/x/../../tools/annotool", "/b", "/tools", "/b"},
        {"C:\\tools\\..\\bin\\.\\annotool.exe", "/b", "C:/bin", "/b"},
        {"/../annotool", "/b", "", "/b"},
    };
    for (const Case& c : cases) {
        // Cleaning up after each case keeps one case's stored folders from showing through in the
        // next.
        parseWords({c.program, c.base, "-zft"});
        EXPECT_EQ(getProgramDirectory(), c.programFolder) << c.program;
        EXPECT_EQ(getBaseDirectory(), c.baseFolder) << c.base;
        EXPECT_EQ(getTempDirectory(), c.baseFolder + "/tmp") << c.base;
        exitCleanup();
    }
}

// A ".." after a linked folder leads where the system went when it started the program.
TEST(ParseCommandLine, ProgramFolderFollowsLinksBeforeGoingUp)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(std::filesystem::create_directories(dir / "real/sub"));
    std::filesystem::create_directory_symlink(dir / "real/sub", dir / "link");
    // The path converts to a string for the word list; lexically "link/.." would give dir, but
    // resolving the link first gives dir/real/sub and then its parent dir/real.
    parseWords({dir / "link/../annotool", "/b", "-zft"});
    EXPECT_EQ(getProgramDirectory(), std::filesystem::canonical(dir / "real").string());
    exitCleanup();
}

TEST(ParseCommandLine, ChoosesRunMode)
{
    struct Case
    {
        const char* word;
        RunMode mode;
    } cases[] = {
        {"-zft", RUN_MODE_FORMAL_TESTING},
        {"-gentargetconfig", RUN_MODE_TARGET_CONFIG},
        {"-gentargetconfigkivra", RUN_MODE_TARGET_CONFIG_KIVRA},
        {"-merge", RUN_MODE_MERGE},
        {"-codecov", RUN_MODE_CODE_COVERAGE},
        {"-GENTARGETCONFIGKIVRA", RUN_MODE_CODE_COVERAGE},
        {"-zft2", RUN_MODE_CODE_COVERAGE},
    };
    // The base folder does not exist, so the mode must be chosen from the third word even then.
    const std::string missingBase = "/nonexistent/annotool_parse_test";
    // Matching is exact and case-sensitive: the upper-case word and "-zft2" both fall back to code
    // coverage.
    for (const Case& c : cases) {
        parseWords({"annotool", missingBase, c.word});
        EXPECT_EQ(getRunMode(), c.mode) << c.word;
        exitCleanup();
    }
}
