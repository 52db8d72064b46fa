// annotool -merge as the user runs it: the program from the build, report folders on disk, and
// stand-ins for the report programs in the program folder (they record their calls).
#include "test_files.h"
#include "test_process.h"
#include "test_xml.h"

#include <goalcov/xml_namespaces.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using testsupport::fileExists;
using testsupport::isFolder;
using testsupport::programFolder;
using testsupport::readFile;
using testsupport::writeFile;

// One coverage item of a report folder. writeReportFolder turns each into an ad:Stm item with one
// goal and an STM annotation entry, and puts each into subsystem ss1.
struct Item
{
    // Used as the Info uid and the TestCaseRef, and with its first two characters cut off as the
    // PLL number: "TC7" gives pls='STM:7:0'. Every uid therefore needs two leading characters.
    std::string uid;
    // Joined to the folder as folder/src/source for srcFile. Also names the report copy "rc_" +
    // source, escaped in the XML but raw as the file name.
    std::string source; // base name
    int line;
    // Written both as the Goal id and as the variable "QEV_G" + goal, so goal 3 is id='3' and
    // varName='QEV_G3'.
    int goal; // one goal per item, id and variable alike
};

// Escapes only ' and " so that text fits in the single-quoted attributes built below; & and < pass
// through unchanged. For example, b'q".c becomes b&apos;q&quot;.c.
std::string attribute(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c == '\''  ? std::string("&apos;")
               : c == '"' ? std::string("&quot;")
                          : std::string(1, c);
    }
    return out;
}

// A report folder as a -codecov run leaves it after the test run.
void writeReportFolder(const std::string& folder, const std::vector<Item>& items,
                       const std::string& mapping, const std::string& dump)
{
    // The databank has empty Definitions and a single subsystem ss1 with path m/f. Its
    // TestCaseRefs are filled by the first loop.
    std::string databank =
        "<ad:AnalysisDatabank xmlns:ad='" + std::string(AnalysisDatabankNamespaceUri) +
        "'><ad:Definitions/><ad:Data><ad:Subsystem id='ss1' tlPath='m/f'><ad:TestCaseRefs>";
    std::string annotation = "<ca:CodeAnnotation xmlns:ca='" + std::string(BaseNamespaceUri) +
                             "'><ca:Definitions/><ca:TestCases>";
    // Two passes over the items are needed: every TestCaseRef must sit inside the subsystem, which
    // has to close before ad:TestCases opens.
    for (const Item& item : items) {
        databank += "<ad:TestCaseRef uid='" + item.uid + "'/>";
    }
    databank += "</ad:TestCaseRefs></ad:Subsystem><ad:TestCases>";
    for (const Item& item : items) {
        const std::string goal = std::to_string(item.goal);
        // srcFile holds the folder path. The same base name in two folders therefore gives two
        // different source paths, and the merge has to match items by more than the path.
        databank += "<ad:Stm><ad:Info uid='" + item.uid + "' srcFile='" + folder + "/src/" +
                    attribute(item.source) + "' lineNr='" + std::to_string(item.line) +
                    "' expr='s;'/><ad:Goal id='" + goal + "' varName='QEV_G" + goal +
                    "'><ad:PLL pls='STM:" + item.uid.substr(2) + ":0'/></ad:Goal></ad:Stm>";
        // The annotation entry names the report copy rc_<source> through its Position, so the
        // merge can find the copy to take along.
        annotation += "<ca:STM><ca:Info uid='" + item.uid + "' srcFile='" + folder + "/src/" +
                      attribute(item.source) + "'><ca:Position srcFile='rc_" +
                      attribute(item.source) + "'/></ca:Info></ca:STM>";
    }
    databank += "</ad:TestCases></ad:Data></ad:AnalysisDatabank>\n";
    annotation += "</ca:TestCases></ca:CodeAnnotation>\n";
    std::filesystem::create_directories(folder + "/tmp");
    writeFile(folder + "/tmp/GlobalAnaDBDesc.xml", databank);
    writeFile(folder + "/tmp/GlobalAnnoInfo.xml", annotation);
    // MetaInfos holds the folder path as its text, so the meta file of each folder differs. A test
    // can then tell which folder's copy the merge kept.
    writeFile(folder + "/tmp/MetaInfos.xml", "<ar:AnalysisReport xmlns:ar='" +
                                                 std::string(AnalysisReportNamespaceUri) + "'>" +
                                                 folder + "</ar:AnalysisReport>\n");
    // No entities are listed as not annotated, so a merge of these folders adds only what it
    // derives itself.
    writeFile(folder + "/tmp/GlobalNotInstrumentedInfo.xml",
              "<ar:NotInstrumentedInfo xmlns:ar='" + std::string(BaseNamespaceUri) +
                  "'><ar:NotAnnotatedEntities/></ar:NotInstrumentedInfo>\n");
    // One copy per item. Items that share a source write the same file more than once with the
    // same text.
    for (const Item& item : items) {
        writeFile(folder + "/tmp/rc_" + item.source,
                  "report copy of " + item.source + " from " + folder + "\n");
    }
    // Mapping and dump are written as given; an empty string leaves an empty file, which differs
    // from a missing one.
    writeFile(folder + "/zocinfo.txt", mapping);
    writeFile(folder + "/coverage.txt", dump);
}

// Builds the options document that annotool -merge reads. The entries are placed in order inside
// MergeCoverageInformation.
std::string options(const std::vector<std::string>& entries)
{
    std::string text = "<MergeOptions><MergeCoverageInformation>";
    for (const std::string& entry : entries) {
        text += entry;
    }
    return text + "</MergeCoverageInformation></MergeOptions>\n";
}

// A File entry whose absolute_path lies inside the report folder. The tests pass one of these for
// each report folder to merge.
std::string file(const std::string& folder)
{
    return "<File absolute_path='" + folder + "/ODCodeAnnotation.xml'/>";
}

// Every file below folder with its content, by path relative to folder.
std::map<std::string, std::string> snapshot(const std::string& folder)
{
    // Keys keep the leading slash after the folder prefix, as in "/rc_a.c". Snapshots of different
    // folders therefore compare by relative path only. Folders themselves are not recorded.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[entry.path().string().substr(folder.size())] = readFile(entry.path().string());
        }
    }
    return files;
}

// This process's environment for a program run under strace: the sanitizer build's leak check
// cannot run under ptrace.
std::vector<std::string> tracedEnvironment()
{
    // Copies this process's environment except ASAN_OPTIONS, which is rebuilt with detect_leaks=0
    // appended. For example, "ASAN_OPTIONS=abort_on_error=1" becomes
    // "ASAN_OPTIONS=abort_on_error=1:detect_leaks=0"; without it, only detect_leaks=0 is set.
    std::vector<std::string> environment;
    std::string sanitizerOptions = "ASAN_OPTIONS=detect_leaks=0";
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("ASAN_OPTIONS=", 0) == 0) {
            sanitizerOptions = text + ":detect_leaks=0";
        } else {
            environment.push_back(text);
        }
    }
    // Added even when no ASAN_OPTIONS was present, so the traced run always has the leak check
    // off.
    environment.push_back(sanitizerOptions);
    return environment;
}

const char* const kStrace = "/usr/bin/strace";

// Traces /bin/true once. A nonzero status, whether from a missing strace or a denied ptrace, makes
// the fault tests skip instead of failing.
bool canTrace()
{
    return testsupport::runProcess({kStrace, "-o", "/dev/null", "/bin/true"}).status == 0;
}

// Each test gets its own temporary folder, holding a tools folder that acts as annotool's program
// folder and the base folder "merged".
class MergeRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // annotool from the build is linked into tools, so the stub programs written next sit in
        // its program folder.
        tools_ = dir_ / "tools";
        std::filesystem::create_directories(tools_ + "/ReportGeneration");
        std::filesystem::create_directories(base_);
        // symlink fails if the link already exists; the fresh temporary folder of each test keeps
        // that from happening.
        ASSERT_EQ(symlink((programFolder() + "/annotool").c_str(), (tools_ + "/annotool").c_str()),
                  0);
        // reportgen: its five arguments into calls.txt; it fails with STUB_STATUS.
        writeFile(tools_ + "/reportgen",
                  "#!/bin/sh\necho \"reportgen $*\" >>\"" + dir_.path() +
                      "/calls.txt\"\necho '<r/>' >\"$3\"\nexit ${STUB_STATUS:-0}\n",
                  true);
        // The srchtml stub records its arguments, writes '<r/>' to its seventh argument and always
        // exits 0. Unlike reportgen, it ignores STUB_STATUS.
        writeFile(tools_ + "/srchtml",
                  "#!/bin/sh\necho \"srchtml $*\" >>\"" + dir_.path() +
                      "/calls.txt\"\necho '<r/>' >\"$7\"\n",
                  true);
        // The stylesheet's page holds only the lang parameter, so a test can read which language
        // value the merge passed. The ENU file is a byte copy of the JPN one.
        writeFile(tools_ + "/ReportGeneration/kivracv_m06_create_anarep_html_JPN.xslt",
                  "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                  "<xsl:param name='lang'/><xsl:template match='/'><html><xsl:value-of "
                  "select='$lang'/></html>"
                  "</xsl:template></xsl:stylesheet>\n");
        std::filesystem::copy_file(
            tools_ + "/ReportGeneration/kivracv_m06_create_anarep_html_JPN.xslt",
            tools_ + "/ReportGeneration/kivracv_m06_create_anarep_html_ENU.xslt");
    }

    // Rewrites options.xml on every call, so each merge sees only its own entries. annotool runs
    // with the base folder as its working folder, which is how the relative name options.xml is
    // found.
    testsupport::ProcessResult merge(const std::vector<std::string>& entries,
                                     const std::string& language = "EN",
                                     const std::vector<std::string>* environment = nullptr)
    {
        writeFile(base_ + "/options.xml", options(entries));
        testsupport::ProcessOptions run;
        run.folder = base_;
        run.environment = environment;
        return testsupport::runProcess(
            {tools_ + "/annotool", base_, "-merge", "options.xml", language}, run);
    }

    // Puts the base folder back as saved holds it, then merges entries under strace with the fault
    // "inject=<calls>:<fault>", counted in each of its threads and children on their own.
    testsupport::ProcessResult mergeWithFault(const std::string& saved,
                                              const std::vector<std::string>& entries,
                                              const std::string& calls, const std::string& fault)
    {
        // Each fault trial starts from the same saved base folder. Without this, the kill or error
        // of one trial would change the input of the next.
        std::filesystem::remove_all(base_);
        std::filesystem::copy(saved, base_, std::filesystem::copy_options::recursive);
        writeFile(base_ + "/options.xml", options(entries));
        const std::vector<std::string> environment = tracedEnvironment();
        testsupport::ProcessOptions run;
        run.folder = base_;
        run.environment = &environment;
        // -f follows children and threads, and -e inject fires at the when-th call of the listed
        // system calls. The trace output goes to /dev/null, so only the run's own status and
        // messages are seen.
        return testsupport::runProcess({kStrace, "-f", "-o", "/dev/null", "-e", "trace=" + calls,
                                        "-e", "inject=" + calls + ":" + fault, tools_ + "/annotool",
                                        base_, "-merge", "options.xml", "EN"},
                                       run);
    }

    // A path in the test's temporary folder, used for report folders and saved copies.
    std::string folder(const std::string& name) const { return dir_ / name; }
    // A path in the tmp folder of the base folder, where the merged files live.
    std::string temp(const std::string& name) const { return base_ + "/tmp/" + name; }

    testsupport::TempDir dir_{"goalcov_merge_"};
    std::string tools_;
    // Declared after dir_, so dir_ is built first and can be used in this initializer.
    std::string base_ = dir_ / "merged";
};

// Expected at the end of stderr whenever a merge ends with 255.
const char* const kAborting = "\nAborting merging of code coverage reports!\n";
const char* const kSuccess = "\nMerging of code coverage reports finished successfully.\n";

// Statuses: 1 for a skipped folder, 2 for sources with other numbers of items, 3 for both.
TEST_F(MergeRun, StatusesSkipsAndNotMatchingSources)
{
    // three has one more item in a.c than two. Merging run1 with run3 therefore sees a.c with
    // differing item counts.
    const std::vector<Item> two = {{"TC1", "a.c", 3, 1}, {"TC2", "a.c", 4, 2}};
    const std::vector<Item> three = {
        {"TC1", "a.c", 3, 1}, {"TC2", "a.c", 4, 2}, {"TC3", "a.c", 5, 3}};
    writeReportFolder(folder("run1"), two, "TESTCASE t1 1\n", "QEV_G1 1 1\n");
    writeReportFolder(folder("run2"), two, "TESTCASE t2 1\n", "QEV_G2 1 1\n");
    writeReportFolder(folder("run3"), three, "TESTCASE t3 1\n", "QEV_G3 1 1\n");
    // run0 is complete apart from its mapping file, which is removed. This gives a folder that the
    // merge skips with status 1 and the message in skip.
    writeReportFolder(folder("run0"), two, "", "");
    std::remove((folder("run0") + "/zocinfo.txt").c_str());
    const std::string skip = "Cannot find file " + folder("run0") +
                             "/zocinfo.txt, skip merging of coverage information. \n";
    const std::string warning = "\nWarning: Not matching source code files for translation unit(s) "
                                "a.c! Merged report will be wrong! \n";
    // notMatching is the number of a.c entries expected in the last NotMatchingSources element. It
    // is also 1 exactly when that element is the root's last child.
    struct Case
    {
        const char* name;
        std::vector<std::string> folders;
        int status;
        std::string errors;
        int notMatching;
    } cases[] = {
        {"same sources", {"run1", "run2"}, 0, "", 0},
        {"one item more", {"run1", "run3"}, 2, warning, 1},
        {"skipped first folder", {"run0", "run1", "run2"}, 1, skip, 0},
        {"skipped and one item more", {"run0", "run1", "run3", "run2"}, 3, skip + warning, 1},
    };
    // All cases merge into the same base folder in turn. The 0 expected after "one item more"
    // requires that its NotMatchingSources does not survive into the next merge's file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> entries;
        for (const std::string& name : c.folders) {
            entries.push_back(file(folder(name)));
        }
        const testsupport::ProcessResult run = merge(entries);
        // The statuses add: a skip gives 1 and a mismatch gives 2, so "skipped and one item more"
        // expects 3.
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.errors);
        EXPECT_EQ(run.out, kSuccess);
        testsupport::XmlDocument notInstrumented(temp("GlobalNotInstrumentedInfo.xml"));
        EXPECT_EQ(notInstrumented.count(
                      "/*/NotMatchingSources[last()]/NotMatchingSourceFile[@filename='a.c']"),
                  c.notMatching);
        // NotMatchingSources must be the root's last child when present, and no child may be last
        // under that name when there is no mismatch.
        EXPECT_EQ(notInstrumented.count("/*/*[last()][self::NotMatchingSources]"), c.notMatching);
    }
}

// A merge that cannot finish leaves the files of the earlier merge as they were.
TEST_F(MergeRun, AbortsWith255AndKeepsEarlierData)
{
    const std::vector<Item> items = {{"TC1", "a.c", 3, 1}};
    writeReportFolder(folder("run1"), items, "TESTCASE t1 1\n", "QEV_G1 1 1\n");
    writeReportFolder(folder("bad"), items, "TESTCASE t1 1\n", "QEV_G1 1 1\n");
    // Truncated XML, so this folder fails when its annotation file is read.
    writeFile(folder("bad") + "/tmp/GlobalAnnoInfo.xml", "<ca:CodeAnnotation");
    writeReportFolder(folder("empty"), items, "", "");
    // Without MetaInfos.xml the folder is skipped. Since it is the only folder in its case,
    // nothing is left to merge.
    std::remove((folder("empty") + "/tmp/MetaInfos.xml").c_str());
    // A good merge first, so each failing case can be checked against the files it must leave
    // alone.
    ASSERT_EQ(merge({file(folder("run1"))}).status, 0);
    const std::string earlier = readFile(temp("GlobalAnaDBDesc.xml"));
    const std::string earlierDump = readFile(temp("coverage.txt"));
    // A bare environment with STUB_STATUS=1, so reportgen exits 1 while PATH still lets its shell
    // script run.
    std::vector<std::string> failing = {"STUB_STATUS=1",
                                        "PATH=" + std::string(std::getenv("PATH"))};
    // Removes the kept coverage copy. The final check can then show that the failed reportgen case
    // did not write it again.
    std::remove(temp("covreports/DataFiles/coverage.txt").c_str());
    struct Case
    {
        const char* name;
        std::vector<std::string> entries;
        const std::vector<std::string>* environment;
        std::string errors;
    } cases[] = {
        {"every folder skipped",
         {file(folder("empty"))},
         nullptr,
         "Cannot find file " + folder("empty") +
             "/tmp/MetaInfos.xml, skip merging of coverage information. \n"
             "No report folder could be merged.\n"},
        {"a file that does not parse",
         {file(folder("run1")), file(folder("bad"))},
         nullptr,
         "Failed to read data from file " + folder("bad") +
             "/tmp/GlobalAnnoInfo.xml, cannot merge coverage "
             "information. \n"},
        {"the merge's own base folder",
         {file(folder("run1")), file(base_)},
         nullptr,
         "Cannot merge report folder " + base_ +
             ": it is the base folder of this merge, whose files the merge "
             "replaces.\n"},
        {"reportgen fails", {file(folder("run1"))}, &failing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::ProcessResult run = merge(c.entries, "EN", c.environment);
        EXPECT_EQ(run.status, 255);
        // libxml2's own parser messages come first.
        const std::string expected = c.errors + kAborting;
        // Checked first, because substr with a start past the end of err would throw out_of_range
        // instead of failing the check.
        ASSERT_GE(run.err.size(), expected.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - expected.size()), expected);
        EXPECT_EQ(run.out, "");
        // The files of D are compared with the earlier merge only for cases that run with
        // annotool's inherited environment, which leaves out the reportgen case.
        if (c.environment == nullptr) {
            EXPECT_EQ(readFile(temp("GlobalAnaDBDesc.xml")), earlier);
            EXPECT_EQ(readFile(temp("coverage.txt")), earlierDump);
        }
    }
    // reportgen failed: srchtml did not run and nothing was kept.
    EXPECT_FALSE(fileExists(temp("covreports/DataFiles/coverage.txt")));
    const std::string calls = readFile(dir_ / "calls.txt");
    // Looks only at the text after the last reportgen call. Any srchtml there would mean srchtml
    // ran after the failed reportgen.
    EXPECT_EQ(calls.substr(calls.rfind("reportgen")).find("srchtml"), std::string::npos);
}

TEST_F(MergeRun, OptionsWithoutFoldersOrMissing)
{
    // A File without absolute_path and an element of another name both give no folder. The result
    // is an empty list with status 0, and no tmp folder is made.
    testsupport::ProcessResult run = merge({"<File/>", "<Other absolute_path='/x/y'/>"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "\nEmpty list of code coverage reports.\n");
    EXPECT_FALSE(isFolder(base_ + "/tmp"));

    testsupport::ProcessOptions options;
    options.folder = base_;
    // The options file does not exist, which aborts with 255. Unlike an empty list, this is a
    // failure.
    run =
        testsupport::runProcess({tools_ + "/annotool", base_, "-merge", "none.xml", "EN"}, options);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err,
              "Cannot find file with options for merging of code coverage reports none.xml\n" +
                  std::string(kAborting));
}

// The merged data is kept in the report folder layout: a later merge reads it through a ReportFile
// entry. The merged files replace the fast append's summaries; report copies with any name are
// copied as they are.
TEST_F(MergeRun, KeptDataMergesAgain)
{
    // A source name with shell command substitution and both quote kinds. The checks for a file x
    // below show that the name never passed through a shell on its way to the copy.
    const std::string odd = "b $(touch x) 'q\".c";
    writeReportFolder(folder("run1"), {{"TC1", "a.c", 3, 1}, {"TC2", odd, 4, 2}}, "TESTCASE t1 1\n",
                      "QEV_G1 1 1\nQEV_G2 1 1\n");
    writeReportFolder(folder("run2"), {{"TC1", "a.c", 3, 1}, {"TC2", "c.c", 9, 2}},
                      "TESTCASE t2 1\n", "QEV_G1 5 1\nQEV_G2 1 1\n");
    std::filesystem::create_directories(base_ + "/tmp");
    // Summaries beside the merged files. The merge must remove them, since they would describe
    // files that it replaces.
    writeFile(temp("GlobalAnaDBDesc.xml.idx"), "summary of an older file\n");
    writeFile(temp("GlobalAnnoInfo.xml.idx"), "summary of an older file\n");

    testsupport::ProcessResult run = merge({file(folder("run1")), file(folder("run2"))}, "JA");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fileExists(temp("GlobalAnaDBDesc.xml.idx")));
    EXPECT_FALSE(fileExists(temp("GlobalAnnoInfo.xml.idx")));
    // "JA" must reach the stylesheet as a value containing JPN, which the stub page shows.
    EXPECT_EQ(readFile(temp("covreport/CovReportWithLinks.html")).find("JPN") != std::string::npos,
              true);
    const std::string kept = temp("covreports/DataFiles");
    for (const char* name :
         {"coverage.txt", "zocinfo.txt", "tmp/GlobalAnaDBDesc.xml", "tmp/GlobalAnnoInfo.xml",
          "tmp/GlobalNotInstrumentedInfo.xml", "tmp/MetaInfos.xml", "tmp/rc_a.c", "tmp/rc_c.c"}) {
        SCOPED_TRACE(name);
        // The kept name is reduced to its base name: "tmp/GlobalAnaDBDesc.xml" gives
        // "GlobalAnaDBDesc.xml". For "coverage.txt", rfind returns npos and npos + 1 is 0, so the
        // whole name is kept.
        EXPECT_EQ(
            readFile(kept + "/" + name),
            readFile(base_ + "/tmp/" + std::string(name).substr(std::string(name).rfind('/') + 1)));
    }
    EXPECT_EQ(readFile(kept + "/tmp/rc_" + odd),
              "report copy of " + odd + " from " + folder("run1") + "\n");
    EXPECT_FALSE(fileExists(base_ + "/x"));
    EXPECT_FALSE(fileExists(temp("x")));
    // run2's test case 1 is renumbered to 2 after run1's test case 1.
    EXPECT_EQ(readFile(temp("zocinfo.txt")), "TESTCASE t1 1\nTESTCASE t2 2\n");
    // run2's TC2 is c.c, a new item, so its goal is given number 3 and its QEV_G2 line becomes
    // QEV_G3 under test case 2. Its QEV_G1 matches run1's a.c item and keeps goal 1.
    EXPECT_EQ(readFile(temp("coverage.txt")), "QEV_G1 1 1\nQEV_G2 1 1\nQEV_G1 5 2\nQEV_G3 1 2\n");
    EXPECT_EQ(readFile(temp("MetaInfos.xml")), readFile(folder("run1") + "/tmp/MetaInfos.xml"));

    // The kept folder and a third run: the kept data comes first in byte order here.
    writeReportFolder(folder("run3"), {{"TC1", "c.c", 9, 1}}, "TESTCASE t3 1\n", "QEV_G1 2 1\n");
    run =
        merge({"<ReportFile absolute_path='" + base_ + "/tmp/covreports/CovReportWithLinks.html'/>",
               file(folder("run3"))});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(temp("zocinfo.txt")), "TESTCASE t1 1\nTESTCASE t2 2\nTESTCASE t3 3\n");
    EXPECT_EQ(readFile(temp("coverage.txt")),
              "QEV_G1 1 1\nQEV_G2 1 1\nQEV_G1 5 2\nQEV_G3 1 2\nQEV_G3 2 3\n");
    testsupport::XmlDocument databank(temp("GlobalAnaDBDesc.xml"));
    databank.bind("ad", AnalysisDatabankNamespaceUri);
    EXPECT_EQ(databank.texts("//ad:Info/@uid"), (std::vector<std::string>{"TC1", "TC2", "TC3"}));
    EXPECT_EQ(databank.texts("//ad:Goal/@varName"),
              (std::vector<std::string>{"QEV_G1", "QEV_G2", "QEV_G3"}));
    testsupport::XmlDocument annotation(temp("GlobalAnnoInfo.xml"));
    annotation.bind("ca", BaseNamespaceUri);
    EXPECT_EQ(annotation.texts("//ca:Info/@uid"), (std::vector<std::string>{"TC1", "TC2", "TC3"}));
}

// The pages srchtml was writing when it was killed go with the next merge; other files, and a page
// that a running srchtml still holds, stay.
TEST_F(MergeRun, SourcePagesOfAKilledReportGo)
{
    writeReportFolder(folder("run1"), {{"TC1", "a.c", 3, 1}}, "TESTCASE t1 1\n", "QEV_G1 1 1\n");
    ASSERT_EQ(merge({file(folder("run1"))}).status, 0);
    const std::string pages = temp("covreport/source");
    ASSERT_TRUE(isFolder(pages));
    // Only the names here, "rc_" pages ending in ".html.tmp" plus six characters, are removed.
    // Five characters, a name without rc_, a name without .html or an .old name all stay, as the
    // checks below require.
    const std::vector<std::string> stale = {"rc_a.c.html.tmpK1ll3d", "rc_sub_b.c.html.tmp000000"};
    const std::vector<std::string> kept = {"rc_a.c.html.tmp12345", "notes.html.tmpABCDEF",
                                           "rc_a.c.tmpABCDEF", "rc_a.c.html.old"};
    for (const std::string& name : stale) {
        writeFile(pages + "/" + name, "cut short");
    }
    for (const std::string& name : kept) {
        writeFile(pages + "/" + name, "keep");
    }
    const std::string running = pages + "/rc_c.c.html.tmpRuNnInG";
    writeFile(running, "being written");
    // The test holds an exclusive flock on this page during the whole merge. The merge must treat
    // it as being written by a running srchtml and leave it.
    const int held = open(running.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, flock(held, LOCK_EX));

    const testsupport::ProcessResult run = merge({file(folder("run1"))});
    close(held);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& name : stale) {
        EXPECT_FALSE(fileExists(pages + "/" + name)) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_EQ("keep", readFile(pages + "/" + name)) << name;
    }
    EXPECT_EQ("being written", readFile(running));
}

// The kept set holds D's files as the merge left them: a report copy of an earlier merge of D, a
// first folder's copy that a later folder's copy of the same name replaced, and none of the copies
// in a folder of D, which a unit id with a folder in it names.
TEST_F(MergeRun, KeptSetIsWhatTheMergeLeftInD)
{
    // A merge of run0 first leaves rc_old.c in D, which the next merge must keep in its kept set.
    writeReportFolder(folder("run0"), {{"TC1", "old.c", 3, 1}}, "", "");
    ASSERT_EQ(merge({file(folder("run0"))}).status, 0);
    writeReportFolder(folder("run1"), {{"TC1", "a.c", 3, 1}, {"TC2", "s.c", 4, 2}}, "", "");
    const std::string annotation1 = folder("run1") + "/tmp/GlobalAnnoInfo.xml";
    // run1's s.c item now names the copy rc_sub/s.c, a report copy in a subfolder of tmp.
    writeFile(annotation1,
              testsupport::replaceAll(readFile(annotation1), "'rc_s.c'", "'rc_sub/s.c'"));
    std::filesystem::create_directories(folder("run1") + "/tmp/rc_sub");
    writeFile(folder("run1") + "/tmp/rc_sub/s.c", "report copy in a folder\n");
    writeReportFolder(folder("run2"), {{"TC1", "a.c", 3, 1}, {"TC2", "b.c", 5, 2}}, "", "");
    const std::string annotation2 = folder("run2") + "/tmp/GlobalAnnoInfo.xml";
    // run2's b.c item now names rc_a.c, with its own text. The later folder's copy of that name
    // must replace run1's.
    writeFile(annotation2, testsupport::replaceAll(readFile(annotation2), "'rc_b.c'", "'rc_a.c'"));
    writeFile(folder("run2") + "/tmp/rc_a.c", "a's copy replaced by b's\n");

    const testsupport::ProcessResult run = merge({file(folder("run1")), file(folder("run2"))});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(temp("rc_a.c")), "a's copy replaced by b's\n");
    EXPECT_EQ(readFile(temp("rc_sub/s.c")), "report copy in a folder\n");
    const std::string kept = temp("covreports/DataFiles/tmp");
    // rc_sub/s.c is missing here although D holds it: copies inside a folder of D are not part of
    // the kept set.
    EXPECT_EQ(testsupport::folderEntries(kept),
              (std::vector<std::string>{"GlobalAnaDBDesc.xml", "GlobalAnnoInfo.xml",
                                        "GlobalNotInstrumentedInfo.xml", "MetaInfos.xml", "rc_a.c",
                                        "rc_old.c"}));
    for (const std::string& name : testsupport::folderEntries(kept)) {
        SCOPED_TRACE(name);
        // Every kept file has the same bytes as D's file of the same name.
        EXPECT_EQ(readFile(kept + "/" + name), readFile(temp(name)));
    }
}

// A merge refused for one of its folders stops before it writes anything: D stays byte for byte
// as the earlier merge left it. A number that cannot be given is not given twice.
TEST_F(MergeRun, RefusedMergeLeavesTheBaseFolderAsItWas)
{
    const std::string top = std::to_string(INT32_MAX);
    const std::string topTestCase = std::to_string(INT64_MAX);
    writeReportFolder(folder("a_run"), {{"TC1", "a.c", 3, 1}}, "TESTCASE t0 1\n", "QEV_G1 1 1\n");
    writeReportFolder(folder("run1"), {{"TC1", "a.c", 3, 1}}, "TESTCASE t1 1\n", "QEV_G1 1 1\n");
    // Later folders whose new item or subsystem needs a number where none is left.
    writeReportFolder(folder("run2"), {{"TC1", "b.c", 3, 1}}, "TESTCASE t2 1\n", "QEV_G1 1 1\n");
    writeReportFolder(folder("a_top_testcase"), {{"TC1", "a.c", 3, 1}},
                      "TESTCASE t1 " + topTestCase + "\n", "QEV_G1 1 " + topTestCase + "\n");
    // A uid with the highest int. A new item from another folder would need the uid above it.
    writeReportFolder(folder("a_top_uid"), {{"TC" + top, "a.c", 3, 1}}, "", "");
    writeReportFolder(folder("a_top_goal"), {{"TC1", "a.c", 3, INT32_MAX}}, "", "");
    writeReportFolder(folder("a_top_variable"), {{"TC1", "a.c", 3, 1}}, "", "");
    const std::string variable = folder("a_top_variable") + "/tmp/GlobalAnaDBDesc.xml";
    // Only the variable is raised to the top number; the goal id stays 1, so the variable number
    // runs out alone.
    writeFile(variable,
              testsupport::replaceAll(readFile(variable), "'QEV_G1'", "'QEV_G" + top + "'"));
    writeReportFolder(folder("a_top_subsystem"), {{"TC1", "a.c", 3, 1}}, "", "");
    const std::string subsystem = folder("a_top_subsystem") + "/tmp/GlobalAnaDBDesc.xml";
    // Subsystem id at the top number. z_run's tlPath is changed to m/g below, so its ss1 is a new
    // subsystem that needs a higher id.
    writeFile(subsystem, testsupport::replaceAll(readFile(subsystem), "'ss1'", "'ss" + top + "'"));
    writeReportFolder(folder("z_run"), {{"TC1", "c.c", 3, 1}}, "", "");
    const std::string path = folder("z_run") + "/tmp/GlobalAnaDBDesc.xml";
    writeFile(path, testsupport::replaceAll(readFile(path), "'m/f'", "'m/g'"));

    // Into a base folder that holds no merge yet: it gets no folder for kept data either.
    EXPECT_EQ(merge({file(folder("a_top_uid")), file(folder("run2"))}).status, 255);
    EXPECT_FALSE(testsupport::isFolder(temp("covreports")));

    ASSERT_EQ(merge({file(folder("run1"))}).status, 0);
    // The state that every refused case below must leave byte for byte.
    const std::map<std::string, std::string> earlier = snapshot(base_ + "/tmp");
    const std::string refused = "Cannot merge report folder ";
    const std::string noNumber = ": no free number is left for its ";
    struct Case
    {
        const char* name;
        std::vector<std::string> folders;
        std::string errors;
    } cases[] = {
        {"the merge's own base folder after a run folder",
         {folder("a_run"), base_},
         refused + base_ +
             ": it is the base folder of this merge, whose files the merge replaces.\n"},
        {"test case",
         {folder("a_top_testcase"), folder("run2")},
         refused + folder("run2") + noNumber + "test case 1.\n"},
        {"coverage item uid",
         {folder("a_top_uid"), folder("run2")},
         refused + folder("run2") + noNumber + "coverage item TC1.\n"},
        {"goal id",
         {folder("a_top_goal"), folder("run2")},
         refused + folder("run2") + noNumber + "goal 1.\n"},
        {"goal variable",
         {folder("a_top_variable"), folder("run2")},
         refused + folder("run2") + noNumber + "goal variable QEV_G1.\n"},
        {"subsystem",
         {folder("a_top_subsystem"), folder("z_run")},
         refused + folder("z_run") + noNumber + "subsystem ss1.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> entries;
        for (const std::string& name : c.folders) {
            entries.push_back(file(name));
        }
        const testsupport::ProcessResult run = merge(entries);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, c.errors + kAborting);
        // Every refusal leaves D's tmp folder exactly as the snapshot taken after run1's merge.
        EXPECT_EQ(snapshot(base_ + "/tmp"), earlier);
    }
    // The highest numbers themselves can be merged when nothing needs one above them.
    writeReportFolder(folder("z_top"), {{"TC1", "a.c", 3, 1}}, "TESTCASE tz " + topTestCase + "\n",
                      "");
    const testsupport::ProcessResult run = merge({file(folder("run1")), file(folder("z_top"))});
    EXPECT_EQ(run.status, 0) << run.err;
    // tz keeps its number INT64_MAX because it already lies above run1's 1. No test case needs a
    // number beyond the top.
    EXPECT_EQ(readFile(temp("zocinfo.txt")), "TESTCASE t1 1\nTESTCASE tz " + topTestCase + "\n");
}

// A kept file that cannot be written fails the merge, and the kept folder stays the earlier
// merge's whole set.
TEST_F(MergeRun, KeptDataThatCannotBeWrittenFailsTheMerge)
{
    writeReportFolder(folder("run1"), {{"TC1", "a.c", 3, 1}}, "TESTCASE t1 1\n", "QEV_G1 1 1\n");
    writeReportFolder(folder("run2"), {{"TC1", "a.c", 3, 1}}, "TESTCASE t2 1\n", "QEV_G1 2 1\n");
    ASSERT_EQ(merge({file(folder("run1"))}).status, 0);
    const std::string kept = temp("covreports/DataFiles");
    const std::map<std::string, std::string> earlier = snapshot(kept);
    // A report copy in D whose name leaves no room for the temporary file beside its kept copy.
    const std::string name = "rc_" + std::string(245, 'x');
    writeFile(temp(name), "copy\n");

    const testsupport::ProcessResult run = merge({file(folder("run1")), file(folder("run2"))});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "");
    // The failure is in the DataFiles.new staging folder. The kept folder is replaced only from a
    // complete staging copy.
    EXPECT_EQ(run.err, "Failed to write file " + kept + ".new/tmp/" + name +
                           "\nFailed to keep merged data in folder " + kept + "\n" + kAborting);
    EXPECT_EQ(snapshot(kept), earlier);
    EXPECT_FALSE(fileExists(kept + ".new"));
    // D's merged files are already written when keeping fails; only the kept folder keeps the
    // earlier set.
    EXPECT_EQ(readFile(temp("zocinfo.txt")), "TESTCASE t1 1\nTESTCASE t2 2\n");
}

// A merge killed at any rename leaves the kept folder holding the earlier merge's set or the new
// one, never a mix; the next merge puts everything right.
TEST_F(MergeRun, KilledMergeLeavesOneWholeKeptSet)
{
    if (!canTrace()) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    writeReportFolder(folder("run1"), {{"TC1", "a.c", 3, 1}}, "TESTCASE t1 1\n", "QEV_G1 1 1\n");
    writeReportFolder(folder("run2"), {{"TC1", "b.c", 3, 1}}, "TESTCASE t2 1\n", "QEV_G1 2 1\n");
    writeReportFolder(folder("run3"), {{"TC1", "c.c", 3, 1}}, "TESTCASE t3 1\n", "QEV_G1 3 1\n");
    // The kept set after merging two folders is the "earlier" whole set. The saved copy of D lets
    // each trial restart from it.
    ASSERT_EQ(merge({file(folder("run1")), file(folder("run2"))}).status, 0);
    const std::string kept = temp("covreports/DataFiles");
    const std::map<std::string, std::string> earlier = snapshot(kept);
    const std::string saved = dir_ / "saved";
    std::filesystem::copy(base_, saved, std::filesystem::copy_options::recursive);
    const std::vector<std::string> entries = {file(folder("run1")), file(folder("run2")),
                                              file(folder("run3"))};
    ASSERT_EQ(merge(entries).status, 0);
    const std::map<std::string, std::string> merged = snapshot(kept);
    // The sets must differ, or a trial could not tell which one a kill left.
    ASSERT_NE(merged, earlier);

    int trials = 0;
    // Each rename call is killed at its k-th use. Once k exceeds the calls the merge makes, the
    // run finishes and the loop ends.
    for (const char* call : {"rename", "renameat2"}) {
        for (int k = 1;; ++k) {
            SCOPED_TRACE(std::string(call) + " " + std::to_string(k));
            const testsupport::ProcessResult killed =
                mergeWithFault(saved, entries, call, "signal=SIGKILL:when=" + std::to_string(k));
            // A kill can show as the signal itself or as exit status 128 + 9 = 137. Anything else
            // means no call was hit, so the merge must have completed.
            if (killed.signal != SIGKILL && killed.status != 128 + SIGKILL) {
                EXPECT_EQ(killed.status, 0) << killed.err;
                EXPECT_EQ(snapshot(kept), merged);
                break;
            }
            ++trials;
            const std::map<std::string, std::string> left = snapshot(kept);
            // A kill at any rename leaves either the whole earlier set or the whole new set.
            EXPECT_TRUE(left == earlier || left == merged);
            // A copy into D stopped before its rename leaves its temporary file
            // ("rc_a.c.tmpXXXXXX"), which the clean-up of leftover temporary files removes, not the
            // merge.
            for (const std::string& name : testsupport::folderEntries(base_ + "/tmp")) {
                // Matches ".tmp" plus six characters at the end. For example, "rc_a.c.tmpAbC123"
                // has 16 characters, and ".tmp" starts at position 6 = 16 - 10.
                if (name.size() > 10 && name.compare(name.size() - 10, 4, ".tmp") == 0) {
                    std::remove(temp(name).c_str());
                }
            }
            // The rerun after each kill must restore the complete new set and remove the staging
            // folder.
            ASSERT_EQ(merge(entries).status, 0);
            EXPECT_EQ(snapshot(kept), merged);
            EXPECT_FALSE(fileExists(kept + ".new"));
        }
    }
    // More than 10 kills show that the injection really hit the merge's renames.
    EXPECT_GT(trials, 10);
}

// A full disk at any write or copy of the merge ends it with 255, never with success: every merged
// file of D and the kept set are the earlier merge's or the new one, whole, and no temporary file
// is left beside them.
TEST_F(MergeRun, FullDiskAtAnyWriteLeavesWholeFiles)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's runtime takes the first injected fault for itself";
#endif
    if (!canTrace()) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    // run1 has three items in u1.c to u3.c, and run2 the same three plus u4.c. The second merge
    // then writes new copies and new items.
    std::vector<Item> items;
    for (int i = 1; i <= 3; ++i) {
        items.push_back({"TC" + std::to_string(i), "u" + std::to_string(i) + ".c", 3, i});
    }
    writeReportFolder(folder("run1"), items, "TESTCASE t1 1\n", "QEV_G1 1 1\n");
    items.push_back({"TC4", "u4.c", 3, 4});
    writeReportFolder(folder("run2"), items, "TESTCASE t2 1\n", "QEV_G2 1 1\n");
    ASSERT_EQ(merge({file(folder("run1"))}).status, 0);
    // The files the merge replaces; the report programs' output is theirs.
    auto merged = [this]() {
        std::map<std::string, std::string> files = snapshot(temp("covreports/DataFiles"));
        for (const std::string& name : testsupport::folderEntries(base_ + "/tmp")) {
            if (name.rfind("rc_", 0) == 0 || name.rfind("Global", 0) == 0 ||
                name == "MetaInfos.xml" || name == "coverage.txt" || name == "zocinfo.txt") {
                files["D/" + name] = readFile(temp(name));
            }
        }
        return files;
    };
    const std::map<std::string, std::string> earlier = merged();
    const std::string saved = dir_ / "saved";
    std::filesystem::copy(base_, saved, std::filesystem::copy_options::recursive);
    const std::vector<std::string> entries = {file(folder("run1")), file(folder("run2"))};
    ASSERT_EQ(merge(entries).status, 0);
    const std::map<std::string, std::string> complete = merged();

    int failures = 0;
    // The k-th write or copy_file_range fails with ENOSPC. The loop ends at the first k that the
    // merge no longer reaches, where it must succeed.
    for (int k = 1;; ++k) {
        SCOPED_TRACE("write " + std::to_string(k));
        const testsupport::ProcessResult run = mergeWithFault(
            saved, entries, "write,copy_file_range", "error=ENOSPC:when=" + std::to_string(k));
        const std::map<std::string, std::string> left = merged();
        if (run.status == 0) {
            EXPECT_EQ(left, complete);
            break;
        }
        ++failures;
        EXPECT_EQ(run.status, 255);
        std::set<std::string> names;
        for (const auto& entry : complete) {
            names.insert(entry.first);
        }
        for (const auto& entry : earlier) {
            names.insert(entry.first);
        }
        for (const std::string& name : names) {
            const auto now = left.find(name);
            const auto before = earlier.find(name);
            const auto after = complete.find(name);
            // A missing file passes only if it was also missing before. A present file must equal
            // its earlier or complete version, so rc_u4.c may be absent but may not be cut short.
            const bool whole = now == left.end()
                                   ? before == earlier.end()
                                   : (before != earlier.end() && now->second == before->second) ||
                                         (after != complete.end() && now->second == after->second);
            EXPECT_TRUE(whole) << name;
        }
        // No name with ".tmp" may remain in D's tmp folder or in covreports after a failed write.
        for (const std::string& folder : {base_ + "/tmp", temp("covreports")}) {
            for (const std::string& name : testsupport::folderEntries(folder)) {
                EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
            }
        }
    }
    // More than 10 failed runs show that the fault reached many writes.
    EXPECT_GT(failures, 10);
}

// A second merge into the same base folder waits until the first one has ended.
TEST_F(MergeRun, MergesOfOneBaseFolderWaitForEachOther)
{
    writeReportFolder(folder("run1"), {{"TC1", "a.c", 3, 1}}, "TESTCASE t1 1\n", "QEV_G1 1 1\n");
    writeReportFolder(folder("run2"), {{"TC1", "a.c", 3, 1}}, "TESTCASE t2 1\n", "QEV_G1 2 1\n");
    ASSERT_EQ(merge({file(folder("run1"))}).status, 0);
    const std::map<std::string, std::string> earlier = snapshot(base_ + "/tmp");
    bool waited = false;
    // The lock file in D's tmp folder is held while the second merge starts. The check passed last
    // requires D to be unchanged during that time.
    const int status = testsupport::runWhileLocked(
        temp("annotool.lock"),
        [&] {
            return merge({file(folder("run1")), file(folder("run2"))}).status;
        },
        waited, [&] { EXPECT_EQ(snapshot(base_ + "/tmp"), earlier); });
    // waited must be set, showing the merge did not finish while the lock was held.
    EXPECT_TRUE(waited);
    EXPECT_EQ(status, 0);
    // Once the lock is released, the waiting merge runs through and renumbers run2's test case to
    // 2.
    EXPECT_EQ(readFile(temp("zocinfo.txt")), "TESTCASE t1 1\nTESTCASE t2 2\n");
}

} // namespace
