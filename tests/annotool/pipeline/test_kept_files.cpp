// The files a -codecov run keeps, on the shipped example with the real programs: the backup of S
// is made whole or not at all (full disk, a kill half-way), the temporary files of killed runs are
// cleared by the next run (only those, and only when nobody writes them any more), and every file
// that replaces kept data is on the disk before its rename, its folder after.
#include "test_files.h"
#include "test_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

const std::string kExample = std::string(GOALCOV_SOURCE_DIR) + "/examples/tank";
const std::string kBackupFailed = "Failed to create copy of original code file ";
const std::string kSettingsFailed =
    "\nError when reading settings file for code coverage annotation!\n";

// The entries of a folder whose names hold ".tmp".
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

// A fresh copy of the example in its own folder.
class Example
{
public:
    Example() : base_(top_.path() + "/base")
    {
        fs::copy(kExample, base_, fs::copy_options::recursive);
    }

    const std::string& path() const { return base_; }
    std::string temp() const { return base_ + "/tmp"; }
    std::string source(const std::string& unit) const { return base_ + "/src/" + unit + ".c"; }

    std::vector<std::string> command(const std::string& unit) const
    {
        return {programFolder() + "/annotool", base_, "-codecov",  "gcc", "-O1",
                "-I" + base_ + "/src",         "-c",  source(unit)};
    }

    ProcessResult annotate(const std::string& unit) const
    {
        ProcessOptions options;
        options.folder = base_;
        return runProcess(command(unit), options);
    }

    // The run on a disk whose files cannot grow past limit bytes: writes beyond fail (ENOSPC's
    // road), or, when killed, the process ends there as if killed half-way through a write.
    ProcessResult annotateOnFullDisk(const std::string& unit, long limit, bool killed) const
    {
        ProcessOptions options;
        options.folder = base_;
        if (killed) {
            options.fileSizeLimit = limit;
            return runProcess(command(unit), options);
        }
        std::vector<std::string> words = {"/bin/sh", "-c",
                                          "trap '' XFSZ; ulimit -S -f " +
                                              std::to_string(limit / 512) + "; exec \"$0\" \"$@\""};
        for (const std::string& word : command(unit)) {
            words.push_back(word);
        }
        return runProcess(words, options);
    }

private:
    TempDir top_{"goalcov_kept_"};
    std::string base_;
};

// A file's size and first line, enough to tell a cut copy from a whole one in a message.
std::string outline(const std::string& text)
{
    return std::to_string(text.size()) + " bytes: " + text.substr(0, text.find('\n'));
}

// A source far bigger than anything the run writes before its backup.
std::string bigSource(const std::string& original)
{
    std::string text = original + "\n/*\n";
    while (text.size() < 4 * 1024 * 1024) {
        text += " * padding that makes the backup the biggest file of the run\n";
    }
    return text + " */\n";
}

} // namespace

// A backup that cannot be written whole leaves the older backup as it was and no temporary file;
// the run ends with the backup's messages and status 1, S untouched.
TEST(SourceBackup, FullDiskKeepsTheOlderBackup)
{
    Example example;
    const std::string source = example.source("control");
    const std::string text = bigSource(readFile(source));
    writeFile(source, text);
    writeFile(source + ".bak", "older backup\n");

    const ProcessResult run = example.annotateOnFullDisk("control", 1024 * 1024, false);
    EXPECT_EQ(1, run.status) << describeRun(run);
    EXPECT_NE(std::string::npos, run.err.find("Failed to write to file " + source + ".bak\n" +
                                              kBackupFailed + source + "\n" + kSettingsFailed))
        << run.err;
    EXPECT_EQ(outline("older backup\n"), outline(readFile(source + ".bak")));
    EXPECT_TRUE(text == readFile(source));
    EXPECT_EQ(std::vector<std::string>{}, temporaryFiles(example.path() + "/src"));
}

// A run killed while writing the backup leaves no cut backup; the next run of the unit clears
// the temporary file it left and completes the backup.
TEST(SourceBackup, KillHalfWayLeavesNoCutBackup)
{
    Example example;
    const std::string source = example.source("control");
    const std::string original = readFile(source);
    writeFile(source, bigSource(original));
    writeFile(source + ".bak", "older backup\n");

    const ProcessResult killed = example.annotateOnFullDisk("control", 1024 * 1024, true);
    EXPECT_EQ(SIGXFSZ, killed.signal) << describeRun(killed);
    EXPECT_EQ(outline("older backup\n"), outline(readFile(source + ".bak")));
    const std::vector<std::string> left = temporaryFiles(example.path() + "/src");
    ASSERT_EQ(1u, left.size());
    EXPECT_TRUE(std::regex_match(left[0], std::regex("control\\.c\\.bak\\.tmp[A-Za-z0-9]{6}")))
        << left[0];

    writeFile(source, original);
    const ProcessResult again = example.annotate("control");
    ASSERT_EQ(0, again.status) << describeRun(again);
    EXPECT_EQ(original, readFile(source + ".bak"));
    EXPECT_EQ(std::vector<std::string>{}, temporaryFiles(example.path() + "/src"));
}

// The next run under the base folder's lock removes what killed runs of the programs left in
// B/tmp, among the HTML report's source pages, in the kept data of -merge and in the unit's work
// folder, and the unit's own beside S; files of other names, another unit's, and one that a
// running program still holds stay.
TEST(StaleTemporaryFiles, NextRunRemovesOnlyTheProgramsOwn)
{
    Example example;
    const std::string tmp = example.temp();
    makeEmptyFolder(tmp + "/covreports/DataFiles/tmp");
    makeEmptyFolder(tmp + "/filter");
    makeEmptyFolder(tmp + "/covreport/source");
    const std::vector<std::string> stale = {
        "tmp/GlobalAnnoInfo.xml.tmpA1b2C3",
        "tmp/GlobalAnaDBDesc.xml.tmpZZZZZZ",
        "tmp/GlobalNotInstrumentedInfo.xml.tmp000000",
        "tmp/GlobalAnaDBDesc.xml.idx.tmpabcdef",
        "tmp/GlobalAnnoInfo.xml.rewrite.tmpR3wr1t",
        "tmp/CovReport.xml.tmpQwErTy",
        "tmp/MetaInfos.xml.tmp9x9x9x",
        "tmp/ModelAnalysis.xml.tmpM0d3lA",
        "tmp/GDInfo.txt.tmpg0G0g0",
        "tmp/rc_filter.tmpRcRcRc",
        "tmp/covreports/DataFiles/zocinfo.txt.tmpz0c1nf",
        "tmp/covreports/DataFiles/tmp/GlobalAnnoInfo.xml.tmpk3pt00",
        "tmp/filter/Mapping.xml.tmpm4pp1n",
        "tmp/covreport/source/rc_filter_c1.html.tmpP4g3s0",
        "src/filter.c.tmpS0urc3",
        "src/filter.c.bak.tmpB4ckup",
    };
    const std::vector<std::string> kept = {
        "tmp/GlobalAnnoInfo.xml.tmp12345",
        "tmp/GlobalAnnoInfo.xml.tmp1234567",
        "tmp/GlobalAnnoInfo.xml.old",
        "tmp/notes.txt.tmpABCDEF",
        "tmp/CovReport.xml.tmpABC-EF",
        "tmp/filter/notes.xml.tmpABCDEF",
        "src/monitor.c.tmpABCDEF",
        "src/monitor.c.bak.tmpABCDEF",
        "src/filter.h.tmpABCDEF",
        "src/filter.c.orig",
        "tmp/covreport/source/notes.html.tmpABCDEF",
    };
    for (const std::string& name : stale) {
        writeFile(example.path() + "/" + name, "cut short");
    }
    for (const std::string& name : kept) {
        writeFile(example.path() + "/" + name, "keep");
    }
    // reportgen writing the report while the unit runs: its temporary file is locked.
    const std::string running = tmp + "/CovReport.xml.tmpRuNnInG";
    writeFile(running, "being written");
    const int held = open(running.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, flock(held, LOCK_EX));

    const ProcessResult run = example.annotate("filter");
    close(held);
    ASSERT_EQ(0, run.status) << describeRun(run);
    for (const std::string& name : stale) {
        EXPECT_FALSE(fileExists(example.path() + "/" + name)) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_EQ("keep", readFile(example.path() + "/" + name)) << name;
    }
    EXPECT_EQ("being written", readFile(running));
}

// strace shows, for every file renamed into place by annotool, goalgen and reportgen, an fsync of
// the temporary file before the rename and one of the target's folder after it, in the same
// process.
TEST(KeptFilesOnDisk, SyncedBeforeTheRenameFolderAfter)
{
    if (access("/usr/bin/strace", X_OK) != 0) {
        GTEST_SKIP() << "strace is not installed";
    }
    Example example;
    // One trace file per step and process (<step>.<pid>): lines of processes running at the same
    // time would otherwise be split.
    const std::string traces = example.path() + "/traces";
    makeEmptyFolder(traces);
    const auto tracer = [&traces](const std::string& step) {
        return "/usr/bin/strace -ff -y -qq -e trace=fsync,rename,renameat,renameat2 -o " + traces +
               "/" + step + " ";
    };
    // The example's three units, the test application and the report, as a user runs them.
    // LeakSanitizer cannot run under ptrace: the sanitizer build's programs run without it.
    std::string script = "set -e\ncd " + example.path() +
                         "\nASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"\n"
                         "export ASAN_OPTIONS\n";
    for (const std::string unit : {"filter", "monitor", "control"}) {
        script += tracer(unit);
        for (const std::string& word : example.command(unit)) {
            script += "'" + word + "' ";
        }
        script += "\n";
    }
    script +=
        "gcc -O1 -Isrc -o tank_tests src/filter.c src/monitor.c src/control.c test/tank_tests.c\n"
        "./tank_tests\n" +
        tracer("report") + "/bin/sh tmp/call8_covreportxml.sh\n";
    writeFile(example.path() + "/run.sh", script);
    const ProcessResult run = runProcess({"/bin/sh", example.path() + "/run.sh"});
    ASSERT_EQ(0, run.status) << describeRun(run)
                             << readFile(example.temp() + "/out8_covreportxml.txt");

    // Either fsync(fd<path>) or rename("from", "to"), each on a line of its own.
    const std::regex syncLine("^fsync\\([0-9]+<([^>]*)>\\) += 0");
    const std::regex renameLine("^rename\\(\"([^\"]*)\", \"([^\"]*)\"\\) += 0");
    std::set<std::string> renamed;
    std::vector<std::string> failures;
    for (const std::string& name : folderEntries(traces)) {
        std::istringstream lines(readFile(traces + "/" + name));
        std::vector<std::string> synced; // the paths synced so far by this process
        std::vector<std::pair<std::string, size_t>> renames; // target, syncs before it
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (std::regex_search(line, match, syncLine)) {
                synced.push_back(match[1]);
            } else if (std::regex_search(line, match, renameLine)) {
                const std::string from = match[1];
                if (std::find(synced.begin(), synced.end(), from) == synced.end()) {
                    failures.push_back(from + " not synced before its rename");
                }
                renames.emplace_back(match[2], synced.size());
            }
        }
        for (const auto& [target, at] : renames) {
            const std::string folder = fs::path(target).parent_path().string();
            if (std::find(synced.begin() + static_cast<long>(at), synced.end(), folder) ==
                synced.end()) {
                failures.push_back(target + ": folder not synced after the rename");
            }
            renamed.insert(fs::path(target).filename().string());
        }
    }
    EXPECT_EQ(std::vector<std::string>{}, failures);
    for (const std::string name :
         {"filter.c", "filter.c.bak", "control.c", "control.c.bak", "GlobalAnnoInfo.xml",
          "GlobalAnaDBDesc.xml", "GlobalNotInstrumentedInfo.xml", "GlobalAnnoInfo.xml.idx",
          "GDInfo.txt", "CovReport.xml"}) {
        EXPECT_EQ(1u, renamed.count(name)) << name;
    }
}
