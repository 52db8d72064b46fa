// The analysis databank reader: model building, the coverage dump applied to goals, failures.
#include <gtest/gtest.h>

#include <deque>
#include <tuple>

#include "AnaDBDesc.h"
#include "CoverageReportException.h"
#include "Generator.h"
#include "TestcaseKinds.h"
#include "support_fixtures.h"

using namespace std::string_literals;

namespace {

// Wraps data in a databank root with empty Definitions, so a test supplies only Data children. The
// newline after the XML declaration is where ReadsAttributeValuesAsSpelled inserts its prologue.
std::string databank(const std::string& data)
{
    return withNamespaces("<?xml version=\"1.0\"?>\n<ad:AnalysisDatabank xmlns:ad=\"@AD_NS@\">"
                          "<ad:Definitions/><ad:Data>" +
                          data + "</ad:Data></ad:AnalysisDatabank>\n");
}

// The variable name is QEV_G<id>, so goal(3, "8") is keyed as QEV_G3, the name a coverage record
// uses; extra becomes child content such as PLL elements.
std::string goal(int id, const std::string& status, const std::string& extra = "")
{
    return "<ad:Goal id=\"" + std::to_string(id) + "\" varName=\"QEV_G" + std::to_string(id) +
           "\" status=\"" + status + "\" cfgRef=\"0\">" + extra + "</ad:Goal>";
}

// An empty parent leaves out Parents entirely, TestCaseRefs is always written even with no uids,
// and repeated uids are written as given.
std::string subsystem(const std::string& id, const std::string& parent,
                      const std::vector<std::string>& uids = {})
{
    std::string text = "<ad:Subsystem id=\"" + id + "\" tlPath=\"p_" + id + "\" cFctName=\"f\">";
    if (!parent.empty())
        text += "<ad:Parents><ad:SubsystemRef refID=\"" + parent + "\"/></ad:Parents>";
    text += "<ad:TestCaseRefs>";
    for (const std::string& uid : uids)
        text += "<ad:TestCaseRef uid=\"" + uid + "\"/>";
    return text + "</ad:TestCaseRefs></ad:Subsystem>";
}

// After a load, either reader is set and failure is empty, or the constructor threw, reader stays
// null and failure holds the exception message; dir keeps db.xml alive as long as the result.
struct Loaded
{
    TempDir dir;
    std::unique_ptr<CAnaDBDesc> reader;
    std::string failure;
};

std::unique_ptr<Loaded> load(const std::string& xml, const GoalCoverageMap& coverages = {})
{
    auto loaded = std::make_unique<Loaded>();
    const std::string path = loaded->dir.file("db.xml");
    writeFile(path, xml);
    // Each call overwrites the contents, so a reader from an earlier load now sees the newer map.
    static GoalCoverageMap kept; // the reader borrows the map for its life
    kept = coverages;
    try {
        loaded->reader = std::make_unique<CAnaDBDesc>(path, kept);
    } catch (const ECoverageReportException& e) {
        loaded->failure = e.getMessage();
    }
    return loaded;
}

// Rows with the same name go into one record through findOrInsert and add up their hits; a row
// with an empty test-case name adds hits only.
GoalCoverageMap coveragesOf(const std::vector<std::tuple<std::string, int64_t, std::string>>& rows)
{
    // Records refer to their test-case names.
    static std::deque<std::string> names;
    // Deques never move existing elements on push_back, so views given to earlier records stay
    // valid across later calls.
    static std::deque<std::string_view> views;
    GoalCoverageMap map;
    for (const auto& [name, hits, testcase] : rows) {
        GoalCoverage& record = map.findOrInsert(name);
        record.addHitCount(hits);
        if (!testcase.empty()) {
            views.push_back(names.emplace_back(testcase));
            record.addTestcaseName(views.back());
        }
    }
    return map;
}

} // namespace

TEST(ReportgenDatabankReader, ReadsItemsGoalsAndTheirAttributes)
{
    const auto loaded = load(databank(
        subsystem("ss1", "") + subsystem("ss2", "ss1", {"TC1", "TC2", "TC1"}) +
        "<ad:TestCases>\n  <!-- pool -->\n"
        "<ad:RelOp relation=\"&gt;\"><ad:Info uid=\"TC1\" srcFile=\"a.c\" lineNr=\"3\" "
        "expr=\"a&gt;b\"/>" +
        goal(1, "0", "<ad:PLL pls=\"RO:1:1\"/><ad:PLL/><ad:PLL pls=\"X\"/>") +
        "<ad:Other/></ad:RelOp>\n"
        "<ad:Stm stm_num=\"4\"><ad:Info uid=\"TC0\"/><ad:Info uid=\"TC2\"/>" +
        goal(2, "8") +
        "</ad:Stm>"
        "<ad:Cast srcTypeName=\"int\" destTypeName=\"char\"><ad:Info uid=\"TC3\"/></ad:Cast>"
        "</ad:TestCases>"));
    ASSERT_EQ(loaded->failure, "");
    const CAnaDBDesc& reader = *loaded->reader;
    ASSERT_EQ(reader.getTestcases().size(), 3u);
    // TC1 came from a RelOp element, which is why this downcast matches; &gt; in the relation and
    // expr attributes reads back as >.
    const auto& relop = static_cast<const TestcaseRelOp&>(*reader.findTestcase("TC1"));
    EXPECT_EQ(relop.relation(), ">");
    EXPECT_EQ(relop.srcFile(), "a.c");
    EXPECT_EQ(relop.lineNr(), "3");
    EXPECT_EQ(relop.expr(), "a>b");
    ASSERT_EQ(relop.goalCount(), 1);
    const Goal& first = *relop.goals()[0];
    // The reader prefixes the goal id, so id 1 reads back as pr1.
    EXPECT_EQ(first.id(), "pr1");
    EXPECT_EQ(first.cfgRef(), "0");
    // The PLL without pls is skipped and the Other element is ignored, leaving two entries in
    // document order.
    EXPECT_EQ(first.plsEntries(), (std::vector<std::string>{"RO:1:1", "X"}));
    // A later Info overwrites an earlier one.
    const auto& stm = static_cast<const TestcaseStm&>(*reader.findTestcase("TC2"));
    // The Stm carried Info TC0 and then TC2; only the later uid names the item, so TC0 finds
    // nothing.
    EXPECT_EQ(stm.stmNum(), "4");
    EXPECT_EQ(reader.findTestcase("TC0"), nullptr);
    const auto& cast = static_cast<const TestcaseDc&>(*reader.findTestcase("TC3"));
    EXPECT_EQ(cast.srcTypeName(), "int");
    EXPECT_EQ(cast.destTypeName(), "char");

    ASSERT_EQ(reader.getSubsystems().size(), 2u);
    const SubSystem& ss2 = *reader.getSubsystems()[1];
    // name() gives the element name, not the id ss2.
    EXPECT_EQ(ss2.name(), "Subsystem");
    EXPECT_EQ(ss2.tlPath(), "p_ss2");
    EXPECT_EQ(ss2.cFctName(), "f");
    EXPECT_EQ(ss2.parent(), reader.getSubsystems()[0]);
    // A uid repeated in TestCaseRefs stays repeated in the subsystem's list.
    EXPECT_EQ(ss2.testcases().size(), 3u); // TC1 twice
    // TC1 is referenced twice and has one goal, so the RelOp total is counted once per reference,
    // giving 2.
    EXPECT_EQ(ss2.statisticsOf(KindRelOp)->total(), 2);
    EXPECT_EQ(reader.findSubsystem("ss1"), reader.getSubsystems()[0]);
}

TEST(ReportgenDatabankReader, KeepsTheFirstTestcaseOfAUid)
{
    const auto loaded = load(databank(subsystem("ss1", "", {"TC1", ""}) +
                                      "<ad:TestCases>"
                                      "<ad:Div><ad:Info uid=\"TC1\" expr=\"first\"/>" +
                                      goal(1, "0") +
                                      "</ad:Div>"
                                      "<ad:Div><ad:Info uid=\"TC1\" expr=\"second\"/>" +
                                      goal(2, "0") + goal(3, "0") +
                                      "</ad:Div>"
                                      "<ad:Func>" +
                                      goal(4, "0") +
                                      "</ad:Func>"
                                      "<ad:Case>" +
                                      goal(5, "0") +
                                      "</ad:Case>"
                                      "</ad:TestCases>"));
    ASSERT_EQ(loaded->failure, "");
    const CAnaDBDesc& reader = *loaded->reader;
    // The second Div repeats uid TC1 and the Case repeats the empty uid of the Func, so both are
    // dropped and two items remain.
    ASSERT_EQ(reader.getTestcases().size(), 2u);
    EXPECT_EQ(reader.findTestcase("TC1")->expr(), "first");
    // One goal shows the second Div's two goals were not merged into the first TC1.
    EXPECT_EQ(reader.findTestcase("TC1")->goalCount(), 1);
    // Without Info the uid is empty; the second such item is dropped like any repeat.
    EXPECT_EQ(reader.findTestcase("")->kind(), KindFunc);
    // The subsystem's empty TestCaseRef resolves to the Func item that holds the empty uid.
    EXPECT_EQ(reader.getSubsystems()[0]->testcases()[1]->kind(), KindFunc);
}

TEST(ReportgenDatabankReader, AppliesTheDumpToUnknownGoalsOnly)
{
    const GoalCoverageMap dump = coveragesOf(
        {{"QEV_G1", 0, ""}, {"QEV_G2", 4, "beta"}, {"QEV_G3", 9, "alpha"}, {"QEV_G5", 2, "x"}});
    const auto loaded = load(
        databank("<ad:TestCases><ad:RelOp><ad:Info uid=\"TC1\"/>" + goal(1, "unknown") +
                 goal(2, "0") + goal(3, "unreachable") + goal(4, "0") + goal(5, "covered") +
                 "</ad:RelOp><ad:Div><ad:Info uid=\"TC2\"/>" +
                 "<ad:Goal id=\"9\" varName=\"QEV_G2\" status=\"0\"/></ad:Div></ad:TestCases>"),
        dump);
    ASSERT_EQ(loaded->failure, "");
    const std::vector<Goal*>& goals = loaded->reader->findTestcase("TC1")->goals();
    struct Expect
    {
        int32_t status;
        int64_t hits;
        size_t names;
    } expected[] = {{7, 0, 0}, {7, 4, 1}, {6, 0, 0}, {0, 0, 0}, {7, 0, 0}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(goals[i]->getStatus(), expected[i].status) << i;
        EXPECT_EQ(goals[i]->getHitCount(), expected[i].hits) << i;
        EXPECT_EQ(goals[i]->getTestcaseNames().size(), expected[i].names) << i;
    }
    // One record serves every goal of its variable.
    const Goal& shared = *loaded->reader->findTestcase("TC2")->goals()[0];
    // The 4 hits and the name beta are those of the single QEV_G2 record.
    EXPECT_EQ(shared.getHitCount(), 4);
    EXPECT_EQ(*shared.getTestcaseNames().begin(), "beta");
    // Counted by the status after the dump was applied.
    EXPECT_EQ(loaded->reader->findTestcase("TC1")->statusCounts().reached(), 3);
}

TEST(ReportgenDatabankReader, ParentsMayStandBeforeOrAfterTestCaseRefs)
{
    const auto loaded = load(databank(
        "<ad:Subsystem id=\"ss1\"/>"
        "<ad:Subsystem id=\"ss2\"><ad:TestCaseRefs><ad:TestCaseRef uid=\"TC1\"/></ad:TestCaseRefs>"
        "<ad:Parents><ad:SubsystemRef refID=\"ss1\"/></ad:Parents></ad:Subsystem>"
        "<ad:Subsystem id=\"ss3\"><ad:Parents><ad:SubsystemRef refID=\"ss1\"/></ad:Parents>"
        "<ad:TestCaseRefs><ad:TestCaseRef uid=\"TC1\"/></ad:TestCaseRefs></ad:Subsystem>"
        "<ad:TestCases><ad:Dec><ad:Info uid=\"TC1\"/>" +
        goal(1, "0") + "</ad:Dec></ad:TestCases>"));
    ASSERT_EQ(loaded->failure, "");
    const auto& subsystems = loaded->reader->getSubsystems();
    // ss2 has Parents after TestCaseRefs and ss3 before; both link to ss1 and keep their one ref.
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(subsystems[i]->parent(), subsystems[0]);
        EXPECT_EQ(subsystems[i]->testcases().size(), 1u);
    }
    // Children are listed in the order the subsystems appear in the file.
    EXPECT_EQ(subsystems[0]->children(), (std::vector<SubSystem*>{subsystems[1], subsystems[2]}));
    EXPECT_EQ(subsystems[0]->id(), "ss1");
    // ss1 has no tlPath attribute, which reads as an empty string.
    EXPECT_EQ(subsystems[0]->tlPath(), "");
}

TEST(ReportgenDatabankReader, RootInAnotherNamespaceGivesAnEmptyModel)
{
    // The root's namespace is not the databank's, so nothing beneath it is read: not even the
    // Bogus kind fails, and no exception is thrown.
    const auto loaded = load(
        "<ad:AnalysisDatabank xmlns:ad=\"urn:example:other\"><ad:Data>" + subsystem("ss1", "") +
        "<ad:TestCases><ad:Bogus/></ad:TestCases></ad:Data></ad:AnalysisDatabank>");
    ASSERT_EQ(loaded->failure, "");
    EXPECT_TRUE(loaded->reader->getSubsystems().empty());
    EXPECT_TRUE(loaded->reader->getTestcases().empty());
}

// An attribute's value as the databank spells it, and which attribute a name finds: the first of
// that local name in any namespace, or a default of the document type. The prologue rows (document
// type, processing instruction) are read by the parser road that reports every message.
TEST(ReportgenDatabankReader, ReadsAttributeValuesAsSpelled)
{
    struct Row
    {
        // Text placed after the XML declaration; an empty prologue leaves the document as
        // databank() built it.
        std::string prologue;
        std::string info;
        // Expected value after references are replaced and whitespace normalized: a literal tab
        // and a CR LF pair each become one space, while &#10; and &#9; stay a newline and a tab.
        std::string srcFile;
    } rows[] = {
        {"", "<ad:Info uid=\"TC1\" srcFile=\"a&#46;&#x63;\"/>", "a.c"},
        {"", "<ad:Info uid=\"TC1\" srcFile=\"&lt;&amp;&gt;&quot;&apos;&#38;&#60;\"/>", "<&>\"'&<"},
        {"", "<ad:Info uid=\"TC1\" srcFile=\"a\tb\r\nc&#10;d&#9;\"/>", "a b c\nd\t"},
        {"", "<ad:Info uid=\"TC1\" srcFile=\"\"/>", ""},
        {"", "<ad:Info uid=\"TC1\" srcFile=\"\xc3\xa4.c\"/>", "\xc3\xa4.c"},
        {"", "<ad:Info xmlns:x=\"urn:example:other\" uid=\"TC1\" x:srcFile=\"1\" srcFile=\"2\"/>",
         "1"},
        {"", "<ad:Info xmlns:x=\"urn:example:other\" uid=\"TC1\" srcFile=\"1\" x:srcFile=\"2\"/>",
         "1"},
        {"", "<ad:Info uid=\"TC1\" xml:srcFile=\"1\"/>", "1"},
        {"", "<Info uid=\"TC1\" srcFile=\"1\"/>", "1"},
        {"<!DOCTYPE ad:AnalysisDatabank [<!ATTLIST Info srcFile CDATA \"dflt\">]>",
         "<Info uid=\"TC1\"/>", "dflt"},
        {"<!DOCTYPE ad:AnalysisDatabank [<!ATTLIST Info srcFile CDATA \"dflt\">]>",
         "<ad:Info uid=\"TC1\"/>", "dflt"},
        {"<!DOCTYPE ad:AnalysisDatabank [<!ENTITY e \"ent\">]>",
         "<ad:Info uid=\"TC1\" srcFile=\"&e;&#46;c\"/>", "ent.c"},
        {"<?note text?>", "<ad:Info uid=\"TC1\" srcFile=\"a&#46;c\"/>", "a.c"},
    };
    for (const Row& row : rows) {
        std::string xml = databank("<ad:TestCases><ad:Div>" + row.info + goal(1, "0") +
                                   "</ad:Div></ad:TestCases>");
        // Insertion right after the declaration's newline puts a DOCTYPE before the root element,
        // where it must stand.
        xml.insert(xml.find('\n') + 1, row.prologue);
        const auto loaded = load(xml);
        // Streaming the document names the row that failed.
        ASSERT_EQ(loaded->failure, "") << xml;
        const Testcase* testcase = loaded->reader->findTestcase("TC1");
        ASSERT_NE(testcase, nullptr) << xml;
        EXPECT_EQ(testcase->srcFile(), row.srcFile) << xml;
        EXPECT_EQ(testcase->goalCount(), 1) << xml;
    }
}

TEST(ReportgenDatabankReader, Failures)
{
    // A valid pool defining TC1, added where a row must fail only on its subsystem content.
    const std::string dec =
        "<ad:TestCases><ad:Dec><ad:Info uid=\"TC1\"/>" + goal(1, "0") + "</ad:Dec></ad:TestCases>";
    // The rows also show that kind names are matched case-sensitively (relop fails), that statuses
    // such as reached and 2 are rejected, that a parent must appear earlier in the file so both a
    // forward and a self reference fail, and that a second SubsystemRef fails even when it names
    // the same parent.
    struct Row
    {
        std::string xml;
        std::string message; // "Failed to parse " is followed by the path
    } rows[] = {
        {"<ad:AnalysisDatabank", "Failed to parse "},
        {"", "Failed to parse "},
        {std::string("\x00\x01\x02garbage", 10), "Failed to parse "},
        {databank("<ad:TestCases><ad:Loop/></ad:TestCases>"), "Unknown testcase kind."},
        {databank("<ad:TestCases><ad:relop/></ad:TestCases>"), "Unknown testcase kind."},
        {databank("<ad:TestCases><ad:Div><ad:Goal status=\"0\"/></ad:Div></ad:TestCases>"),
         "Goal with no varName attribute."},
        {databank("<ad:TestCases><ad:Div>" + goal(1, "reached") + "</ad:Div></ad:TestCases>"),
         "Unknown status"},
        {databank("<ad:TestCases><ad:Div>" + goal(1, "2") + "</ad:Div></ad:TestCases>"),
         "Unknown status"},
        {databank("<ad:TestCases><ad:Div><ad:Goal id=\"1\" varName=\"QEV_G1\"/></ad:Div>"
                  "</ad:TestCases>"),
         "Goal QEV_G1 with no status attribute."},
        {databank("<ad:Subsystem id=\"ss1\"><ad:Parents><ad:SubsystemRef/></ad:Parents>"
                  "</ad:Subsystem>"),
         "No refID of subsystem"},
        {databank(subsystem("ss2", "ss1") + subsystem("ss1", "")),
         "Parent not found in repository."},
        {databank(subsystem("ss1", "ss1")), "Parent not found in repository."},
        {databank(subsystem("ss1", "") +
                  "<ad:Subsystem id=\"ss2\"><ad:Parents>"
                  "<ad:SubsystemRef refID=\"ss1\"/><ad:SubsystemRef refID=\"ss1\"/></ad:Parents>"
                  "</ad:Subsystem>"),
         "Subsystem already has parent."},
        {databank(subsystem("ss1", "", {"TC9"}) + dec),
         "TestCaseRef TC9 of subsystem ss1 names no testcase."},
        {databank("<ad:Subsystem id=\"ss1\"><ad:TestCaseRefs><ad:TestCaseRef/></ad:TestCaseRefs>"
                  "</ad:Subsystem>" +
                  dec),
         "TestCaseRef with no uid attribute in subsystem ss1."},
        // Which failure wins: a file that does not parse over any content failure, test cases
        // over subsystems wherever they stand, and the first test-case failure in pool order.
        {databank("<ad:TestCases><ad:Div>" + goal(1, "2") + "</ad:Div></ad:TestCases>") + "<x>",
         "Failed to parse "},
        {databank(subsystem("ss1", "ss9") + "<ad:TestCases><ad:Loop/></ad:TestCases>"),
         "Unknown testcase kind."},
        {databank("<ad:TestCases><ad:Div>" + goal(1, "9") +
                  "</ad:Div><ad:Loop/></ad:TestCases>"
                  "<ad:TestCases><ad:Div><ad:Goal status=\"0\"/></ad:Div></ad:TestCases>"),
         "Unknown status"},
        {databank("<ad:TestCases><ad:Func><ad:Info uid=\"TC1\"/><ad:Other><ad:AnalysisDatabank>"
                  "<ad:Data><ad:TestCases><ad:Loop/></ad:TestCases></ad:Data></ad:AnalysisDatabank>"
                  "</ad:Other></ad:Func><ad:Div>" +
                  goal(1, "9") + "</ad:Div></ad:TestCases>"),
         "Unknown status"},
    };
    for (const Row& row : rows) {
        const auto loaded = load(row.xml);
        // Every failure leaves no reader behind, since the constructor threw.
        EXPECT_EQ(loaded->reader, nullptr);
        std::string expected = row.message;
        // Parse failures end with the file's path, known only after load made the temp folder.
        if (expected == "Failed to parse ")
            expected += loaded->dir.file("db.xml");
        EXPECT_EQ(loaded->failure, expected) << row.xml;
    }
}

// Dump lines whose names no goal of the databank holds cost no memory and change nothing: the
// records stay at the databank's goal variables, and the report is byte for byte the one without
// them.
TEST(ReportgenGenerator, KeepsRecordsOnlyForTheGoalsOfTheDatabank)
{
    TempDir dir;
    // QEV_G1 appears in both the Dec and the Func, so the databank holds three goal variables: G1,
    // G2 and G3.
    writeFile(dir.file("db.xml"),
              databank(subsystem("ss1", "") + subsystem("ss2", "ss1", {"TC1", "TC2"}) +
                       "<ad:TestCases><ad:Dec><ad:Info uid=\"TC1\"/>" + goal(1, "0") +
                       goal(2, "0") + "</ad:Dec><ad:Stm stm_num=\"2\"><ad:Info uid=\"TC2\"/>" +
                       goal(3, "8") + "</ad:Stm><ad:Func><ad:Info uid=\"TC1\"/>" + goal(1, "0") +
                       "</ad:Func></ad:TestCases>"));
    writeFile(dir.file("MetaInfos.xml"),
              withNamespaces("<ar:AnalysisReport xmlns:ar=\"@AR_NS@\"/>\n"));
    writeFile(dir.file("zocinfo.txt"), "TESTCASE alpha 7\nTESTCASE beta 8\n");
    // Each dump line is a variable name, a hit count and a number that zocinfo.txt lists as a
    // TESTCASE; QEV_G1 appears twice, with 2 and 1 hits.
    const std::string goalLines = "QEV_dummyG0 0 7\nQEV_G1 2 7\nQEV_G3 5 8\nQEV_G1 1 8\n";
    std::string junk;
    for (int i = 0; i < 20000; ++i)
        junk += "QEV_X" + std::to_string(i) + " 1 7\n";
    // The s suffix keeps the embedded NUL. These near-misses of QEV_G2, a line with a bare prefix
    // and a blank line must not reach the QEV_G2 record, which the named() check confirms.
    junk += "QEV_G2x 1 7\nQEV_G 1 7\n\nQEV_G2\0 1 7\n"s;
    writeFile(dir.file("plain.txt"), goalLines);
    // The goal lines sit inside the junk, so the same lines in the other position must give an
    // identical result.
    writeFile(dir.file("junk.txt"), junk.substr(0, 9000) + goalLines + junk.substr(9000));

    auto run = [&](const std::string& dump, const std::string& report) {
        CGenerator generator(dir.file("db.xml"), dir.file("MetaInfos.xml"), dir.file(report),
                             dir.file(dump), dir.file("zocinfo.txt"));
        generator.generate();
        const GoalCoverageMap& records = generator.getGoalCoverages();
        EXPECT_EQ(records.size(), 3u) << dump; // QEV_G1 (twice in the databank), G2, G3
        ASSERT_NE(records.find("QEV_G1"), nullptr);
        EXPECT_TRUE(records.find("QEV_G1")->named());
        // The two QEV_G1 lines add up to 2 + 1 = 3 hits.
        EXPECT_EQ(records.find("QEV_G1")->hitCount(), 3);
        ASSERT_NE(records.find("QEV_G2"), nullptr);
        EXPECT_FALSE(records.find("QEV_G2")->named());
        EXPECT_EQ(records.find("QEV_X1"), nullptr);
    };
    run("plain.txt", "plain.xml");
    run("junk.txt", "junk.xml");
    const std::string report = readFile(dir.file("plain.xml"));
    // The 20000 unmatched names and the near-misses leave the generated XML unchanged byte for
    // byte.
    EXPECT_EQ(readFile(dir.file("junk.xml")), report);

    // A goal with a record but no dump line is not reached; one named in the dump is.
    XmlProbe probe(dir.file("plain.xml"));
    ASSERT_TRUE(probe.ok());
    EXPECT_EQ(probe.text("//ar:TestcaseD/ar:Property[@id='pr1']/@status"), "reached");
    EXPECT_EQ(probe.text("//ar:TestcaseD/ar:Property[@id='pr1']/@testcase"), "alpha");
    EXPECT_EQ(probe.text("//ar:TestcaseD/ar:Property[@id='pr2']/@status"), "unknown");
    // Goal 3 was read with status 8, so it shows as unreachable(inf) even though the dump gives
    // QEV_G3 5 hits.
    EXPECT_EQ(probe.text("//ar:TestcaseStm/ar:Property[@id='pr3']/@status"), "unreachable(inf)");
}
