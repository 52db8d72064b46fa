// reportgen run end to end as a child process: arguments, input checks, the whole report, and
// the failures a user sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "support_fixtures.h"

namespace {

// A folder holding the four input files of a normal run.
struct RunFolder
{
    TempDir dir;
    RunFolder()
    {
        for (const char* name : {"databank.xml", "MetaInfos.xml", "coverage.txt", "zocinfo.txt"})
            writeFile(dir.file(name), readFixture(name));
    }
    std::vector<std::string> args(const std::string& report = "CovReport.xml") const
    {
        return {"databank.xml", "MetaInfos.xml", report, "coverage.txt", "zocinfo.txt"};
    }
    RunResult run(const std::vector<std::string>& arguments) const
    {
        return runReportgen(arguments, dir.path());
    }
};

struct stat statusOf(const std::string& path)
{
    struct stat status
    {
    };
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status;
}

bool isLink(const std::string& path)
{
    struct stat status
    {
    };
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string minimalDatabank(const std::string& data)
{
    return withNamespaces("<ad:AnalysisDatabank xmlns:ad=\"@AD_NS@\"><ad:Data>" + data +
                          "</ad:Data></ad:AnalysisDatabank>\n");
}

} // namespace

TEST(ReportgenRun, WritesTheWholeReport)
{
    RunFolder folder;
    const RunResult result = folder.run(folder.args());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Subsystem\nSubsystem\nSubsystem\n");
    EXPECT_EQ(result.err, "");
    const std::string expected = canonicalXml(readFixture("expected_report.xml"));
    ASSERT_NE(expected, "");
    EXPECT_EQ(canonicalXml(readFile(folder.dir.file("CovReport.xml"))), expected);
}

TEST(ReportgenRun, WrongArgumentCount)
{
    RunFolder folder;
    for (const auto& args : wrongArgumentCounts(folder.args())) {
        const RunResult result = folder.run(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Parameter error.\n");
        EXPECT_EQ(result.out, "");
    }
    struct stat status;
    EXPECT_NE(stat(folder.dir.file("CovReport.xml").c_str(), &status), 0);
}

TEST(ReportgenRun, ReportsTheFirstMissingInputInCheckOrder)
{
    for (const MissingInputCase& row : missingInputCases()) {
        RunFolder folder;
        for (const char* name : row.missing)
            ::remove(folder.dir.file(name).c_str());
        const RunResult result = folder.run(folder.args());
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.err, std::string("File ") + row.reported + " does not exist\n");
    }
}

TEST(ReportgenRun, EmptyInputsStillReport)
{
    RunFolder folder;
    writeFile(folder.dir.file("empty.xml"), minimalDatabank(""));
    writeFile(folder.dir.file("coverage.txt"), "");
    writeFile(folder.dir.file("zocinfo.txt"), "");
    const RunResult written =
        folder.run({"empty.xml", "MetaInfos.xml", "CovReport.xml", "coverage.txt", "zocinfo.txt"});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "");
    XmlProbe probe(folder.dir.file("CovReport.xml"));
    EXPECT_EQ(probe.count("//ar:DetailedResults/*"), 0);
    EXPECT_EQ(probe.count("/ar:AnalysisReport/ar:MetaInfos"), 3);
}

// A text input that cannot be opened (a socket) reads as empty after a warning naming it; one
// whose reading fails once it is open (a folder, an I/O error) ends the run with 255 and leaves
// no report.
TEST(ReportgenRun, UnreadableTextInputs)
{
    const char* const mem = "/proc/self/mem"; // opens, but its first page reads as an I/O error
    struct Row
    {
        const char* file;  // the argument replaced
        const char* input; // "socket", "folder", or a path given as the argument
        int status;
        std::string err;
    } rows[] = {
        {"zocinfo.txt", "socket", 0,
         "Warning: cannot open file zocinfo.txt: No such device or address; read as empty\n"},
        {"coverage.txt", "socket", 0,
         "Warning: cannot open file coverage.txt: No such device or address; read as empty\n"},
        {"zocinfo.txt", "folder", 255,
         "Failed to evaluate testcase mapping.\nFailed to read file zocinfo.txt: Is a directory\n"},
        {"coverage.txt", "folder", 255,
         "Failed to evaluate coverage.\nFailed to read file coverage.txt: Is a directory\n"},
        {"zocinfo.txt", mem, 255,
         std::string("Failed to evaluate testcase mapping.\nFailed to read file ") + mem +
             ": Input/output error\n"},
        {"coverage.txt", mem, 255,
         std::string("Failed to evaluate coverage.\nFailed to read file ") + mem +
             ": Input/output error\n"},
    };
    for (const Row& row : rows) {
        const std::string what = std::string(row.file) + " " + row.input;
        RunFolder folder;
        std::vector<std::string> args = folder.args();
        const std::string path = folder.dir.file(row.file);
        ASSERT_EQ(::remove(path.c_str()), 0);
        if (std::string(row.input) == "folder") {
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        } else if (std::string(row.input) == "socket") {
            const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(path.size(), sizeof address.sun_path);
            std::copy(path.begin(), path.end(), address.sun_path);
            ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address),
                      0);
            close(listener);
        } else {
            std::replace(args.begin(), args.end(), std::string(row.file), std::string(row.input));
        }
        const RunResult result = folder.run(args);
        EXPECT_EQ(result.status, row.status) << what;
        EXPECT_EQ(result.err, row.err) << what;
        if (row.status != 0) {
            EXPECT_FALSE(std::filesystem::exists(folder.dir.file("CovReport.xml"))) << what;
            continue;
        }
        // As read from an empty file.
        RunFolder empty;
        writeFile(empty.dir.file(row.file), "");
        ASSERT_EQ(empty.run(empty.args()).status, 0);
        EXPECT_EQ(readFile(folder.dir.file("CovReport.xml")),
                  readFile(empty.dir.file("CovReport.xml")))
            << what;
    }
}

TEST(ReportgenRun, FailuresCarryTheirStepAndEndWith255)
{
    const std::string goalWithoutVarName =
        minimalDatabank("<ad:TestCases><ad:Div><ad:Info uid=\"TC1\"/><ad:Goal "
                        "status=\"0\"/></ad:Div></ad:TestCases>");
    struct Row
    {
        std::string databank;
        std::string templateText; // empty: the fixture
        std::string err;          // {} stands for the folder path
    } rows[] = {
        {goalWithoutVarName, "",
         "Failed to evaluate test description file.\nGoal with no varName attribute.\n"},
        {"<ad:AnalysisDatabank", "",
         "Failed to evaluate test description file.\nFailed to parse databank.xml\n"},
        {minimalDatabank("<ad:Subsystem id=\"ss1\"/><ad:Subsystem id=\"s\"><ad:Parents>"
                         "<ad:SubsystemRef refID=\"ss1\"/></ad:Parents></ad:Subsystem>"),
         "", "invalid string position\n"},
        {minimalDatabank(""), "<not xml", "Failed to parse MetaInfos.xml\n"},
    };
    for (const Row& row : rows) {
        RunFolder folder;
        writeFile(folder.dir.file("databank.xml"), row.databank);
        if (!row.templateText.empty())
            writeFile(folder.dir.file("MetaInfos.xml"), row.templateText);
        const RunResult result = folder.run(folder.args());
        EXPECT_EQ(result.status, 255);
        // libxml2 reports parse errors in detail before our own line.
        const std::string& err = result.err;
        ASSERT_GE(err.size(), row.err.size());
        EXPECT_EQ(err.substr(err.size() - row.err.size()), row.err);
        struct stat status;
        EXPECT_NE(stat(folder.dir.file("CovReport.xml").c_str(), &status), 0);
    }
}

// A databank the parser has anything to say about is read as ever: libxml2's own messages in their
// order, and where it parses, the whole report.
TEST(ReportgenRun, DatabankParserMessagesStayAsTheyAre)
{
    const std::string fixture = readFixture("databank.xml");
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = fixture;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::string failed =
        "Failed to evaluate test description file.\nFailed to parse databank.xml\n";
    struct Row
    {
        std::string databank; // empty: a folder stands there
        int status;
        std::string err;
    } rows[] = {
        {edited("version=\"1.0\"", "version=\"1.1\""), 0,
         "databank.xml:1: parser warning : Unsupported version '1.1'\n"
         "<?xml version=\"1.1\"?>\n                   ^\n"},
        {edited("<ad:Data>", "<ad:Data><y:Foo/>"), 0,
         "databank.xml:6: namespace error : Namespace prefix y on Foo is not defined\n"
         "  <ad:Data><y:Foo/>\n                 ^\n"},
        {edited("</ad:TestCases>", "</ad:TestCase>"), 255,
         "databank.xml:77: parser error : Opening and ending tag mismatch: TestCases line 37 and "
         "TestCase\n    </ad:TestCase>\n                  ^\n" +
             failed},
        {edited("</ad:AnalysisDatabank>", ""), 255,
         "databank.xml:80: parser error : Extra content at the end of the document\n\n^\n" +
             failed},
        {" ", 255,
         "databank.xml:1: parser error : Start tag expected, '<' not found\n \n ^\n" + failed},
        {"", 255,
         "I/O error : Is a directory\ndatabank.xml:1: parser error : Document is empty\n\n^\n" +
             failed},
    };
    const std::string expected = canonicalXml(readFixture("expected_report.xml"));
    for (const Row& row : rows) {
        RunFolder folder;
        const std::string path = folder.dir.file("databank.xml");
        if (row.databank.empty()) {
            ::remove(path.c_str());
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        } else {
            writeFile(path, row.databank);
        }
        const RunResult result = folder.run(folder.args());
        EXPECT_EQ(result.status, row.status) << row.databank;
        EXPECT_EQ(result.err, row.err) << row.databank;
        if (row.status == 0) {
            EXPECT_EQ(canonicalXml(readFile(folder.dir.file("CovReport.xml"))), expected);
        }
    }
}

TEST(ReportgenRun, UnwritableReportFailsAndKeepsTheOldOne)
{
    RunFolder folder;
    ASSERT_EQ(mkdir(folder.dir.file("CovReport.xml").c_str(), 0755), 0);
    writeFile(folder.dir.file("CovReport.xml/keep"), "old");
    const RunResult intoFolder = folder.run(folder.args());
    EXPECT_EQ(intoFolder.status, 255);
    EXPECT_EQ(intoFolder.err.rfind("Failed to write report CovReport.xml: ", 0), 0u)
        << intoFolder.err;
    EXPECT_EQ(readFile(folder.dir.file("CovReport.xml/keep")), "old");

    const RunResult missing = folder.run(folder.args("nowhere/CovReport.xml"));
    EXPECT_EQ(missing.status, 255);
    EXPECT_EQ(missing.err.rfind("Failed to write report nowhere/CovReport.xml: ", 0), 0u);
}

TEST(ReportgenRun, NastyTextInputsAreReadNotFatal)
{
    RunFolder folder;
    std::string dump = "QEV_G1 3 7\r\n";
    dump += std::string("\0\x01\xff QEV_G1 9 7\n", 15);
    dump += "QEV_G1 " + std::string(100000, '7') + " 7\n";
    dump += std::string(300000, 'Q') + "\n";
    dump += "QEV_G6 -5 8\nQEV_G6 2"; // unterminated last line is dropped
    writeFile(folder.dir.file("coverage.txt"), dump);
    writeFile(folder.dir.file("zocinfo.txt"),
              "TESTCASE alpha 7\r\nTESTCASE name with blanks 8\n" + std::string(70000, 'T') + "\n");
    const RunResult result = folder.run(folder.args());
    EXPECT_EQ(result.status, 0) << result.err;
    XmlProbe probe(folder.dir.file("CovReport.xml"));
    ASSERT_TRUE(probe.ok());
    EXPECT_EQ(probe.text("//ar:Property[@id='pr1']/@status"), "reached");
    EXPECT_EQ(probe.text("//ar:Property[@id='pr1']/@testcase"), "alpha");
    // "name with blanks 8": the name is "name", the key "with"; nothing maps 8.
    EXPECT_EQ(probe.count("//ar:Property[@id='pr6']/@testcase"), 0);
    EXPECT_EQ(probe.text("//ar:Property[@id='pr6']/@status"), "reached");
}

namespace {

// Writes before, junkBytes letters without a line end, then after, in pieces: the test program
// itself must not hold the junk, its memory counts in the child's peak.
void writeWithJunk(const std::string& path, const std::string& before, size_t junkBytes,
                   const std::string& after)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    std::fwrite(before.data(), 1, before.size(), out);
    const std::string piece(1 << 20, 'j');
    for (size_t left = junkBytes; left > 0;) {
        const size_t n = std::min(left, piece.size());
        ASSERT_EQ(std::fwrite(piece.data(), 1, n, out), n);
        left -= n;
    }
    std::fwrite(after.data(), 1, after.size(), out);
    ASSERT_EQ(std::fclose(out), 0);
}

} // namespace

// One long junk line in the dump or the mapping, with or without a line end, leaves both the
// report and the peak memory as they are without it: the line is passed over, never held.
TEST(ReportgenRun, LongJunkLineCostsNoMemory)
{
    const size_t junk = 64 << 20;
    const long slackKiB = 16 << 10;
    RunFolder plain;
    const RunResult plainRun = plain.run(plain.args());
    ASSERT_EQ(plainRun.status, 0) << plainRun.err;
    const std::string report = readFile(plain.dir.file("CovReport.xml"));
    const std::string dump = readFixture("coverage.txt");
    const std::string mapping = readFixture("zocinfo.txt");
    struct Row
    {
        const char* file;
        std::string before;
        std::string after;
    } rows[] = {
        {"coverage.txt", dump, ""},
        {"coverage.txt", dump, "\n"},
        {"coverage.txt", "", "\n" + dump},
        {"coverage.txt", dump + "QEV_G1", " 2 8\n"}, // named like a goal, but longer
        {"zocinfo.txt", "", "\n" + mapping},
        {"zocinfo.txt", mapping, ""},
    };
    for (const Row& row : rows) {
        const std::string what = std::string(row.file) + " " + std::to_string(row.before.size()) +
                                 "+junk+" + std::to_string(row.after.size());
        RunFolder folder;
        writeWithJunk(folder.dir.file(row.file), row.before, junk, row.after);
        const RunResult result = folder.run(folder.args());
        ASSERT_EQ(result.status, 0) << what << ": " << result.err;
        const std::string junkReport = readFile(folder.dir.file("CovReport.xml"));
        std::filesystem::remove(folder.dir.file(row.file));
        EXPECT_TRUE(junkReport == report) << what;
        EXPECT_LE(result.peakKiB, plainRun.peakKiB + slackKiB)
            << what << ": " << result.peakKiB << " KiB against " << plainRun.peakKiB;
    }
}

// A test case's name as long as the junk costs its length once: the mapping's line is taken
// over as the name's memory, not copied.
TEST(ReportgenRun, LongTestcaseNameIsHeldOnce)
{
    const size_t name = 64 << 20;
    [[maybe_unused]] const long slackKiB = 16 << 10;
    RunFolder plain;
    const RunResult plainRun = plain.run(plain.args());
    ASSERT_EQ(plainRun.status, 0) << plainRun.err;
    const std::string report = readFile(plain.dir.file("CovReport.xml"));
    const std::string mapping = readFixture("zocinfo.txt");
    for (const char* end : {" 99\n", " 99 more\n", " 99"}) {
        RunFolder folder;
        writeWithJunk(folder.dir.file("zocinfo.txt"), mapping + "TESTCASE ", name, end);
        const RunResult result = folder.run(folder.args());
        ASSERT_EQ(result.status, 0) << result.err;
        std::filesystem::remove(folder.dir.file("zocinfo.txt"));
        EXPECT_TRUE(readFile(folder.dir.file("CovReport.xml")) == report) << end;
#ifndef __SANITIZE_ADDRESS__ // its allocator copies on realloc and keeps freed blocks a while
        EXPECT_LE(result.peakKiB, plainRun.peakKiB + long(name >> 10) + slackKiB)
            << end << ": " << result.peakKiB << " KiB against " << plainRun.peakKiB;
#endif
    }
}

// The name of a test case that reached goals costs its length once too, however many goals hold
// it and whether it must be escaped; the report shows it as a short name's run does.
TEST(ReportgenRun, LongNameOfATestcaseThatReachedGoalsIsHeldOnce)
{
    const size_t length = 8 << 20;
    [[maybe_unused]] const long slackKiB = 16 << 10;
    const std::string mapping = readFixture("zocinfo.txt");
    ASSERT_NE(mapping.find("TESTCASE alpha 7\n"), std::string::npos);
    const struct
    {
        const char* what;
        std::string unit;    // repeated to make the name
        std::string escaped; // the unit as the report writes it
    } rows[] = {
        {"plain", "x", "x"},
        {"markup and UTF-8", "\xc3\xa4&<\"z", "&#xE4;&amp;&lt;&quot;z"},
    };
    for (const auto& row : rows) {
        // "a" and the long names sort before "beta", the other name of the goals they reach.
        RunFolder shortName;
        writeFile(shortName.dir.file("zocinfo.txt"),
                  testsupport::replaceAll(mapping, "alpha", "a"));
        const RunResult shortRun = shortName.run(shortName.args());
        ASSERT_EQ(shortRun.status, 0) << shortRun.err;
        const size_t units = length / row.unit.size();
        RunFolder longName;
        {
            std::string name = "a";
            for (size_t i = 0; i < units; ++i)
                name += row.unit;
            writeFile(longName.dir.file("zocinfo.txt"),
                      testsupport::replaceAll(mapping, "alpha", name));
        }
        // Nothing big is held here: the child's peak counts this process's memory before its exec.
        const RunResult result = longName.run(longName.args());
        ASSERT_EQ(result.status, 0) << row.what << ": " << result.err;
        std::string written = "a";
        for (size_t i = 0; i < units; ++i)
            written += row.escaped;
        const std::string report = readFile(shortName.dir.file("CovReport.xml"));
        ASSERT_NE(report.find("testcase=\"a\""), std::string::npos) << row.what;
        EXPECT_TRUE(
            readFile(longName.dir.file("CovReport.xml")) ==
            testsupport::replaceAll(report, "testcase=\"a\"", "testcase=\"" + written + "\""))
            << row.what;
#ifndef __SANITIZE_ADDRESS__ // its allocator copies on realloc and keeps freed blocks a while
        EXPECT_LE(result.peakKiB, shortRun.peakKiB + long(length >> 10) + slackKiB)
            << row.what << ": " << result.peakKiB << " KiB against " << shortRun.peakKiB;
#endif
    }
}

// The report is replaced as a whole, through the link that stands at its path and with the mode
// of the file it replaces; a dangling link gets its file created where it points.
TEST(ReportgenRun, ReplacedReportKeepsLinkAndMode)
{
    RunFolder folder;
    ASSERT_EQ(folder.run(folder.args("plain.xml")).status, 0);
    const std::string expected = readFile(folder.dir.file("plain.xml"));
    ASSERT_NE(expected, "");

    ASSERT_EQ(mkdir(folder.dir.file("real").c_str(), 0755), 0);
    writeFile(folder.dir.file("real/CovReport.xml"), "old");
    ASSERT_EQ(chmod(folder.dir.file("real/CovReport.xml").c_str(), 0640), 0);
    ASSERT_EQ(symlink("real/CovReport.xml", folder.dir.file("CovReport.xml").c_str()), 0);
    ASSERT_EQ(symlink("real/New.xml", folder.dir.file("Dangling.xml").c_str()), 0);

    for (const char* report : {"CovReport.xml", "Dangling.xml"}) {
        const RunResult result = folder.run(folder.args(report));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(isLink(folder.dir.file(report))) << report;
    }
    EXPECT_EQ(readFile(folder.dir.file("real/CovReport.xml")), expected);
    EXPECT_EQ(statusOf(folder.dir.file("real/CovReport.xml")).st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(folder.dir.file("real/New.xml")), expected);
    EXPECT_EQ(entriesOf(folder.dir.file("real")),
              (std::vector<std::string>{"CovReport.xml", "New.xml"}));
}

// A writable report in a folder where no file can be created is written in place. Root creates
// files in read-only folders anyway, so as root the run drops to an unprivileged user.
TEST(ReportgenRun, WritableReportInReadOnlyFolderIsWrittenInPlace)
{
    RunFolder folder;
    ASSERT_EQ(folder.run(folder.args("plain.xml")).status, 0);
    const std::string expected = readFile(folder.dir.file("plain.xml"));
    const std::string readOnly = folder.dir.file("ro");
    ASSERT_EQ(mkdir(readOnly.c_str(), 0755), 0);
    writeFile(readOnly + "/CovReport.xml", "old");
    ASSERT_EQ(chmod((readOnly + "/CovReport.xml").c_str(), 0666), 0);
    ASSERT_EQ(chmod(readOnly.c_str(), 0555), 0);
    ASSERT_EQ(chmod(folder.dir.path().c_str(), 0755), 0);
    const ino_t inode = statusOf(readOnly + "/CovReport.xml").st_ino;

    std::vector<std::string> prefix;
    if (geteuid() == 0)
        prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    auto run = [&](std::vector<std::string> argv) {
        if (!prefix.empty())
            argv.insert(argv.begin(), prefix.begin(), prefix.end());
        testsupport::ProcessOptions options;
        options.folder = folder.dir.path();
        return testsupport::runProcess(argv, options);
    };
    // The premise: this user cannot create a file there.
    const RunResult probe = run({"/usr/bin/touch", "ro/probe"});
    if (probe.status != 1 || probe.err.find("touch:") == std::string::npos) {
        chmod(readOnly.c_str(), 0755);
        GTEST_SKIP() << "cannot run as a user that a read-only folder stops: " << probe.err;
    }

    std::vector<std::string> argv = {std::string(GOALCOV_BIN_DIR) + "/reportgen"};
    const std::vector<std::string> args = folder.args("ro/CovReport.xml");
    argv.insert(argv.end(), args.begin(), args.end());
    // An old report shorter and one longer than the new one.
    for (const std::string& old : {std::string("old"), std::string(200000, 'o')}) {
        writeFile(readOnly + "/CovReport.xml", old);
        const RunResult inPlace = run(argv);
        EXPECT_EQ(inPlace.status, 0) << inPlace.err;
        EXPECT_EQ(readFile(readOnly + "/CovReport.xml"), expected);
        EXPECT_EQ(statusOf(readOnly + "/CovReport.xml").st_ino, inode);
        EXPECT_EQ(statusOf(readOnly + "/CovReport.xml").st_mode & 07777, 0666u);
        EXPECT_EQ(entriesOf(readOnly), std::vector<std::string>{"CovReport.xml"});
    }

    // Without a report to overwrite, nothing can be written there.
    argv[3] = "ro/New.xml";
    const RunResult missing = run(argv);
    EXPECT_EQ(missing.status, 255);
    EXPECT_EQ(missing.err, "Failed to write report ro/New.xml: Permission denied\n");
    EXPECT_EQ(entriesOf(readOnly), std::vector<std::string>{"CovReport.xml"});
    ASSERT_EQ(chmod(readOnly.c_str(), 0755), 0);
}
