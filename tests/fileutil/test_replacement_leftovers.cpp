// What a replacement leaves when it cannot finish: the atomic text copy keeps an older copy whole
// on a full disk, and the temporary files of killed replacements are cleared by name, never
// anything else and never one that a running replacement still writes.
#include "FileUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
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

// Only a named target's name, ".tmp" and six letters or digits, and only a plain file that no
// running replacement holds, is removed.
TEST(RemoveStaleReplacements, OnlyAbandonedTemporaryFilesOfTheNamedTargets)
{
    TempDir dir;
    const std::vector<std::string> stale = {"Global.xml.tmpAbC123", "Global.xml.tmp000000",
                                            "Global.xml.idx.tmpzzZZ99"};
    const std::vector<std::string> kept = {
        "Global.xml",           "Global.xml.tmpAbC12",   "Global.xml.tmpAbC1234",
        "Global.xml.tmpAb-123", "Global.xml.tmp",        "Global.xml.bakAbC123",
        "Other.xml.tmpAbC123",  "xGlobal.xml.tmpAbC123", "Global.xml.tmpAbC123.c"};
    for (const std::string& name : stale) {
        writeFile(dir / name, "cut");
    }
    for (const std::string& name : kept) {
        writeFile(dir / name, "keep");
    }
    // A folder and a link of a temporary file's name are nobody's temporary files.
    testsupport::makeEmptyFolder(dir / "Global.xml.tmpFolder");
    writeFile(dir / "elsewhere", "linked");
    ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "Global.xml.tmpLink01").c_str()), 0);
    // A replacement still under way, and a temporary file some other process holds locked.
    FileReplacement running(dir / "Global.xml", ReplaceFallback::Fail);
    ASSERT_NE(running.file(), nullptr);
    std::fputs("new\n", running.file());
    writeFile(dir / "Global.xml.tmpLocked", "held");
    const int held = open((dir / "Global.xml.tmpLocked").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::vector<std::string> before = folderEntries(dir.path());

    removeStaleReplacements(dir.path(), [](const std::string& name) {
        return name == "Global.xml" || name == "Global.xml.idx";
    });

    std::vector<std::string> expected;
    for (const std::string& name : before) {
        if (std::find(stale.begin(), stale.end(), name) == stale.end()) {
            expected.push_back(name);
        }
    }
    EXPECT_EQ(folderEntries(dir.path()), expected);
    for (const std::string& name : kept) {
        EXPECT_EQ(readFile(dir / name), "keep") << name;
    }
    EXPECT_EQ(readFile(dir / "elsewhere"), "linked");
    close(held);
    EXPECT_TRUE(running.commit()) << running.error();
    EXPECT_EQ(readFile(dir / "Global.xml"), "new\n");

    // Once its holder is gone the locked one goes too; a link's temporary files lie beside its
    // target.
    testsupport::makeEmptyFolder(dir / "real");
    writeFile(dir / "real/S.c", "source");
    writeFile(dir / "real/S.c.tmpQwErTy", "cut");
    ASSERT_EQ(symlink((dir / "real/S.c").c_str(), (dir / "S.c").c_str()), 0);
    removeStaleReplacementsOf(dir / "S.c");
    EXPECT_EQ(folderEntries(dir / "real"), (std::vector<std::string>{"S.c"}));
    removeStaleReplacementsOf(dir / "Global.xml");
    EXPECT_FALSE(fileExists(dir / "Global.xml.tmpLocked"));
}
