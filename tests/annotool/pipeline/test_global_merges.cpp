// GlobalNotInstrumentedInfo.xml and GlobalAnaDBDesc.xml as units are added, and the release of
// the module's documents.
#include "support_pipeline.h"

#include "AnnotationContext.h"
#include "ModeEntryPoints.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace testing_pipeline;

namespace {

std::string g_base;
std::string g_temp;

const bool g_run = addInProcessRun("/opt/goalcov/bin/annotool", "unit.c", &g_base, &g_temp);

class GlobalMerges : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::makeEmptyFolder(g_temp);
        std::filesystem::create_directory(g_temp + "/u");
        annotationContext().notInstrumentedInfoPath = g_temp + "/u/NotInstrumentedInfo.xml";
        annotationContext().anaDbDescPath = g_temp + "/u/AnaDBDesc.xml";
    }
};

std::string notInstrumented(const std::vector<Texts>& entities)
{
    std::string text = "<ar:NotInstrumentedInfo xmlns:ar='urn:x-goalcov:coverage'><ar:NotAnnotatedEntities>";
    for (const Texts& e : entities) {
        text += "<ar:NotAnnotatedEntity kind='" + e[0] + "' line='" + e[1] + "' functionname='" + e[2] +
                "' filename='" + e[3] + "'/>";
    }
    return text + "</ar:NotAnnotatedEntities></ar:NotInstrumentedInfo>";
}

TEST_F(GlobalMerges, NotInstrumentedEntities)
{
    const std::string global = g_temp + "/GlobalNotInstrumentedInfo.xml";
    const std::string unit = annotationContext().notInstrumentedInfoPath;
    EXPECT_EQ(-1, mergeNotInstrumentedInfo());

    writeFile(unit, notInstrumented({{"FC", "3", "f", "a/x.h"}, {"STM", "4", "g", "a/x.h"}}));
    ASSERT_EQ(0, mergeNotInstrumentedInfo());
    EXPECT_EQ(canonicalXmlFile(unit), canonicalXmlFile(global));

    writeFile(unit, notInstrumented({{"FC", "3", "f", "b\\x.h"},  // same base name: known
                                     {"FC", "3", "f", "c/y.h"},   // other file: added
                                     {"STM", "9", "s", "c/y.h"},  // other kinds stay out
                                     {"FC", "5", "it&apos;s", "d.h"},
                                     {"FC", "5", "it&apos;s", "e/d.h"}}));
    ASSERT_EQ(0, mergeNotInstrumentedInfo());
    EXPECT_EQ(Texts({"a/x.h", "a/x.h", "c/y.h", "d.h"}), xpathValues(global, "//ar:NotAnnotatedEntity/@filename"));
    EXPECT_EQ(Texts({"FC", "STM", "FC", "FC"}), xpathValues(global, "//ar:NotAnnotatedEntity/@kind"));

    writeFile(unit, "<broken>");
    EXPECT_EQ(-1, mergeNotInstrumentedInfo());
    EXPECT_EQ(4, xpathCount(global, "//ar:NotAnnotatedEntity"));
}

const char* const kDatabankHead = "<ad:AnalysisDatabank xmlns:ad='urn:x-goalcov:coverage/AnalysisDatabank'>";

// A unit databank: its subsystems and one item with two goals per uid.
std::string databank(const Texts& subsystems, const std::vector<int>& uids, const Texts& typeNames = Texts())
{
    std::string text = std::string(kDatabankHead) + "<ad:Definitions>";
    for (const std::string& name : typeNames) {
        text += "<ad:TypeDefinition name='" + name + "'/>";
    }
    text += "</ad:Definitions><ad:Data>";
    for (const std::string& id : subsystems) {
        text += "<ad:Subsystem id='" + id + "' tlPath='p" + id + "'><ad:TestCaseRefs/></ad:Subsystem>";
    }
    text += "<ad:TestCases>";
    for (int uid : uids) {
        const std::string n = std::to_string(uid);
        text += "<ad:Dec><ad:Info uid='TC" + n + "' srcFile='a.c' lineNr='1' expr='x'/>"
                "<ad:Goal id='" + n + "' varName='QEV_G" + n + "'/></ad:Dec>";
    }
    return text + "</ad:TestCases></ad:Data></ad:AnalysisDatabank>\n";
}

TEST_F(GlobalMerges, AnalysisDatabank)
{
    const std::string global = g_temp + "/GlobalAnaDBDesc.xml";
    const std::string unit = annotationContext().anaDbDescPath;
    EXPECT_EQ(-1, mergeAnalysisDatabank());

    writeFile(unit, databank({"ss1", "ss2"}, {1, 2}, {"T1"}));
    ASSERT_EQ(0, mergeAnalysisDatabank());
    EXPECT_EQ(canonicalXmlFile(unit), canonicalXmlFile(global));

    writeFile(unit, databank({"ss3", "ss4"}, {3}, {"T1", "T2"}));
    ASSERT_EQ(0, mergeAnalysisDatabank());
    EXPECT_EQ(Texts({"T1", "T2"}), xpathValues(global, "/ad:AnalysisDatabank/ad:Definitions/ad:TypeDefinition/@name"));
    EXPECT_EQ(Texts({"ss1", "ss2", "ss3", "ss4"}), xpathValues(global, "/ad:AnalysisDatabank/ad:Data/ad:Subsystem/@id"));
    EXPECT_EQ(Texts({"Subsystem", "Subsystem", "TestCases", "Subsystem", "Subsystem"}),
              xpathNames(global, "/ad:AnalysisDatabank/ad:Data/*"));
    EXPECT_EQ(Texts({"TC1", "TC2", "TC3"}), xpathValues(global, "/ad:AnalysisDatabank/ad:Data/ad:TestCases/*/ad:Info/@uid"));

    writeFile(unit, "<ad:AnalysisDatabank");
    EXPECT_EQ(-1, mergeAnalysisDatabank());
}

// Appending through the summary must give the document the in-memory merge writes, and the
// subsystem numbers the next unit starts from.
TEST_F(GlobalMerges, DatabankAppendedInPlaceEqualsMergedInMemory)
{
    const std::vector<std::string> units = {
        databank({}, {}, {"T1"}),  // an empty item list is written self-closed: merged in memory
        databank({"ss1", "ss2"}, {1, 2}, {"T1"}),
        databank({"ss3"}, {3, 4}, {"T1"}),
        databank({"ss4", "ss5"}, {}, {}),
        databank({"ss6"}, {5}, {"T3"}),  // new type definition: merged in memory
        std::string(kDatabankHead) + "<ad:Data><ad:Subsystem id='ss7'><ad:Subsystem id='ss9'/></ad:Subsystem>"
                                     "<ad:TestCases><ad:Stm xmlns:q='urn:q' q:a='1'><ad:Info uid='TC6'/></ad:Stm>"
                                     "</ad:TestCases></ad:Data></ad:AnalysisDatabank>",
        databank({"ss10"}, {7}),
    };
    const std::string global = g_temp + "/GlobalAnaDBDesc.xml";
    std::vector<std::string> inMemory;
    for (const std::string& unit : units) {
        writeFile(annotationContext().anaDbDescPath, unit);
        ASSERT_EQ(0, mergeAnalysisDatabank());
        std::filesystem::remove(global + ".idx");
        inMemory.push_back(canonicalXmlFile(global));
    }
    SetUp();
    for (std::size_t i = 0; i < units.size(); ++i) {
        writeFile(annotationContext().anaDbDescPath, units[i]);
        ASSERT_EQ(0, mergeAnalysisDatabank());
        EXPECT_EQ(inMemory[i], canonicalXmlFile(global)) << i;
    }
    EXPECT_NE(std::string::npos, readFile(global + ".idx").find("\nmax 10\n"));
}

TEST(AnnotationDocuments, FreedOnceAndForgotten)
{
    freeAnnotationDocuments();
    annotationContext().settingsDocument = parseXmlText("<S/>");
    annotationContext().optionsDocument = parseXmlText("<O/>");
    annotationContext().globalAnnoInfoDocument = parseXmlText("<G/>");
    freeAnnotationDocuments();
    EXPECT_EQ(nullptr, annotationContext().settingsDocument);
    EXPECT_EQ(nullptr, annotationContext().optionsDocument);
    EXPECT_EQ(nullptr, annotationContext().globalAnnoInfoDocument);
    freeAnnotationDocuments();
}

}  // namespace
