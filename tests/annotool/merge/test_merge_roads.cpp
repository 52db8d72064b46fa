// The two roads of -merge: report folders are read as streams, and a folder the stream road is not
// sure about (a document type, a processing instruction, a comment where elements are copied)
// leaves the whole merge to the tree road. Both write the same bytes.
#include "MergeContext.h"
#include "StreamMerge.h"
#include "support_merge.h"

#include "test_files.h"
#include "test_process.h"

#include <goalcov/xml_namespaces.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

const std::string kAd = AnalysisDatabankNamespaceUri;
const std::string kCa = BaseNamespaceUri;

struct Folder
{
    std::string databank;
    std::string annoInfo;
    std::string notInstrumented;
    std::string mapping;
    std::string dump;
    std::vector<std::string> copies; // report copies in tmp
};

// The first folder: subsystems, a Stm item whose expression holds quotes and markup, a Dec item
// with two goals, one "FC" entity.
Folder first()
{
    return {
        "<?xml version='1.0'?>\n<ad:AnalysisDatabank xmlns:ad='" + kAd +
            "' xmlns:x='urn:x'><ad:Definitions><ad:TypeDefinition name='T'/></ad:Definitions>"
            "<ad:Data><ad:Subsystem id='ss1' tlPath='m/f'><ad:Children><ad:SubsystemRef "
            "refID='ss2'/></ad:Children><ad:TestCaseRefs><ad:TestCaseRef uid='TC1'/>"
            "</ad:TestCaseRefs></ad:Subsystem><ad:Subsystem id='ss2' tlPath=\"it's\"/>\n"
            "  <ad:TestCases>\n    <ad:Stm><ad:Info uid='TC1' srcFile='/a/src/a.c' lineNr='3' "
            "expr=\"c = '&amp;';\"/><ad:Goal id='1' varName='QEV_G1'><ad:PLL pls='STM:1:0'/>"
            "</ad:Goal></ad:Stm>\n    <ad:Dec><ad:Info uid='TC2' srcFile='/a/src/b.c' "
            "lineNr='4' expr='x &lt; 0'/><ad:Goal id='2' varName='QEV_G2'><ad:PLL "
            "pls='D:2:0'/></ad:Goal><ad:Goal id='3' varName='QEV_G3'><ad:PLL pls='D:2:1'/>"
            "</ad:Goal></ad:Dec>\n  </ad:TestCases></ad:Data></ad:AnalysisDatabank>\n",
        "<ca:CodeAnnotation xmlns:ca='" + kCa +
            "'><ca:Definitions/><ca:TestCases><ca:STM><ca:Info uid='TC1' srcFile='/a/src/a.c'>"
            "<ca:Position srcFile='rc_a'/></ca:Info></ca:STM><ca:DC><ca:Info uid='TC2' "
            "srcFile='/a/src/b.c'><ca:Position srcFile='rc_b'/></ca:Info></ca:DC></ca:TestCases>"
            "</ca:CodeAnnotation>\n",
        "<ar:NotInstrumentedInfo xmlns:ar='" + kCa +
            "'><ar:NotAnnotatedEntities><ar:NotAnnotatedEntity kind='FC' line='5' "
            "functionname='f' filename='/a/src/a.c'/></ar:NotAnnotatedEntities>"
            "</ar:NotInstrumentedInfo>\n",
        "TESTCASE one 1\r\n",
        "QEV_G1 1 1\nQEV_G2 0 1\n",
        {"rc_a", "rc_b"}};
}

// A later folder: a known and a new subsystem, the Stm item again (matched), a new Dec item with
// an element of another namespace, a new Cond item that declares its namespace itself and has a
// name beyond ASCII, entities known, new and of another kind.
Folder second()
{
    return {
        "<ad:AnalysisDatabank xmlns:ad='" + kAd +
            "' xmlns:x='urn:x'><ad:Definitions><ad:TypeDefinition name='U'/></ad:Definitions>"
            "<ad:Data><ad:Subsystem id='ss1' tlPath='m/f'/><ad:Subsystem id='ss1' "
            "tlPath='m/g'><ad:Parents><ad:SubsystemRef refID='ss1'/></ad:Parents>"
            "<ad:TestCaseRefs><ad:TestCaseRef uid='TC1'/><ad:TestCaseRef uid='TC2'/>"
            "</ad:TestCaseRefs></ad:Subsystem><ad:TestCases><ad:Stm><ad:Info uid='TC1' "
            "srcFile='C:\\b\\a.c' lineNr='3' expr=\"c = '&amp;';\"/><ad:Goal id='1' "
            "varName='QEV_G1'><ad:PLL pls='STM:1:0'/></ad:Goal></ad:Stm><ad:Dec><ad:Info "
            "uid='TC2' srcFile='/b/src/c.c' lineNr='9' expr='y'/><ad:Goal id='2' "
            "varName='QEV_G2'><ad:PLL pls='D:2:0'/><x:Note text='&#xE9;'/></ad:Goal></ad:Dec>"
            "<ad:Cond xmlns:ad='" +
            kAd +
            "'><ad:Info uid='TC7' srcFile='/b/src/c.c' lineNr='10' expr='z'/><ad:Goal "
            "id='9' varName='QEV_G9'><ad:PLL pls='C:7:0'/></ad:Goal></ad:Cond></ad:TestCases>"
            "</ad:Data></ad:AnalysisDatabank>\n",
        "<ca:CodeAnnotation xmlns:ca='" + kCa +
            "'><ca:Definitions/><ca:TestCases><ca:STM><ca:Info uid='TC1' srcFile='C:\\b\\a.c'>"
            "<ca:Position srcFile='rc_a2'/></ca:Info></ca:STM><ca:DC><ca:Info uid='TC2' "
            "srcFile='/b/src/c.c'><ca:Position srcFile='rc_c'/></ca:Info></ca:DC><ca:CC><ca:Info "
            "uid='TC7' srcFile='/b/src/c.c'><ca:Position srcFile='rc_c'/></ca:Info></ca:CC>"
            "</ca:TestCases></ca:CodeAnnotation>\n",
        "<ar:NotInstrumentedInfo xmlns:ar='" + kCa +
            "'><ar:NotAnnotatedEntities><ar:NotAnnotatedEntity kind='FC' line='5' "
            "functionname='f' filename='/b/a.c'/><ar:NotAnnotatedEntity kind='FC' line='6' "
            "functionname=\"it's\" filename='/b/c.c'/><ar:NotAnnotatedEntity kind='XX' "
            "line='7' functionname='h' filename='/b/c.c'/></ar:NotAnnotatedEntities>"
            "</ar:NotInstrumentedInfo>\n",
        "TESTCASE two 1\n",
        "QEV_G1 3 1\nQEV_G2 1 1\nQEV_G9 1 1\n",
        {"rc_a2", "rc_c"}};
}

// A later folder whose source b.c has one item more than in the first folder.
Folder third()
{
    Folder folder = first();
    const std::string item = "<ad:Dec><ad:Info uid='TC5' srcFile='/c/b.c' lineNr='8' "
                             "expr='w'/><ad:Goal id='5' varName='QEV_G5'/></ad:Dec>";
    folder.databank.insert(folder.databank.find("</ad:TestCases>"), item);
    folder.mapping = "TESTCASE three 4\n";
    folder.dump = "QEV_G5 2 4\n";
    return folder;
}

class MergeRoads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tools_ = dir_ / "tools";
        mergetest::makeMergeTools(tools_);
    }

    // The folder's copies and meta information name it by the first two characters of name.
    std::string writeFolder(const std::string& name, const Folder& folder)
    {
        const std::string path = dir_ / name;
        const std::string label = name.substr(0, 2);
        std::filesystem::create_directories(path + "/tmp");
        writeFile(path + "/tmp/GlobalAnaDBDesc.xml", folder.databank);
        writeFile(path + "/tmp/GlobalAnnoInfo.xml", folder.annoInfo);
        writeFile(path + "/tmp/GlobalNotInstrumentedInfo.xml", folder.notInstrumented);
        writeFile(path + "/tmp/MetaInfos.xml", "<m>" + label + "</m>\n");
        for (const std::string& copy : folder.copies) {
            writeFile(path + "/tmp/" + copy, copy + " of " + label + "\n");
        }
        writeFile(path + "/zocinfo.txt", folder.mapping);
        writeFile(path + "/coverage.txt", folder.dump);
        return path;
    }

    // Merges the folders in base folder dir/base; the merged files and the messages, by name.
    std::map<std::string, std::string> merge(const std::string& base,
                                             const std::vector<std::string>& folders)
    {
        const std::string path = dir_ / base;
        const testsupport::ProcessResult result = mergetest::runMerge(tools_, path, folders);
        std::map<std::string, std::string> files = {
            {"status", std::to_string(result.status)}, {"out", result.out}, {"err", result.err}};
        for (const char* name :
             {"GlobalAnaDBDesc.xml", "GlobalAnnoInfo.xml", "GlobalNotInstrumentedInfo.xml",
              "zocinfo.txt", "coverage.txt", "MetaInfos.xml", "rc_a", "rc_b", "rc_c"}) {
            const std::string file = path + "/tmp/" + name;
            files[name] = testsupport::fileExists(file) ? readFile(file) : "(none)";
        }
        return files;
    }

    testsupport::TempDir dir_{"goalcov_merge_roads_"};
    std::string tools_;
};

// Puts text right after the XML declaration, or at the start when there is none.
std::string afterDeclaration(const std::string& document, const std::string& text)
{
    const std::string::size_type end = document.rfind("?>", document.find('<', 1));
    const std::string::size_type at =
        document.compare(0, 5, "<?xml") == 0 ? document.find('\n', end) + 1 : 0;
    return document.substr(0, at) + text + document.substr(at);
}

TEST_F(MergeRoads, BothRoadsWriteTheSameBytes)
{
    Folder withDocumentType = first();
    withDocumentType.databank = afterDeclaration(withDocumentType.databank, "<!DOCTYPE x>\n");
    Folder withInstruction = second();
    withInstruction.annoInfo = afterDeclaration(withInstruction.annoInfo, "<?note x?>\n");
    Folder withComment = second();
    withComment.databank.insert(withComment.databank.find("<ad:Goal id='2'"), "<!-- new -->");
    const std::string plain1 = writeFolder("p1", first());
    const std::string plain2 = writeFolder("p2", second());
    const std::string plain3 = writeFolder("p3", third());
    struct Road
    {
        const char* name;
        std::vector<std::string> folders;
    } const roads[] = {
        {"document type in the first folder",
         {writeFolder("p1d", withDocumentType), plain2, plain3}},
        {"instruction in a later folder", {plain1, writeFolder("p2i", withInstruction), plain3}},
    };
    const auto streamed = merge("streamed", {plain1, plain2, plain3});
    EXPECT_EQ(streamed.at("status"), "2");
    EXPECT_NE(streamed.at("err").find("Warning: Not matching source code files for translation "
                                      "unit(s) b.c!"),
              std::string::npos);
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const auto tree = merge(road.name, road.folders);
        for (const auto& file : streamed) {
            EXPECT_EQ(tree.at(file.first), file.second) << file.first;
        }
    }

    // A comment in a new item is copied by the tree road, which the stream road leaves to it.
    const auto commented = merge("commented", {plain1, writeFolder("p2c", withComment)});
    EXPECT_NE(commented.at("GlobalAnaDBDesc.xml")
                  .find("<ad:Info uid=\"TC3\" srcFile=\"/b/src/c.c\" lineNr=\"9\" expr=\"y\"/>\n"
                        "        <!-- new -->\n        <ad:Goal id=\"4\""),
              std::string::npos)
        << commented.at("GlobalAnaDBDesc.xml");
}

// Which road the merge takes: the stream road for the folders as annotool writes them, the tree
// road for anything it is not sure about.
TEST_F(MergeRoads, UnusualInputTakesTheTreeRoad)
{
    Folder textInItem = second();
    textInItem.databank.insert(textInItem.databank.find("<ad:Goal id='2'"), "note");
    Folder withoutDefinitions = first();
    withoutDefinitions.databank.erase(withoutDefinitions.databank.find("<ad:Definitions>"),
                                      withoutDefinitions.databank.find("<ad:Data>") -
                                          withoutDefinitions.databank.find("<ad:Definitions>"));
    Folder brokenEntities = second();
    brokenEntities.notInstrumented += "<extra/>";
    struct Case
    {
        const char* name;
        Folder first;
        Folder later;
        bool streamed;
    } const cases[] = {
        {"plain", first(), second(), true},
        {"text in a new item", first(), textInItem, false},
        {"first databank without type definitions", withoutDefinitions, second(), false},
        {"later file that does not parse", first(), brokenEntities, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetMergeContext();
        MergeContext& context = mergeContext();
        context.reportFolders = {writeFolder(std::string(c.name) + "/1", c.first),
                                 writeFolder(std::string(c.name) + "/2", c.later)};
        std::vector<std::string> messages;
        const int result = mergeFolderStreams(messages);
        EXPECT_EQ(result != kTakeTreeRoad, c.streamed) << result;
        if (c.streamed) {
            EXPECT_TRUE(context.streams);
        }
    }
    resetMergeContext();
}

} // namespace
