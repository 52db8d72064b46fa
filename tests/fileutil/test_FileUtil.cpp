// File utilities: path text operations, file system operations, runScript's result codes,
// attribute setters and saving an element.
#include "FileUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileutil_cases.h"
#include "readline_cases.h"
#include "test_files.h"

namespace {

using TempFolder = testsupport::TempDir;
using testsupport::fileExists;
using testsupport::isFolder;
using testsupport::readFile;
using testsupport::writeFile;

} // namespace

TEST(FileUtilText, NormalizePath)
{
    expectNormalizePathCases();
}

TEST(FileUtilText, SplitLastComponentAndFirstToken)
{
    expectSplitCases();
}

TEST(FileUtilFiles, IsSameFile)
{
    TempFolder dir;
    writeFile(dir / "f", "x");
    writeFile(dir / "g", "x");
    ASSERT_EQ(link((dir / "f").c_str(), (dir / "hard").c_str()), 0);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(isSameFile("f", dir / "f"), 1);
    EXPECT_EQ(isSameFile("./f", "f"), 1);
    ASSERT_EQ(chdir(cwd), 0);

    EXPECT_EQ(isSameFile(dir / "missing", dir / "missing"), 1);
    EXPECT_EQ(isSameFile("", ""), 1);
    EXPECT_EQ(isSameFile(dir / "missing", dir / "f"), 0);
    EXPECT_EQ(isSameFile(dir / "f", dir / "g"), 0);
    EXPECT_EQ(isSameFile(dir / "f", dir / "hard"), 1);
}

// Files on different file systems may share an inode number; they are still different files.
TEST(FileUtilFiles, IsSameFileComparesDevice)
{
    const char* candidates[] = {
        "/",          "/proc", "/sys", "/dev",           "/dev/shm",
        "/dev/pts",   "/run",  "/tmp", "/sys/fs/cgroup", "/proc/sys/fs/binfmt_misc",
        "/dev/mqueue"};
    for (const char* a : candidates) {
        for (const char* b : candidates) {
            struct stat sa;
            struct stat sb;
            if (std::strcmp(a, b) < 0 && stat(a, &sa) == 0 && stat(b, &sb) == 0 &&
                sa.st_ino == sb.st_ino && sa.st_dev != sb.st_dev) {
                EXPECT_EQ(isSameFile(a, b), 0) << a << " " << b;
                return;
            }
        }
    }
    GTEST_SKIP() << "no two mounted file systems with equal root inode numbers here";
}

TEST(FileUtilFiles, PathExistsTrimsCallersPath)
{
    TempFolder dir;
    std::string withSlash = dir.path() + "//";
    EXPECT_EQ(pathExists(withSlash), 1);
    EXPECT_EQ(withSlash, dir.path());

    std::string windowsForm = dir.path() + "\\";
    EXPECT_EQ(pathExists(windowsForm), 1);

    std::string missing = dir / "missing/";
    EXPECT_EQ(pathExists(missing), 0);
    EXPECT_EQ(missing, dir / "missing");

    std::string empty;
    EXPECT_EQ(pathExists(empty), 0);
}

TEST(FileUtilFiles, CreateDirectories)
{
    TempFolder dir;
    for (const CreateDirectoriesCase& c : createDirectoriesCases()) {
        std::string path = dir / c.below;
        EXPECT_EQ(createDirectories(path), 1) << c.below;
        EXPECT_EQ(path, dir / c.after) << c.below;
        EXPECT_TRUE(isFolder(dir / c.after)) << c.below;
    }

    writeFile(dir / "file", "x");
    std::string underFile = dir / "file/sub";
    EXPECT_EQ(createDirectories(underFile), 0);

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::string relative = "r1/r2";
    EXPECT_EQ(createDirectories(relative), 1);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_TRUE(isFolder(dir / "r1/r2"));
}

// A file where a folder should be is a failure, not a folder that exists; the caller names it.
TEST(FileUtilFiles, CreateDirectoriesRefusesAFile)
{
    TempFolder dir;
    writeFile(dir / "file", "x");
    ASSERT_EQ(symlink((dir / "file").c_str(), (dir / "fileLink").c_str()), 0);
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0777), 0);
    ASSERT_EQ(symlink((dir / "folder").c_str(), (dir / "folderLink").c_str()), 0);
    struct Case
    {
        std::string path;
        int expected;
    } cases[] = {
        {dir / "file", 0},     {dir / "file/", 0},          {dir / "file/a/b", 0},
        {dir / "fileLink", 0}, {dir / "folderLink/new", 1},
    };
    for (Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(createDirectories(c.path), c.expected) << c.path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.path;
    }
    EXPECT_EQ(readFile(dir / "file"), "x");
    EXPECT_TRUE(isFolder(dir / "folder/new"));
}

TEST(FileUtilFiles, CopyTextFile)
{
    TempFolder dir;
    writeFile(dir / "dst", std::string(100000, 'o'));
    for (const std::string& content : copyTextFileContents()) {
        writeFile(dir / "src", content);
        EXPECT_EQ(copyTextFile(dir / "src", dir / "dst"), 1);
        EXPECT_EQ(readFile(dir / "dst"), content);
    }

    testing::internal::CaptureStderr();
    EXPECT_EQ(copyTextFile(dir / "missing", dir / "dst2"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to open file " + (dir / "missing") + "\n");
    EXPECT_FALSE(fileExists(dir / "dst2"));

    testing::internal::CaptureStderr();
    EXPECT_EQ(copyTextFile(dir / "src", dir / "nofolder/dst"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to open file for writing" + (dir / "nofolder/dst") + "\n");
}

TEST(FileUtilFiles, CopyFolder)
{
    TempFolder dir;
    const std::string source = dir / "src it's $(x)";
    ASSERT_EQ(mkdir(source.c_str(), 0777), 0);
    writeFile(source + "/a.txt", "A");
    // A missing destination becomes the copy.
    EXPECT_EQ(copyFolder(source, dir / "copy"), 1);
    EXPECT_EQ(readFile(dir / "copy/a.txt"), "A");
    // An existing destination receives the source inside it.
    EXPECT_EQ(copyFolder(source, dir / "copy"), 1);
    EXPECT_EQ(readFile(dir / "copy/src it's $(x)/a.txt"), "A");
}

TEST(FileUtilFiles, ReadLineKeepsLineEnds)
{
    expectReadLineCalls(keepLineEndCases());
}

TEST(FileUtilProcess, RunScriptResults)
{
    TempFolder dir;
    struct Case
    {
        const char* name;
        const char* body;
        int expected;
    } cases[] = {
        {"ok.sh", "exit 0\n", 0},
        {"fails.sh", "exit 3\n", -2},
        {"signal.sh", "kill -TERM $$\n", -2},
        {"has blank and 'quote'.sh", "echo ran > \"$(dirname \"$0\")/ran.txt\"\n", 0},
    };
    for (const Case& c : cases) {
        const std::string script = dir / c.name;
        writeFile(script, std::string("#!/bin/sh\n") + c.body);
        EXPECT_EQ(runScript(script), c.expected) << c.name;
        struct stat info;
        ASSERT_EQ(stat(script.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0755u) << c.name;
    }
    EXPECT_EQ(readFile(dir / "ran.txt"), "ran\n");
    EXPECT_EQ(runScript(dir / "missing.sh"), -1);
}

// A started script's held output appears at its wait, after the script's end; a holder dropped
// before its wait waits for the script all the same and prints nothing.
TEST(FileUtilProcess, StartedScriptHoldsItsOutputUntilItsWait)
{
    TempFolder dir;
    const std::string script = dir / "talk.sh";
    const std::string done = dir / "done.txt";
    writeFile(script, "#!/bin/sh\necho out\necho err >&2\nsleep 0.2\necho done > \"" + done +
                          "\"\nexit 3\n");
    for (const bool waited : {true, false}) {
        std::remove(done.c_str());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        {
            StartedScript started = startScript(script, ScriptOutput::Held);
            EXPECT_TRUE(started.running());
            if (waited) {
                EXPECT_EQ(started.wait(), -2);
                EXPECT_EQ(started.wait(), -2);
                EXPECT_FALSE(started.running());
            }
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), waited ? "out\n" : "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), waited ? "err\n" : "");
        EXPECT_EQ(readFile(done), "done\n") << "waited " << waited;
    }
    StartedScript missing = startScript(dir / "missing.sh", ScriptOutput::Held);
    EXPECT_FALSE(missing.running());
    EXPECT_EQ(missing.wait(), -1);
}

// A relative name is the file in the working folder, also when it starts with "-"; the caller's
// signal actions are back in place afterwards.
TEST(FileUtilProcess, RunScriptTakesARelativeNameAsAFile)
{
    TempFolder dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    writeFile("-x.sh", "#!/bin/sh\necho ran > ran.txt\n");
    struct sigaction interrupt = {};
    sigaction(SIGINT, nullptr, &interrupt);
    EXPECT_EQ(runScript("-x.sh"), 0);
    struct sigaction after = {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, interrupt.sa_handler);
    EXPECT_EQ(readFile("ran.txt"), "ran\n");
    std::filesystem::current_path(before);
}

// An interrupt that the caller ignores stays ignored in the script, as under system().
TEST(FileUtilProcess, RunScriptKeepsAnIgnoredInterrupt)
{
    TempFolder dir;
    writeFile(dir / "int.sh", "#!/bin/sh\nkill -INT $$\nexit 0\n");
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old = {};
    sigaction(SIGINT, &ignore, &old);
    EXPECT_EQ(runScript(dir / "int.sh"), 0);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(SIGINT, &byDefault, nullptr);
    EXPECT_EQ(runScript(dir / "int.sh"), -2);
    sigaction(SIGINT, &old, nullptr);
}

// The whole output is read, more than a pipe holds included, and the status decides the result.
TEST(FileUtilProcess, RunAndCaptureReadsTheOutput)
{
    struct Case
    {
        const char* command;
        int expected;
        std::string output;
    } cases[] = {
        {"printf 'x86_64\\n'", 0, "x86_64\n"},
        {"head -c 200000 /dev/zero", 0, std::string(200000, '\0')},
        {"printf half; exit 3", -1, "half"},
        {"kill -TERM $$", -1, ""},
        {"/nonexistent/program 2>/dev/null", -1, ""},
    };
    for (const Case& c : cases) {
        std::string output = "old";
        EXPECT_EQ(runAndCapture(c.command, output), c.expected) << c.command;
        EXPECT_EQ(output, c.output) << c.command;
    }
}

TEST(FileUtilXml, AttributeSetters)
{
    expectAttributeSetterCases();
}

// Saving part of a tree writes it as a document of its own and leaves the caller's tree whole.
TEST(FileUtilXml, SaveNodeAsDocumentKeepsTree)
{
    TempFolder dir;
    // Opening succeeds but every write fails: the save must not count as done.
    expectSaveNodeAsDocumentCases(dir.path(), access("/dev/full", W_OK) == 0 ? "/dev/full" : "");
}

// A replacement that fails part way leaves the old file whole and no temporary file behind; one
// that succeeds goes through a link to its target and keeps the old file's mode.
TEST(ReplaceFileAtomically, AllOrNothing)
{
    testsupport::TempDir dir;
    const std::string target = dir / "data.xml";
    testsupport::writeFile(target, "old\n");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(symlink(target.c_str(), (dir / "link.xml").c_str()), 0);

    testing::internal::CaptureStderr();
    EXPECT_EQ(replaceFileAtomically(dir / "link.xml",
                                    [](FILE* file) {
                                        std::fputs("half", file);
                                        return false;
                                    }),
              0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to write file " + (dir / "link.xml") + "\n");
    EXPECT_EQ(testsupport::readFile(target), "old\n");

    EXPECT_EQ(writeWholeFileAtomic(dir / "link.xml", "new\n"), 1);
    EXPECT_EQ(testsupport::readFile(target), "new\n");
    struct stat info;
    ASSERT_EQ(lstat((dir / "link.xml").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 2);
}

// Written in steps: nothing changes at the path until commit; a replacement given up leaves the
// old file and no temporary file; one that cannot be made says why.
TEST(FileReplacement, ChangesThePathOnlyOnCommit)
{
    testsupport::TempDir dir;
    const std::string target = dir / "report.xml";
    testsupport::writeFile(target, "old\n");
    {
        FileReplacement given(target, ReplaceFallback::Fail);
        ASSERT_NE(given.file(), nullptr);
        std::fputs("half", given.file());
    }
    EXPECT_EQ(testsupport::readFile(target), "old\n");
    {
        FileReplacement replacement(target, ReplaceFallback::Fail);
        ASSERT_NE(replacement.file(), nullptr);
        std::fputs("new ", replacement.file());
        EXPECT_EQ(testsupport::readFile(target), "old\n");
        std::fputs("text\n", replacement.file());
        EXPECT_TRUE(replacement.commit());
    }
    EXPECT_EQ(testsupport::readFile(target), "new text\n");
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);

    FileReplacement missing(dir / "missing/report.xml", ReplaceFallback::WriteInPlace);
    EXPECT_EQ(missing.file(), nullptr);
    EXPECT_FALSE(missing.error().empty());
    EXPECT_FALSE(missing.commit());
}

TEST(WriteWholeFile, ReportsAFullDisk)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(writeWholeFile("/dev/full", "text"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to write file /dev/full\n");
    testsupport::TempDir dir;
    EXPECT_EQ(writeWholeFile(dir / "a.txt", "text"), 1);
    EXPECT_EQ(testsupport::readFile(dir / "a.txt"), "text");
}

// A stream writer's own failure, and a stream error it did not see, both count as a failed write.
TEST(WriteWholeFile, ThroughAStreamWriter)
{
    testsupport::TempDir dir;
    EXPECT_EQ(writeWholeFileWith(dir / "a.txt",
                                 [](FILE* file) { return std::fputs("line\n", file) >= 0; }),
              1);
    EXPECT_EQ(testsupport::readFile(dir / "a.txt"), "line\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(writeWholeFileWith(dir / "b.txt", [](FILE*) { return false; }), 0);
    EXPECT_EQ(writeWholeFileWith(dir / "c.txt",
                                 [](FILE* file) {
                                     std::fgetc(
                                         file); // reading a write-only stream sets its error flag
                                     return true;
                                 }),
              0);
    EXPECT_EQ(writeWholeFileWith(dir / "no/d.txt", [](FILE*) { return true; }), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to write file " + (dir / "b.txt") + "\nFailed to write file " +
                  (dir / "c.txt") + "\nFailed to write file " + (dir / "no/d.txt") + "\n");
}

// A pipe or device at the path (or behind a link there) is written to, never replaced by a
// plain file: renaming over /dev/full as root once broke the machine for everybody.
TEST(ReplaceFileAtomically, WritesIntoAPipeInsteadOfReplacingIt)
{
    testsupport::TempDir dir;
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink(fifo.c_str(), (dir / "link").c_str()), 0);
    // Held open for reading and writing, so the writer's open does not wait for a reader.
    const int reader = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    EXPECT_EQ(writeWholeFileAtomic(dir / "link", "through the pipe\n"), 1);
    char buffer[64] = {};
    EXPECT_EQ(read(reader, buffer, sizeof buffer - 1), 17);
    EXPECT_STREQ(buffer, "through the pipe\n");
    close(reader);

    struct stat info;
    ASSERT_EQ(stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

// A save over earlier data writes what a fresh save writes and keeps the tree whole; a save into a
// missing folder fails quietly (the caller names the file); the atomic copy survives a copy onto
// itself.
TEST(AtomicSaveAndCopy, SameBytesOrOldFile)
{
    testsupport::TempDir dir;
    xmlDocPtr doc = xmlReadMemory("<Root><A id=\"1\"/><B/></Root>", 28, nullptr, nullptr, 0);
    ASSERT_NE(doc, nullptr);
    xmlNodePtr middle = xmlDocGetRootElement(doc)->children;
    ASSERT_EQ(saveNodeAsDocument(middle, (dir / "plain.xml").c_str()), 1);
    writeFile(dir / "atomic.xml", "earlier data\n");
    EXPECT_EQ(saveNodeAsDocument(middle, (dir / "atomic.xml").c_str()), 1);
    EXPECT_EQ(readFile(dir / "atomic.xml"), readFile(dir / "plain.xml"));
    EXPECT_EQ(xmlDocGetRootElement(doc)->children, middle);
    testing::internal::CaptureStderr();
    EXPECT_EQ(saveNodeAsDocument(middle, (dir / "none/x.xml").c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    xmlFreeDoc(doc);

    writeFile(dir / "data.txt", "line 1\r\nline 2");
    EXPECT_EQ(copyFileAtomically(dir / "data.txt", dir / "data.txt"), 1);
    EXPECT_EQ(readFile(dir / "data.txt"), "line 1\r\nline 2");
    writeFile(dir / "copy.txt", "old");
    EXPECT_EQ(copyFileAtomically(dir / "data.txt", dir / "copy.txt"), 1);
    EXPECT_EQ(readFile(dir / "copy.txt"), "line 1\r\nline 2");
    testing::internal::CaptureStderr();
    EXPECT_EQ(copyFileAtomically(dir / "missing.txt", dir / "copy.txt"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to open file " + (dir / "missing.txt") + "\n");
    EXPECT_EQ(readFile(dir / "copy.txt"), "line 1\r\nline 2");
}

// A batch replaces each file as a single replacement does, more files than it holds open at once
// included: a file whose content fails stays old and is reported through its own callback, the
// others are new after finish; a batch dropped before finish leaves the files it still held old.
// No temporary file is left either way.
TEST(FileReplacementBatch, EachFileWholeOrOld)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    const int count = 150;
    auto pathOf = [&dir](int i) { return dir / ((i % 2 ? "a/f" : "b/f") + std::to_string(i)); };
    for (int i = 0; i < count; ++i) {
        writeFile(pathOf(i), "old\n");
    }
    std::vector<std::string> failures;
    {
        FileReplacementBatch batch;
        for (int i = 0; i < count; ++i) {
            const std::string text = i == 70 ? "cut" : "new " + std::to_string(i) + "\n";
            const bool added = batch.add(
                pathOf(i),
                [&text, i](FILE* file) { return std::fputs(text.c_str(), file) >= 0 && i != 70; },
                [&failures, i](const std::string&) { failures.push_back(std::to_string(i)); });
            EXPECT_EQ(added, i != 70);
        }
        EXPECT_FALSE(batch.add(
            dir / "missing/f", [](FILE*) { return true; },
            [&failures](const std::string& reason) { failures.push_back("missing: " + reason); }));
        EXPECT_FALSE(batch.finish());
    }
    EXPECT_EQ(failures,
              (std::vector<std::string>{"70", "missing: " + std::string(std::strerror(ENOENT))}));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(readFile(pathOf(i)), i == 70 ? "old\n" : "new " + std::to_string(i) + "\n");
    }

    {
        FileReplacementBatch dropped;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(dropped.add(
                pathOf(i), [](FILE* file) { return std::fputs("dropped\n", file) >= 0; },
                [](const std::string&) {}));
        }
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(readFile(pathOf(i)), "new " + std::to_string(i) + "\n");
    }
    EXPECT_EQ(testsupport::folderEntries(dir / "a").size(), static_cast<size_t>(count / 2));
    EXPECT_EQ(testsupport::folderEntries(dir / "b").size(), static_cast<size_t>(count / 2));

    // A copy in a batch says what copyFileAtomically says.
    writeFile(dir / "source.txt", "line 1\r\nline 2");
    FileReplacementBatch copies;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(addFileCopy(copies, dir / "missing.txt", dir / "a/f1"));
    EXPECT_TRUE(addFileCopy(copies, dir / "source.txt", dir / "a/f3"));
    bool failed = false;
    EXPECT_FALSE(
        addFileCopy(copies, dir / "source.txt", dir / "none/f", [&failed]() { failed = true; }));
    EXPECT_FALSE(copies.finish());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to open file " + (dir / "missing.txt") + "\nFailed to write file " +
                  (dir / "none/f") + "\n");
    EXPECT_TRUE(failed);
    EXPECT_EQ(readFile(dir / "a/f1"), "new 1\n");
    EXPECT_EQ(readFile(dir / "a/f3"), "line 1\r\nline 2");
}
