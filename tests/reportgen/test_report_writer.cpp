// The XML wrappers and the analysis report: frame, meta information, subsystem results, global
// statistics and saving.
#include <gtest/gtest.h>

#include <stdexcept>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/parser.h>

#include <goalcov/xml_namespaces.h>

#include "AnaDBDesc.h"
#include "AnalysisReport.h"
#include "CoverageReportException.h"
#include "XMLDocument.h"
#include "XMLNode.h"
#include "support_fixtures.h"

namespace {

// Variadic no-op with the signature libxml2 expects for a generic error handler; the streaming
// test installs it so that messages about bytes that are not UTF-8 are dropped instead of printed.
void ignoreLibxmlMessage(void*, const char*, ...) {}

// Concatenates unit times times, reserving the full length first so the string does not regrow on
// each pass; times 0 gives an empty string, and repeated("ab", 3) gives "ababab".
std::string repeated(const std::string& unit, size_t times)
{
    std::string text;
    text.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += unit;
    return text;
}

// Wraps data in an AnalysisDatabank root and its Data element; the @AD_NS@ placeholder in the text
// goes through withNamespaces, so callers pass only the inner elements.
std::string databank(const std::string& data)
{
    return withNamespaces("<ad:AnalysisDatabank xmlns:ad=\"@AD_NS@\"><ad:Data>" + data +
                          "</ad:Data></ad:AnalysisDatabank>");
}

// Builds one Subsystem element whose tlPath is "p_" plus the id, for example subsystem("ss2",
// "ss1") gives id ss2, tlPath p_ss2 and one SubsystemRef to ss1; an empty parent writes no Parents
// element, which makes the subsystem top-level, and refs is pasted unescaped inside TestCaseRefs.
std::string subsystem(const std::string& id, const std::string& parent,
                      const std::string& refs = "")
{
    std::string text = "<ad:Subsystem id=\"" + id + "\" tlPath=\"p_" + id + "\">";
    if (!parent.empty())
        text += "<ad:Parents><ad:SubsystemRef refID=\"" + parent + "\"/></ad:Parents>";
    return text + "<ad:TestCaseRefs>" + refs + "</ad:TestCaseRefs></ad:Subsystem>";
}

// Builds the whole report from a databank text the way a run does and saves it.
struct BuiltReport
{
    // Declared first, so it is constructed before and destroyed after every member that uses files
    // inside it.
    TempDir dir;
    // Declared before reader and handed to its constructor, so it exists for the reader's whole
    // life.
    GoalCoverageMap coverages;
    std::unique_ptr<CAnaDBDesc> reader;
    // Built from *reader and declared after it, so it is destroyed before the reader it was given.
    std::unique_ptr<CAnalysisReport> report;
    // Stays empty until writeAll has saved the report.
    std::string path;

    // Writes the databank text to db.xml, reads it and creates the report; the meta template is
    // written and copied only when templateText is not empty.
    explicit BuiltReport(const std::string& databankText, const std::string& templateText = "")
    {
        writeFile(dir.file("db.xml"), databankText);
        reader = std::make_unique<CAnaDBDesc>(dir.file("db.xml"), coverages);
        report = std::make_unique<CAnalysisReport>(*reader);
        if (!templateText.empty()) {
            writeFile(dir.file("meta.xml"), templateText);
            report->copyMetaInfos(dir.file("meta.xml"));
        }
    }
    // Mirrors a run: subsystems with a parent are written and parentless ones only counted as
    // skipped, then the statistics are finished and the report saved, in that order; a failed save
    // ends writeAll through ASSERT_TRUE, not the calling test.
    void writeAll()
    {
        for (const SubSystem* subsystem : reader->getSubsystems()) {
            if (subsystem->parent())
                report->writeSubsystem(*subsystem);
            else
                report->countSkippedSubsystem();
        }
        report->finishStatistics();
        path = dir.file("report.xml");
        ASSERT_TRUE(report->saveReport(path));
    }
};

} // namespace

// Checks that a child gets a namespace only when a handle is passed, and that attribute values
// survive saving and reparsing unchanged.
TEST(ReportgenXMLWrappers, ChildrenTakeTheGivenNamespaceAndAttributesAreEscaped)
{
    TempDir dir;
    XMLDocument document;
    document.setRoot(std::make_unique<XMLNode>("Root"));
    XMLNode& root = *document.getRoot();
    NamespaceHandle handle = root.createNamespace("urn:example:one", "x");
    root.setNamespace(handle);
    // Passing the root's handle puts Inside in urn:example:one, while Outside, added without one,
    // must come back with no namespace.
    std::unique_ptr<XMLNode> inside = root.addChild(root.namespaceHandle(), "Inside");
    std::unique_ptr<XMLNode> outside = root.addChild("Outside");
    // Markup characters and quotes must be escaped on save; reading the attribute back through
    // libxml2 must give the original text.
    inside->setAttribute("text", std::string("a<b & \"c\""));
    // The int64_t overload writes the value in decimal, so -42 reads back as "-42".
    inside->setAttribute("negative", int64_t{-42});
    ASSERT_TRUE(document.save(dir.file("doc.xml")));

    // The file is reparsed with libxml2 itself so the checks see what a reader sees, not the
    // wrappers' own state.
    xmlDocPtr saved = xmlReadFile(dir.file("doc.xml").c_str(), nullptr, 0);
    ASSERT_NE(saved, nullptr);
    xmlNodePtr savedRoot = xmlDocGetRootElement(saved);
    EXPECT_STREQ(reinterpret_cast<const char*>(savedRoot->ns->href), "urn:example:one");
    xmlNodePtr first = xmlFirstElementChild(savedRoot);
    EXPECT_STREQ(reinterpret_cast<const char*>(first->ns->href), "urn:example:one");
    EXPECT_EQ(xmlNextElementSibling(first)->ns, nullptr);
    xmlChar* text = xmlGetProp(first, BAD_CAST "text");
    EXPECT_STREQ(reinterpret_cast<const char*>(text), "a<b & \"c\"");
    xmlFree(text);
    xmlChar* negative = xmlGetProp(first, BAD_CAST "negative");
    EXPECT_STREQ(reinterpret_cast<const char*>(negative), "-42");
    xmlFree(negative);
    xmlFreeDoc(saved);
    // Saving must not replace or move the root node.
    EXPECT_EQ(document.getRoot(), &root);

    // Setting an attribute twice adds it twice.
    XMLNode loose("Loose");
    // No check for an existing attribute is made, so the second call adds another property with
    // the same name, and the loop below counts two.
    loose.setAttribute("a", std::string("1"));
    loose.setAttribute("a", std::string("2"));
    int attributes = 0;
    for (xmlAttrPtr a = loose.xmlNode()->properties; a; a = a->next)
        ++attributes;
    EXPECT_EQ(attributes, 2);
    // loose belongs to no document, so the test frees the underlying node itself after its last
    // use.
    xmlFreeNode(loose.xmlNode());
}

// Covers failed saves that must leave no trace, replacement of existing files, write-protected
// folders, and the absence of leftover temporary files.
TEST(ReportgenXMLWrappers, SaveNeverLeavesAHalfWrittenOrTruncatedFile)
{
    TempDir dir;
    XMLDocument document;
    document.setRoot(std::make_unique<XMLNode>("Root"));

    // Missing folder: false, nothing created.
    EXPECT_FALSE(document.save(dir.file("missing/doc.xml")));
    // A failed save reports false and leaves a message in lastError.
    EXPECT_FALSE(document.lastError().empty());
    struct stat status;
    // stat failing shows the missing folder was not created by the save.
    EXPECT_NE(stat(dir.file("missing").c_str(), &status), 0);

    // Existing file is replaced.
    writeFile(dir.file("doc.xml"), "old");
    // The old four-byte content must be fully replaced, not partly overwritten.
    ASSERT_TRUE(document.save(dir.file("doc.xml")));
    EXPECT_NE(readFile(dir.file("doc.xml")).find("<Root/>"), std::string::npos);

    // In a folder that cannot be written, a writable file is overwritten in place and a
    // read-only one keeps its old content (root may write anywhere; the run tests show it as
    // another user).
    if (geteuid() != 0) {
        // Skipped for root, which can write regardless of permission bits.
        ASSERT_EQ(mkdir(dir.file("locked").c_str(), 0755), 0);
        writeFile(dir.file("locked/doc.xml"), "old");
        writeFile(dir.file("locked/kept.xml"), "old");
        chmod(dir.file("locked/kept.xml").c_str(), 0444);
        // With the folder at 0555 no new file can be created beside the target, so only an
        // in-place write can succeed.
        chmod(dir.file("locked").c_str(), 0555);
        EXPECT_TRUE(document.save(dir.file("locked/doc.xml")));
        EXPECT_NE(readFile(dir.file("locked/doc.xml")).find("<Root/>"), std::string::npos);
        // The read-only file can be neither replaced nor overwritten, so the save fails and the
        // old content must remain.
        EXPECT_FALSE(document.save(dir.file("locked/kept.xml")));
        EXPECT_EQ(readFile(dir.file("locked/kept.xml")), "old");
        // Gives write permission back so the folder's files can be removed afterwards.
        chmod(dir.file("locked").c_str(), 0755);
    }
    // A folder in the way of the file: false, the folder stays.
    ASSERT_EQ(mkdir(dir.file("taken").c_str(), 0755), 0);
    // A directory at the target path must make the save fail without removing or replacing the
    // directory.
    EXPECT_FALSE(document.save(dir.file("taken")));
    EXPECT_EQ(stat(dir.file("taken").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // No temporary file is left behind.
    std::vector<std::string> left;
    // Lists the whole temp folder to catch any file a save left behind, including after the failed
    // saves.
    if (DIR* folder = opendir(dir.path().c_str())) {
        while (const dirent* entry = readdir(folder))
            left.push_back(entry->d_name);
        closedir(folder);
    }
    // readdir gives no fixed order, so the names are sorted before comparing.
    std::sort(left.begin(), left.end());
    // The locked folder exists only when the test runs as a user other than root, and neither
    // "missing" nor any temporary file may appear.
    const std::vector<std::string> expected =
        geteuid() != 0 ? std::vector<std::string>{".", "..", "doc.xml", "locked", "taken"}
                       : std::vector<std::string>{".", "..", "doc.xml", "taken"};
    EXPECT_EQ(left, expected);
}

// Each row is saved twice: once with its elements built as a tree, once with them streamed in
// front of the tree's own children; both files must be the same bytes.
TEST(ReportgenXMLWrappers, StreamedElementsAreSavedByteForByteAsTheSameTree)
{
    using namespace std::string_literals;
    // One case of the comparison: the texts become Item attributes, and the two flags choose
    // whether the tree gets elements after the streamed ones and whether openStream is called
    // before streaming.
    struct Row
    {
        // Printed with any failing check so the row can be identified.
        std::string description;
        std::vector<std::string> texts; // one Item per text, each with nested children
        bool treeChildren; // the tree keeps children of its own after the streamed ones
        bool streamPath;   // the target is known before streaming
    };
    const std::vector<Row> rows = {
        {"no streamed items", {}, false, false},
        {"plain", {"a", "b c", ""}, false, true},
        {"markup and quotes", {"<&\"'>", "a&amp;b"}, true, true},
        {"control bytes", {"\t\n\r", "x\x01y"}, true, false},
        {"UTF-8 and bytes that are not",
         {"gr\xc3\xbc\xc3\x9f", "\xe2\x82\xac", "\x80\xff"},
         true,
         true},
        {"zero byte cuts the text", {"before\0after"s}, false, true},
        // Longer texts than the writer escapes at once or holds in its buffer.
        {"long plain", {std::string((1 << 20) + 4096, 'p')}, false, true},
        {"long markup and UTF-8",
         {repeated("gr\xc3\xbc\xc3\x9f <&\"\xe2\x82\xac\xf0\x9f\x98\x80\t", 8000)},
         false,
         true},
        {"long without an ASCII byte", {repeated("\xe4\xb8\xad\xc3\xa4", 20000)}, false, false},
        {"long with bytes that are not UTF-8",
         {repeated("\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xf0"
                   "ab\xe2\x82"
                   "cd\xc3 \x80\xff\xef\xbf\xbe\xed\xa0\x80\xc0\x80"
                   "xyz",
                   4000),
          repeated("\xff", 70000) + "tail"},
         false,
         true},
    };
    // libxml2 names each byte that is not UTF-8 on standard error, once per text and road.
    xmlSetGenericErrorFunc(nullptr, ignoreLibxmlMessage);
    // Each row builds the same content twice, once as a tree and once streamed, and compares the
    // saved files.
    for (const Row& row : rows) {
        auto build = [&](bool stream, const std::string& path) {
            auto document = std::make_unique<XMLDocument>();
            document->setRoot(std::make_unique<XMLNode>("Root"));
            XMLNode& root = *document->getRoot();
            NamespaceHandle handle = root.createNamespace("urn:example:one", "x");
            root.setNamespace(handle);
            // Rows without streamPath call stream() with no prior openStream, so both ways of
            // starting a stream are exercised.
            if (stream && row.streamPath)
                document->openStream(path);
            std::vector<std::unique_ptr<XMLNode>> kept;
            if (stream) {
                XmlStreamWriter& out = document->stream();
                // Streamed names carry the x prefix literally; they must match what the tree
                // writes for nodes in the namespace declared on the root.
                out.startElement("x:Container");
                for (size_t i = 0; i < row.texts.size(); ++i) {
                    out.startElement("x:Item");
                    // The std::string and std::string_view overloads must both write the same text
                    // as the two setAttribute calls in the tree branch.
                    out.attribute("text", row.texts[i]);
                    out.attribute("view", std::string_view(row.texts[i]));
                    // n is -7 times the index, so items 0, 1 and 2 get 0, -7 and -14, covering
                    // zero and negative values.
                    out.attribute("n", int64_t{-7} * static_cast<int64_t>(i));
                    out.startElement("x:Inner");
                    out.startElement("x:Leaf");
                    out.endElement();
                    // The first endElement closes Leaf and the second closes Inner; unbalanced
                    // calls would nest Empty in the wrong parent.
                    out.endElement();
                    out.startElement("x:Empty");
                    out.endElement();
                    // Closes the Item, so each loop pass leaves the writer at Container depth.
                    out.endElement();
                }
                out.endElement();
            } else {
                // The tree branch lets each returned wrapper go out of scope before saving; the
                // byte comparison only holds if the nodes stay in the document after that.
                std::unique_ptr<XMLNode> container = root.addChild(handle, "Container");
                for (size_t i = 0; i < row.texts.size(); ++i) {
                    std::unique_ptr<XMLNode> item = container->addChild(handle, "Item");
                    item->setAttribute("text", row.texts[i]);
                    item->setAttribute("view", row.texts[i]);
                    item->setAttribute("n", int64_t{-7} * static_cast<int64_t>(i));
                    // Inner's wrapper is a temporary that dies at the end of the statement, after
                    // Leaf has been added under it.
                    item->addChild(handle, "Inner")->addChild(handle, "Leaf");
                    item->addChild(handle, "Empty");
                }
            }
            // These are added after the streamed content, so the streamed elements must be written
            // in front of the tree's own children.
            if (row.treeChildren) {
                std::unique_ptr<XMLNode> after = root.addChild(handle, "After");
                after->setAttribute("a", std::string("1"));
                // Mixed has no namespace and gets text content set through libxml2 directly, so
                // mixed content follows the streamed part.
                xmlNodeAddContent(after->addChild("Mixed")->xmlNode(), BAD_CAST "some text");
            }
            EXPECT_TRUE(document->save(path)) << row.description;
        };
        // A fresh folder per row keeps a previous row's files out of the comparison.
        TempDir dir;
        build(false, dir.file("tree.xml"));
        build(true, dir.file("streamed.xml"));
        // Comparing with == inside EXPECT_TRUE keeps a failure message to the row description
        // instead of printing both files, which can exceed a megabyte.
        EXPECT_TRUE(readFile(dir.file("streamed.xml")) == readFile(dir.file("tree.xml")))
            << row.description;
    }
    // Restores libxml2's default error handling for later tests.
    xmlSetGenericErrorFunc(nullptr, nullptr);
}

// ss1 and ss4 are top-level and skipped; written ids are the number after "ss" minus the skipped
// subsystems before them: ss2 gives 2-1=1, ss3 gives 3-1=2, ss5 gives 5-2=3.
TEST(ReportgenAnalysisReport, RenumbersWrittenSubsystemsPastTheSkippedOnesBeforeThem)
{
    BuiltReport built(databank(subsystem("ss1", "") + subsystem("ss2", "ss1") +
                               subsystem("ss3", "ss1") + subsystem("ss4", "") +
                               subsystem("ss5", "ss4")));
    built.writeAll();
    XmlProbe probe(built.path);
    ASSERT_TRUE(probe.ok());
    EXPECT_EQ(probe.count("/ar:AnalysisReport/ar:DetailedResults/ar:Subsystem"), 3);
    const char* ids[] = {"ss1", "ss2", "ss3"};
    const char* paths[] = {"p_ss2", "p_ss3", "p_ss5"};
    for (int i = 0; i < 3; ++i) {
        const std::string element =
            "//ar:DetailedResults/ar:Subsystem[" + std::to_string(i + 1) + "]";
        EXPECT_EQ(probe.text(element + "/@id"), ids[i]);
        // path keeps the databank tlPath, so it still names the original subsystem after the id is
        // renumbered.
        EXPECT_EQ(probe.text(element + "/@path"), paths[i]);
    }
    const std::string third = "//ar:DetailedResults/ar:Subsystem[3]/ar:GlobalStatistics";
    // Statistics ids inside a subsystem keep the databank id, here ss5, not the renumbered ss3.
    EXPECT_EQ(probe.text(third + "/ar:TestCaseStatistics/ar:RelStatistics/@id"), "ID:TS:ss5:REL");
    EXPECT_EQ(probe.text(third + "/ar:CoverageStatistics/@id"), "ID:TS:ss5:COV");
    // Children keep their databank ids; HierarchicalStatistics lists every subsystem.
    EXPECT_EQ(probe.count("//ar:Subsystem/ar:ChildrenSubsystems/ar:ChildSubsystem"), 0);
    // Skipped subsystems are listed too, in databank order, so the fourth entry is ss4.
    EXPECT_EQ(probe.count("//ar:HierarchicalStatistics/ar:HierarchicalStatistic"), 5);
    EXPECT_EQ(probe.text("//ar:HierarchicalStatistic[4]/@id"), "ID:HS:ss4");
    EXPECT_EQ(probe.text("//ar:HierarchicalStatistic[4]/@idref"), "ss4");
    // Pins the attribute order of a TestCaseValues element as written.
    EXPECT_EQ(probe.attributeNames("//ar:HierarchicalStatistic[1]/ar:TestCaseValues"),
              (std::vector<std::string>{"total", "reached", "reached_p", "notReached", "handled",
                                        "handled_p", "notHandled", "propertyCount"}));
    EXPECT_EQ(probe.text("//ar:HierarchicalStatistic[1]/ar:TestCaseValues/@total"), "101");
    EXPECT_EQ(probe.text("//ar:HierarchicalStatistic[1]/ar:TestCaseValues/@notHandled"), "101");
    EXPECT_EQ(probe.text("//ar:HierarchicalStatistic[1]/ar:TestCaseValues/@propertyCount"), "33");
}

// Both ssx and ss9 hang under ss2, so ss2 lists them as children in databank order with their
// databank ids as idrefs.
TEST(ReportgenAnalysisReport, ChildSubsystemsAndOddIds)
{
    BuiltReport built(databank(subsystem("ss1", "") + subsystem("ss2", "ss1") +
                               subsystem("ssx", "ss2") + subsystem("ss9", "ss2")));
    built.writeAll();
    XmlProbe probe(built.path);
    EXPECT_EQ(
        probe.text(
            "//ar:Subsystem[@path='p_ss2']/ar:ChildrenSubsystems/ar:ChildSubsystem[1]/@idref"),
        "ssx");
    EXPECT_EQ(
        probe.text(
            "//ar:Subsystem[@path='p_ss2']/ar:ChildrenSubsystems/ar:ChildSubsystem[2]/@idref"),
        "ss9");
    // No digits after "ss": number 0, minus the one skipped subsystem.
    EXPECT_EQ(probe.text("//ar:Subsystem[@path='p_ssx']/@id"), "ss-1");
    EXPECT_EQ(probe.text("//ar:Subsystem[@path='p_ss9']/@id"), "ss8");

    // An id one character long makes writeSubsystem throw std::out_of_range with the message
    // below; it is called directly, since writeAll would stop at the same throw.
    BuiltReport shortId(databank(subsystem("ss1", "") + subsystem("s", "ss1")));
    try {
        shortId.report->writeSubsystem(*shortId.reader->getSubsystems()[1]);
        ADD_FAILURE() << "no failure for a one-character id";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid string position");
    }
}

// One Cond testcase with two goals and one Stm testcase with stm_num 2 are linked to ss2, and
// their elements, properties and statistics are checked in the written subsystem.
TEST(ReportgenAnalysisReport, WritesTestcasesWithPropertiesAndFirstTestcaseName)
{
    BuiltReport built(databank(
        subsystem("ss1", "") +
        subsystem("ss2", "ss1", "<ad:TestCaseRef uid=\"TC1\"/><ad:TestCaseRef uid=\"TC2\"/>") +
        "<ad:TestCases><ad:Cond surround_uid=\"TC0\"><ad:Info uid=\"TC1\" srcFile=\"f.c\" "
        "lineNr=\"9\" expr=\"a &amp;&amp; b\"/><ad:Goal id=\"4\" varName=\"QEV_G4\" status=\"6\">"
        "<ad:PLL pls=\"C:1:0\"/><ad:PLL pls=\"CDC:1:0\"/></ad:Goal>"
        "<ad:Goal id=\"5\" varName=\"QEV_G5\" status=\"1\"/></ad:Cond>"
        "<ad:Stm stm_num=\"2\"><ad:Info uid=\"TC2\"/><ad:Goal id=\"6\" varName=\"QEV_G6\" "
        "status=\"7\"/></ad:Stm></ad:TestCases>"));
    built.writeAll();
    XmlProbe probe(built.path);
    const std::string cond = "//ar:Subsystem/ar:TestcaseC";
    EXPECT_EQ(probe.attributeNames(cond),
              (std::vector<std::string>{"expression", "file", "id", "idref", "line", "uid"}));
    // The escaped ampersands in the databank must come out as the plain expression "a && b".
    EXPECT_EQ(probe.text(cond + "/@expression"), "a && b");
    // idref takes the Cond's surround_uid, not the Info uid.
    EXPECT_EQ(probe.text(cond + "/@idref"), "TC0");
    EXPECT_EQ(probe.count(cond + "/ar:SharedByFunction"), 1);
    EXPECT_EQ(probe.attributeNames(cond + "/ar:Property[1]"),
              (std::vector<std::string>{"id", "identifier", "status"}));
    // The first goal's identifier comes from its first PLL; the second goal has no PLL, so its
    // identifier is empty, and the two statuses come out as unreachable and undecided.
    EXPECT_EQ(probe.text(cond + "/ar:Property[1]/@identifier"), "C:1:0");
    EXPECT_EQ(probe.text(cond + "/ar:Property[1]/@status"), "unreachable");
    EXPECT_EQ(probe.text(cond + "/ar:Property[2]/@identifier"), "");
    EXPECT_EQ(probe.text(cond + "/ar:Property[2]/@status"), "undecided");
    EXPECT_EQ(probe.attributeNames("//ar:TestcaseStm"),
              (std::vector<std::string>{"execNum", "expression", "file", "id", "line", "stateNum",
                                        "uid"}));
    // Weighted statement counts, and the CDC sum with propertyCount 0.
    const std::string stats =
        "//ar:DetailedResults/ar:Subsystem/ar:GlobalStatistics/ar:TestCaseStatistics";
    // Statement counts are weighted by stm_num, so the one statement goal with stm_num 2 counts as
    // 2 reached.
    EXPECT_EQ(probe.text(stats + "/ar:StmStatistics/ar:PropertyValues/@reached"), "2");
    EXPECT_EQ(probe.text(stats + "/ar:CDCandMCDCStatistics/ar:TestCaseValues/@propertyCount"), "0");
    EXPECT_EQ(probe.text(stats + "/ar:CDCandMCDCStatistics/ar:TestCaseValues/@handled_p"), "1");
    EXPECT_EQ(probe.attributeNames(stats + "/ar:CStatistics/ar:PropertyValues"),
              (std::vector<std::string>{"total", "reached", "unreachable", "unreachable_inf",
                                        "timeout", "inconsistent", "undecided", "unknown"}));
    const std::string coverage = "//ar:DetailedResults//ar:CoverageStatistics/ar:CoverageStatistic";
    // Exactly four CoverageStatistic entries are written, the COND one counting the unreachable
    // goal.
    EXPECT_EQ(probe.count(coverage), 4);
    EXPECT_EQ(probe.text(coverage + "[@kind='COND']/@unreachable"), "1");
    EXPECT_EQ(probe.attributeNames(coverage + "[1]"),
              (std::vector<std::string>{"kind", "total", "handled", "reached", "unreachable"}));
}

// ss1 is parentless and never written, yet the report-wide statistics count TC2 and the
// unreferenced TC3, and TC1 only once although two subsystems refer to it.
TEST(ReportgenAnalysisReport, GlobalStatisticsCountEachTestcaseOnce)
{
    // TC1 is referred to by two subsystems, TC2 by a parentless one only, TC3 by none.
    BuiltReport built(databank(
        subsystem("ss1", "", "<ad:TestCaseRef uid=\"TC2\"/>") +
        subsystem("ss2", "ss1", "<ad:TestCaseRef uid=\"TC1\"/>") +
        subsystem("ss3", "ss1", "<ad:TestCaseRef uid=\"TC1\"/>") +
        "<ad:TestCases>"
        "<ad:Dec><ad:Info uid=\"TC1\"/><ad:Goal varName=\"a\" status=\"7\"/><ad:Goal varName=\"b\" "
        "status=\"0\"/></ad:Dec>"
        "<ad:Dec><ad:Info uid=\"TC2\"/><ad:Goal varName=\"c\" status=\"7\"/><ad:Goal varName=\"d\" "
        "status=\"7\"/></ad:Dec>"
        "<ad:Stm stm_num=\"3\"><ad:Info uid=\"TC3\"/><ad:Goal varName=\"e\" status=\"0\"/></ad:Stm>"
        "</ad:TestCases>"));
    built.writeAll();
    XmlProbe probe(built.path);
    const std::string global = "/ar:AnalysisReport/ar:GlobalStatistics/ar:TestCaseStatistics";
    EXPECT_EQ(probe.text(global + "/ar:DStatistics/@id"), "ID:TS:DC");
    EXPECT_EQ(probe.text(global + "/ar:DcStatistics/@id"), "ID:TS:CAST");
    // Both Dec testcases count in the total of 2, and only one of them is reached.
    EXPECT_EQ(probe.text(global + "/ar:DStatistics/ar:TestCaseValues/@total"), "2");
    EXPECT_EQ(probe.text(global + "/ar:DStatistics/ar:TestCaseValues/@reached"), "1");
    EXPECT_EQ(probe.text(global + "/ar:DStatistics/ar:TestCaseValues/@reached_p"), "1");
    // The single statement with stm_num 3 counts three times in total, notReached and unknown.
    EXPECT_EQ(probe.text(global + "/ar:StmStatistics/ar:TestCaseValues/@total"), "3");
    EXPECT_EQ(probe.text(global + "/ar:StmStatistics/ar:TestCaseValues/@notReached"), "3");
    EXPECT_EQ(probe.text(global + "/ar:StmStatistics/ar:PropertyValues/@unknown"), "3");
    EXPECT_EQ(probe.text("/ar:AnalysisReport/ar:GlobalStatistics/ar:CoverageStatistics/@id"),
              "ID:CS:GLOBAL");
    // DEC coverage totals the four Dec goals across both testcases, one of which is handled.
    EXPECT_EQ(
        probe.text(
            "//ar:CoverageStatistics[@id='ID:CS:GLOBAL']/ar:CoverageStatistic[@kind='DEC']/@total"),
        "4");
    EXPECT_EQ(probe.text("//ar:CoverageStatistics[@id='ID:CS:GLOBAL']/"
                         "ar:CoverageStatistic[@kind='DEC']/@handled"),
              "1");
    // Each written subsystem counts TC1 in its own statistics.
    EXPECT_EQ(probe.count("//ar:DetailedResults//ar:DStatistics/ar:TestCaseValues[@total='1']"), 2);
}

// The template holds four MetaInfos elements; only the two that are direct children in the report
// namespace are copied, while the nested one and the one in urn:example:other are dropped.
TEST(ReportgenAnalysisReport, CopiesOnlyMetaInfosDirectlyUnderAnAnalysisReportInItsNamespace)
{
    const std::string templateText =
        withNamespaces("<ar:AnalysisReport xmlns:ar=\"@AR_NS@\" xmlns:o=\"urn:example:other\">"
                       "<ar:MetaInfos title=\"General Information\"><ar:MetaInfo name=\"n\" "
                       "value=\"v\"/></ar:MetaInfos>"
                       "<ar:Nested><ar:MetaInfos title=\"nested\"/></ar:Nested>"
                       "<o:MetaInfos title=\"foreign\"/>"
                       "<ar:MetaInfos title=\"Test Information\"/></ar:AnalysisReport>");
    BuiltReport built(databank(""), templateText);
    built.writeAll();
    XmlProbe probe(built.path);
    // After the copy the root holds GlobalStatistics, DetailedResults and the two copied
    // MetaInfos, in that order.
    EXPECT_EQ(probe.count("/ar:AnalysisReport/*"), 4);
    EXPECT_EQ(probe.text("/ar:AnalysisReport/*[1]/self::ar:GlobalStatistics/@id"), "");
    EXPECT_EQ(probe.count("/ar:AnalysisReport/*[2]/self::ar:DetailedResults"), 1);
    EXPECT_EQ(probe.text("/ar:AnalysisReport/ar:MetaInfos[1]/@title"), "General Information");
    EXPECT_EQ(probe.text("/ar:AnalysisReport/ar:MetaInfos[1]/ar:MetaInfo/@value"), "v");
    EXPECT_EQ(probe.text("/ar:AnalysisReport/ar:MetaInfos[2]/@title"), "Test Information");
    EXPECT_EQ(probe.count("//ar:DetailedResults/*"), 0);
    // An empty databank still writes all report-wide entries, zeroed.
    EXPECT_EQ(probe.count("/ar:AnalysisReport/ar:GlobalStatistics/ar:TestCaseStatistics/*"), 9);
    EXPECT_EQ(probe.count("//ar:HierarchicalStatistics/*"), 0);

    // This template binds the ar prefix to another namespace and skips withNamespaces, so the
    // prefix alone matches nothing and no MetaInfos is copied.
    BuiltReport foreign(databank(""), "<ar:AnalysisReport xmlns:ar=\"urn:example:other\">"
                                      "<ar:MetaInfos/></ar:AnalysisReport>");
    foreign.writeAll();
    EXPECT_EQ(XmlProbe(foreign.path).count("//ar:MetaInfos"), 0);
}

TEST(ReportgenAnalysisReport, UnparsableTemplateFails)
{
    BuiltReport built(databank(""));
    // An unclosed start tag makes the template unparsable, so copyMetaInfos must throw
    // ECoverageReportException naming the file.
    writeFile(built.dir.file("bad.xml"), "<ar:AnalysisReport");
    try {
        built.report->copyMetaInfos(built.dir.file("bad.xml"));
        ADD_FAILURE() << "no failure";
    } catch (const ECoverageReportException& e) {
        EXPECT_EQ(e.getMessage(), "Failed to parse " + built.dir.file("bad.xml"));
    }
}
