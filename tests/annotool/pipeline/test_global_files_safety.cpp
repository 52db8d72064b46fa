// The global files of the -codecov road on the shipped example, run with the real programs: the
// fast in-place append writes the bytes of the full merge, an interrupted unit annotated again
// after restoring its source gives the uninterrupted report, a full disk loses no earlier unit's
// data, and units annotated at the same time give the serial report.
#include "test_files.h"
#include "test_process.h"
#include "test_xml.h"

#include <goalcov/xml_namespaces.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

typedef std::vector<std::string> Texts;

const std::string kExample = std::string(GOALCOV_SOURCE_DIR) + "/examples/tank";
const char* const kUnits[] = {"filter", "monitor", "control"};
const char* const kGoalBlockMarker = "/* Declaration of new goal variables. */";
const char* const kGlobalFiles[] = {"GlobalAnnoInfo.xml", "GlobalAnaDBDesc.xml",
                                    "GlobalNotInstrumentedInfo.xml"};

// One base folder holding a fresh copy of the example.
class ExampleBase
{
public:
    explicit ExampleBase(const std::string& base) : base_(base)
    {
        fs::remove_all(base_);
        fs::create_directories(base_);
        fs::copy(kExample, base_, fs::copy_options::recursive);
    }

    const std::string& path() const { return base_; }
    std::string temp() const { return base_ + "/tmp"; }
    std::string source(const std::string& unit) const { return base_ + "/src/" + unit + ".c"; }

    ProcessResult annotate(const std::string& unit,
                           const std::string& programs = programFolder()) const
    {
        ProcessOptions options;
        options.folder = base_;
        return runProcess({programs + "/annotool", base_, "-codecov", "gcc", "-O1",
                           "-I" + base_ + "/src", "-c", source(unit)},
                          options);
    }

    // annotate under strace with its options (output, syscalls to trace or faults to inject).
    ProcessResult annotateTraced(const std::string& unit,
                                 const std::vector<std::string>& straceOptions) const
    {
        // The leak check of a sanitizer build cannot run under a tracer.
        std::vector<std::string> environment = {"ASAN_OPTIONS=detect_leaks=0"};
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::string(*entry).compare(0, 13, "ASAN_OPTIONS=") != 0) {
                environment.push_back(*entry);
            }
        }
        ProcessOptions options;
        options.folder = base_;
        options.environment = &environment;
        std::vector<std::string> command = {"/usr/bin/strace", "-f", "-qq"};
        command.insert(command.end(), straceOptions.begin(), straceOptions.end());
        command.insert(command.end(), {programFolder() + "/annotool", base_, "-codecov", "gcc",
                                       "-O1", "-I" + base_ + "/src", "-c", source(unit)});
        return runProcess(command, options);
    }

    // The road back after any interruption: the original source from S.bak, then annotate again.
    ProcessResult annotateAgain(const std::string& unit) const
    {
        if (readFile(source(unit)).find(kGoalBlockMarker) != std::string::npos) {
            fs::copy_file(source(unit) + ".bak", source(unit),
                          fs::copy_options::overwrite_existing);
        }
        return annotate(unit);
    }

    // Builds and runs the test application, runs reportgen's script and returns the example's
    // coverage summary with the coverage item numbers (which may differ between runs) left out,
    // its lines sorted (the subsystems follow the order in which units were annotated).
    std::string report() const
    {
        ProcessOptions options;
        options.folder = base_;
        std::vector<std::string> link = {"/usr/bin/gcc", "-o", "tank_tests"};
        for (const std::string source :
             {"src/filter.c", "src/monitor.c", "src/control.c", "test/tank_tests.c"}) {
            const std::string object = fs::path(source).stem().string() + ".o";
            const ProcessResult compiled = runProcess(
                {"/usr/bin/gcc", "-O1", "-I", "src", "-c", source, "-o", object}, options);
            if (compiled.status != 0) {
                return "compile " + source + ": " + describeRun(compiled);
            }
            link.push_back(object);
        }
        fs::remove(base_ + "/coverage.txt");
        fs::remove(base_ + "/zocinfo.txt");
        for (const std::vector<std::string>& step :
             {link, std::vector<std::string>{base_ + "/tank_tests"},
              std::vector<std::string>{"/bin/sh", temp() + "/call8_covreportxml.sh"}}) {
            const ProcessResult run = runProcess(step, options);
            if (run.status != 0) {
                return step.front() + ": " + describeRun(run) +
                       readFile(temp() + "/out8_covreportxml.txt");
            }
        }
        const ProcessResult summary =
            runProcess({"/usr/bin/xsltproc", "--nonet",
                        std::string(GOALCOV_SOURCE_DIR) + "/examples/coverage_summary.xsl",
                        temp() + "/CovReport.xml"});
        if (summary.status != 0) {
            return "summary: " + describeRun(summary);
        }
        const std::string text =
            std::regex_replace(summary.out, std::regex("\\(([A-Z]+):[0-9]+:"), "($1:#:");
        std::istringstream lines(text);
        Texts sorted;
        for (std::string line; std::getline(lines, line);) {
            sorted.push_back(line);
        }
        std::sort(sorted.begin(), sorted.end());
        std::string joined;
        for (const std::string& line : sorted) {
            joined += line + "\n";
        }
        return joined;
    }

    // How often each unit's data is in the global files: items per report copy in the annotation,
    // subsystems and goals in the databank.
    std::string globalCounts() const
    {
        XmlDocument annotation(temp() + "/GlobalAnnoInfo.xml");
        XmlDocument databank(temp() + "/GlobalAnaDBDesc.xml");
        if (!annotation.ok() || !databank.ok()) {
            return "unreadable global file";
        }
        annotation.bind("ca", BaseNamespaceUri);
        databank.bind("ad", AnalysisDatabankNamespaceUri);
        std::string counts;
        for (const char* unit : kUnits) {
            counts +=
                std::string(unit) + ": items " +
                std::to_string(annotation.count("//ca:Info[ca:Position/@srcFile='rc_" +
                                                std::string(unit) + "']")) +
                ", databank items " +
                std::to_string(databank.count("//ad:TestCases/*/ad:Info[contains(@srcFile, '/" +
                                              std::string(unit) + ".c')]")) +
                ", subsystems " +
                std::to_string(databank.count("//ad:Subsystem[starts-with(@tlPath, '" +
                                              std::string(unit) + "')]")) +
                "\n";
        }
        counts += "goals " + std::to_string(databank.count("//ad:Goal"));
        return counts;
    }

private:
    std::string base_;
};

// The report and global file counts of an uninterrupted serial run, made once.
class GlobalFilesSafety : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        top_ = new TempDir("goalcov_global_");
        ExampleBase serial(top_->file("serial"));
        for (const char* unit : kUnits) {
            const ProcessResult run = serial.annotate(unit);
            if (run.status != 0) {
                serialFailure_ = describeRun(run);
                return;
            }
        }
        serialReport_ = serial.report();
        serialCounts_ = serial.globalCounts();
    }
    static void TearDownTestSuite()
    {
        delete top_;
        top_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ("", serialFailure_);
        ASSERT_NE(std::string::npos, serialReport_.find("overall                   50 of 58 (86%)"))
            << serialReport_;
    }

    // A program folder like the build's, with goalgen replaced by script.
    static std::string programsWithGoalgen(const std::string& folder, const std::string& script)
    {
        fs::create_directories(folder);
        for (const fs::directory_entry& entry : fs::directory_iterator(programFolder())) {
            const std::string name = entry.path().filename().string();
            if (name != "goalgen") {
                fs::create_symlink(entry.path(), folder + "/" + name);
            }
        }
        writeFile(folder + "/goalgen", script, true);
        return folder;
    }

    static TempDir* top_;
    static std::string serialFailure_;
    static std::string serialReport_;
    static std::string serialCounts_;
};

TempDir* GlobalFilesSafety::top_ = nullptr;
std::string GlobalFilesSafety::serialFailure_;
std::string GlobalFilesSafety::serialReport_;
std::string GlobalFilesSafety::serialCounts_;

// Without the summaries every unit takes the full merge; with a temp folder copied before every
// unit (new inodes) the summaries are checked against the files' bytes. All roads must write the
// same bytes, also where the base folder's name holds a letter outside ASCII.
TEST_F(GlobalFilesSafety, InPlaceAppendWritesTheBytesOfTheFullMerge)
{
    for (const std::string name : {"plain", "t\xC3\xA4nk"}) {
        Texts fast;
        for (const std::string road : {"summaries", "none", "copied"}) {
            ExampleBase base(top_->file(name));
            for (const char* unit : kUnits) {
                if (road == "none") {
                    for (const char* file : kGlobalFiles) {
                        fs::remove(base.temp() + "/" + file + ".idx");
                    }
                } else if (road == "copied" && fs::exists(base.temp())) {
                    fs::copy(base.temp(), base.temp() + ".copy", fs::copy_options::recursive);
                    fs::remove_all(base.temp());
                    fs::rename(base.temp() + ".copy", base.temp());
                }
                const ProcessResult run = base.annotate(unit);
                ASSERT_EQ(0, run.status) << describeRun(run);
            }
            for (std::size_t i = 0; i < std::size(kGlobalFiles); ++i) {
                const std::string text = readFile(base.temp() + "/" + kGlobalFiles[i]);
                if (road == "summaries") {
                    fast.push_back(text);
                } else {
                    EXPECT_EQ(fast[i], text) << name << " " << road << " " << kGlobalFiles[i];
                }
            }
        }
    }
}

// annotool stopped right after goalgen (killed by a goalgen stand-in that runs the real one
// first) and right after the databank merge (a folder where the first report script goes makes
// it stop there); the road back gives the report of an uninterrupted run.
TEST_F(GlobalFilesSafety, InterruptedUnitAnnotatedAgainGivesTheUninterruptedReport)
{
    const std::string killer = "#!/bin/sh\n\"" + programFolder() +
                               "/goalgen\" \"$@\" || exit $?\n"
                               "p=$$\n"
                               "while [ \"$p\" -gt 1 ]; do\n"
                               "  p=$(sed 's/.*) [A-Za-z] \\([0-9]*\\).*/\\1/' /proc/$p/stat)\n"
                               "  [ \"$(cat /proc/$p/comm)\" = annotool ] && exec kill -9 \"$p\"\n"
                               "done\n"
                               "exit 99\n";
    const std::string programs = programsWithGoalgen(top_->file("killing_goalgen"), killer);
    for (const std::string stop : {"after goalgen", "after databank merge"}) {
        ExampleBase base(top_->file("interrupted"));
        ASSERT_EQ(0, base.annotate("filter").status);
        ProcessResult stopped;
        if (stop == "after goalgen") {
            stopped = base.annotate("monitor", programs);
            EXPECT_EQ(SIGKILL, stopped.signal) << describeRun(stopped);
        } else {
            fs::remove(base.temp() + "/call8_covreportxml.sh");
            fs::create_directories(base.temp() + "/call8_covreportxml.sh");
            stopped = base.annotate("monitor");
            EXPECT_EQ(1, stopped.status) << describeRun(stopped);
            fs::remove(base.temp() + "/call8_covreportxml.sh");
        }
        EXPECT_NE(std::string::npos, readFile(base.source("monitor")).find(kGoalBlockMarker))
            << stop;
        const ProcessResult control = base.annotate("control");
        ASSERT_EQ(0, control.status) << describeRun(control);

        const ProcessResult refused = base.annotate("monitor");
        EXPECT_EQ(1, refused.status) << stop;
        EXPECT_NE(std::string::npos,
                  refused.err.find("restore its original code before annotating it again"));
        const ProcessResult again = base.annotateAgain("monitor");
        ASSERT_EQ(0, again.status) << describeRun(again);
        EXPECT_EQ(serialCounts_, base.globalCounts()) << stop;
        EXPECT_EQ(serialReport_, base.report()) << stop;
    }
}

// Every unit may be annotated again: each time its data replaces the earlier one.
TEST_F(GlobalFilesSafety, EveryUnitAnnotatedAgainIsCountedOnce)
{
    ExampleBase base(top_->file("again"));
    for (const char* unit : kUnits) {
        ASSERT_EQ(0, base.annotate(unit).status);
    }
    for (const char* unit : {"filter", "control", "filter", "monitor"}) {
        const ProcessResult again = base.annotateAgain(unit);
        ASSERT_EQ(0, again.status) << unit << describeRun(again);
        EXPECT_EQ(serialCounts_, base.globalCounts()) << unit;
    }
    EXPECT_EQ(serialReport_, base.report());
}

// Two entries whose evaluation functions give one unit id ("filter"): the second source is refused
// before anything changes, whether the global annotation is read through its summary or parsed;
// an id attribute tells them apart, and the first unit can still be annotated again.
TEST_F(GlobalFilesSafety, UnitIdOfAnotherSourceIsRefused)
{
    const char* const kTouched[] = {
        "GlobalAnnoInfo.xml", "GlobalAnaDBDesc.xml", "GlobalNotInstrumentedInfo.xml",
        "GDInfo.txt",         "rc_filter",           "filter/AnnoInfo.xml"};
    for (const std::string road : {"summaries", "none"}) {
        ExampleBase base(top_->file("clash"));
        const std::string settings = base.path() + "/ODCodeAnnotation.xml";
        const std::string clashing =
            replaceAll(readFile(settings), "tu_eval_function=\"monitor_evaluate\"",
                       "tu_eval_function=\"filter_monitor_evaluate\"");
        writeFile(settings, clashing);
        ASSERT_EQ(0, base.annotate("filter").status);
        if (road == "none") {
            for (const char* file : kGlobalFiles) {
                fs::remove(base.temp() + "/" + file + ".idx");
            }
        }
        std::map<std::string, std::string> before;
        for (const char* name : kTouched) {
            before[name] = readFile(base.temp() + "/" + name);
        }
        const std::string original = readFile(base.source("monitor"));

        const ProcessResult refused = base.annotate("monitor");
        EXPECT_EQ(1, refused.status) << road << describeRun(refused);
        EXPECT_NE(std::string::npos,
                  refused.err.find("Translation unit id filter of file " + base.source("monitor") +
                                   " is already the id of file " + base.source("filter") +
                                   "; an id attribute in the File entry of either tells them "
                                   "apart\n"))
            << road << refused.err;
        EXPECT_NE(std::string::npos,
                  refused.err.find("\nError when reading settings file for code coverage "
                                   "annotation!\n"));
        EXPECT_EQ(original, readFile(base.source("monitor"))) << road;
        EXPECT_FALSE(fs::exists(base.source("monitor") + ".bak")) << road;
        for (const char* name : kTouched) {
            EXPECT_EQ(before[name], readFile(base.temp() + "/" + name)) << road << " " << name;
        }

        writeFile(settings, replaceAll(clashing, "tu_eval_function=\"filter_monitor_evaluate\"",
                                       "tu_eval_function=\"filter_monitor_evaluate\" id=\"2\""));
        const ProcessResult apart = base.annotate("monitor");
        ASSERT_EQ(0, apart.status) << road << describeRun(apart);
        const ProcessResult again = base.annotateAgain("filter");
        ASSERT_EQ(0, again.status) << road << describeRun(again);
        XmlDocument annotation(base.temp() + "/GlobalAnnoInfo.xml");
        annotation.bind("ca", BaseNamespaceUri);
        // Each report copy name holds its own source's items, all of them.
        for (const std::string unit : {"filter", "monitor"}) {
            const std::string items = "//ca:Info[ca:Position/@srcFile='rc_" +
                                      (unit == "filter" ? unit : unit + "_c2") + "']";
            EXPECT_EQ(0, annotation.count(items + "[@srcFile!='" + base.source(unit) + "']"));
            EXPECT_EQ(annotation.count("//ca:Info[@srcFile='" + base.source(unit) + "']"),
                      annotation.count(items))
                << road << " " << unit;
            EXPECT_GT(annotation.count(items), 0) << road << " " << unit;
        }
        const std::string filterCounts = serialCounts_.substr(0, serialCounts_.find("monitor:"));
        EXPECT_EQ(filterCounts, base.globalCounts().substr(0, filterCounts.size())) << road;
    }
}

// A record of an interrupted write that does not belong to the global file beside it (junk in
// the earlier format, as a stale copy from another folder looks) is set aside with a message, and
// a summary whose numbers were edited with its identity line kept is read as none: the next unit
// ends with 0 and the report is the serial one.
TEST_F(GlobalFilesSafety, ForeignRecordsAndEditedSummariesLoseNoUnit)
{
    for (const std::string change : {"junk undo record", "summary numbers lowered"}) {
        ExampleBase base(top_->file("foreign"));
        ASSERT_EQ(0, base.annotate("filter").status);
        ASSERT_EQ(0, base.annotate("monitor").status);
        const std::string record = base.temp() + "/GlobalAnaDBDesc.xml.undo";
        if (change == "junk undo record") {
            writeFile(record, "goalcov-undo 1\n100\nJUNK");
        } else {
            for (const char* file : {"GlobalAnnoInfo.xml", "GlobalAnaDBDesc.xml"}) {
                const std::string summary = base.temp() + "/" + file + ".idx";
                const std::string text = readFile(summary);
                const std::string lowered =
                    std::regex_replace(text, std::regex("\nmax [0-9]+\n"), "\nmax 1\n");
                ASSERT_NE(text, lowered) << file;
                writeFile(summary, lowered);
            }
        }
        const ProcessResult control = base.annotate("control");
        ASSERT_EQ(0, control.status) << change << describeRun(control);
        if (change == "junk undo record") {
            EXPECT_NE(std::string::npos, control.err.find("Ignored record " + record + " "))
                << control.err;
            EXPECT_EQ("goalcov-undo 1\n100\nJUNK", readFile(record + ".rejected"));
            EXPECT_FALSE(fs::exists(record));
        }
        EXPECT_EQ(serialCounts_, base.globalCounts()) << change;
        EXPECT_EQ(serialReport_, base.report()) << change;
    }
}

// An append in place syncs the global file before it removes its record: after a power loss a
// record is there whenever the file may be torn.
TEST_F(GlobalFilesSafety, AppendSyncsTheFileBeforeItDropsItsRecord)
{
    ExampleBase base(top_->file("synced"));
    ASSERT_EQ(0, base.annotate("filter").status);
    ASSERT_EQ(0, base.annotate("monitor").status);
    const std::string trace = top_->file("synced.trace");
    const ProcessResult run = base.annotateTraced(
        "control", {"-y", "-o", trace, "-e",
                    "trace=fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat"});
    ASSERT_EQ(0, run.status) << describeRun(run);
    // Per global file: its record made, then the file synced.
    std::map<std::string, int> state;
    int dropped = 0;
    std::istringstream lines(readFile(trace));
    const std::regex made("rename[a-z0-9]*\\(.*\"([^\"]*)\\.(undo|shift)\"\\) = 0");
    const std::regex synced("f(data)?sync\\([0-9]+<([^>]*)>\\) = 0");
    const std::regex removed("unlink[a-z]*\\(.*\"([^\"]*)\\.(undo|shift)\"(, 0)?\\) = 0");
    for (std::string line; std::getline(lines, line);) {
        std::smatch found;
        if (std::regex_search(line, found, made)) {
            state[found[1]] = 1;
        } else if (std::regex_search(line, found, synced) && state[found[2]] == 1) {
            state[found[2]] = 2;
        } else if (std::regex_search(line, found, removed)) {
            ++dropped;
            EXPECT_EQ(2, state[found[1]]) << line;
            state[found[1]] = 0;
        }
    }
    EXPECT_GE(dropped, 2);
    EXPECT_EQ(serialCounts_, base.globalCounts());
}

// The sync of the temp folder right after the record of an in-place append was renamed into place
// fails (EIO), for either global file: the run writes the file whole instead or ends non-zero, and
// leaves no record that the next unit's run could apply; the report is the serial one.
TEST_F(GlobalFilesSafety, FailedSyncAfterTheRecordLeavesNoRecord)
{
    if (access("/usr/bin/strace", X_OK) != 0) {
        GTEST_SKIP() << "strace is not installed";
    }
    for (const std::string global : {"GlobalAnnoInfo.xml", "GlobalAnaDBDesc.xml"}) {
        // Which of its own syncs annotool makes right after the record's rename, counted in a run
        // traced with one trace file per process.
        ExampleBase counted(top_->file("counted"));
        ASSERT_EQ(0, counted.annotate("filter").status);
        const std::string traces = top_->file("counted.trace");
        const ProcessResult traced = counted.annotateTraced(
            "monitor", {"-ff", "-y", "-o", traces, "-e", "trace=fsync,rename,renameat,renameat2"});
        ASSERT_EQ(0, traced.status) << describeRun(traced);
        int syncAfterRecord = 0;
        for (const std::string& name : folderEntries(top_->path())) {
            if (name.compare(0, 14, "counted.trace.") != 0) {
                continue;
            }
            std::istringstream lines(readFile(top_->file(name)));
            int syncs = 0;
            bool renamed = false;
            for (std::string line; std::getline(lines, line) && syncAfterRecord == 0;) {
                if (line.compare(0, 6, "fsync(") == 0) {
                    ++syncs;
                    syncAfterRecord = renamed ? syncs : 0;
                } else if (line.compare(0, 6, "rename") == 0 && line.size() > 4 &&
                           line.compare(line.size() - 4, 4, " = 0") == 0) {
                    for (const char* suffix : {".undo\")", ".shift\")"}) {
                        renamed = renamed || line.find("\"" + counted.temp() + "/" + global +
                                                       suffix) != std::string::npos;
                    }
                }
            }
            fs::remove(top_->file(name));
        }
        ASSERT_GT(syncAfterRecord, 0) << global;

        ExampleBase base(top_->file("failed_sync"));
        ASSERT_EQ(0, base.annotate("filter").status);
        const ProcessResult faulted = base.annotateTraced(
            "monitor", {"-o", "/dev/null", "-e",
                        "inject=fsync:error=EIO:when=" + std::to_string(syncAfterRecord)});
        for (const char* suffix : {".undo", ".shift"}) {
            EXPECT_FALSE(fs::exists(base.temp() + "/" + global + suffix))
                << global << suffix << describeRun(faulted);
        }
        if (faulted.status != 0) {
            EXPECT_EQ(1, faulted.status) << global << describeRun(faulted);
            const ProcessResult again = base.annotateAgain("monitor");
            ASSERT_EQ(0, again.status) << global << describeRun(again);
        }
        const ProcessResult next = base.annotate("control");
        ASSERT_EQ(0, next.status) << global << describeRun(next);
        EXPECT_EQ("", next.err) << global;
        EXPECT_EQ(serialCounts_, base.globalCounts()) << global;
        EXPECT_EQ(serialReport_, base.report()) << global;
    }
}

// The last unit annotated as on a full disk: annotool and the tools it starts cannot make a file
// grow past a limit, at fill levels from the unit's own files to the sizes of the global files and
// beyond (the compiler, whose probe output is large, runs through a stand-in that lifts the
// limit). A failure never ends with 0, the earlier units' data stays whole and no temporary file
// is left; a run with space then gives the full report.
TEST_F(GlobalFilesSafety, FullDiskLosesNoEarlierUnit)
{
    const std::string compilers = top_->file("compilers");
    fs::create_directories(compilers);
    writeFile(compilers + "/gcc", "#!/bin/sh\nulimit -S -f unlimited\nexec /usr/bin/gcc \"$@\"\n",
              true);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        environment.push_back(
            text.compare(0, 5, "PATH=") == 0 ? "PATH=" + compilers + ":" + text.substr(5) : text);
    }

    ExampleBase first(top_->file("sizes"));
    ASSERT_EQ(0, first.annotate("filter").status);
    ASSERT_EQ(0, first.annotate("monitor").status);
    const std::string earlierCounts = first.globalCounts();
    std::vector<long> levels = {1024, 4096};
    for (const char* name : kGlobalFiles) {
        const long size = static_cast<long>(readFile(first.temp() + "/" + name).size());
        levels.insert(levels.end(), {size + 600, size + 2000, size + 4500, size + 9000});
    }
    int failures = 0;
    for (const long limit : levels) {
        ExampleBase base(top_->file("full"));
        ASSERT_EQ(0, base.annotate("filter").status);
        ASSERT_EQ(0, base.annotate("monitor").status);
        ProcessOptions options;
        options.folder = base.path();
        options.environment = &environment;
        // The shell's limit counts blocks of 512 bytes; an ignored SIGXFSZ makes writes fail.
        const ProcessResult limited = runProcess(
            {"/bin/sh", "-c",
             "trap '' XFSZ; ulimit -S -f " + std::to_string(limit / 512) + "; exec \"$0\" \"$@\"",
             programFolder() + "/annotool", base.path(), "-codecov", "gcc", "-O1",
             "-I" + base.path() + "/src", "-c", base.source("control")},
            options);
        const std::string counts = base.globalCounts();
        if (limited.status == 0) {
            EXPECT_EQ(serialCounts_, counts) << limit;
            EXPECT_NE(std::string::npos, readFile(base.source("control")).find(kGoalBlockMarker))
                << limit;
        } else {
            ++failures;
            EXPECT_EQ(1, limited.status) << limit << describeRun(limited);
            for (const std::string unit : {"filter", "monitor"}) {
                const std::string::size_type at = counts.find(unit + ":");
                const std::string line = at == std::string::npos
                                             ? "no " + unit
                                             : counts.substr(at, counts.find('\n', at) - at);
                EXPECT_NE(std::string::npos, earlierCounts.find(line + "\n")) << limit << "\n"
                                                                              << counts;
            }
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(base.temp())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.find(".tmp") == std::string::npos &&
                        name.find(".undo") == std::string::npos &&
                        name.find(".shift") == std::string::npos)
                << limit << entry.path();
        }
        const ProcessResult again = base.annotateAgain("control");
        ASSERT_EQ(0, again.status) << limit << describeRun(again);
        EXPECT_EQ(serialCounts_, base.globalCounts()) << limit;
        EXPECT_EQ(serialReport_, base.report()) << limit;
    }
    // The levels reach from the unit's own files to a disk with space enough.
    EXPECT_GT(failures, 3);
    EXPECT_LT(failures, static_cast<int>(levels.size()));
}

// The example's units started all at once as background processes, several rounds: each waits
// for the others, all end with 0.
TEST_F(GlobalFilesSafety, UnitsAnnotatedAtTheSameTimeGiveTheSerialReport)
{
    for (int round = 0; round < 4; ++round) {
        ExampleBase base(top_->file("parallel"));
        std::string script = "cd \"$1\" || exit 9\n";
        for (const char* unit : kUnits) {
            script += "\"$2/annotool\" \"$1\" -codecov gcc -O1 -I\"$1/src\" -c \"$1/src/" +
                      std::string(unit) + ".c\" >\"$1/" + unit + ".log\" 2>&1 & " + unit + "=$!\n";
        }
        for (const char* unit : kUnits) {
            script += "wait $" + std::string(unit) + "; echo " + unit + " $?\n";
        }
        const ProcessResult run =
            runProcess({"/bin/sh", "-c", script, "sh", base.path(), programFolder()});
        ASSERT_EQ(0, run.status) << describeRun(run);
        EXPECT_EQ("filter 0\nmonitor 0\ncontrol 0\n", run.out)
            << round << readFile(base.path() + "/filter.log")
            << readFile(base.path() + "/monitor.log") << readFile(base.path() + "/control.log");
        EXPECT_EQ(serialCounts_, base.globalCounts()) << round;
        EXPECT_EQ(serialReport_, base.report()) << round;
    }
}

} // namespace
