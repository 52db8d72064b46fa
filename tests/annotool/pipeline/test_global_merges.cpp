// GlobalNotInstrumentedInfo.xml and GlobalAnaDBDesc.xml as units are added, and the release of
// the module's documents.
#include "support_pipeline.h"

#include "AnnotationContext.h"
#include "AppendJournal.h"
#include "GlobalFileAppend.h"
#include "ModeEntryPoints.h"
#include "PipelineXml.h"
#include "TempFolderLock.h"

#include "ContentHash.h"
#include "FileUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_pipeline;

namespace {

std::string g_base;
std::string g_temp;

const bool g_run = addInProcessRun("/opt/goalcov/bin/annotool", "unit.c", &g_base, &g_temp);

class GlobalMerges : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::makeEmptyFolder(g_temp);
        std::filesystem::create_directory(g_temp + "/u");
        annotationContext().notInstrumentedInfoPath = g_temp + "/u/NotInstrumentedInfo.xml";
        annotationContext().anaDbDescPath = g_temp + "/u/AnaDBDesc.xml";
        annotationContext().replacingUnit = false;
    }
};

std::string notInstrumented(const std::vector<Texts>& entities)
{
    std::string text =
        "<ar:NotInstrumentedInfo xmlns:ar='urn:x-goalcov:coverage'><ar:NotAnnotatedEntities>";
    for (const Texts& e : entities) {
        text += "<ar:NotAnnotatedEntity kind='" + e[0] + "' line='" + e[1] + "' functionname='" +
                e[2] + "' filename='" + e[3] + "'/>";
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

    writeFile(unit, notInstrumented({{"FC", "3", "f", "b\\x.h"}, // same base name: known
                                     {"FC", "3", "f", "c/y.h"},  // other file: added
                                     {"STM", "9", "s", "c/y.h"}, // other kinds stay out
                                     {"FC", "5", "it&apos;s", "d.h"},
                                     {"FC", "5", "it&apos;s", "e/d.h"}}));
    ASSERT_EQ(0, mergeNotInstrumentedInfo());
    EXPECT_EQ(Texts({"a/x.h", "a/x.h", "c/y.h", "d.h"}),
              xpathValues(global, "//ar:NotAnnotatedEntity/@filename"));
    EXPECT_EQ(Texts({"FC", "STM", "FC", "FC"}),
              xpathValues(global, "//ar:NotAnnotatedEntity/@kind"));

    writeFile(unit, "<broken>");
    EXPECT_EQ(-1, mergeNotInstrumentedInfo());
    EXPECT_EQ(4, xpathCount(global, "//ar:NotAnnotatedEntity"));
}

const char* const kDatabankHead =
    "<ad:AnalysisDatabank xmlns:ad='urn:x-goalcov:coverage/AnalysisDatabank'>";

// A unit databank: its subsystems and one item with two goals per uid.
std::string databank(const Texts& subsystems, const std::vector<int>& uids,
                     const Texts& typeNames = Texts())
{
    std::string text = std::string(kDatabankHead) + "<ad:Definitions>";
    for (const std::string& name : typeNames) {
        text += "<ad:TypeDefinition name='" + name + "'/>";
    }
    text += "</ad:Definitions><ad:Data>";
    for (const std::string& id : subsystems) {
        text +=
            "<ad:Subsystem id='" + id + "' tlPath='p" + id + "'><ad:TestCaseRefs/></ad:Subsystem>";
    }
    text += "<ad:TestCases>";
    for (int uid : uids) {
        const std::string n = std::to_string(uid);
        text += "<ad:Dec><ad:Info uid='TC" + n +
                "' srcFile='a.c' lineNr='1' expr='x'/>"
                "<ad:Goal id='" +
                n + "' varName='QEV_G" + n + "'/></ad:Dec>";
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
    EXPECT_EQ(Texts({"T1", "T2"}),
              xpathValues(global, "/ad:AnalysisDatabank/ad:Definitions/ad:TypeDefinition/@name"));
    EXPECT_EQ(Texts({"ss1", "ss2", "ss3", "ss4"}),
              xpathValues(global, "/ad:AnalysisDatabank/ad:Data/ad:Subsystem/@id"));
    EXPECT_EQ(Texts({"Subsystem", "Subsystem", "TestCases", "Subsystem", "Subsystem"}),
              xpathNames(global, "/ad:AnalysisDatabank/ad:Data/*"));
    EXPECT_EQ(Texts({"TC1", "TC2", "TC3"}),
              xpathValues(global, "/ad:AnalysisDatabank/ad:Data/ad:TestCases/*/ad:Info/@uid"));

    writeFile(unit, "<ad:AnalysisDatabank");
    EXPECT_EQ(-1, mergeAnalysisDatabank());
}

// The file given new bytes through a new file renamed over it, so that its inode changes as in a
// copied temp folder.
void replaceWithCopy(const std::string& path, const std::string& text)
{
    writeFile(path + ".new", text);
    std::filesystem::rename(path + ".new", path);
}

// A summary without its last line, the check line.
std::string withoutCheck(const std::string& summary)
{
    const std::string::size_type last = summary.rfind('\n', summary.size() - 2);
    return last == std::string::npos ? summary : summary.substr(0, last + 1);
}

// A summary without its second line, the identity of the file it describes, and without its
// check line, which hashes that identity too.
std::string withoutIdentity(const std::string& summary)
{
    const std::string body = withoutCheck(summary);
    const std::string::size_type first = body.find('\n');
    const std::string::size_type second = body.find('\n', first + 1);
    return first == std::string::npos || second == std::string::npos
               ? body
               : body.substr(0, first) + body.substr(second);
}

// A summary changed by hand, with the check line made anew for the changed text.
std::string checkedAgain(const std::string& summary)
{
    const std::string body = withoutCheck(summary);
    ContentHash hash;
    hash.add(body.data(), body.size());
    std::ostringstream line;
    line << "check " << std::hex << hash.value[0] << ' ' << hash.value[1] << '\n';
    return body + line.str();
}

// Appending through the summary must give the bytes the in-memory merge writes, and the subsystem
// numbers the next unit starts from; also when the file moved to a new inode before every unit.
TEST_F(GlobalMerges, DatabankAppendedInPlaceEqualsMergedInMemory)
{
    const std::vector<std::string> units = {
        databank({}, {}, {"T1"}), // an empty item list is written self-closed: merged in memory
        databank({"ss1", "ss2"}, {1, 2}, {"T1"}),
        databank({"ss3"}, {3, 4}, {"T1"}),
        databank({"ss4", "ss5"}, {}, {}),
        databank({"ss6"}, {5}, {"T3"}), // new type definition: merged in memory
        std::string(kDatabankHead) +
            "<ad:Data><ad:Subsystem id='ss7'><ad:Subsystem id='ss9'/></ad:Subsystem>"
            "<ad:TestCases><ad:Stm xmlns:q='urn:q' q:a='1'><ad:Info uid='TC6'/></ad:Stm>"
            "</ad:TestCases></ad:Data></ad:AnalysisDatabank>",
        databank({"ss10"}, {7}),
        databank({}, {}, {"T1"}),               // nothing to add
        databank({"ss11"}, {8}, {"T\xC3\xA4"}), // a new type with a letter outside ASCII
        databank({"ss12"}, {9}, {"T\xC3\xA4"}),
        std::string(kDatabankHead) +
            "<ad:Definitions/><ad:Data><ad:Subsystem id='ss13' tlPath='t\xC3\xA4nk'/>"
            "<ad:TestCases>\n  <ad:Stm><ad:Info uid='TC10' expr='&#xE4; &lt; 1'/></ad:Stm>\n"
            "</ad:TestCases></ad:Data></ad:AnalysisDatabank>",
    };
    const std::string global = g_temp + "/GlobalAnaDBDesc.xml";
    std::vector<std::string> inMemory;
    std::vector<std::string> summaries;
    for (const std::string& unit : units) {
        writeFile(annotationContext().anaDbDescPath, unit);
        ASSERT_EQ(0, mergeAnalysisDatabank());
        summaries.push_back(withoutIdentity(readFile(global + ".idx")));
        std::filesystem::remove(global + ".idx");
        inMemory.push_back(readFile(global));
    }
    for (const bool moved : {false, true}) {
        SetUp();
        for (std::size_t i = 0; i < units.size(); ++i) {
            if (moved && fileExists(global)) {
                replaceWithCopy(global, readFile(global));
            }
            writeFile(annotationContext().anaDbDescPath, units[i]);
            ASSERT_EQ(0, mergeAnalysisDatabank());
            EXPECT_EQ(inMemory[i], readFile(global)) << i << moved;
            EXPECT_EQ(summaries[i], withoutIdentity(readFile(global + ".idx"))) << i << moved;
        }
        EXPECT_NE(std::string::npos, readFile(global + ".idx").find("\nmax 13\n"));
    }
}

// Two units merged, then the databank changed as case says; the third unit must give the bytes
// and the summary of the full merge on the changed file, whether the summary still holds or not.
struct ChangedDatabank
{
    const char* description;
    // The changed file, from the file and its summary; empty: the summary itself was changed.
    std::string (*change)(const std::string& file, std::string& summary);
    bool summaryHolds;
};

// The summary's splice offsets moved by the given amounts, its part lengths with them, so that
// it still reads as whole (its check line made anew).
std::string moveOffsets(std::string& summary, long long listBy, long long containerBy)
{
    std::istringstream lines(withoutCheck(summary));
    std::string text;
    long long listEnd = 0;
    long long containerEnd = 0;
    int part = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "splice") {
            fields >> listEnd >> containerEnd;
            line = "splice " + std::to_string(listEnd + listBy) + " " +
                   std::to_string(containerEnd + containerBy);
        } else if (key == "part") {
            long long length = 0;
            std::string hashes;
            fields >> length;
            std::getline(fields, hashes);
            const long long by[3] = {listBy, containerBy - listBy, -containerBy};
            line = "part " + std::to_string(length + by[part++]) + hashes;
        }
        text += line + "\n";
    }
    summary = checkedAgain(text + "check\n");
    return std::string();
}

// The summary with from replaced by to, its check line kept as it was.
std::string editSummary(std::string& summary, const std::string& from, const std::string& to)
{
    const std::string::size_type at = summary.find(from);
    summary = at == std::string::npos ? "missing " + from : summary.replace(at, from.size(), to);
    return std::string();
}

std::string replaceFirst(const std::string& file, const std::string& from, const std::string& to)
{
    std::string text = file;
    const std::string::size_type at = text.find(from);
    return at == std::string::npos ? "missing " + from : text.replace(at, from.size(), to);
}

const ChangedDatabank kChangedDatabanks[] = {
    {"copied", [](const std::string& file, std::string&) { return file; }, true},
    {"a byte before the item list's end",
     [](const std::string& file, std::string&) {
         return replaceFirst(file, "lineNr=\"1\"", "lineNr=\"7\"");
     },
     false},
    {"a byte after it",
     [](const std::string& file, std::string&) {
         return replaceFirst(file, "tlPath=\"pss3\"", "tlPath=\"pss8\"");
     },
     false},
    {"a blank more at the end", [](const std::string& file, std::string&) { return file + "\n"; },
     false},
    {"the last line break cut off",
     [](const std::string& file, std::string&) { return file.substr(0, file.size() - 1); }, false},
    {"item list end one byte later",
     [](const std::string&, std::string& s) { return moveOffsets(s, 1, 0); }, true},
    {"item list end one byte earlier",
     [](const std::string&, std::string& s) { return moveOffsets(s, -1, 0); }, true},
    {"container end one byte later",
     [](const std::string&, std::string& s) { return moveOffsets(s, 0, 1); }, true},
    {"container end one byte earlier",
     [](const std::string&, std::string& s) { return moveOffsets(s, 0, -1); }, true},
    {"the highest number lowered",
     [](const std::string&, std::string& s) { return editSummary(s, "\nmax 3\n", "\nmax 1\n"); },
     false},
    {"a type dropped",
     [](const std::string&, std::string& s) { return editSummary(s, "\ntype T1\n", "\n"); }, false},
    {"the check line cut short",
     [](const std::string&, std::string& s) { return editSummary(s, "\ncheck ", "\ncheck"); },
     false},
    {"no check line",
     [](const std::string&, std::string& s) {
         s = withoutCheck(s);
         return std::string();
     },
     false},
};

TEST_F(GlobalMerges, ChangedDatabankGivesTheBytesOfTheFullMerge)
{
    const std::string global = g_temp + "/GlobalAnaDBDesc.xml";
    for (const ChangedDatabank& c : kChangedDatabanks) {
        std::string results[2];
        std::string summaries[2];
        for (const bool withSummary : {true, false}) {
            SetUp();
            writeFile(annotationContext().anaDbDescPath, databank({"ss1", "ss2"}, {1, 2}, {"T1"}));
            ASSERT_EQ(0, mergeAnalysisDatabank());
            writeFile(annotationContext().anaDbDescPath, databank({"ss3"}, {3}, {"T1"}));
            ASSERT_EQ(0, mergeAnalysisDatabank());
            std::string summary = readFile(global + ".idx");
            const std::string changed = c.change(readFile(global), summary);
            if (!changed.empty()) {
                replaceWithCopy(global, changed);
            }
            writeFile(global + ".idx", summary);
            GlobalFileIndex index;
            if (withSummary) {
                EXPECT_EQ(c.summaryHolds, readGlobalFileIndex(global, index)) << c.description;
            } else {
                std::filesystem::remove(global + ".idx");
            }
            writeFile(annotationContext().anaDbDescPath, databank({"ss4"}, {4}, {"T1"}));
            ASSERT_EQ(0, mergeAnalysisDatabank()) << c.description;
            results[withSummary] = readFile(global);
            summaries[withSummary] = withoutIdentity(readFile(global + ".idx"));
        }
        EXPECT_EQ(results[false], results[true]) << c.description;
        EXPECT_EQ(summaries[false], summaries[true]) << c.description;
        EXPECT_NE(std::string::npos, results[true].find("id=\"ss4\"")) << c.description;
    }
}

// One unit's road through readPreviousUnitsInfo and buildModelAnalysis with the given code
// annotation and unit id; the run's other fields start afresh.
int annotateUnit(const std::string& unitAnnotation, const std::string& unitId = "u")
{
    AnnotationContext& context = annotationContext();
    freeAnnotationDocuments();
    const std::string gdInfo = g_temp + "/GDInfo.txt";
    context = AnnotationContext();
    context.unitId = unitId;
    context.gdInfoPath = gdInfo;
    context.modelAnalysisPath = g_temp + "/ModelAnalysis.xml";
    context.annoInfoPath = g_temp + "/u/AnnoInfo.xml";
    context.notInstrumentedInfoPath = g_temp + "/u/NotInstrumentedInfo.xml";
    context.anaDbDescPath = g_temp + "/u/AnaDBDesc.xml";
    writeFile(context.annoInfoPath, unitAnnotation);
    if (readPreviousUnitsInfo() < 0) {
        return -1;
    }
    return buildModelAnalysis();
}

const char* const kAnnotationHead = "<ca:CodeAnnotation xmlns:ca='urn:x-goalcov:coverage'>";

// A code annotation with one STM item per uid in function f of a.c, pointing to report.
std::string codeAnnotation(const std::vector<int>& uids, const std::string& report,
                           const std::string& definitions = "")
{
    std::string text = std::string(kAnnotationHead) + definitions + "<ca:TestCases>";
    for (int uid : uids) {
        text += "<ca:STM><ca:Info uid='TC" + std::to_string(uid) +
                "' srcFile='a.c'><ca:tlFunction name='f" + std::to_string(uid) +
                "'/><ca:Position srcFile='" + report + "'/></ca:Info></ca:STM>";
    }
    return text + "</ca:TestCases></ca:CodeAnnotation>\n";
}

// With no Definitions in the global annotation the unit's first Definitions is copied whole; its
// types count as present for the unit's later Definitions, so none is added twice.
TEST_F(GlobalMerges, TypesCopiedWithAWholeDefinitionsCountAsPresent)
{
    const std::string global = g_temp + "/GlobalAnnoInfo.xml";
    ASSERT_EQ(0, annotateUnit(codeAnnotation({0}, "rc_a")));
    const std::string definitions =
        "<ca:Definitions><ca:TypeDefinition name='T1'/><ca:TypeDefinition name='T2'/>"
        "</ca:Definitions><ca:Definitions><ca:TypeDefinition name='T2'/>"
        "<ca:TypeDefinition name='T3'/><ca:TypeDefinition name='T1'/></ca:Definitions>";
    ASSERT_EQ(0, annotateUnit(codeAnnotation({1}, "rc_b", definitions), "b"));
    EXPECT_EQ(Texts({"T1", "T2", "T3"}), xpathValues(global, "//ca:TypeDefinition/@name"));
}

// The unit's items, subsystems and goals from an earlier run are replaced, by the road with the
// summaries and by the one without; the other units keep theirs.
TEST_F(GlobalMerges, UnitAnnotatedAgainReplacesItsEarlierData)
{
    const std::string annotationPath = g_temp + "/GlobalAnnoInfo.xml";
    const std::string databankPath = g_temp + "/GlobalAnaDBDesc.xml";
    for (const bool summaries : {true, false}) {
        SetUp();
        // Unit a: TC0, TC1 with subsystems ss1 (module) and ss2; unit b: TC2 with ss3, ss4.
        struct Run
        {
            std::string unit;
            std::vector<int> uids;
            std::string databank;
        };
        auto unitDatabank = [](int module, const std::vector<int>& uids) {
            std::string text = std::string(kDatabankHead) + "<ad:Definitions/><ad:Data>";
            text += "<ad:Subsystem id='ss" + std::to_string(module) +
                    "'><ad:Children><ad:SubsystemRef refID='ss" + std::to_string(module + 1) +
                    "'/></ad:Children><ad:TestCaseRefs/></ad:Subsystem>";
            text += "<ad:Subsystem id='ss" + std::to_string(module + 1) + "'><ad:TestCaseRefs>";
            for (int uid : uids) {
                text += "<ad:TestCaseRef uid='TC" + std::to_string(uid) + "'/>";
            }
            text += "</ad:TestCaseRefs></ad:Subsystem><ad:TestCases>";
            for (int uid : uids) {
                text += "<ad:Stm><ad:Info uid='TC" + std::to_string(uid) + "'/><ad:Goal id='" +
                        std::to_string(uid) + "'/></ad:Stm>";
            }
            return text + "</ad:TestCases></ad:Data></ad:AnalysisDatabank>\n";
        };
        const std::vector<Run> runs = {
            {"a", {0, 1}, unitDatabank(1, {0, 1})},
            {"b", {2}, unitDatabank(3, {2})},
            {"a", {3, 4}, unitDatabank(5, {3, 4})},
            {"b", {5}, unitDatabank(7, {5})},
        };
        for (const Run& run : runs) {
            if (!summaries) {
                for (const std::string& name : testsupport::folderEntries(g_temp)) {
                    if (std::filesystem::path(name).extension() == ".idx") {
                        std::filesystem::remove(g_temp + "/" + name);
                    }
                }
            }
            ASSERT_EQ(0, annotateUnit(codeAnnotation(run.uids, "rc_" + run.unit), run.unit));
            writeFile(annotationContext().anaDbDescPath, run.databank);
            ASSERT_EQ(0, mergeAnalysisDatabank());
        }
        EXPECT_EQ(Texts({"TC3", "TC4", "TC5"}), xpathValues(annotationPath, "//ca:Info/@uid"))
            << summaries;
        EXPECT_EQ(Texts({"ss5", "ss6", "ss7", "ss8"}),
                  xpathValues(databankPath, "//ad:Subsystem/@id"))
            << summaries;
        EXPECT_EQ(Texts({"TC3", "TC4", "TC5"}),
                  xpathValues(databankPath, "//ad:TestCases/*/ad:Info/@uid"))
            << summaries;
    }
}

// Counters at the 32-bit limit end the unit with a message instead of overflowing.
TEST_F(GlobalMerges, CountersAtTheLimit)
{
    struct Case
    {
        const char* databank; // subsystem ids already in GlobalAnaDBDesc.xml
        int functions;        // new function subsystems of the unit (one module)
        int result;
    };
    const Case cases[] = {
        {"ss2147483645", 1, 0},  // ss2147483646, ss2147483647: the last numbers
        {"ss2147483645", 2, -1}, // one subsystem too many
        {"ss2147483647", 1, -1}, // nothing left at all
    };
    for (const Case& c : cases) {
        SetUp();
        writeFile(g_temp + "/GlobalAnaDBDesc.xml", std::string(kDatabankHead) +
                                                       "<ad:Data><ad:Subsystem id='" + c.databank +
                                                       "'/></ad:Data></ad:AnalysisDatabank>");
        std::vector<int> uids;
        for (int i = 0; i < c.functions; ++i) {
            uids.push_back(i);
        }
        std::string errors;
        const std::string unit = codeAnnotation(uids, "rc_u");
        EXPECT_EQ(c.result,
                  runWithFileSizeLimit([&unit]() { return annotateUnit(unit); }, 1 << 20, errors))
            << c.databank << " " << c.functions;
        EXPECT_EQ(c.result == 0 ? "" : "No subsystem number left after ss2147483647\n", errors);
    }

    SetUp();
    writeFile(g_temp + "/GlobalAnnoInfo.xml", codeAnnotation({2147483647}, "rc_x"));
    std::string errors;
    EXPECT_EQ(-1, runWithFileSizeLimit([]() { return annotateUnit(codeAnnotation({0}, "rc_u")); },
                                       1 << 20, errors));
    EXPECT_EQ("No coverage item uid left after TC2147483647\n", errors);
}

// The first goal number stands unquoted in call6_goaldef.sh: only plain decimal numbers up to the
// 32-bit limit get there, anything else ends the unit before goalgen runs.
TEST_F(GlobalMerges, GoalNumberMustBePlainDecimal)
{
    for (const char* text : {"7;touch x", "12 ", "-3", "0x10", "2147483648", "99999999999", ""}) {
        annotationContext().firstGoalNumber = text;
        annotationContext().gdInfoPath = g_temp + "/GDInfo.txt";
        std::string errors;
        EXPECT_EQ(-1, runWithFileSizeLimit(runGoalDefinition, 1 << 20, errors)) << text;
        EXPECT_EQ("No valid goal number \"" + std::string(text) + "\" in file " + g_temp +
                      "/GDInfo.txt\n",
                  errors);
        EXPECT_FALSE(fileExists(g_temp + "/call6_goaldef.sh")) << text;
    }
}

// A summary whose numbers were changed by hand with its first lines kept (the file's identity)
// counts as none: the next unit numbers its coverage items and subsystems from the files
// themselves, as without summaries, and the global files get the bytes of the full merge.
TEST_F(GlobalMerges, EditedSummaryIsReadFromTheFile)
{
    const std::string annotationPath = g_temp + "/GlobalAnnoInfo.xml";
    const std::string databankPath = g_temp + "/GlobalAnaDBDesc.xml";
    struct Case
    {
        const char* description;
        std::string path; // the summary edited
        const char* from;
        const char* to; // null: the summary's place taken by a folder
    };
    const Case cases[] = {
        {"none edited", "", "", ""},
        {"highest uid lowered", annotationPath + ".idx", "\nmax 4\n", "\nmax 1\n"},
        {"the report name of the unit annotated again dropped", annotationPath + ".idx",
         "\nunit rc_b\n", "\n"},
        {"highest subsystem lowered", databankPath + ".idx", "\nmax 4\n", "\nmax 2\n"},
        {"annotation summary a folder", annotationPath + ".idx", "", nullptr},
        {"databank summary a folder", databankPath + ".idx", "", nullptr},
    };
    // Units a and b, then b annotated again.
    struct Result
    {
        std::string nextUid;
        std::int32_t nextSubsystem;
        std::string annotation;
        std::string databank;
    };
    auto run = [&](const Case& c, bool summaries) {
        SetUp();
        const std::vector<std::pair<std::string, std::vector<int>>> units = {
            {"a", {0, 1}}, {"b", {2, 3, 4}}, {"b", {5}}};
        Result result;
        for (std::size_t i = 0; i < units.size(); ++i) {
            if (i + 1 == units.size()) {
                for (const std::string& path : {annotationPath + ".idx", databankPath + ".idx"}) {
                    if (!summaries) {
                        std::filesystem::remove(path);
                    } else if (path == c.path && c.to == nullptr) {
                        std::filesystem::remove(path);
                        std::filesystem::create_directory(path);
                    } else if (path == c.path) {
                        std::string text = readFile(path);
                        editSummary(text, c.from, c.to);
                        writeFile(path, text);
                    }
                }
            }
            const std::vector<int>& uids = units[i].second;
            // Blanks between the elements: the global annotation takes the in-place append.
            std::string annotation =
                codeAnnotation(uids, "rc_" + units[i].first, "<ca:Definitions/>");
            annotation = replaceAll(replaceAll(annotation, "<ca:TestCases>", "\n<ca:TestCases>\n"),
                                    "</ca:TestCases>", "\n</ca:TestCases>\n");
            EXPECT_EQ(0, annotateUnit(annotation, units[i].first));
            result.nextUid = annotationContext().nextTestCaseUid;
            result.nextSubsystem = annotationContext().nextSubsystemNumber;
            const int first = 2 * static_cast<int>(i) + 1;
            writeFile(annotationContext().anaDbDescPath,
                      databank({"ss" + std::to_string(first), "ss" + std::to_string(first + 1)},
                               uids, {"T1"}));
            EXPECT_EQ(0, mergeAnalysisDatabank());
        }
        result.annotation = readFile(annotationPath);
        result.databank = readFile(databankPath);
        return result;
    };
    for (const Case& c : cases) {
        const Result edited = run(c, true);
        const Result none = run(c, false);
        EXPECT_EQ("5", none.nextUid);
        EXPECT_EQ(none.nextUid, edited.nextUid) << c.description;
        EXPECT_EQ(none.nextSubsystem, edited.nextSubsystem) << c.description;
        EXPECT_EQ(none.annotation, edited.annotation) << c.description;
        EXPECT_EQ(none.databank, edited.databank) << c.description;
    }
}

// Runs action in a child process under fault: its exit code.
template <typename Action> int inChild(const AppendFault& fault, Action action)
{
    const pid_t child = fork();
    if (child == 0) {
        setAppendFaultForTesting(fault);
        _exit(action());
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const int kStopped = 86;

// Two units merged into the databank: the file and its summary, as the tests below start from.
struct TwoUnits
{
    std::string global = g_temp + "/GlobalAnaDBDesc.xml";
    std::string before;
    std::string summary;

    TwoUnits()
    {
        for (const std::string& unit :
             {databank({"ss1"}, {1}, {"T1"}), databank({"ss2", "ss3"}, {2}, {"T1"})}) {
            writeFile(annotationContext().anaDbDescPath, unit);
            EXPECT_EQ(0, mergeAnalysisDatabank());
        }
        before = readFile(global);
        summary = readFile(global + ".idx");
    }
    void putBack() const
    {
        writeFile(global, before);
        writeFile(global + ".idx", summary);
    }
};

int mergeInChild()
{
    return mergeAnalysisDatabank() == 0 ? 0 : 1;
}

// An append through the undo record stopped at every step (the process killed while writing)
// leaves its record beside the file; the next unit's run puts the old file back before it reads
// anything, and the unit merged again gives the uninterrupted bytes. An append that went through
// leaves no record.
TEST_F(GlobalMerges, AppendStoppedHalfWayIsPutBack)
{
    const TwoUnits start;
    const std::string& global = start.global;
    EXPECT_FALSE(fileExists(global + ".undo"));
    writeFile(annotationContext().anaDbDescPath, databank({"ss4"}, {3}, {"T1"}));
    ASSERT_EQ(0, mergeAnalysisDatabank());
    const std::string after = readFile(global);
    EXPECT_FALSE(fileExists(global + ".undo"));

    AppendFault fault;
    fault.maxMoves = 0;
    int stops = 0;
    for (fault.stopAt = 0; fault.stopAt < 100; ++fault.stopAt) {
        start.putBack();
        const int code = inChild(fault, mergeInChild);
        if (code == 0) {
            EXPECT_EQ(after, readFile(global));
            break;
        }
        ASSERT_EQ(kStopped, code) << fault.stopAt;
        ++stops;
        EXPECT_TRUE(fileExists(global + ".undo")) << fault.stopAt;
        if (stops % 2 == 0) {
            finishInterruptedAppend(global);
        } else {
            // The lock taken at the start of a unit's run does the same.
            annotationContext().gdInfoPath = g_temp + "/GDInfo.txt";
            ASSERT_EQ(0, inChild(AppendFault(), lockTempFolder));
        }
        EXPECT_EQ(start.before, readFile(global)) << fault.stopAt;
        EXPECT_FALSE(fileExists(global + ".undo")) << fault.stopAt;
        EXPECT_FALSE(fileExists(global + ".undo.rejected")) << fault.stopAt;
        ASSERT_EQ(0, mergeAnalysisDatabank()) << fault.stopAt;
        EXPECT_EQ(after, readFile(global)) << fault.stopAt;
    }
    EXPECT_EQ(6, stops);
}

// A power loss can leave any mix of the old and the new bytes behind the item list, and zeros
// where space was reserved but not written, in a file of any length up to the new one: the undo
// record still belongs to it and gives the old file back.
TEST_F(GlobalMerges, TornAppendIsPutBack)
{
    const TwoUnits start;
    const std::string& global = start.global;
    writeFile(annotationContext().anaDbDescPath, databank({"ss4"}, {3}, {"T1"}));
    AppendFault fault;
    fault.maxMoves = 0;
    fault.stopAt = 5; // written and synced, the record not yet dropped
    ASSERT_EQ(kStopped, inChild(fault, mergeInChild));
    const std::string after = readFile(global);
    const std::string record = readFile(global + ".undo");
    const std::string::size_type listEnd = start.before.find("</ad:TestCases>");
    ASSERT_NE(std::string::npos, listEnd);
    ASSERT_GT(after.size(), start.before.size());
    for (const std::size_t length :
         {listEnd, listEnd + 9, start.before.size(), after.size() - 3, after.size()}) {
        for (int pattern = 0; pattern < 3; ++pattern) {
            std::string torn = start.before.substr(0, listEnd);
            for (std::size_t at = listEnd; at < length; ++at) {
                const int pick = static_cast<int>((at / 5 + pattern) % 3);
                torn += pick == 0 && at < start.before.size() ? start.before[at]
                        : pick == 1                           ? after[at]
                                                              : '\0';
            }
            writeFile(global, torn);
            writeFile(global + ".undo", record);
            finishInterruptedAppend(global);
            EXPECT_EQ(start.before, readFile(global)) << length << " " << pattern;
            EXPECT_FALSE(fileExists(global + ".undo")) << length << " " << pattern;
        }
    }
}

// An append that moves the bytes between the end tags inside the file, stopped at every step as
// by a kill (and its recovery stopped too), is put back by the next run before it reads the file;
// a move that fails puts the file back at once; the unit merged again gives the uninterrupted
// bytes. A short list goes through the undo record.
TEST_F(GlobalMerges, ShiftStoppedOrFailedAtAnyStepIsPutBack)
{
    const std::string global = g_temp + "/GlobalAnaDBDesc.xml";
    for (const std::string& unit :
         {databank({"ss1"}, {1}, {"T1"}), databank({"ss2", "ss3"}, {2}, {"T1"})}) {
        writeFile(annotationContext().anaDbDescPath, unit);
        ASSERT_EQ(0, mergeAnalysisDatabank());
    }
    const std::string before = readFile(global);
    const std::string summary = readFile(global + ".idx");
    const auto putBefore = [&] {
        writeFile(global, before);
        writeFile(global + ".idx", summary);
    };
    writeFile(annotationContext().anaDbDescPath, databank({"ss4"}, {3, 4}, {"T1"}));
    ASSERT_EQ(0, mergeAnalysisDatabank());
    const std::string after = readFile(global);
    const auto merge = [] { return mergeAnalysisDatabank() == 0 ? 0 : 1; };
    const auto recover = [&] {
        finishInterruptedAppend(global);
        return 0;
    };

    AppendFault fault;
    fault.chunk = 7;
    int stops = 0;
    for (fault.stopAt = 0; fault.stopAt < 1000; ++fault.stopAt) {
        putBefore();
        const int code = inChild(fault, merge);
        if (code == 0) {
            EXPECT_EQ(after, readFile(global));
            break;
        }
        ASSERT_EQ(kStopped, code) << fault.stopAt;
        ++stops;
        EXPECT_TRUE(fileExists(global + ".shift")) << fault.stopAt;
        for (int undoStop : {0, 1, 4, 7}) {
            AppendFault recovery;
            recovery.chunk = 3;
            recovery.stopUndoAt = undoStop;
            const int undone = inChild(recovery, recover);
            EXPECT_TRUE(undone == kStopped || undone == 0) << fault.stopAt << " " << undoStop;
        }
        EXPECT_EQ(0, inChild(AppendFault(), recover));
        EXPECT_EQ(before, readFile(global)) << fault.stopAt;
        EXPECT_FALSE(fileExists(global + ".shift")) << fault.stopAt;
        ASSERT_EQ(0, mergeAnalysisDatabank()) << fault.stopAt;
        EXPECT_EQ(after, readFile(global)) << fault.stopAt;
    }
    EXPECT_GT(stops, 24);

    for (int failAt : {1, 3, 9, 17}) {
        putBefore();
        AppendFault failing;
        failing.chunk = 7;
        failing.failAt = failAt;
        GlobalFileIndex index;
        ASSERT_TRUE(readGlobalFileIndex(global, index));
        XmlDocPtr unit(parseLargeXmlFile(annotationContext().anaDbDescPath));
        setAppendFaultForTesting(failing);
        EXPECT_EQ(Splice::Untouched, appendDatabankInPlace(global, index, unit.get(), "rc_unit"))
            << failAt;
        setAppendFaultForTesting(AppendFault());
        EXPECT_EQ(before, readFile(global)) << failAt;
        EXPECT_FALSE(fileExists(global + ".shift")) << failAt;
    }

    putBefore();
    AppendFault throughRecord;
    throughRecord.stopAt = 0;
    throughRecord.maxMoves = 0;
    EXPECT_EQ(kStopped, inChild(throughRecord, merge));
    EXPECT_TRUE(fileExists(global + ".undo"));
    EXPECT_FALSE(fileExists(global + ".shift"));
}

// A record beside the global file that does not belong to it (another version's, another
// folder's, one from before other units were added, one beside a file written whole in the
// place of the one it was made for, a damaged one) is never applied: the file
// stays as it is, the record is moved aside under a name that keeps earlier ones, and a message
// names it.
TEST_F(GlobalMerges, ForeignRecordIsSetAside)
{
    const TwoUnits start;
    const std::string& global = start.global;
    const std::string unitA = databank({"ss4"}, {3}, {"T1"});
    const std::string unitB = databank({"ss4"}, {4}, {"T1"}); // as long as unit A

    // Genuine records of unit A's append, stopped half-way: through the undo record and by a shift.
    struct Stopped
    {
        std::string suffix;
        std::string record;
        std::string file;
    };
    std::vector<Stopped> stopped;
    for (const bool shift : {false, true}) {
        start.putBack();
        writeFile(annotationContext().anaDbDescPath, unitA);
        AppendFault fault;
        fault.maxMoves = shift ? 1024 : 0;
        fault.chunk = 5;
        fault.stopAt = 3;
        ASSERT_EQ(kStopped, inChild(fault, mergeInChild));
        const std::string suffix = shift ? ".shift" : ".undo";
        stopped.push_back({suffix, readFile(global + suffix), readFile(global)});
        std::filesystem::remove(global + suffix);
        ASSERT_NE(start.before, stopped.back().file);
    }
    // The file unit A's append leads to, the same folder once unit B went in instead, and another
    // project's file.
    start.putBack();
    writeFile(annotationContext().anaDbDescPath, unitA);
    ASSERT_EQ(0, mergeAnalysisDatabank());
    const std::string withA = readFile(global);
    start.putBack();
    writeFile(annotationContext().anaDbDescPath, unitB);
    ASSERT_EQ(0, mergeAnalysisDatabank());
    const std::string withB = readFile(global);
    const std::string otherProject = replaceFirst(start.before, "lineNr=\"1\"", "lineNr=\"2\"");

    struct Case
    {
        std::string description;
        std::string suffix;
        std::string record;
        std::string file;
        // The file is written whole beside and renamed into place, as a full merge writes it.
        bool writtenWhole = false;
    };
    std::vector<Case> cases = {
        {"junk in the old format", ".undo", "goalcov-undo 1\n100\nJUNK", start.before},
        {"an old-format shift record", ".shift",
         "goalcov-shift 1\n" + std::string(20 * 5 + 5, '0').replace(20, 1, "\n") + "JUNK",
         start.before},
    };
    for (const Stopped& s : stopped) {
        cases.push_back({"a stopped append's record beside the file with another unit added",
                         s.suffix, s.record, withB});
        cases.push_back({"a stopped append's record beside another project's file", s.suffix,
                         s.record, otherProject});
        cases.push_back({"a stopped append's record beside the file it leads to, written whole",
                         s.suffix, s.record, withA, true});
        cases.push_back({"a stopped append's record cut short", s.suffix,
                         s.record.substr(0, s.record.size() - 1), s.file});
        // The old bytes the record would put back start with an end tag.
        std::string changed = s.record;
        changed[changed.find("</ad:") + 3] ^= 1;
        cases.push_back(
            {"a stopped append's record with an old byte changed", s.suffix, changed, s.file});
    }
    int held = 0;
    for (const Case& c : cases) {
        const std::string description = c.description + " (" + c.suffix + ")";
        const std::string record = global + c.suffix;
        for (const std::string& name : testsupport::folderEntries(g_temp)) {
            if (name.find(".rejected") != std::string::npos) {
                std::filesystem::remove(g_temp + "/" + name);
            }
        }
        for (int round = 0; round < 2; ++round) {
            if (c.writtenWhole) {
                // The replaced file stays linked: a new file could otherwise get its freed inode,
                // the one the record names.
                std::filesystem::create_hard_link(global,
                                                  global + ".held" + std::to_string(held++));
                writeFile(global + ".whole", c.file);
                std::filesystem::rename(global + ".whole", global);
            } else {
                writeFile(global, c.file);
            }
            writeFile(global + ".idx", start.summary);
            writeFile(record, c.record);
            std::string errors;
            EXPECT_EQ(0, runWithFileSizeLimit(
                             [&global] {
                                 finishInterruptedAppend(global);
                                 return 0;
                             },
                             1 << 20, errors));
            const std::string aside = record + ".rejected" + (round == 0 ? "" : "1");
            EXPECT_EQ("Ignored record " + record +
                          " of an interrupted write: it does not match file " + global +
                          "; kept as " + aside + "\n",
                      errors)
                << description;
            EXPECT_EQ(c.file, readFile(global)) << description;
            EXPECT_FALSE(fileExists(record)) << description;
            EXPECT_EQ(c.record, readFile(aside)) << description;
            // The summary may describe the file the record was about: the file is read instead.
            EXPECT_FALSE(fileExists(global + ".idx")) << description;
        }
        EXPECT_TRUE(fileExists(record + ".rejected")) << description;
    }
}

// Unit documents indented as the front end and goalgen write them, so that the global files keep
// their blanks and take units in place: one STM item per uid, pointing to the unit's report copy;
// a module subsystem with one function subsystem that refers to every uid.
std::string indentedAnnotation(const std::vector<int>& uids, const std::string& report)
{
    std::string text = std::string("<?xml version=\"1.0\"?>\n") + kAnnotationHead +
                       "\n  <ca:Definitions/>\n  <ca:TestCases>\n";
    for (int uid : uids) {
        const std::string n = std::to_string(uid);
        text += "    <ca:STM>\n      <ca:Info uid=\"TC" + n +
                "\" srcFile=\"a.c\">\n        <ca:tlFunction name=\"f" + n +
                "\"/>\n        <ca:Position srcFile=\"" + report +
                "\"/>\n      </ca:Info>\n    </ca:STM>\n";
    }
    return text + "  </ca:TestCases>\n</ca:CodeAnnotation>\n";
}

std::string indentedDatabank(int module, const std::vector<int>& uids)
{
    const std::string m = std::to_string(module);
    const std::string f = std::to_string(module + 1);
    std::string text = std::string("<?xml version=\"1.0\"?>\n") + kDatabankHead +
                       "\n  <ad:Definitions/>\n  <ad:Data>\n    <ad:Subsystem id=\"ss" + m +
                       "\">\n      <ad:Children>\n        <ad:SubsystemRef refID=\"ss" + f +
                       "\"/>\n      </ad:Children>\n      <ad:TestCaseRefs/>\n    </ad:Subsystem>\n"
                       "    <ad:Subsystem id=\"ss" +
                       f + "\">\n      <ad:TestCaseRefs>\n";
    for (int uid : uids) {
        text += "        <ad:TestCaseRef uid=\"TC" + std::to_string(uid) + "\"/>\n";
    }
    text += "      </ad:TestCaseRefs>\n    </ad:Subsystem>\n    <ad:TestCases>\n";
    for (int uid : uids) {
        const std::string n = std::to_string(uid);
        text += "      <ad:Stm>\n        <ad:Info uid=\"TC" + n + "\"/>\n        <ad:Goal id=\"" +
                n + "\"/>\n      </ad:Stm>\n";
    }
    return text + "    </ad:TestCases>\n  </ad:Data>\n</ad:AnalysisDatabank>\n";
}

// Units a, b, c, then each annotated again, in the middle, last and first of the global files.
struct UnitRun
{
    std::string unit;
    std::vector<int> uids;
};
const UnitRun kRunsAgain[] = {{"a", {0, 1}}, {"b", {2, 3, 4}}, {"c", {5}},      {"b", {6, 7}},
                              {"c", {8}},    {"a", {9}},       {"b", {10, 11}}, {"a", {12, 13}}};

// One unit's run up to its databank merge; uids from its run; subsystem numbers go on from
// *subsystem.
int runUnit(const UnitRun& run, int* subsystem)
{
    if (annotateUnit(indentedAnnotation(run.uids, "rc_" + run.unit), run.unit) != 0) {
        return 1;
    }
    writeFile(annotationContext().anaDbDescPath, indentedDatabank(*subsystem, run.uids));
    *subsystem += 2;
    return mergeAnalysisDatabank() == 0 ? 0 : 1;
}

ino_t inodeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The summary without the hashes of the units' blocks, as an older build writes it.
std::string withoutBlockHashes(const std::string& summary)
{
    std::istringstream lines(summary);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 10, "blockhash ") != 0) {
            kept += line + '\n';
        }
    }
    return checkedAgain(kept);
}

// How many blocks of the summary of global keep a hash; each must be the hash of the bytes there.
int checkBlockHashes(const std::string& global)
{
    const std::string bytes = readFile(global);
    std::istringstream lines(readFile(global + ".idx"));
    long long bounds[4] = {-1, -1, -1, -1};
    int hashed = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "block") {
            fields >> bounds[0] >> bounds[1] >> bounds[2] >> bounds[3];
        } else if (key == "blockhash") {
            for (int block = 0; block < 2; ++block) {
                ContentHash kept;
                fields >> kept.length >> std::hex >> kept.value[0] >> kept.value[1] >> std::dec;
                if (bounds[2 * block] < 0) {
                    continue;
                }
                ContentHash found;
                found.add(bytes.data() + bounds[2 * block],
                          static_cast<std::size_t>(bounds[2 * block + 1] - bounds[2 * block]));
                EXPECT_EQ(found.hex(), kept.hex()) << global << ": " << line;
                ++hashed;
            }
        }
    }
    return hashed;
}

// A unit annotated again is replaced in both global files in place (the files keep their inodes),
// with the very bytes the in-memory merge of the parsed files writes, wherever it stands; also
// where the summaries keep no hashes of the units' blocks, as an older build's do.
TEST_F(GlobalMerges, UnitAnnotatedAgainInPlaceGivesTheBytesOfTheFullMerge)
{
    const std::string annotation = g_temp + "/GlobalAnnoInfo.xml";
    const std::string databank = g_temp + "/GlobalAnaDBDesc.xml";
    enum Road { Whole, InPlace, OlderSummaries, Roads };
    std::vector<std::string> results[Roads];
    for (const Road road : {Whole, InPlace, OlderSummaries}) {
        SetUp();
        int subsystem = 1;
        for (const UnitRun& run : kRunsAgain) {
            for (const std::string& global : {annotation, databank}) {
                if (road == Whole) {
                    std::filesystem::remove(global + ".idx");
                } else if (road == OlderSummaries && fileExists(global + ".idx")) {
                    writeFile(global + ".idx", withoutBlockHashes(readFile(global + ".idx")));
                }
            }
            const ino_t files[2] = {inodeOf(annotation), inodeOf(databank)};
            ASSERT_EQ(0, runUnit(run, &subsystem)) << run.unit;
            results[road].push_back(readFile(annotation) + readFile(databank));
            if (road != Whole && files[0] != 0) {
                EXPECT_EQ(files[0], inodeOf(annotation)) << road << " " << results[road].size();
                EXPECT_EQ(files[1], inodeOf(databank)) << road << " " << results[road].size();
            }
            if (road == InPlace) {
                // Each unit's items, and in the databank its subsystems too.
                const int units = static_cast<int>(std::min<std::size_t>(results[road].size(), 3));
                EXPECT_EQ(units, checkBlockHashes(annotation)) << results[road].size();
                EXPECT_EQ(2 * units, checkBlockHashes(databank)) << results[road].size();
            }
        }
    }
    for (const Road road : {InPlace, OlderSummaries}) {
        ASSERT_EQ(results[Whole].size(), results[road].size());
        for (std::size_t run = 0; run < results[Whole].size(); ++run) {
            EXPECT_EQ(results[Whole][run], results[road][run]) << road << " run " << run + 1;
        }
    }
    EXPECT_EQ(Texts({"TC8", "TC10", "TC11", "TC12", "TC13"}),
              xpathValues(annotation, "//ca:Info/@uid"));
    EXPECT_EQ(Texts({"TC8", "TC10", "TC11", "TC12", "TC13"}),
              xpathValues(databank, "//ad:TestCases/*/ad:Info/@uid"));
}

// A unit annotated again in place, stopped at every step of either file's change as by a kill (and
// its recovery stopped too), is put back by the next run before it reads anything, and the run
// again gives the uninterrupted bytes. Through a record of the whole old end, and with the bytes
// behind the unit moved inside the file (towards the start and towards the end), which the record
// then does not hold; a move that fails puts the file back at once.
TEST_F(GlobalMerges, UnitAnnotatedAgainStoppedAtAnyStepIsPutBack)
{
    const std::string annotation = g_temp + "/GlobalAnnoInfo.xml";
    const std::string databank = g_temp + "/GlobalAnaDBDesc.xml";
    const struct
    {
        const char* road;
        off_t maxMoves;
        // The run stopped, after the ones before it, and a uid of a unit behind it in both files.
        int run;
        const char* behind;
        int stops; // -1: one per move and more
    } cases[] = {
        {"through the record", 0, 3, nullptr, 5},
        {"moved in the file", 1024, 3, "\"TC5\"", -1},
        {"moved both ways in the file", 1024, 6, "\"TC8\"", -1},
    };
    const std::string folder = g_temp + ".before";
    for (const auto& c : cases) {
        SetUp();
        int subsystem = 1;
        for (int run = 0; run < c.run; ++run) {
            ASSERT_EQ(0, runUnit(kRunsAgain[run], &subsystem));
        }
        std::filesystem::remove_all(folder);
        std::filesystem::copy(g_temp, folder, std::filesystem::copy_options::recursive);
        const UnitRun& again = kRunsAgain[c.run];
        const int next = subsystem;
        ASSERT_EQ(0, runUnit(again, &subsystem));
        const std::string after = readFile(annotation) + readFile(databank);
        const auto putBefore = [&] {
            std::filesystem::remove_all(g_temp);
            std::filesystem::copy(folder, g_temp, std::filesystem::copy_options::recursive);
            subsystem = next;
        };
        // Stops in the annotation's change, then (the annotation merged) in the databank's.
        for (const bool inDatabank : {false, true}) {
            const std::string where = std::string(c.road) + (inDatabank ? " databank " : " ");
            const std::string& global = inDatabank ? databank : annotation;
            AppendFault fault;
            fault.maxMoves = c.maxMoves;
            fault.chunk = 11;
            int stops = 0;
            for (fault.stopAt = 0; fault.stopAt < 1000; ++fault.stopAt) {
                putBefore();
                if (inDatabank) {
                    ASSERT_EQ(0, annotateUnit(indentedAnnotation(again.uids, "rc_" + again.unit),
                                              again.unit));
                    writeFile(annotationContext().anaDbDescPath,
                              indentedDatabank(subsystem, again.uids));
                }
                const std::string before = readFile(annotation) + readFile(databank);
                const int code = inChild(fault, [&]() {
                    return inDatabank ? mergeInChild() : runUnit(again, &subsystem);
                });
                if (code == 0) {
                    EXPECT_EQ(after, readFile(annotation) + readFile(databank)) << where;
                    break;
                }
                ASSERT_EQ(kStopped, code) << where << fault.stopAt;
                if (!inDatabank && !fileExists(annotation + ".rewrite")) {
                    // Past the annotation's steps: the databank's pass stops in the rest.
                    ASSERT_TRUE(fileExists(databank + ".rewrite")) << where << fault.stopAt;
                    break;
                }
                ++stops;
                ASSERT_TRUE(fileExists(global + ".rewrite")) << where << fault.stopAt;
                if (c.behind != nullptr) {
                    EXPECT_EQ(std::string::npos, readFile(global + ".rewrite").find(c.behind))
                        << where << fault.stopAt;
                }
                for (int undoStop : {0, 1, 4, 7}) {
                    AppendFault recovery;
                    recovery.chunk = 3;
                    recovery.stopUndoAt = undoStop;
                    const int undone = inChild(recovery, [&global] {
                        finishInterruptedAppend(global);
                        return 0;
                    });
                    EXPECT_TRUE(undone == kStopped || undone == 0) << where << fault.stopAt;
                }
                annotationContext().gdInfoPath = g_temp + "/GDInfo.txt";
                ASSERT_EQ(0, inChild(AppendFault(), lockTempFolder));
                EXPECT_EQ(before, readFile(annotation) + readFile(databank))
                    << where << fault.stopAt;
                EXPECT_FALSE(fileExists(global + ".rewrite")) << where << fault.stopAt;
                EXPECT_FALSE(fileExists(global + ".rewrite.rejected")) << where << fault.stopAt;
                subsystem = next;
                ASSERT_EQ(0, inDatabank ? mergeInChild() : runUnit(again, &subsystem))
                    << where << fault.stopAt;
                EXPECT_EQ(after, readFile(annotation) + readFile(databank))
                    << where << fault.stopAt;
            }
            if (c.stops >= 0) {
                EXPECT_EQ(c.stops, stops) << where;
            } else {
                EXPECT_GT(stops, 12) << where;
            }
            // A failed move: the file is put back at once and written whole instead.
            for (int failAt : {2, 4, 8}) {
                if (c.maxMoves == 0) {
                    continue;
                }
                putBefore();
                const ino_t file = inodeOf(global);
                AppendFault failing = fault;
                failing.stopAt = -1;
                failing.failAt = failAt;
                setAppendFaultForTesting(failing);
                EXPECT_EQ(0, runUnit(again, &subsystem)) << where << failAt;
                setAppendFaultForTesting(AppendFault());
                EXPECT_EQ(after, readFile(annotation) + readFile(databank)) << where << failAt;
                EXPECT_NE(file, inodeOf(global)) << where << failAt;
                EXPECT_FALSE(fileExists(global + ".rewrite")) << where << failAt;
            }
        }
    }
    std::filesystem::remove_all(folder);
}

// A record of a stopped second annotation, through a record of the whole old end or with bytes
// moved inside the file, is applied only to a file that run can have left: beside another
// project's file, cut short, beside the same bytes written whole or with its progress mark
// changed, it is set aside and the file stays as it is.
TEST_F(GlobalMerges, ForeignRewriteRecordIsSetAside)
{
    const std::string annotation = g_temp + "/GlobalAnnoInfo.xml";
    int subsystem = 1;
    for (int run = 0; run < 3; ++run) {
        ASSERT_EQ(0, runUnit(kRunsAgain[run], &subsystem));
    }
    const std::string before = readFile(annotation);
    const std::string folder = g_temp + ".before";
    std::filesystem::remove_all(folder);
    std::filesystem::copy(g_temp, folder, std::filesystem::copy_options::recursive);
    AppendFault throughRecord;
    throughRecord.maxMoves = 0;
    throughRecord.stopAt = 2; // the new end written, the file not yet cut to its size
    AppendFault moved;
    moved.chunk = 7;
    moved.stopAt = 5; // the second chunk copied, its mark not yet recorded
    int held = 0;
    for (const AppendFault& fault : {throughRecord, moved}) {
        std::filesystem::remove_all(g_temp);
        std::filesystem::copy(folder, g_temp, std::filesystem::copy_options::recursive);
        int next = subsystem;
        ASSERT_EQ(kStopped, inChild(fault, [&]() { return runUnit(kRunsAgain[3], &next); }));
        const std::string record = readFile(annotation + ".rewrite");
        const std::string torn = readFile(annotation);
        ASSERT_NE(before, torn);
        struct Case
        {
            std::string description;
            std::string record;
            std::string file;
            // The file is written whole beside and renamed into place, as a full merge writes it.
            bool writtenWhole;
        };
        std::vector<Case> cases = {
            {"beside another project's file", record,
             replaceFirst(before, "srcFile=\"a.c\"", "srcFile=\"b.c\""), false},
            {"cut short", record.substr(0, record.size() - 1), torn, false},
            {"beside the same bytes written whole", record, torn, true},
        };
        if (fault.maxMoves > 0) {
            // The first run's progress mark, one byte back.
            const std::size_t markAt = std::string("goalcov-rewrite 3\n").size();
            std::string mark = std::to_string(std::stoll(record.substr(markAt, 20)) - 1);
            mark = std::string(20 - mark.size(), '0') + mark;
            cases.push_back({"with its mark changed", std::string(record).replace(markAt, 20, mark),
                             torn, false});
        }
        for (const Case& c : cases) {
            const std::string description =
                c.description + (fault.maxMoves == 0 ? "" : ", moved in the file");
            if (c.writtenWhole) {
                // The replaced file stays linked, so that the new one cannot get its inode.
                std::filesystem::create_hard_link(annotation,
                                                  annotation + ".held" + std::to_string(held++));
                writeFile(annotation + ".whole", c.file);
                std::filesystem::rename(annotation + ".whole", annotation);
            }
            writeFile(annotation, c.file);
            writeFile(annotation + ".rewrite", c.record);
            std::filesystem::remove(annotation + ".rewrite.rejected");
            finishInterruptedAppend(annotation);
            EXPECT_EQ(c.file, readFile(annotation)) << description;
            EXPECT_FALSE(fileExists(annotation + ".rewrite")) << description;
            EXPECT_EQ(c.record, readFile(annotation + ".rewrite.rejected")) << description;
        }
    }
    std::filesystem::remove_all(folder);
}

TEST(AnnotationDocuments, FreedOnceAndForgotten)
{
    freeAnnotationDocuments();
    annotationContext().settingsDocument.reset(parseXmlText("<S/>"));
    annotationContext().optionsDocument.reset(parseXmlText("<O/>"));
    annotationContext().globalAnnoInfoDocument.reset(parseXmlText("<G/>"));
    freeAnnotationDocuments();
    EXPECT_EQ(nullptr, annotationContext().settingsDocument.get());
    EXPECT_EQ(nullptr, annotationContext().optionsDocument.get());
    EXPECT_EQ(nullptr, annotationContext().globalAnnoInfoDocument.get());
    freeAnnotationDocuments();
}

} // namespace
