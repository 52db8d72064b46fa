// What a replacement leaves when it cannot finish: the atomic text copy keeps an older copy whole
// on a full disk.
#include "FileUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "test_files.h"
#include "test_process.h"

namespace {

using testsupport::fileExists;
using testsupport::folderEntries;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

std::string bigText()
{
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += "int value" + std::to_string(i) + (i % 5 == 0 ? " = 1;\r\n" : " = 2;\n");
    }
    return text;
}

} // namespace

// The copy reaches the destination whole or not at all, with copyTextFile's messages.
TEST(CopyTextFileAtomically, WholeCopyOrTheOlderOne)
{
    TempDir dir;
    const std::string text = bigText();
    writeFile(dir / "S.c", text);
    writeFile(dir / "S.c.bak", "older backup\n");
    ASSERT_EQ(chmod((dir / "S.c.bak").c_str(), 0640), 0);

    // A disk that fills up half-way through the copy.
    std::string errors;
    EXPECT_EQ(
        testsupport::runWithFileSizeLimit(
            [&dir]() { return copyTextFileAtomically(dir / "S.c", dir / "S.c.bak") == 1 ? 0 : -1; },
            static_cast<long>(text.size() / 2), errors),
        -1);
    EXPECT_EQ(errors, "Failed to write to file " + (dir / "S.c.bak") + "\n");
    EXPECT_EQ(readFile(dir / "S.c.bak"), "older backup\n");
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"S.c", "S.c.bak"}));

    EXPECT_EQ(copyTextFileAtomically(dir / "S.c", dir / "S.c.bak"), 1);
    EXPECT_EQ(readFile(dir / "S.c.bak"), text);
    struct stat info;
    ASSERT_EQ(stat((dir / "S.c.bak").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    testsupport::makeEmptyFolder(dir / "folder.bak");
    testing::internal::CaptureStderr();
    EXPECT_EQ(copyTextFileAtomically(dir / "missing.c", dir / "S.c.bak"), 0);
    EXPECT_EQ(copyTextFileAtomically(dir / "S.c", dir / "folder.bak"), 0);
    EXPECT_EQ(copyTextFileAtomically(dir / "S.c", dir / "none/S.c.bak"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to open file " + (dir / "missing.c") + "\nFailed to open file for writing" +
                  (dir / "folder.bak") + "\nFailed to open file for writing" +
                  (dir / "none/S.c.bak") + "\n");
    EXPECT_EQ(readFile(dir / "S.c.bak"), text);
    EXPECT_EQ(folderEntries(dir.path()),
              (std::vector<std::string>{"S.c", "S.c.bak", "folder.bak"}));
}
