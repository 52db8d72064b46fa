// The counters carried over from earlier units, and CodeGeneration.xml, Mapping.xml and
// MetaInfos.xml as written for a unit.
#include "support_pipeline.h"

#include "AnnotationContext.h"
#include "ModeEntryPoints.h"
#include "ReportPaths.h"
#include "RunSettings.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace testing_pipeline;

namespace {

// Filled through the pointer given to addInProcessRun; SetUp clears g_temp and uses it as the
// parent of the unit's work folder.
std::string g_base;
std::string g_temp;

// A relative source path with a folder stays relative to the working folder.
const bool g_run = addInProcessRun("/opt/goalcov/bin/annotool", "src/Unit.c", &g_base, &g_temp);

class UnitFiles : public ::testing::Test
{
protected:
    // Also called by hand once per table row in PreviousUnitsCounters, so every row starts from an
    // empty temp folder and a new context.
    void SetUp() override
    {
        AnnotationContext& context = annotationContext();
        // Frees the parsed documents before the context is replaced by a default one.
        freeAnnotationDocuments();
        // The GDInfo path is kept across the reset; all other context fields go back to their
        // defaults.
        const std::string gdInfo = context.gdInfoPath;
        context = AnnotationContext();
        context.gdInfoPath = gdInfo;
        // Clears GlobalAnnoInfo.xml and GDInfo.txt left by an earlier case, so a case with nullptr
        // really has no file.
        testsupport::makeEmptyFolder(g_temp);
        std::filesystem::create_directory(g_temp + "/u");
        context.workFolder = g_temp + "/u";
        context.unitId = "Unit_c7";
        context.codeGenerationPath = context.workFolder + "/CodeGeneration.xml";
        context.mappingPath = context.workFolder + "/Mapping.xml";
    }
};

TEST_F(UnitFiles, PreviousUnitsCounters)
{
    struct Case
    {
        const char* name;
        const char* globalAnnoInfo; // nullptr: no file
        const char* gdInfo;         // nullptr: no file
        int result;
        // The expected counters are text as stored in the context: for example TC3, TC12 and TC5
        // give a highest uid of 12, so the next uid is "13".
        const char* nextUid;
        // As the table shows, the GDInfo text is used without a global file present, with only the
        // final \n removed (" 42\r\n" gives " 42\r"); with no global file, a GDInfo.txt of "0\n",
        // or an empty one, the first goal stays "1".
        const char* firstGoal;
    } cases[] = {
        {"FirstUnitIgnoresGdInfo", nullptr, "250\n", 0, "0", "1"},
        {"HighestUidOverKinds",
         "<TestCases><DC><Info uid='TC3'/></DC><STM><Info uid='TC12'/><Info "
         "uid='TC5'/></STM></TestCases>",
         "250\n", 0, "13", "250"},
        {"NoTestCases", "<Definitions/>", "0\n", 0, "1", "1"},
        {"ShortUidsIgnored",
         "<TestCases><DC><Info uid='TC'/><Info uid='7'/><Info/></DC></TestCases>", "", 0, "1", "1"},
        {"UidDigitsAfterTwoCharacters",
         "<TestCases><DC><Info uid='TCx9'/><Info uid='AB7'/></DC></TestCases>", nullptr, 0, "8",
         "1"},
        {"GdInfoTextKeptAsWritten", "<TestCases/>", " 42\r\n", 0, "1", " 42\r"},
        {"UnparsableGlobal", "<TestCases>", "9\n", -1, "0", "1"},
    };
    // In UidDigitsAfterTwoCharacters, AB7 gives 7 and TCx9 gives nothing higher, so the next uid
    // is "8"; an unparsable global file returns -1 and leaves both counters at their defaults.
    for (const auto& c : cases) {
        SetUp();
        if (c.globalAnnoInfo != nullptr) {
            writeFile(g_temp + "/GlobalAnnoInfo.xml",
                      std::string("<Root>") + c.globalAnnoInfo + "</Root>");
        }
        if (c.gdInfo != nullptr) {
            writeFile(g_temp + "/GDInfo.txt", c.gdInfo);
        }
        EXPECT_EQ(c.result, readPreviousUnitsInfo()) << c.name;
        EXPECT_EQ(c.nextUid, annotationContext().nextTestCaseUid) << c.name;
        EXPECT_EQ(c.firstGoal, annotationContext().firstGoalNumber) << c.name;
    }
}

TEST_F(UnitFiles, CodeGenerationAndMapping)
{
    const std::string file = annotationContext().codeGenerationPath;
    annotationContext().nextTestCaseUid = "13";
    ASSERT_EQ(0, writeCodeGeneration());
    // With no second file set, the file list holds a single entry.
    EXPECT_EQ(1, xpathCount(file, "/cg:CodeGeneration/cg:FileList/cg:File"));
    // Attributes are compared in document order; name and path come from the relative source
    // "src/Unit.c", od_uid from nextTestCaseUid, and rep_file_name is "rc_" followed by the unit
    // id.
    EXPECT_EQ(std::vector<std::string>(
                  {"annotate", "name", "translation_unit", "path", "od_uid", "rep_file_name"}),
              xpathNames(file, "/cg:CodeGeneration/cg:FileList/cg:File/@*"));
    EXPECT_EQ(std::vector<std::string>({"yes", "Unit.c", "yes", "src", "13", "rc_Unit_c7"}),
              xpathValues(file, "/cg:CodeGeneration/cg:FileList/cg:File/@*"));

    // A second file adds a second entry with only four attributes, marked neither annotated nor a
    // translation unit.
    annotationContext().secondFileName = "Unit.h";
    ASSERT_EQ(0, writeCodeGeneration());
    EXPECT_EQ(std::vector<std::string>({"no", "Unit.h", "no", "src"}),
              xpathValues(file, "/cg:CodeGeneration/cg:FileList/cg:File[2]/@*"));

    // Mapping.xml is written as an empty AttributeList root, with no children and no attributes.
    ASSERT_EQ(0, writeMapping());
    EXPECT_EQ(1, xpathCount(annotationContext().mappingPath,
                            "/al:AttributeList[not(node()) and not(@*)]"));

    // With a missing folder the write fails, writeCodeGeneration returns -1 and prints the file
    // name.
    annotationContext().codeGenerationPath = g_temp + "/missing/CodeGeneration.xml";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-1, writeCodeGeneration());
    EXPECT_EQ("Failed to write data file " + g_temp + "/missing/CodeGeneration.xml\n",
              ::testing::internal::GetCapturedStderr());
}

TEST_F(UnitFiles, MetaInfos)
{
    const std::string file = getMetaInfosPath();
    // The settings hold two PlatformInfo elements, one complete and one with only userName, plus
    // both the ConfiguratioInfo and the ConfigurationInfo spellings.
    annotationContext().settingsDocument.reset(parseXmlText(
        "<S><MetaInfos>"
        "<PlatformInfo userName='ann' machineName='box' zelvaneVersion='9' odVersion='' />"
        "<ConfiguratioInfo qualifiedZelvaneName='cfg'/><ConfigurationInfo "
        "qualifiedZelvaneName='ignored'/>"
        "<TestContext qualifiedZelvaneName='ctx'/><PlatformInfo userName='bob'/>"
        "<ProjectInfo name='proj'/></MetaInfos></S>"));
    ASSERT_EQ(0, writeMetaInfos());
    EXPECT_EQ(std::vector<std::string>(
                  {"General Information", "Project Information", "Test Information"}),
              xpathValues(file, "/rep:AnalysisReport/rep:MetaInfos/@title"));
    const std::string general = "/rep:AnalysisReport/rep:MetaInfos[1]/rep:MetaInfo";
    // Each PlatformInfo element gives five rows, so two elements give ten.
    EXPECT_EQ(10, xpathCount(file, general));
    EXPECT_EQ(
        std::vector<std::string>({"User Name", "Host Name", "Host Operating System",
                                  "Zelvane Version", "Ondrel Version", "User Name", "Host Name",
                                  "Host Operating System", "Zelvane Version", "Ondrel Version"}),
        xpathValues(file, general + "/@name"));
    // An absent settings attribute leaves the row without value; an empty one gives an empty value.
    EXPECT_EQ(std::vector<std::string>({"ann", "box", "9", "", "bob"}),
              xpathValues(file, general + "/@value"));
    // Host Operating System has no settings attribute, so neither of its rows gets a value.
    EXPECT_EQ(0, xpathCount(file, general + "[@name='Host Operating System']/@value"));
    EXPECT_EQ(std::vector<std::string>({"CG Configuration", "Zelvane Project"}),
              xpathValues(file, "/rep:AnalysisReport/rep:MetaInfos[2]/rep:MetaInfo/@name"));
    EXPECT_EQ(std::vector<std::string>({"ctx"}),
              xpathValues(file, "/rep:AnalysisReport/rep:MetaInfos[3]/rep:MetaInfo/@value"));

    // Frees the previous documents before a settings document without MetaInfos is parsed.
    freeAnnotationDocuments();
    annotationContext().settingsDocument.reset(parseXmlText("<S/>"));
    ASSERT_EQ(0, writeMetaInfos());
    // With no MetaInfos in the settings, all three groups are still written, each without rows.
    EXPECT_EQ(3, xpathCount(file, "/rep:AnalysisReport/rep:MetaInfos[not(*)]"));
}

} // namespace
