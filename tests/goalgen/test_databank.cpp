// The analysis databank, the info file and the goal variables that goalgen writes for a unit:
// the small unit under unit/ checked whole, then a table of small units for the numbering and
// selection rules. goalgen runs as a child process; the databank is checked by XPath.
#include "support_goalgen.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace goalgen_test;

namespace {

// Runs goalgen once for the whole suite on the unit case and shares the scratch folder, outcome
// and parsed databank among its tests. unit.c is seeded with old text so the tests can see it
// replaced.
class UnitDatabank : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Heap objects, because they must live from SetUpTestSuite to TearDownTestSuite across all
        // tests of the suite.
        dir = new ScratchDir;
        write_text(dir->file("unit.c"), "old\n");
        // First goal 1 starts the variables at QEV_G1, matching the expected goal block.
        outcome = run_program(goalgen_arguments(dir->path(), test_data("unit/AnnoInfo.xml"),
                                                test_data("unit/ModelAnalysis.xml"), "1",
                                                test_data("unit/AnnotatedCode.c")),
                              dir->path());
        // Parsed once; tests that read it rely on the run above having succeeded.
        databank = new XmlFile(dir->file("AnaDBDesc.xml"));
    }
    static void TearDownTestSuite()
    {
        // Reverse order of creation: the databank goes before the folder it was read from.
        delete databank;
        delete dir;
    }
    static ScratchDir *dir;
    static Outcome outcome;
    static XmlFile *databank;
};

// Static member definitions; they stay null or default until SetUpTestSuite runs.
ScratchDir *UnitDatabank::dir;
Outcome UnitDatabank::outcome;
XmlFile *UnitDatabank::databank;

// All items of the databank sit under this pool, and subsystems only reference them.
const std::string pool = "/ad:AnalysisDatabank/ad:Data/ad:TestCases";

TEST_F(UnitDatabank, RunSucceedsAndWritesTheNextGoalNumber)
{
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // 17 is one past the last variable, QEV_G16, and not one past the highest Goal id, which is
    // itself 17.
    EXPECT_EQ(read_text(dir->file("GDInfo.txt")), "17\n");
    // Exactly the three outputs: the seeded unit.c was overwritten in place and nothing else was
    // left in the folder.
    EXPECT_EQ(dir->entries(), (std::vector<std::string>{"AnaDBDesc.xml", "GDInfo.txt", "unit.c"}));
    ASSERT_TRUE(databank->ok());
}

TEST_F(UnitDatabank, SubsystemsReferenceThePooledItems)
{
    const XmlFile &db = *databank;
    // text joins all matches with commas, so this also checks there are exactly two definitions,
    // in this order.
    EXPECT_EQ(db.text("/ad:AnalysisDatabank/ad:Definitions/ad:TypeDefinition/@name"), "uint8,int8");
    EXPECT_EQ(db.text("/ad:AnalysisDatabank/ad:Definitions/ad:TypeDefinition[2]/@lower"), "-128");
    EXPECT_EQ(db.text("/ad:AnalysisDatabank/ad:Data/ad:Subsystem/@id"), "ss1,ss2,ss3");
    EXPECT_EQ(db.text("/ad:AnalysisDatabank/ad:Data/ad:Subsystem/@cFctName"), ",step,init");
    EXPECT_EQ(db.count("//ad:Subsystem/@slPath"), 0);
    EXPECT_EQ(db.text("//ad:Subsystem[@id='ss1']/ad:Children/ad:SubsystemRef/@refID"), "ss2,ss3");
    EXPECT_EQ(db.text("//ad:Subsystem[@id='ss3']/ad:Parents/ad:SubsystemRef/@refID"), "ss1");
    // References keep the order in which items are met within a subsystem, not uid order; TC9 is
    // referenced from both ss2 and ss3.
    EXPECT_EQ(db.text("//ad:Subsystem[@id='ss1']/ad:TestCaseRefs/ad:TestCaseRef/@uid"), "TC10");
    EXPECT_EQ(db.text("//ad:Subsystem[@id='ss2']/ad:TestCaseRefs/ad:TestCaseRef/@uid"),
              "TC5,TC9,TC7,TC3,TC4,TC2,TC1");
    EXPECT_EQ(db.text("//ad:Subsystem[@id='ss3']/ad:TestCaseRefs/ad:TestCaseRef/@uid"), "TC9,TC8");
    // TestCaseRefs must be the last child of a Subsystem, and no subsystem holds items of its own.
    EXPECT_EQ(db.text("local-name(//ad:Subsystem[1]/*[last()])"), "TestCaseRefs");
    EXPECT_EQ(db.count("//ad:Subsystem/ad:TestCases"), 0);
    // the pool is Data's last child, one item per uid, first occurrences in meeting order
    EXPECT_EQ(db.count("/ad:AnalysisDatabank/ad:Data/*[last()][self::ad:TestCases]"), 1);
    // TC9 appears only once, though two subsystems reference it.
    EXPECT_EQ(db.text(pool + "/*/ad:Info/@uid"), "TC10,TC5,TC9,TC7,TC3,TC4,TC2,TC1,TC8");
    std::vector<std::string> kinds;
    for (int i = 1; i <= 9; i++) kinds.push_back(db.text("local-name(" + pool + "/*[" + std::to_string(i) + "])"));
    EXPECT_EQ(kinds, (std::vector<std::string>{"Stm", "RelOp", "Div", "Cast", "Dec", "Cond", "Stm", "Func", "Case"}));
    // the only declaration of ad is the root's
    EXPECT_EQ(read_text(dir->file("AnaDBDesc.xml")).find("xmlns:ad", 60), std::string::npos);
}

TEST_F(UnitDatabank, GoalsLabelsAndStatus)
{
    const XmlFile &db = *databank;
    // id 16 went to the dropped second occurrence of TC9
    EXPECT_EQ(db.text(pool + "//ad:Goal/@id"), "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,17");
    EXPECT_EQ(db.text(pool + "//ad:Goal/@varName"),
              "QEV_G1,QEV_G2,QEV_G3,QEV_G4,QEV_G5,QEV_G6,QEV_G7,QEV_G8,QEV_G9,QEV_G10,QEV_G11,QEV_G12,"
              "QEV_G13,QEV_G14,QEV_G15,QEV_G16");
    // Only the first and eighth goals carry status 8, and cfgRef is 0 on every goal.
    EXPECT_EQ(db.text(pool + "//ad:Goal/@status"), "8,0,0,0,0,0,0,8,0,0,0,0,0,0,0,0");
    EXPECT_EQ(db.text(pool + "//ad:Goal/@cfgRef"), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    // text concatenates matches, so a single yes means exactly one Cast goal has the attribute;
    // the count below pins it to the first Goal.
    EXPECT_EQ(db.text(pool + "/ad:Cast/ad:Goal/@constant"), "yes");
    EXPECT_EQ(db.count(pool + "/ad:Cast/ad:Goal[1]/@constant"), 1);
    // The middle field of each label is the item's uid number: RelOp is TC5 and gets five labels
    // numbered 1 to 5.
    EXPECT_EQ(db.text(pool + "/ad:RelOp/ad:Goal/ad:PLL/@pls"), "RO:5:1,RO:5:2,RO:5:3,RO:5:4,RO:5:5");
    // Each D or C label is paired with a CDC label of the same two numbers.
    EXPECT_EQ(db.text(pool + "/ad:Dec/ad:Goal/ad:PLL/@pls"), "D:3:0,CDC:3:0,D:3:1,CDC:3:1");
    EXPECT_EQ(db.text(pool + "/ad:Cond/ad:Goal/ad:PLL/@pls"), "C:4:0,CDC:4:0,C:4:1,CDC:4:1");
    EXPECT_EQ(db.text(pool + "/ad:Cast/ad:Goal/ad:PLL/@pls"), "CA:7:1,CA:7:2");
    EXPECT_EQ(db.text(pool + "/ad:Div/ad:Goal/ad:PLL/@pls"), "DZ:9:1");
    // The two Stm items are labelled in pool order, TC10 before TC2.
    EXPECT_EQ(db.text(pool + "/ad:Stm/ad:Goal/ad:PLL/@pls"), "STM:10:0,STM:2:0");
    EXPECT_EQ(db.text(pool + "/ad:Func/ad:Goal/ad:PLL/@pls"), "F:1:0,CDC:1:0");
    EXPECT_EQ(db.text(pool + "/ad:Case/ad:Goal/ad:PLL/@pls"), "S:8:0,CDC:8:0");
}

TEST_F(UnitDatabank, ItemAttributesInfoAndSharing)
{
    const XmlFile &db = *databank;
    // Read through XPath, so the value is the unescaped character.
    EXPECT_EQ(db.text(pool + "/ad:RelOp/@relation"), "<");
    EXPECT_EQ(db.text(pool + "/ad:Div/@surround_uid"), "TC2");
    EXPECT_EQ(db.text(pool + "/ad:Cond/@surround_uid"), "TC3");
    EXPECT_EQ(db.text(pool + "/ad:Cast/@srcTypeName") + " " + db.text(pool + "/ad:Cast/@destTypeName"), "uint8 int8");
    // The two Stm items get 1 and 3, in pool order.
    EXPECT_EQ(db.text(pool + "/ad:Stm/@stm_num"), "1,3");
    EXPECT_EQ(db.text(pool + "/ad:Dec/ad:Info/@expr"), "x < limit && x > 0");
    EXPECT_EQ(db.count(pool + "/ad:Stm/ad:Info[@uid='TC2'][@srcFile='unit.c'][@lineNr='11']"), 1);
    // obsName stays out of the databank; it only names the observer in the goal code.
    EXPECT_EQ(db.count(pool + "//ad:Info/@obsName"), 0);
    // Each tlBlock of the item becomes a Block with the same kind and path, in order.
    EXPECT_EQ(db.text(pool + "/ad:Stm/ad:Info[@uid='TC2']/ad:Block/@path"), "step,step/1");
    EXPECT_EQ(db.text(pool + "/ad:Stm/ad:Info[@uid='TC2']/ad:Block/@kind"), "function,block");
    // Only the division is shared: its uid occurs under both ss2 and ss3, and its Sharing lists
    // both and comes last in the item.
    EXPECT_EQ(db.count(pool + "//ad:Sharing"), 1);
    EXPECT_EQ(db.text(pool + "/ad:Div/ad:Sharing/ad:SubsystemRef/@refID"), "ss2,ss3");
    EXPECT_EQ(db.text("local-name(" + pool + "/ad:Div/*[last()])"), "Sharing");
}

TEST_F(UnitDatabank, GoalCodeIsTheAnnotatedCodeFollowedByTheBlock)
{
    // The goal file starts with the annotated code byte for byte, so the seeded old text is gone.
    std::string annotated = read_text(test_data("unit/AnnotatedCode.c"));
    std::string code = read_text(dir->file("unit.c"));
    ASSERT_EQ(code.compare(0, annotated.size(), annotated), 0);
    // The first text found for G16 must be its declaration, followed directly by the blank line.
    EXPECT_EQ(code.find("QEV_UINT32 QEV_G16 = 0;\n\n"), code.find("QEV_UINT32 QEV_G16"));
    // No variable 17, though a Goal with id 17 exists.
    EXPECT_EQ(code.find("QEV_G17"), std::string::npos);
    // both occurrences of the shared division feed the same goal variable
    EXPECT_NE(code.find("  if (obs9b.prop1) {QEV_G7 = 1; obs9b.prop1 = 0;}\n"), std::string::npos);
    EXPECT_NE(code.find("  if (obs9.prop1) {QEV_G7 = 1; obs9.prop1 = 0;}\n"), std::string::npos);
    // G14 copies the observer's value instead of setting 1.
    EXPECT_NE(code.find("  if (obs2.prop1) {QEV_G14 = obs2.prop1; obs2.prop1 = 0;}\n"), std::string::npos);
    EXPECT_NE(code.find("  if (obs5.prop5) {QEV_G6 = 1; obs5.prop5 = 0;}\n"), std::string::npos);
}

// ---- small units ------------------------------------------------------------------------------

std::string item(const std::string &kind, const std::string &uid, const std::string &function,
                 const std::string &attributes = "", const std::string &inside = "")
{
    // The observer is named o plus the uid's length, so TC7 gives o3 and TC07 gives o4; the code
    // texts checked below rely on this. srcFile, lineNr and expr are fixed.
    return "<ca:" + kind + attributes + "><ca:Info uid=\"" + uid + "\" srcFile=\"u.c\" lineNr=\"1\" expr=\"e\" obsName=\"o" +
           std::to_string(uid.size()) + "\"><ca:tlFunction name=\"" + function + "\"/>" + inside + "</ca:Info></ca:" +
           kind + ">";
}

std::string type(const std::string &name, int lower, int upper)
{
    // One integer type with both bounds given.
    return "<ca:TypeDefinition name=\"" + name + "\" lower=\"" + std::to_string(lower) + "\" upper=\"" +
           std::to_string(upper) + "\"/>";
}

std::string annotation(const std::string &definitions, const std::string &items,
                       const std::string &root_attributes = " xmlns:ca=\"urn:x-goalcov:coverage\"")
{
    // Passing root_attributes replaces the default declaration of ca, so a case can leave ca
    // undeclared on the root.
    return "<?xml version=\"1.0\"?>\n<ca:CodeAnnotation" + root_attributes + "><Definitions>" + definitions +
           "</Definitions><TestCases>" + items + "</TestCases></ca:CodeAnnotation>\n";
}

// Flat subsystems: (id, stepFct); a stepFct of "-" leaves the attribute out.
std::string model(const std::vector<std::pair<std::string, std::string>> &subsystems)
{
    // Each subsystem gets tlPath t and an empty Interface; an empty id leaves the id attribute
    // out.
    std::string text = "<?xml version=\"1.0\"?>\n<ma:ModelAnalysis xmlns:ma=\"urn:x-goalcov:coverage/CodeGeneration\">";
    for (const auto &s : subsystems) {
        text += "<ma:Subsystem";
        if (!s.first.empty()) text += " id=\"" + s.first + "\"";
        text += " tlPath=\"t\"";
        if (s.second != "-") text += " stepFct=\"" + s.second + "\"";
        text += "><ma:Interface/></ma:Subsystem>";
    }
    return text + "</ma:ModelAnalysis>\n";
}

struct SmallUnit {
    const char *name;
    std::string annotation;
    std::string model;
    // Passed as a command-line word, so it stays text.
    const char *first_goal;
    const char *info; // expected info file
    std::vector<std::pair<std::string, std::string>> checks; // XPath -> value
    std::vector<std::string> code; // texts the goal C file holds
};

// Two subsystems stepping f and g, so items of f go to ss1 and items of g to ss2.
const std::vector<std::pair<std::string, std::string>> two_functions = {{"ss1", "f"}, {"ss2", "g"}};
// A division in f with uid TC7; its observer is o3.
const std::string div_f = item("Div", "TC7", "f");

// The cases pin the rules down. A recurring uid text is pooled once, with every subsystem listed
// under Sharing, even the same one twice. Uids with the same number but different text share a
// variable but not an item. First goal 0 gives no Sharing. Casts between known types get extra
// goals marked constant, and the first definition of a type name decides while all are copied. An
// Info with several tlFunctions is taken once per matching function.
std::vector<SmallUnit> small_units()
{
    // Worked numbers: with uids TC010, TC0 and TC0x10 the labels give 8, 0 and 0, so the last two
    // share QEV_G2 and the info file says 3. When ca is declared only below the root, nothing is
    // read, no variable is used, and the info file repeats the first goal, 4.
    return {
        {"uid shared by two subsystems", annotation("", div_f + item("Div", "TC7", "g")), model(two_functions), "1",
         "2\n",
         {{"//ad:TestCaseRef/@uid", "TC7,TC7"},
          {"count(" + pool + "/*)", "1"},
          {pool + "/ad:Div/ad:Goal/@id", "1"},
          {pool + "/ad:Div/ad:Goal/@varName", "QEV_G1"},
          {pool + "/ad:Div/ad:Sharing/ad:SubsystemRef/@refID", "ss1,ss2"}},
         {"QEV_UINT32 QEV_G1 = 0;\n\n", "  if (o3.prop1) {QEV_G1 = 1; o3.prop1 = 0;}\n  if (o3.prop1) {QEV_G1 = 1;"}},
        {"uid repeated in one subsystem", annotation("", div_f + div_f), model({{"ss1", "f"}}), "1", "2\n",
         {{"//ad:TestCaseRef/@uid", "TC7,TC7"}, {pool + "/ad:Div/ad:Sharing/ad:SubsystemRef/@refID", "ss1,ss1"}},
         {}},
        {"first goal 0 cannot share", annotation("", div_f + item("Div", "TC7", "g")), model(two_functions), "0",
         "2\n",
         {{"count(//ad:Sharing)", "0"}, {pool + "//ad:Goal/@varName", "QEV_G0"}, {pool + "//ad:Goal/@id", "0"}},
         {"QEV_UINT32 QEV_G0 = 0;\nQEV_UINT32 QEV_G1 = 0;\n\n", "if (QEV_G1 > 0)"}},
        {"leading zero: same number, no sharing", annotation("", item("Div", "TC07", "f") + item("Div", "TC7", "g")),
         model(two_functions), "1", "2\n",
         {{"count(//ad:Sharing)", "0"},
          {pool + "/ad:Div/ad:Info/@uid", "TC07,TC7"},
          {pool + "//ad:Goal/@varName", "QEV_G1,QEV_G1"},
          {pool + "//ad:Goal/@id", "1,2"},
          {pool + "//ad:PLL/@pls", "DZ:7:1,DZ:7:1"}},
         {}},
        {"uid numbers", annotation("", item("Div", "TC010", "f") + item("Div", "TC0", "f") + item("Div", "TC0x10", "f")),
         model({{"ss1", "f"}}), "1", "3\n",
         {{pool + "//ad:PLL/@pls", "DZ:8:1,DZ:0:1,DZ:0:1"},
          {pool + "//ad:Goal/@varName", "QEV_G1,QEV_G2,QEV_G2"},
          {"count(//ad:Sharing)", "0"}},
         {}},
        {"cast constant rule",
         annotation(type("u8", 0, 255) + type("s8", -128, 127),
                    item("Cast", "TC1", "f", " srcTypeName=\"u8\" destTypeName=\"s8\"") +
                        item("Cast", "TC2", "f", " srcTypeName=\"s8\" destTypeName=\"u8\"") +
                        item("Cast", "TC3", "f", " srcTypeName=\"none\" destTypeName=\"gone\"")),
         model({{"ss1", "f"}}), "1", "7\n",
         {{pool + "/ad:Cast/ad:Goal/@status", "8,0,0,8,8,8"},
          {pool + "/ad:Cast/ad:Goal/@constant", "yes,yes,yes,yes"},
          {"count(" + pool + "/ad:Cast[2]/ad:Goal[2]/@constant)", "1"}},
         {}},
        {"first type definition of a name wins, all are copied",
         annotation(type("t", 0, 10) + type("t", -5, 5) + type("u", 0, 10),
                    item("Cast", "TC1", "f", " srcTypeName=\"t\" destTypeName=\"u\"")),
         model({{"ss1", "f"}}), "1", "3\n",
         {{"//ad:TypeDefinition/@name", "t,t,u"}, {pool + "/ad:Cast/ad:Goal/@status", "8,8"}},
         {}},
        {"tlBlock of any prefix, statements at any depth",
         annotation("", item("STM", "TC1", "f", "",
                             "<tlBlock kind=\"a\" path=\"p\"/><x:tlBlock xmlns:x=\"urn:o\" kind=\"b\" path=\"q\"/>") +
                            item("STM", "TC2", "f")),
         model({{"ss1", "f"}}), "1", "3\n",
         {{pool + "/ad:Stm[1]/ad:Info/ad:Block/@kind", "a,b"}, {pool + "/ad:Stm/@stm_num", "0,0"}},
         {"{QEV_G1 = o3.prop1; o3.prop1 = 0;}"}},
        {"Info with two tlFunctions of one name is taken twice",
         annotation("", item("FC", "TC1", "f", "", "<ca:tlFunction name=\"f\"/><ca:tlFunction name=\"g\"/>")),
         model(two_functions), "1", "2\n",
         {{"//ad:Subsystem[1]//ad:TestCaseRef/@uid", "TC1,TC1"},
          {"//ad:Subsystem[2]//ad:TestCaseRef/@uid", "TC1"},
          {pool + "/ad:Func/ad:Sharing/ad:SubsystemRef/@refID", "ss1,ss1,ss2"}},
         {}},
        {"kinds in fixed order, items outside any function, unselected function",
         annotation("", item("SC", "TC1", "f") + item("RelOp", "TC2", "f") + item("FC", "TC3", "") +
                            item("FC", "TC4", "h")),
         model({{"ss1", "-"}, {"ss2", "f"}}), "3", "10\n",
         {{"//ad:Subsystem[1]//ad:TestCaseRef/@uid", "TC3"},
          {"count(//ad:Subsystem[1]/@cFctName)", "0"},
          {"//ad:Subsystem[2]//ad:TestCaseRef/@uid", "TC2,TC1"},
          {pool + "/*/ad:Info/@uid", "TC3,TC2,TC1"},
          {pool + "//ad:Goal/@status", "8,0,0,0,0,0,0"},
          {pool + "/ad:Func/ad:Goal/@varName", "QEV_G3"}},
         {}},
        {"subsystem without id", annotation("", div_f + div_f), model({{"", "f"}}), "1", "2\n",
         {{"count(//ad:Subsystem/@id)", "0"}, {"count(//ad:Sharing/ad:SubsystemRef)", "2"},
          {"count(//ad:Sharing/ad:SubsystemRef/@refID)", "0"}},
         {}},
        {"ca declared below the root is not seen",
         annotation(type("t", 0, 1),
                    "<ca:Div xmlns:ca=\"urn:x-goalcov:coverage\"><ca:Info uid=\"TC1\" obsName=\"o\"><ca:tlFunction "
                    "name=\"f\"/></ca:Info></ca:Div>",
                    " xmlns:cx=\"urn:x-goalcov:coverage\""),
         model({{"ss1", "f"}}), "4", "4\n",
         {{"count(//ad:TypeDefinition)", "0"},
          {"count(//ad:Subsystem/ad:TestCaseRefs/*)", "0"},
          {"count(" + pool + "/*)", "0"}},
         {"/* ---------------------------------- */\n\n\nextern void dump_goal"}},
    };
}

// Each unit gets a fresh folder with only its annotation, its model and a code.c holding the
// QEV_UINT32 typedef, and the goal code then begins with that typedef.
TEST(SmallUnitDatabank, NumberingAndSelection)
{
    for (const SmallUnit &unit : small_units()) {
        SCOPED_TRACE(unit.name);
        ScratchDir dir;
        write_text(dir.file("AnnoInfo.xml"), unit.annotation);
        write_text(dir.file("ModelAnalysis.xml"), unit.model);
        write_text(dir.file("code.c"), "typedef unsigned int QEV_UINT32;\n");
        Outcome outcome = run_program(goalgen_arguments(dir.path(), dir.file("AnnoInfo.xml"),
                                                        dir.file("ModelAnalysis.xml"), unit.first_goal,
                                                        dir.file("code.c")),
                                      dir.path());
        // ASSERT ends the whole test, leaving later units unchecked.
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(read_text(dir.file("GDInfo.txt")), unit.info);
        XmlFile databank(dir.file("AnaDBDesc.xml"));
        ASSERT_TRUE(databank.ok());
        // A failure prints the XPath, since the trace names only the unit.
        for (const auto &check : unit.checks) EXPECT_EQ(databank.text(check.first), check.second) << check.first;
        std::string code = read_text(dir.file("unit.c"));
        // Each listed text may appear anywhere in unit.c; a failure prints the whole file.
        for (const auto &text : unit.code) EXPECT_NE(code.find(text), std::string::npos) << text << "\n" << code;
    }
}

} // namespace
