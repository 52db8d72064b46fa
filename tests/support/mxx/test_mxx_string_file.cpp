// mxx files: text copy (and how it fails), existence and removal.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "mxx_file.h"
#include "test_files.h"

namespace {

class MxxFiles : public ::testing::Test
{
protected:
    void TearDown() override { ASSERT_TRUE(testsupport::removeTree(dir_)); }
    // Path of a file inside the test's own folder.
    std::string path(const char* name) const { return dir_ + "/" + name; }
    testsupport::TempDir folder_{"mxx_file_"};
    std::string dir_ = folder_.path();
};

TEST_F(MxxFiles, CopyKeepsTextByteForByte)
{
    // Lines of 1000 to 2500 characters, DOS endings, an empty file and a missing final newline
    // show that the copy neither splits, joins nor translates anything.
    const std::string long_line = std::string(2500, 'L') + "\n";
    const std::string contents[] = {
        "",
        "no line break at the end",
        "one\ntwo\n",
        "dos\r\nlines\r\n",
        long_line + "short\n" + long_line + "tail",
        std::string(1000, 'a') + "\n" + std::string(1001, 'b'),
    };
    for (const std::string& text : contents) {
        testsupport::writeFile(path("source.c"), text);
        // The target starts longer than some sources, so a copy that did not truncate would leave
        // old text behind.
        testsupport::writeFile(path("target.c"),
                               "old contents that are longer than some of the new ones\n");
        mxx_copy_file(path("source.c").c_str(), path("target.c").c_str());
        EXPECT_EQ(testsupport::readFile(path("target.c")), text) << text.size();
    }
}

TEST_F(MxxFiles, CopyCreatesTarget)
{
    testsupport::writeFile(path("source.c"), "x\n");
    mxx_copy_file(path("source.c").c_str(), path("new.c").c_str());
    EXPECT_EQ(testsupport::readFile(path("new.c")), "x\n");
}

TEST_F(MxxFiles, CopyFailuresEndWithStatusOne)
{
    testsupport::writeFile(path("source.c"), "int x;\n");
    // Each failure prints a message with the system error text and ends with status 1. The ^
    // anchor shows the message begins the output.
    EXPECT_EXIT(mxx_copy_file(path("missing.c").c_str(), path("target.c").c_str()),
                ::testing::ExitedWithCode(1),
                "^Cannot open source file: No such file or directory\n");
    EXPECT_EXIT(mxx_copy_file(path("source.c").c_str(), path("no/dir/target.c").c_str()),
                ::testing::ExitedWithCode(1), "No such file or directory");
    // The data reaches the full device only when the target is closed.
    EXPECT_EXIT(mxx_copy_file(path("source.c").c_str(), "/dev/full"), ::testing::ExitedWithCode(1),
                "No space left on device");
    // Opening a folder succeeds, so this failure comes at the first read.
    EXPECT_EXIT(mxx_copy_file(dir_.c_str(), path("target.c").c_str()), ::testing::ExitedWithCode(1),
                "^Error reading from source file: Is a directory\n");
}

TEST_F(MxxFiles, ExistsAndRemove)
{
    // A folder counts as existing. Removing a missing file returns 0, and removing an existing one
    // returns 1.
    EXPECT_EQ(mxx_file_exists(dir_.c_str()), 1);
    EXPECT_EQ(mxx_file_exists(path("f").c_str()), 0);
    EXPECT_EQ(mxx_remove_file(path("f").c_str()), 0);
    testsupport::writeFile(path("f"), "");
    EXPECT_EQ(mxx_file_exists(path("f").c_str()), 1);
    EXPECT_EQ(mxx_remove_file(path("f").c_str()), 1);
    EXPECT_EQ(mxx_file_exists(path("f").c_str()), 0);
    EXPECT_EQ(mxx_remove_file(dir_.c_str()), 0); // a folder is not unlinked

    // mxx_fopen takes the path as it is: no backslash conversion.
    testsupport::writeFile(path("g"), "y");
    EXPECT_EQ(mxx_fopen((dir_ + "\\g").c_str(), "r"), nullptr);
    FILE* stream = mxx_fopen(path("g").c_str(), "r");
    ASSERT_NE(stream, nullptr);
    fclose(stream);
}

} // namespace
