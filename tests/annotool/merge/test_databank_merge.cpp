// The databank merge of report folders: matching of subsystems and coverage items, and the
// renumbering of subsystems, uids, goals, goal variables and labels, case by case.
#include "MergeContext.h"
#include "DatabankMerge.h"
#include "ModeEntryPoints.h"

#include <goalcov/xml_namespaces.h>
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <map>
#include <string>
#include <vector>

namespace {

// One goal of an item. id is written as the Goal element's id and variable as its varName
// QEV_G<variable>, so the two can differ, as GoalVariablesMapApartFromIds needs.
struct Goal
{
    int id;
    int variable;
};

// One coverage item. kind becomes the element name under TestCases (Dec, Stm or Cond in the
// cases), and the Info attributes come from uid, source, line and expr.
struct Item
{
    std::string kind;
    std::string uid;
    std::string source;
    std::string line;
    std::string expr;
    std::vector<Goal> goals;
};

struct Subsystem
{
    std::string id;
    std::string path;
    std::vector<std::string> parents;
    std::vector<std::string> uids;
};

// Replaces both quote characters and the ampersand with entities, so expressions and paths holding
// them stay inside the single-quoted attributes; every other character, '<' included, passes
// unchanged.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c == '\''  ? std::string("&apos;")
               : c == '"' ? std::string("&quot;")
               : c == '&' ? std::string("&amp;")
                          : std::string(1, c);
    }
    return out;
}

// Builds a databank as text: one TypeDefinition named T, then the subsystems, then the items under
// TestCases. Ids, uids, source and line go in unescaped. Each goal's PLL label is X:<uid without
// its first two characters>:<goal index>, so TC41's second goal gets X:41:1. A uid shorter than
// two characters makes substr throw std::out_of_range.
std::string databank(const std::vector<Subsystem>& subsystems, const std::vector<Item>& items)
{
    std::string text = "<ad:AnalysisDatabank xmlns:ad='" +
                       std::string(AnalysisDatabankNamespaceUri) +
                       "'><ad:Definitions><ad:TypeDefinition name='T'/></ad:Definitions><ad:Data>";
    for (const Subsystem& s : subsystems) {
        text += "<ad:Subsystem id='" + s.id + "' tlPath='" + escaped(s.path) + "'><ad:Parents>";
        for (const std::string& p : s.parents) {
            text += "<ad:SubsystemRef refID='" + p + "'/>";
        }
        text += "</ad:Parents><ad:TestCaseRefs>";
        for (const std::string& u : s.uids) {
            text += "<ad:TestCaseRef uid='" + u + "'/>";
        }
        text += "</ad:TestCaseRefs></ad:Subsystem>";
    }
    text += "<ad:TestCases>";
    for (const Item& item : items) {
        text += "<ad:" + item.kind + "><ad:Info uid='" + item.uid + "' srcFile='" + item.source +
                "' lineNr='" + item.line + "' expr='" + escaped(item.expr) + "'/>";
        for (size_t i = 0; i < item.goals.size(); ++i) {
            text += "<ad:Goal id='" + std::to_string(item.goals[i].id) + "' varName='QEV_G" +
                    std::to_string(item.goals[i].variable) +
                    "'><ad:PLL pls='X:" + item.uid.substr(2) + ":" + std::to_string(i) +
                    "'/></ad:Goal>";
        }
        text += "</ad:" + item.kind + ">";
    }
    return text + "</ad:TestCases></ad:Data></ad:AnalysisDatabank>";
}

// Parses with libxml2 into an XmlDocPtr. A parse failure fails the test with the text shown, but
// the empty pointer is still returned.
XmlDocPtr parse(const std::string& text)
{
    XmlDocPtr document(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0));
    EXPECT_TRUE(document) << text;
    return document;
}

// Item with goals whose ids equal their variable numbers.
Item item(const std::string& uid, const std::string& line, std::vector<int> goals,
          const std::string& source = "/b/src/a.c", const std::string& expr = "x > 0",
          const std::string& kind = "Dec")
{
    Item made{kind, uid, source, line, expr, {}};
    for (int id : goals) {
        // Id and variable number are both id, so item(uid, line, {4, 5}) gives goals 4:QEV_G4 and
        // 5:QEV_G5.
        made.goals.push_back({id, id});
    }
    return made;
}

// A first databank of a typical small component: ss1..ss5, TC1..TC40, goals 1..90.
std::vector<Item> fortyItems()
{
    std::vector<Item> items;
    int goal = 1;
    for (int uid = 1; uid <= 40; ++uid) {
        std::vector<int> goals;
        const int count = uid == 40 ? 12 : 2;
        for (int i = 0; i < count; ++i) {
            goals.push_back(goal++);
        }
        items.push_back(item("TC" + std::to_string(uid), std::to_string(100 + uid), goals));
    }
    return items;
}

std::vector<Subsystem> fiveSubsystems()
{
    std::vector<Subsystem> subsystems;
    for (int i = 1; i <= 5; ++i) {
        subsystems.push_back({"ss" + std::to_string(i), "m/f" + std::to_string(i), {}, {}});
    }
    return subsystems;
}

// Returns the text content of every node the XPath expression selects, in document order, with
// prefix ad bound to the databank namespace. For attribute nodes this is the value. An expression
// that fails to evaluate fails the test and yields an empty list.
std::vector<std::string> values(xmlDocPtr document, const std::string& expression)
{
    std::vector<std::string> found;
    xmlXPathContextPtr context = xmlXPathNewContext(document);
    xmlXPathRegisterNs(context, BAD_CAST "ad", BAD_CAST AnalysisDatabankNamespaceUri);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST expression.c_str(), context);
    EXPECT_NE(result, nullptr) << expression;
    if (result != nullptr && result->nodesetval != nullptr) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
            found.emplace_back(reinterpret_cast<const char*>(text));
            xmlFree(text);
        }
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return found;
}

using Texts = std::vector<std::string>;
using TextMap = std::map<std::string, std::string>;

// A first databank that is adopted, a later one merged onto it, and what the merged databank and
// merge state must hold afterwards.
struct Case
{
    const char* name;
    std::vector<Subsystem> firstSubsystems;
    std::vector<Item> firstItems;
    std::vector<Subsystem> laterSubsystems;
    std::vector<Item> laterItems;
    // What the merged databank holds after the first one's elements (ids, uids, goal id:variable).
    Texts appendedSubsystems;
    Texts appendedUids;
    Texts appendedGoals;
    Texts appendedLabels;
    // Later uid to merged uid, for changed uids only. A matched item keeping its uid (TC2 in
    // MatchedItemsMapOntoTheMergedOnes) and a kept uid (TC57) are absent.
    TextMap uidMap;
    // Later goal variable number to merged number, again only for changed numbers.
    TextMap goalVariableMap;
    // Later items per source base name, matched ones included. C:\run2\a.c and /run2/src/a.c both
    // count under a.c.
    std::map<std::string, int> folderItemCounts;
    // Each counter stands one above the highest number in use: ss1..ss5 plus a new ss6 give 7.
    int subsystemCounter;
    int uidCounter;
    int goalIdCounter;
};

class DatabankMerge : public ::testing::TestWithParam<Case>
{
protected:
    // The merge context is process-wide, so it is reset around each case; otherwise one case's
    // counters and merged databank would carry into the next.
    void SetUp() override { resetMergeContext(); }
    void TearDown() override { resetMergeContext(); }
};

TEST_P(DatabankMerge, MatchesAndRenumbers)
{
    const Case& c = GetParam();
    adoptFirstDatabank(parse(databank(c.firstSubsystems, c.firstItems)), parse("<a/>"),
                       parse("<n/>"));
    const MergeContext& context = mergeContext();
    const std::string firstCounts = std::to_string(context.subsystemCounter) + " " +
                                    std::to_string(context.uidCounter) + " " +
                                    std::to_string(context.goalIdCounter);
    XmlDocPtr later = parse(databank(c.laterSubsystems, c.laterItems));
    FolderMergeState state;
    mergeLaterDatabank(state, later.get());

    xmlDocPtr merged = context.mergedDatabank.get();
    const std::string firstSubsystems = std::to_string(c.firstSubsystems.size());
    const std::string firstItems = std::to_string(c.firstItems.size());
    // position() counts among Subsystem siblings and among all TestCases children, so only
    // elements appended after the first databank's are compared.
    EXPECT_EQ(values(merged, "//ad:Subsystem[position() > " + firstSubsystems + "]/@id"),
              c.appendedSubsystems)
        << firstCounts;
    EXPECT_EQ(values(merged, "//ad:TestCases/*[position() > " + firstItems + "]/ad:Info/@uid"),
              c.appendedUids);
    Texts goals;
    const Texts ids =
        values(merged, "//ad:TestCases/*[position() > " + firstItems + "]/ad:Goal/@id");
    const Texts variables =
        values(merged, "//ad:TestCases/*[position() > " + firstItems + "]/ad:Goal/@varName");
    // Pairs ids and varNames by index into id:variable texts; entries beyond the shorter list are
    // dropped.
    for (size_t i = 0; i < ids.size() && i < variables.size(); ++i) {
        goals.push_back(ids[i] + ":" + variables[i]);
    }
    EXPECT_EQ(goals, c.appendedGoals);
    EXPECT_EQ(
        values(merged, "//ad:TestCases/*[position() > " + firstItems + "]/ad:Goal/ad:PLL/@pls"),
        c.appendedLabels);
    // In KeptNumbersMoveTheCounters, ss9 and TC57 lie above counters 6 and 41, so they stay and
    // move the counters to 10 and 58. ss3 (new tlPath m/three) and TC5 collide and take ss10 and
    // TC58, leaving 11 and 59; only TC5→TC58 enters uidMap. Goals 200 and 201 stay, and goal 6
    // takes 202.
    EXPECT_EQ(state.uidMap, c.uidMap);
    EXPECT_EQ(TextMap(state.goalVariableMap.begin(), state.goalVariableMap.end()),
              c.goalVariableMap);
    EXPECT_EQ(state.folderItemCounts, c.folderItemCounts);
    // When every later element matches or is dropped, as in MatchedItemsMapOntoTheMergedOnes, the
    // counters keep their adopted values 2, 3 and 4.
    EXPECT_EQ(context.subsystemCounter, c.subsystemCounter);
    EXPECT_EQ(context.uidCounter, c.uidCounter);
    EXPECT_EQ(context.goalIdCounter, c.goalIdCounter);
    // Type definitions of later folders stay out.
    EXPECT_EQ(values(merged, "//ad:TypeDefinition/@name"), Texts{"T"});
}

// In NewElementsTakeTheNextFreeNumbers, adoption leaves counters 6, 41 and 91. The later ss2 has
// an unknown tlPath, so it is appended and its colliding id takes ss6. TC3, a Stm in b.c, matches
// no Dec in a.c, so it becomes TC41 with labels X:41:0 and X:41:1, and its goals 4 and 5 become 91
// and 92.
const Case kCases[] = {
    {"NewElementsTakeTheNextFreeNumbers",
     fiveSubsystems(),
     fortyItems(),
     {{"ss2", "m/new", {"ss1", "ss2"}, {"TC3"}}},
     {item("TC3", "7", {4, 5}, "/other/src/b.c", "y", "Stm")},
     {"ss6"},
     {"TC41"},
     {"91:QEV_G91", "92:QEV_G92"},
     {"X:41:0", "X:41:1"},
     {{"TC3", "TC41"}},
     {{"4", "91"}, {"5", "92"}},
     {{"b.c", 1}},
     7,
     42,
     93},
    // Numbers above the counters stay, and move the counters past them: the second new item may not
    // take the kept numbers.
    {"KeptNumbersMoveTheCounters",
     fiveSubsystems(),
     fortyItems(),
     {{"ss9", "m/nine", {}, {"TC57"}}, {"ss3", "m/three", {"ss9"}, {}}},
     {item("TC57", "7", {200, 201}, "b.c"), item("TC5", "8", {6}, "b.c")},
     {"ss9", "ss10"},
     {"TC57", "TC58"},
     {"200:QEV_G200", "201:QEV_G201", "202:QEV_G202"},
     {"X:57:0", "X:57:1", "X:58:0"},
     {{"TC5", "TC58"}},
     {{"6", "202"}},
     {{"b.c", 2}},
     11,
     59,
     203},
    // A renumbered uid with kept goal numbers: the labels still name the item's uid.
    {"LabelsFollowARenumberedUid",
     {{"ss1", "m/f1", {}, {}}},
     {item("TC1", "1", {1}), item("TC2", "2", {2})},
     {},
     {item("TC1", "9", {50, 51})},
     {},
     {"TC3"},
     {"50:QEV_G50", "51:QEV_G51"},
     {"X:3:0", "X:3:1"},
     {{"TC1", "TC3"}},
     {},
     {{"a.c", 1}},
     2,
     4,
     52},
    // Same kind, line, expression and source base name: the item is the merged one; its uid and
    // goal variables map onto the merged item's. A subsystem of a known tlPath is dropped.
    {"MatchedItemsMapOntoTheMergedOnes",
     {{"ss1", "m/f1", {}, {}}},
     {item("TC1", "10", {1, 2}, "/run1/src/a.c"),
      item("TC2", "11", {3}, "/run1/src/a.c", "s;", "Stm")},
     {{"ss4", "m/f1", {}, {}}},
     {item("TC7", "10", {7, 8}, "/run2/src/a.c"),
      item("TC2", "11", {3}, "C:\\run2\\a.c", "s;", "Stm")},
     {},
     {},
     {},
     {},
     {{"TC7", "TC1"}},
     {{"7", "1"}, {"8", "2"}},
     {{"a.c", 2}},
     2,
     3,
     4},
    // Another source base name, kind or expression makes another item.
    {"OtherSourceKindOrExpressionIsNew",
     {{"ss1", "m/f1", {}, {}}},
     {item("TC1", "10", {1, 2}, "/run1/src/a.c")},
     {},
     {item("TC1", "10", {1, 2}, "/run1/src/b.c"),
      item("TC2", "10", {3, 4}, "/run1/src/a.c", "x > 0", "Cond"),
      item("TC3", "10", {5, 6}, "/run1/src/a.c", "x >= 0")},
     {},
     {"TC2", "TC3", "TC4"},
     {"3:QEV_G3", "4:QEV_G4", "5:QEV_G5", "6:QEV_G6", "7:QEV_G7", "8:QEV_G8"},
     {"X:2:0", "X:2:1", "X:3:0", "X:3:1", "X:4:0", "X:4:1"},
     {{"TC1", "TC2"}, {"TC2", "TC3"}, {"TC3", "TC4"}},
     {{"1", "3"}, {"2", "4"}, {"3", "5"}, {"4", "6"}, {"5", "7"}, {"6", "8"}},
     {{"a.c", 2}, {"b.c", 1}},
     2,
     5,
     9},
    // Quotes in expressions and paths match like any other character, in every kind.
    {"QuotesMatchLikeOtherCharacters",
     {{"ss1", "m/it's \"f\"", {}, {}}},
     {item("TC1", "3", {1}, "a.c", "c = '\\'';", "Stm"),
      item("TC2", "4", {2, 3}, "a.c", "s == \"a'b\"")},
     {{"ss2", "m/it's \"f\"", {}, {}}},
     {item("TC1", "3", {1}, "a.c", "c = '\\'';", "Stm"),
      item("TC2", "4", {2, 3}, "a.c", "s == \"a'b\"")},
     {},
     {},
     {},
     {},
     {},
     {},
     {{"a.c", 2}},
     2,
     3,
     4},
    // Goal ids run ahead of the variable numbers after a repeated item: the dump names variables,
    // so the variables map, and new goals take ids and variables from counters of their own.
    {"GoalVariablesMapApartFromIds",
     {{"ss1", "m/f1", {}, {}}},
     {{"Dec", "TC1", "a.c", "5", "d", {{1, 1}, {2, 2}}},
      {"Dec", "TC2", "a.c", "6", "e", {{5, 3}, {6, 4}}}},
     {},
     {{"Dec", "TC4", "a.c", "6", "e", {{3, 2}, {4, 3}}},
      {"Dec", "TC5", "a.c", "9", "f", {{7, 4}, {8, 5}}}},
     {},
     {"TC5"},
     {"7:QEV_G5", "8:QEV_G6"},
     {"X:5:0", "X:5:1"},
     {{"TC4", "TC2"}},
     {{"2", "3"}, {"3", "4"}, {"4", "5"}, {"5", "6"}},
     {{"a.c", 2}},
     2,
     6,
     9},
};

INSTANTIATE_TEST_SUITE_P(Cases, DatabankMerge, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// The first databank is taken as it is: expressions keep their quotes, and the counters stand one
// above the highest numbers (ids and variables apart).
TEST(AdoptFirstDatabank, KeepsTheDataAndSetsTheCounters)
{
    resetMergeContext();
    const std::string text =
        databank({{"ss3", "p", {}, {}}}, {{"Stm", "TC8", "/x/a.c", "1", "c = 'a';", {{9, 4}}},
                                          item("TC2", "2", {3}, "b.c")});
    adoptFirstDatabank(parse(text), parse("<a/>"), parse("<n/>"));
    const MergeContext& context = mergeContext();
    EXPECT_EQ(values(context.mergedDatabank.get(), "//ad:Stm/ad:Info/@expr"), Texts{"c = 'a';"});
    // Each counter is one above the highest number: ss3 gives 4, uids TC8 and TC2 give 9, goal ids
    // 9 and 3 give 10, variables 4 and 3 give 5.
    EXPECT_EQ(context.subsystemCounter, 4);
    EXPECT_EQ(context.uidCounter, 9);
    EXPECT_EQ(context.goalIdCounter, 10);
    EXPECT_EQ(context.goalVariableCounter, 5);
    EXPECT_EQ(context.itemCounts, (std::map<std::string, std::int32_t>{{"a.c", 1}, {"b.c", 1}}));
    freeMergedDocuments();
    // A second call on already freed documents must pass, and mergedDatabank must be empty
    // afterwards.
    freeMergedDocuments();
    EXPECT_FALSE(context.mergedDatabank);
    resetMergeContext();
}

} // namespace
