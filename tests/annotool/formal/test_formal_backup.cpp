// The backup of S in a -zft run, with gcc and the zftci stand-in: made whole or not at all on a
// full disk and when the run is killed half-way, and the next run of the unit clears the
// temporary files that killed runs left beside S, and only S's own.
#include "test_files.h"
#include "test_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

const std::string kSettings =
    "<ZTF><Environment name=\"Linux\"/><FileList><File relative_path=\"src\" tu_name=\"unit.c\" "
    "language=\"C\" id=\"u1\" model_name=\"M\"/></FileList></ZTF>";
const std::string kSource = "int unit_value(int x) { return x + 1; }\n";

// A file's size and first line, enough to tell a cut copy from a whole one in a message.
std::string outline(const std::string& text)
{
    return std::to_string(text.size()) + " bytes: " + text.substr(0, text.find('\n'));
}

std::vector<std::string> temporaryFiles(const std::string& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : folderEntries(folder)) {
        if (name.find(".tmp") != std::string::npos) {
            found.push_back(name);
        }
    }
    return found;
}

class FormalBackup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        makeEmptyFolder(base_ + "/src");
        writeFile(base_ + "/ZTFAnnotationCfg.xml", kSettings);
        writeFile(base_ + "/FctList.xml", "<FunctionList/>\n");
        // A source far bigger than anything the run writes before its backup.
        big_ = kSource + "/*\n";
        while (big_.size() < 4 * 1024 * 1024) {
            big_ += " * padding that makes the backup the biggest file of the run\n";
        }
        big_ += " */\n";
        writeFile(source_, big_);
        writeFile(source_ + ".bak", "older backup\n");
    }

    std::vector<std::string> command() const
    {
        return {programFolder() + "/annotool", base_,  "-zft",        "-cfg",
                "ZTFAnnotationCfg.xml",        "-fct", "FctList.xml", source_};
    }

    // The run on a disk whose files cannot grow past 1 MB: writes beyond fail (ENOSPC's road),
    // or, when killed, the process ends there as if killed half-way through a write.
    ProcessResult annotateOnFullDisk(bool killed) const
    {
        const long limit = 1024 * 1024;
        ProcessOptions options;
        options.folder = base_;
        if (killed) {
            options.fileSizeLimit = limit;
            return runProcess(command(), options);
        }
        std::vector<std::string> words = {"/bin/sh", "-c",
                                          "trap '' XFSZ; ulimit -S -f " +
                                              std::to_string(limit / 512) + "; exec \"$0\" \"$@\""};
        const std::vector<std::string> run = command();
        words.insert(words.end(), run.begin(), run.end());
        return runProcess(words, options);
    }

    TempDir top_{"goalcov_zft_backup_"};
    std::string base_ = top_.path() + "/base";
    std::string source_ = base_ + "/src/unit.c";
    std::string big_;
};

} // namespace

TEST_F(FormalBackup, FullDiskKeepsTheOlderBackup)
{
    const ProcessResult run = annotateOnFullDisk(false);
    EXPECT_EQ(1, run.status) << describeRun(run);
    EXPECT_NE(std::string::npos,
              run.err.find("Failed to write to file " + source_ + ".bak\n" +
                           "Failed to create copy of original code file " + source_ + "\n" +
                           "\nError when reading settings file for formal testing annotation!\n"))
        << run.err;
    EXPECT_EQ(outline("older backup\n"), outline(readFile(source_ + ".bak")));
    EXPECT_TRUE(big_ == readFile(source_));
    EXPECT_EQ(std::vector<std::string>{}, temporaryFiles(base_ + "/src"));
}

// Killed while writing the backup: the older backup stays whole; the next run of the unit clears
// what the killed one left beside S, and the temporary files of S's neighbours stay.
TEST_F(FormalBackup, KillHalfWayLeavesNoCutBackup)
{
    const ProcessResult killed = annotateOnFullDisk(true);
    EXPECT_EQ(SIGXFSZ, killed.signal) << describeRun(killed);
    EXPECT_EQ(outline("older backup\n"), outline(readFile(source_ + ".bak")));
    const std::vector<std::string> left = temporaryFiles(base_ + "/src");
    ASSERT_EQ(1u, left.size());
    EXPECT_TRUE(std::regex_match(left[0], std::regex("unit\\.c\\.bak\\.tmp[A-Za-z0-9]{6}")))
        << left[0];

    const std::vector<std::string> neighbours = {"other.c.tmpAbCdEf", "other.c.bak.tmpAbCdEf",
                                                 "unit.c.tmpAbCdE", "unit.c.anno.c.tmpAbCdEf"};
    for (const std::string& name : neighbours) {
        writeFile(base_ + "/src/" + name, "keep");
    }
    writeFile(base_ + "/src/unit.c.tmpS0urc3", "cut");
    writeFile(source_, kSource);
    ProcessOptions options;
    options.folder = base_;
    const ProcessResult again = runProcess(command(), options);
    ASSERT_EQ(0, again.status) << describeRun(again);
    EXPECT_EQ(kSource, readFile(source_ + ".bak"));
    std::vector<std::string> expected = neighbours;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, temporaryFiles(base_ + "/src"));
}
