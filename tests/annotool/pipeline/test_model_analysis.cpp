// ModelAnalysis.xml from a unit's code annotation, the subsystem numbering over units, and the
// merge of the unit's annotation into GlobalAnnoInfo.xml (in memory and appended in place).
#include "support_pipeline.h"

#include "AnnotationContext.h"
#include "ModeEntryPoints.h"
#include "ReportPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace testing_pipeline;

namespace {

// SetUp empties g_temp before each test, and every file these tests write or check lives there, so
// numbering and merging never see what an earlier test left behind.
std::string g_base;
std::string g_temp;

// Initialising a namespace-scope const with the call makes the registration run during static
// initialisation, before any test of this file starts.
const bool g_run = addInProcessRun("/opt/goalcov/bin/annotool", "unit.c", &g_base, &g_temp);

// The root element and its ca namespace, which the XPath queries below use as the ca prefix;
// annotation() closes it.
const char* const kHead = "<ca:CodeAnnotation xmlns:ca='urn:x-goalcov:coverage'>";

// One Info per (srcFile, function) pair, uids from firstUid on; an empty function gives an Info
// without tlFunction.
std::string annotation(int firstUid, const std::vector<std::pair<std::string, std::string>>& items,
                       const Texts& typeNames = Texts())
{
    // Definitions always come before TestCases, and each given type name becomes a TypeDefinition
    // in the given order, duplicates included, so the merge has to remove them itself.
    std::string text = std::string(kHead) + "<ca:Definitions>";
    for (const std::string& name : typeNames) {
        text += "<ca:TypeDefinition name='" + name + "'/>";
    }
    text += "</ca:Definitions><ca:TestCases>";
    // Uids are consecutive from firstUid: annotation(2, {{"b.c","h"},{"b.c","h"}}) yields TC2 and
    // TC3, so the next unit starts at 4.
    int uid = firstUid;
    for (const auto& item : items) {
        text +=
            "<ca:STM><ca:Info uid='TC" + std::to_string(uid++) + "' srcFile='" + item.first + "'>";
        // An item with an empty function has no tlFunction, and SubsystemsOfModulesAndFunctions
        // shows that such an item adds no subsystem.
        if (!item.second.empty()) {
            text += "<ca:tlFunction name='" + item.second + "'/>";
        }
        text += "<ca:Position srcFile='rc_x'/></ca:Info></ca:STM>";
    }
    return text + "</ca:TestCases></ca:CodeAnnotation>\n";
}

class ModelAnalysis : public ::testing::Test
{
protected:
    // Each test starts from an empty temporary folder that has a u subfolder, where runUnit writes
    // the unit's own AnnoInfo.xml.
    void SetUp() override
    {
        testsupport::makeEmptyFolder(g_temp);
        std::filesystem::create_directory(g_temp + "/u");
    }

    // One unit's road through the two steps that read and write the annotation files.
    int runUnit(const std::string& unitAnnotation)
    {
        // The context is rebuilt for each unit. The documents of the previous unit are freed
        // before the reset, and the two output paths are carried over so that every unit writes
        // the same ModelAnalysis.xml and GDInfo.txt.
        AnnotationContext& context = annotationContext();
        freeAnnotationDocuments();
        const std::string modelAnalysis = context.modelAnalysisPath;
        const std::string gdInfo = context.gdInfoPath;
        context = AnnotationContext();
        context.modelAnalysisPath = modelAnalysis;
        context.gdInfoPath = gdInfo;
        context.annoInfoPath = g_temp + "/u/AnnoInfo.xml";
        writeFile(context.annoInfoPath, unitAnnotation);
        // The earlier units' files are read first, and a failure there returns before the model
        // analysis is built.
        if (readPreviousUnitsInfo() < 0) {
            return -1;
        }
        return buildModelAnalysis();
    }

    std::string modelAnalysisFile() const { return g_temp + "/ModelAnalysis.xml"; }
};

// Worked example: subsystems are numbered by first appearance, with module a ss1, f ss2, b ss3, g
// ss4 and h ss5. The repeated f and the empty function add nothing, the item with an empty source
// adds nothing, and c\drv\b.c joins module b.c, so ss3 holds only g.
TEST_F(ModelAnalysis, SubsystemsOfModulesAndFunctions)
{
    ASSERT_EQ(0, runUnit(annotation(0, {{"src/a.c", "f"},
                                        {"b.c", "g"},
                                        {"src/a.c", "h"},
                                        {"src/a.c", "f"},
                                        {"", "empty_source"},
                                        {"src/a.c", ""},
                                        {"c\\drv\\b.c", "g"}})));
    const std::string file = modelAnalysisFile();
    EXPECT_EQ(Texts({"ss1", "ss3"}), xpathValues(file, "/ma:ModelAnalysis/ma:Subsystem/@id"));
    // In document order each module is followed by its nested function subsystems, which gives
    // ss1, ss2, ss5, ss3, ss4.
    EXPECT_EQ(Texts({"ss1", "ss2", "ss5", "ss3", "ss4"}), xpathValues(file, "//ma:Subsystem/@id"));
    EXPECT_EQ(Texts({"Interface", "Children", "Subsystem", "Subsystem"}),
              xpathNames(file, "/ma:ModelAnalysis/ma:Subsystem[1]/*"));
    EXPECT_EQ(Texts({"ss2", "ss5"}),
              xpathValues(file, "//ma:Subsystem[@id='ss1']/ma:Children/ma:SubsystemRef/@refID"));
    EXPECT_EQ(Texts({"id", "tlPath", "sampleTime", "stepFct", "module", "kind"}),
              xpathNames(file, "//ma:Subsystem[@id='ss1']/@*"));
    // A module subsystem has an empty stepFct and its tlPath is the file name without extension; a
    // function subsystem uses the function name for both.
    EXPECT_EQ(Texts({"ss1", "a", "1", "", "a.c", "SUBSYSTEM"}),
              xpathValues(file, "//ma:Subsystem[@id='ss1']/@*"));
    EXPECT_EQ(Texts({"ss5", "h", "1", "h", "a.c", "SUBSYSTEM"}),
              xpathValues(file, "//ma:Subsystem[@id='ss5']/@*"));
    EXPECT_EQ(Texts({"Interface", "Parents"}), xpathNames(file, "//ma:Subsystem[@id='ss5']/*"));
    EXPECT_EQ(Texts({"ss1"}),
              xpathValues(file, "//ma:Subsystem[@id='ss5']/ma:Parents/ma:SubsystemRef/@refID"));
    EXPECT_EQ(5, xpathCount(file, "//ma:Subsystem/ma:Interface[not(node())]"));
}

TEST_F(ModelAnalysis, NamesAndNumberingAfterEarlierUnits)
{
    // The highest id inside ad:Data is ss7, nested ones included, so numbering continues at ss8.
    // The ss40 outside ad:Data and outside the namespace is not counted.
    writeFile(
        g_temp + "/GlobalAnaDBDesc.xml",
        "<ad:AnalysisDatabank xmlns:ad='urn:x-goalcov:coverage/AnalysisDatabank'><ad:Data>"
        "<ad:Subsystem id='ss1'/><ad:Subsystem id='ss7'><ad:Subsystem id='ss3'/></ad:Subsystem>"
        "<ad:TestCases/></ad:Data><Subsystem id='ss40'/></ad:AnalysisDatabank>");
    ASSERT_EQ(0, runUnit(annotation(0, {{"src/drv/main.cpp", "run"}, {"a.b.c", "x"}})));
    const std::string file = modelAnalysisFile();
    EXPECT_EQ(Texts({"ss8", "ss9", "ss10", "ss11"}), xpathValues(file, "//ma:Subsystem/@id"));
    // "a.b.c" gives the tlPath "a", so the name is cut at its first dot, while module keeps the
    // whole file name.
    EXPECT_EQ(Texts({"main", "run", "a", "x"}), xpathValues(file, "//ma:Subsystem/@tlPath"));
    EXPECT_EQ(Texts({"main.cpp", "main.cpp", "a.b.c", "a.b.c"}),
              xpathValues(file, "//ma:Subsystem/@module"));

    // Without any function the model analysis is the empty root; the global file still grows.
    ASSERT_EQ(0, runUnit(annotation(20, {{"a.c", ""}})));
    EXPECT_EQ(0, xpathCount(file, "/ma:ModelAnalysis/node()"));
    // The first unit contributed two Infos and this one contributes one: 2 + 1 = 3.
    EXPECT_EQ(3, xpathCount(g_temp + "/GlobalAnnoInfo.xml", "//ca:Info"));
}

TEST_F(ModelAnalysis, GlobalAnnotationMerge)
{
    ASSERT_EQ(0, runUnit(annotation(0, {{"a.c", "f"}, {"a.c", "g"}}, {"T1"})));
    const std::string global = g_temp + "/GlobalAnnoInfo.xml";
    // With no global file yet, the first unit's annotation becomes the global document unchanged.
    EXPECT_EQ(canonicalXmlFile(g_temp + "/u/AnnoInfo.xml"), canonicalXmlFile(global));
    ASSERT_EQ(0, runUnit(annotation(2, {{"b.c", "h"}}, {"T1"})));
    ASSERT_EQ(0, runUnit(annotation(3, {{"c.c", "k"}}, {"T2", "T1", "T2"})));
    // Type definitions are merged without duplicates, in order of first appearance across units:
    // T1 from the first unit, then T2.
    EXPECT_EQ(Texts({"T1", "T2"}),
              xpathValues(global, "/ca:CodeAnnotation/ca:Definitions/ca:TypeDefinition/@name"));
    EXPECT_EQ(Texts({"TC0", "TC1", "TC2", "TC3"}),
              xpathValues(global, "/ca:CodeAnnotation/ca:TestCases/*/ca:Info/@uid"));
    EXPECT_EQ(1, xpathCount(global, "/ca:CodeAnnotation/ca:TestCases"));
}

// The summary beside the global files lets a unit append without parsing them; the result must be
// the document the in-memory merge writes.
TEST_F(ModelAnalysis, AppendingInPlaceEqualsMergingInMemory)
{
    // The units cover the cases that are appended in place and the two that the comments mark as
    // merged in memory, one with a foreign namespace, and a repeated item.
    const std::vector<std::string> units = {
        annotation(0, {}, {"T1"}), // an empty item list is written self-closed: merged in memory
        annotation(0, {{"a.c", "f"}, {"a.c", "g"}}, {"T1"}),
        annotation(2, {{"b.c", "h"}, {"b.c", "h"}}, {"T1"}),
        annotation(4, {{"c.c", "k"}}, {"T2"}), // a new type definition: merged in memory
        annotation(5, {{"d.c", "m"}}),
        std::string("<ca:CodeAnnotation xmlns:ca='urn:x-goalcov:coverage' xmlns:x='urn:other'>"
                    "<ca:TestCases><ca:DC><ca:Info uid='TC6' "
                    "srcFile='e.c'><x:note/></ca:Info></ca:DC></ca:TestCases>"
                    "</ca:CodeAnnotation>"),
        annotation(7, {{"f.c", "n"}}),
    };
    const std::string global = g_temp + "/GlobalAnnoInfo.xml";
    std::vector<std::string> inMemory;
    std::vector<std::string> uids;
    for (const std::string& unit : units) {
        ASSERT_EQ(0, runUnit(unit));
        uids.push_back(annotationContext().nextTestCaseUid);
        // Removing the summary forces every unit of this first pass to merge in memory, so
        // inMemory holds the reference documents.
        std::filesystem::remove(global + ".idx");
        inMemory.push_back(canonicalXmlFile(global));
    }
    // The second pass starts empty again and keeps the summary, so its results are compared unit
    // by unit with the first pass.
    SetUp();
    for (std::size_t i = 0; i < units.size(); ++i) {
        ASSERT_EQ(0, runUnit(units[i]));
        EXPECT_EQ(uids[i], annotationContext().nextTestCaseUid) << i;
        EXPECT_EQ(inMemory[i], canonicalXmlFile(global)) << i;
    }
    EXPECT_TRUE(fileExists(global + ".idx"));
    // A global file changed behind the summary's back is read again in full.
    writeFile(global, annotation(40, {{"z.c", "z"}}));
    ASSERT_EQ(0, runUnit(annotation(3, {{"y.c", "y"}})));
    EXPECT_EQ(Texts({"TC40", "TC3"}), xpathValues(global, "//ca:Info/@uid"));
    ASSERT_EQ(0, runUnit(annotation(41, {{"w.c", "w"}})));
    EXPECT_EQ("41", annotationContext().nextTestCaseUid);
    ASSERT_EQ(0, runUnit(annotation(42, {{"v.c", "v"}})));
    EXPECT_EQ("42", annotationContext().nextTestCaseUid);
}

TEST_F(ModelAnalysis, Failures)
{
    // buildModelAnalysis alone returns -1 when the unit's annotation file is missing.
    annotationContext().annoInfoPath = g_temp + "/u/missing.xml";
    EXPECT_EQ(-1, buildModelAnalysis());
    // An unparsable GlobalAnaDBDesc.xml makes the unit fail before any GlobalAnnoInfo.xml is
    // written.
    writeFile(g_temp + "/GlobalAnaDBDesc.xml", "<broken>");
    EXPECT_EQ(-1, runUnit(annotation(0, {{"a.c", "f"}})));
    EXPECT_FALSE(fileExists(g_temp + "/GlobalAnnoInfo.xml"));
}

} // namespace
