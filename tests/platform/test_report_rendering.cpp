// The report rendering: srchtml and the style sheet, run by the two report scripts as
// annotool writes them (call10_srchtml.sh, call11_xml2html.sh).
#include "support_platform.h"

#include "test_process.h"

#include <goalcov/xml_namespaces.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

using namespace platformtest;

namespace {

// Builds one test-case statistics element under the given element name, which opens and closes the
// element, with fixed counts: 2 test cases (1 reached, 1 handled) and 3 properties.
std::string statisticsEntry(const char* element, const std::string& id)
{
    return std::string("<ar:") + element + " id=\"" + id +
           "\"><ar:TestCaseValues total=\"2\" reached=\"1\" reached_p=\"50\" notReached=\"1\" "
           "handled=\"1\" "
           "handled_p=\"50\" notHandled=\"1\" propertyCount=\"1\"/><ar:PropertyValues total=\"3\" "
           "reached=\"1\" "
           "unreachable=\"0\" unreachable_inf=\"1\" timeout=\"0\" inconsistent=\"0\" "
           "undecided=\"0\" unknown=\"1\"/></ar:" +
           element + ">";
}

// Builds a coverage statistics block with four rows, STM, DEC, COND and CDC. The rendering test
// checks two of them. STM has reached 1 of total 4, shown as 25.0%. COND has total 0, shown as
// "-".
std::string coverageStatistics(const std::string& id)
{
    return "<ar:CoverageStatistics id=\"" + id +
           "\"><ar:CoverageStatistic kind=\"STM\" total=\"4\" handled=\"1\" reached=\"1\" "
           "unreachable=\"0\"/>"
           "<ar:CoverageStatistic kind=\"DEC\" total=\"2\" handled=\"0\" reached=\"1\" "
           "unreachable=\"0\"/>"
           "<ar:CoverageStatistic kind=\"COND\" total=\"0\" handled=\"0\" reached=\"0\" "
           "unreachable=\"0\"/>"
           "<ar:CoverageStatistic kind=\"CDC\" total=\"3\" handled=\"1\" reached=\"2\" "
           "unreachable=\"0\"/>"
           "</ar:CoverageStatistics>";
}

// An analysis report in the shape reportgen writes; `items` is the content of the first
// subsystem (test-case elements with their goals).
std::string analysisReport(const std::string& items)
{
    // The global statistics, and ss1's own coverage block, each give four coverage rows. ss2
    // carries an empty GlobalStatistics, so the page's coverage tables hold 4 * 2 rows. The
    // MetaInfo name becomes a header cell in the page's meta table.
    return std::string("<?xml version=\"1.0\"?>\n<ar:AnalysisReport xmlns:ar=\"") +
           AnalysisReportNamespaceUri + "\">" + "<ar:GlobalStatistics><ar:TestCaseStatistics>" +
           statisticsEntry("StmStatistics", "ID:TS:STM") +
           statisticsEntry("DStatistics", "ID:TS:DC") + "</ar:TestCaseStatistics>" +
           coverageStatistics("ID:CS:GLOBAL") +
           "<ar:HierarchicalStatistics/></ar:GlobalStatistics><ar:DetailedResults>"
           "<ar:Subsystem id=\"ss1\" "
           "path=\"alpha_module\"><ar:ChildrenSubsystems><ar:ChildSubsystem idref=\"ss3\"/>"
           "</ar:ChildrenSubsystems>" +
           items + "<ar:GlobalStatistics><ar:TestCaseStatistics/>" +
           coverageStatistics("ID:TS:ss2:COV") +
           "</ar:GlobalStatistics></ar:Subsystem>"
           "<ar:Subsystem id=\"ss2\" "
           "path=\"beta_step\"><ar:ChildrenSubsystems/><ar:GlobalStatistics/></ar:Subsystem>"
           "</ar:DetailedResults><ar:MetaInfos title=\"Project Information\"><ar:MetaInfo "
           "name=\"Zelvane Project\" "
           "value=\"demo_project\"/></ar:MetaInfos></ar:AnalysisReport>\n";
}

const char* const kItems =
    "<ar:TestcaseFEntry expression=\"f\" file=\"u.c\" id=\"\" line=\"1\" "
    "uid=\"TC0\"><ar:SharedByFunction/>"
    "<ar:Property id=\"pr1\" identifier=\"F:0:0\" testcase=\"tc_one\" "
    "status=\"reached\"/></ar:TestcaseFEntry>"
    "<ar:TestcaseD expression=\"a &gt; 0\" file=\"u.c\" id=\"\" line=\"3\" "
    "uid=\"TC2\"><ar:SharedByFunction/>"
    "<ar:Property id=\"pr3\" identifier=\"D:2:0\" status=\"unknown\"/>"
    "<ar:Property id=\"pr4\" identifier=\"D:2:1\" status=\"unreachable(inf)\"/></ar:TestcaseD>";

// Runs xsltproc the way call11_xml2html.sh does; returns its status.
int renderHtml(const std::string& temp, const std::string& lang, const std::string& input,
               const std::string& html)
{
    // One style sheet per language code, found under the build's bin folder.
    const std::string sheet =
        binDir() + "/ReportGeneration/kivracv_m06_create_anarep_html_" + lang + ".xslt";
    // The command goes into call11_xml2html.sh in temp, with all output sent to
    // out11_xml2html.txt. Callers print that file when the status is not 0.
    return runScript(
        temp + "/call11_xml2html.sh",
        "xsltproc --nonet --novalid --stringparam lang " + lang +
            " --stringparam javaScriptSupport 0 --stringparam ccv on --stringparam showMode all "
            "--stringparam repdir . --output " +
            shellQuote(html) + " " + shellQuote(sheet) + " " + shellQuote(input) + " 1> " +
            shellQuote(temp + "/out11_xml2html.txt") + " 2>&1\n");
}

// Runs srchtml the way call10_srchtml.sh does, on the global files in the temp folder d.
int runSrchtml(const std::string& d)
{
    // The arguments are, in order: annotation info, analysis report, not-instrumented info, temp
    // folder, status file, page folder and the report with links, then the fixed trailing options.
    // Output goes to out10_sht.txt, which the failure checks read for the reason line.
    const std::string script =
        shellQuote(binDir() + "/srchtml") + " " + shellQuote(d + "/GlobalAnnoInfo.xml") + " " +
        shellQuote(d + "/CovReport.xml") + " " + shellQuote(d + "/GlobalNotInstrumentedInfo.xml") +
        " " + shellQuote(d) + " " + shellQuote(d + "/shtstatus.xml") + " " +
        shellQuote(d + "/covreport/source") + " " + shellQuote(d + "/CovReportWithLinks.xml") +
        " 5 on on off 1> " + shellQuote(d + "/out10_sht.txt") + " 2>&1\n";
    // The exit status of the script is what the tests compare against 0 or 1.
    return runScript(d + "/call10_srchtml.sh", script);
}

// A first unit's files are the global files.
void adoptUnitAsGlobal(const FrontEndUnit& unit, const std::string& report)
{
    // The unit's annotation becomes the global one that srchtml reads first on its command line.
    writeFile(unit.temp + "/GlobalAnnoInfo.xml", readFile(unit.annoInfoPath()));
    writeFile(unit.temp + "/GlobalNotInstrumentedInfo.xml", readFile(unit.notInstrumentedPath()));
    // The report is the caller's, not produced by the unit. This lets each test choose the goals
    // and their states.
    writeFile(unit.temp + "/CovReport.xml", report);
    // The page folder must exist beforehand. Without it srchtml fails to write a page with ENOENT,
    // as the "no page folder" case shows.
    makeFolder(unit.temp + "/covreport/source");
}

// Each language's sheet must give the same structure and counts. Only the headings, table classes
// and cell values are compared.
TEST(ReportStyleSheet, RendersSummaryAndEverySubsystem)
{
    // Both the report and the rendered pages live in this one folder, and renderHtml's log goes
    // there too.
    TempFolder folder;
    const std::string report = folder.path() + "/CovReport.xml";
    writeFile(report, analysisReport(kItems));
    // A failure in one language stops that iteration through ASSERT and reports the xsltproc log.
    for (const char* lang : {"ENU", "JPN", "KOR", "CHS", "CHT"}) {
        const std::string html = folder.path() + "/report_" + lang + ".html";
        ASSERT_EQ(renderHtml(folder.path(), lang, report, html), 0)
            << readFile(folder.path() + "/out11_xml2html.txt");
        // The page is read as HTML, so the XPath queries below work without namespaces.
        XmlFile page(html, true);
        ASSERT_TRUE(page.ok()) << lang;
        // One div per subsystem in DetailedResults. ss2 counts even though its statistics are
        // empty.
        EXPECT_EQ(page.count("//div[@class='subsystem']"), 2) << lang;
        EXPECT_EQ(
            page.texts("//div[@class='subsystem']/h3"),
            (std::vector<std::string>{"Subsystem ss1: alpha_module", "Subsystem ss2: beta_step"}));
        // Coverage rows of the summary and of ss1 (ss2 has no statistics), with the reached share.
        EXPECT_EQ(page.count("//table[@class='coverage']/tr[td]"), 4 * 2);
        // Column 6 is the reached share: STM reached 1 of total 4 gives 25.0%.
        EXPECT_EQ(page.text("(//table[@class='coverage'])[1]/tr[td[1]='STM']/td[6]"), "25.0%");
        // COND has total 0, so the share cell shows "-" instead of a percentage.
        EXPECT_EQ(page.text("(//table[@class='coverage'])[1]/tr[td[1]='COND']/td[6]"), "-");
        // One row per test-case item in kItems, here TC0 and TC2.
        EXPECT_EQ(page.count("//table[@class='testcases']/tr[td]"), 2);
        // Goals: one row each, marked by what the test run did with them.
        EXPECT_EQ(page.count("//table[@class='goals']/tr[@class='reached']"), 1);
        // The unknown goal of TC2 is the one that is not reached.
        EXPECT_EQ(page.count("//table[@class='goals']/tr[@class='notReached']"), 1);
        // The unreachable(inf) goal of TC2 counts as handled.
        EXPECT_EQ(page.count("//table[@class='goals']/tr[@class='handled']"), 1);
        // Column 7 carries the testcase attribute of the reached goal.
        EXPECT_EQ(page.text("//tr[@class='reached']/td[7]"), "tc_one");
        // Column 3 is the item's expression, with the &gt; entity turned back into ">".
        EXPECT_EQ(page.text("//tr[@class='notReached']/td[3]"), "a > 0");
        // The meta table has the MetaInfo name as its header cell and the value as the data cell.
        EXPECT_EQ(page.text("//table[@class='meta']/tr[th='Zelvane Project']/td"), "demo_project");
    }
}

// Runs the sheet with only showMode set. With "notReached" the goal table drops the reached row
// and keeps the other two of kItems' three goals.
TEST(ReportStyleSheet, ShowModeOtherThanAllListsOnlyGoalsNotReached)
{
    // Unlike renderHtml, this runs xsltproc directly with default values for the other parameters.
    TempFolder folder;
    const std::string report = folder.path() + "/CovReport.xml";
    writeFile(report, analysisReport(kItems));
    const std::string html = folder.path() + "/r.html";
    const std::string sheet =
        binDir() + "/ReportGeneration/kivracv_m06_create_anarep_html_ENU.xslt";
    // A nonzero status fails the test before the page is read.
    ASSERT_EQ(runShell("xsltproc --stringparam showMode notReached --output " + shellQuote(html) +
                       " " + shellQuote(sheet) + " " + shellQuote(report)),
              0);
    XmlFile page(html, true);
    EXPECT_EQ(page.count("//table[@class='goals']/tr[@class='reached']"), 0);
    // Two rows remain: the unknown goal and the unreachable(inf) goal.
    EXPECT_EQ(page.count("//table[@class='goals']/tr[td]"), 2);
}

// Runs the front end on a real source, adopts its outputs as the global files, then checks three
// things: the links srchtml adds to the report, the source page it writes, and how the style sheet
// renders those links.
TEST(Srchtml, LinksReportItemsToSourcePages)
{
    TempFolder folder;
    FrontEndUnit unit(folder.path(), "u.c", "u_c");
    // g is static inline and gets no items, so srchtml lists it among the functions not
    // instrumented.
    unit.writeInputs("int f(int a)\n"  // 1: TC0 entry, TC1 body
                     "{\n"             // 2
                     "  if (a > 0)\n"  // 3: TC2 decision
                     "    return 1;\n" // 4
                     "  return 0;\n"   // 5
                     "}\n"
                     "static inline int g(void) { return 0; }\n",
                     0);
    // runAll's status must be 0; its log is out4_smp.txt.
    ASSERT_EQ(unit.runAll(), 0) << readFile(unit.temp + "/out4_smp.txt");
    const std::string d = unit.temp;
    adoptUnitAsGlobal(unit, analysisReport(kItems));
    ASSERT_EQ(runSrchtml(d), 0) << readFile(d + "/out10_sht.txt");

    XmlFile linked(d + "/CovReportWithLinks.xml");
    linked.bind("ar", AnalysisReportNamespaceUri);
    ASSERT_TRUE(linked.ok());
    EXPECT_EQ(linked.text("//ar:TestcaseFEntry[@uid='TC0']/@sourceLink"), "source/rc_u_c.html#L1");
    EXPECT_EQ(linked.text("//ar:TestcaseD[@uid='TC2']/@sourceLink"), "source/rc_u_c.html#L3");
    // Both subsystems of the report pass through to the report with links.
    EXPECT_EQ(linked.count("//ar:Subsystem"), 2);
    EXPECT_EQ(linked.text("//ar:NotInstrumentedFunctions/ar:Function/@functionname"), "g");
    // A successful run still writes the status file.
    EXPECT_TRUE(exists(d + "/shtstatus.xml"));

    XmlFile source(d + "/covreport/source/rc_u_c.html", true);
    ASSERT_TRUE(source.ok());
    // One table row per source line; the input has 7 lines.
    EXPECT_EQ(source.count("//tr[starts-with(@id,'L')]"), 7);
    EXPECT_EQ(source.text("//tr[@id='L1']/@class"), "full");
    EXPECT_EQ(source.text("//tr[@id='L3']/@class"), "partial"); // one goal open, one unreachable
    // Column 2 holds the source text with its leading spaces kept.
    EXPECT_EQ(source.text("//tr[@id='L3']/td[2]"), "  if (a > 0)");

    const std::string html = d + "/covreport/CovReportWithLinks.html";
    ASSERT_EQ(renderHtml(d, "ENU", d + "/CovReportWithLinks.xml", html), 0);
    XmlFile page(html, true);
    // The rendered page prefixes each sourceLink with "./".
    EXPECT_EQ(page.count("//a[@href='./source/rc_u_c.html#L3']"), 2);
    EXPECT_EQ(
        page.text("//h2[.='Functions not instrumented']/following-sibling::table[1]/tr[td]/td[1]"),
        "g");
}

// Every line of a statement block shows the block's state, the innermost block's where blocks
// nest; a line's own goals come first, and a line whose items have no goals gets no mark.
TEST(Srchtml, MarksEveryLineOfAStatementBlock)
{
    TempFolder folder;
    FrontEndUnit unit(folder.path(), "u.c", "u_c");
    unit.writeInputs("int f(int a)\n"   // 1: TC0 entry, without goals in the report
                     "{\n"              // 2: TC1 body, reached
                     "  int r = 0;\n"   // 3
                     "  if (a > 0) {\n" // 4: TC2 decision, one goal of two; TC3 block, not reached
                     "    r = 1;\n"     // 5
                     "    r += a;\n"    // 6
                     "  }\n"            // 7
                     "  return r;\n"    // 8
                     "}\n",             // 9
                     0);
    // Same front-end run as the linking test; only the report differs.
    ASSERT_EQ(unit.runAll(), 0) << readFile(unit.temp + "/out4_smp.txt");
    const std::string d = unit.temp;
    adoptUnitAsGlobal(
        unit,
        analysisReport(
            "<ar:TestcaseFEntry expression=\"f\" uid=\"TC0\" line=\"1\"/>"
            "<ar:TestcaseStm uid=\"TC1\" line=\"2\"><ar:Property id=\"pr1\" status=\"reached\"/>"
            "</ar:TestcaseStm>"
            "<ar:TestcaseD uid=\"TC2\" line=\"4\"><ar:Property id=\"pr2\" status=\"unknown\"/>"
            "<ar:Property id=\"pr3\" status=\"reached\"/></ar:TestcaseD>"
            "<ar:TestcaseStm uid=\"TC3\" line=\"4\"><ar:Property id=\"pr4\" status=\"unknown\"/>"
            "</ar:TestcaseStm>"));
    ASSERT_EQ(runSrchtml(d), 0) << readFile(d + "/out10_sht.txt");

    XmlFile source(d + "/covreport/source/rc_u_c.html", true);
    ASSERT_TRUE(source.ok());
    EXPECT_EQ(source.count("//tr[@id='L1']/@class"), 0);
    std::vector<std::string> classes;
    for (int line = 2; line <= 9; ++line)
        classes.push_back(source.text("//tr[@id='L" + std::to_string(line) + "']/@class"));
    EXPECT_EQ(classes, (std::vector<std::string>{"full", "full", "partial", "none", "none", "none",
                                                 "full", "full"}));
}

// Where a uid repeats in the annotation, the item placed last in the file wins, and an Info
// directly under the root before any nested one.
TEST(Srchtml, RepeatedUidTakesTheLastPlace)
{
    // No front end here: the annotation is written by hand so the same uid can be placed twice.
    TempFolder folder;
    const std::string d = folder.path();
    // '%' stands for one digit that becomes both the line number and the rc_ page suffix.
    const std::string info = "<ca:FC><ca:Info uid=\"TC0\" lineNr=\"%\" srcFile=\"u.c\">"
                             "<ca:Position srcFile=\"rc_%\"/></ca:Info></ca:FC>";
    auto at = [&](char line) {
        std::string text = info;
        for (char& c : text)
            if (c == '%')
                c = line;
        return text;
    };
    // An empty not-instrumented info, so only the annotation's places matter.
    writeFile(d + "/GlobalNotInstrumentedInfo.xml", "<ar:NotInstrumentedInfo/>");
    writeFile(d + "/CovReport.xml", analysisReport(kItems));
    makeFolder(d + "/covreport/source");
    writeFile(d + "/GlobalAnnoInfo.xml", "<ca:CodeAnnotation xmlns:ca=\"urn:a\"><ca:TestCases>" +
                                             at('1') + "</ca:TestCases><ca:TestCases>" + at('2') +
                                             "</ca:TestCases></ca:CodeAnnotation>");
    ASSERT_EQ(runSrchtml(d), 0) << readFile(d + "/out10_sht.txt");
    XmlFile linked(d + "/CovReportWithLinks.xml");
    linked.bind("ar", AnalysisReportNamespaceUri);
    EXPECT_EQ(linked.text("//ar:TestcaseFEntry/@sourceLink"), "source/rc_2.html#L2");

    writeFile(d + "/GlobalAnnoInfo.xml",
              "<ca:CodeAnnotation xmlns:ca=\"urn:a\"><ca:Info uid=\"TC0\" "
              "lineNr=\"3\"><ca:Position srcFile=\"rc_3\"/></ca:Info>"
              "<ca:TestCases>" +
                  at('1') + "</ca:TestCases></ca:CodeAnnotation>");
    // Running again over the same folder replaces the report with links from the first run.
    ASSERT_EQ(runSrchtml(d), 0) << readFile(d + "/out10_sht.txt");
    XmlFile again(d + "/CovReportWithLinks.xml");
    again.bind("ar", AnalysisReportNamespaceUri);
    EXPECT_EQ(again.text("//ar:TestcaseFEntry/@sourceLink"), "source/rc_3.html#L3");
}

// The cases' temp folder with the given report and annotation, ready for runSrchtml.
void writeCaseFolder(const std::string& d, const std::string& report, const std::string& annotation)
{
    // Shared inputs come from the report_copy cases. copy1.c is the report copy from which srchtml
    // builds the page copy1.c.html.
    const std::string cases = std::string(GOALCOV_TEST_DATA_DIR) + "/cases/report_copy/";
    for (const char* file : {"GlobalNotInstrumentedInfo.xml", "copy1.c"})
        writeFile(d + "/" + file, readFile(cases + file));
    // Annotation and report are the caller's, so a test can damage or edit either before the run.
    writeFile(d + "/GlobalAnnoInfo.xml", annotation);
    writeFile(d + "/CovReport.xml", report);
    makeFolder(d + "/covreport/source");
}

// A failed run: its last line and its status file give the reason.
void expectFailure(const std::string& d, const std::string& reason)
{
    // The reason must be the final line of srchtml's output, after any parser messages.
    const std::string output = readFile(d + "/out10_sht.txt");
    const std::string line = "srchtml: " + reason + "\n";
    // The size check comes first because std::string::compare throws out_of_range when its
    // position exceeds the string's length.
    EXPECT_TRUE(output.size() >= line.size() &&
                output.compare(output.size() - line.size(), line.size(), line) == 0)
        << output;
    XmlFile status(d + "/shtstatus.xml");
    ASSERT_TRUE(status.ok());
    // The status file records the failure and the same reason text as the output line.
    EXPECT_EQ(status.text("/SourceHtmlStatus/@status"), "failed");
    EXPECT_EQ(status.text("/SourceHtmlStatus/@reason"), reason);
}

// No temporary file of a replacement is left in folder.
void expectNoTemporaryFiles(const std::string& folder)
{
    // Looks only at the folder's direct entries, flagging any name that contains ".tmp".
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(Srchtml, MissingReportFails)
{
    TempFolder folder;
    const std::string d = folder.path();
    // Both the annotation and the not-instrumented info are missing too. The check only searches
    // for the report's message, so other messages in the output do not matter.
    const int status = runShell(
        shellQuote(binDir() + "/srchtml") + " " + shellQuote(d + "/none.xml") + " " +
        shellQuote(d + "/CovReport.xml") + " " + shellQuote(d + "/none2.xml") + " " +
        shellQuote(d) + " " + shellQuote(d + "/s.xml") + " " + shellQuote(d) + " " +
        shellQuote(d + "/out.xml") + " 5 on on off > " + shellQuote(d + "/o.txt") + " 2>&1");
    EXPECT_NE(status, 0);
    EXPECT_NE(readFile(d + "/o.txt")
                  .find("srchtml: cannot read the analysis report " + d +
                        "/CovReport.xml: " + std::strerror(ENOENT) + "\n"),
              std::string::npos)
        << readFile(d + "/o.txt");
    // A failed run must not create the report with links.
    EXPECT_FALSE(exists(d + "/out.xml"));
}

// A status file that cannot be written is a failed run, not a quiet success.
TEST(Srchtml, UnwritableStatusFileFails)
{
    const std::string cases = std::string(GOALCOV_TEST_DATA_DIR) + "/cases/report_copy/";
    TempFolder folder;
    const std::string d = folder.path();
    // Valid inputs, so the only failure is the status file's missing parent folder.
    writeCaseFolder(d, readFile(cases + "plain.xml"), readFile(cases + "GlobalAnnoInfo.xml"));
    // The folder "missing" is never created, so opening the status file fails with ENOENT.
    const std::string statusPath = d + "/missing/s.xml";
    const int status = runShell(
        shellQuote(binDir() + "/srchtml") + " " + shellQuote(d + "/GlobalAnnoInfo.xml") + " " +
        shellQuote(d + "/CovReport.xml") + " " + shellQuote(d + "/GlobalNotInstrumentedInfo.xml") +
        " " + shellQuote(d) + " " + shellQuote(statusPath) + " " +
        shellQuote(d + "/covreport/source") + " " + shellQuote(d + "/out.xml") + " 5 on on off > " +
        shellQuote(d + "/o.txt") + " 2>&1");
    EXPECT_NE(status, 0);
    // The whole output is this one line: no "source pages written" line precedes it.
    EXPECT_EQ(readFile(d + "/o.txt"),
              "srchtml: cannot write " + statusPath + ": " + std::strerror(ENOENT) + "\n");
}

// An input that cannot be read fails the run with its reason, on standard error and in the
// status file, and leaves the report with links and the pages as they were (or whole).
TEST(Srchtml, UnreadableInputFailsWithItsReason)
{
    // Builds a table of ways to damage an input. It then crosses that table with the three inputs,
    // giving eighteen runs, each in a fresh folder.
    const std::string cases = std::string(GOALCOV_TEST_DATA_DIR) + "/cases/report_copy/";
    // All four parse failures share this reason, whatever the parser's own message is.
    const std::string wellFormed = "not well-formed XML";
    // 100000 nested elements; the run must reject this input with the not-well-formed reason
    // rather than succeed.
    std::string deep = "<?xml version=\"1.0\"?>\n<r>";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    for (int i = 0; i < 100000; ++i)
        deep += "</a>";
    deep += "</r>\n";
    const struct
    {
        const char* name;
        std::function<void(const std::string&)> damage;
        std::string reason;
    } damages[] = {
        {"cut in half",
         [](const std::string& path) {
             const std::string text = readFile(path);
             writeFile(path, text.substr(0, text.size() / 2));
         },
         wellFormed},
        {"empty", [](const std::string& path) { writeFile(path, ""); }, wellFormed},
        {"entity loop",
         [](const std::string& path) {
             // Two entities that refer to each other, so expanding &a; never ends.
             writeFile(path, "<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]>\n<r>&a;</r>\n");
         },
         wellFormed},
        {"deep nesting", [&deep](const std::string& path) { writeFile(path, deep); }, wellFormed},
        {"missing", [](const std::string& path) { std::filesystem::remove(path); },
         std::strerror(ENOENT)},
        {"folder in its place",
         [](const std::string& path) {
             // Replacing the file with a folder makes reading it fail with EISDIR.
             std::filesystem::remove(path);
             makeFolder(path);
         },
         std::strerror(EISDIR)},
    };
    const struct
    {
        const char* file;
        const char* what;
    } inputs[] = {
        {"/GlobalAnnoInfo.xml", "the annotation info"},
        {"/CovReport.xml", "the analysis report"},
        {"/GlobalNotInstrumentedInfo.xml", "the not-instrumented info"},
    };
    // The page a complete run writes for plain.xml. A failed run may leave either this or the old
    // page.
    const std::string wholePage = readFile(cases + "plain.expected.html");
    for (const auto& input : inputs) {
        for (const auto& damage : damages) {
            SCOPED_TRACE(std::string(input.file) + ": " + damage.name);
            TempFolder folder;
            const std::string d = folder.path();
            writeCaseFolder(d, readFile(cases + "plain.xml"),
                            readFile(cases + "GlobalAnnoInfo.xml"));
            // Old outputs placed beforehand show whether the failed run touched them.
            writeFile(d + "/CovReportWithLinks.xml", "old");
            writeFile(d + "/covreport/source/copy1.c.html", "old page");
            damage.damage(d + input.file);
            // Status 1 is required, not just any nonzero status.
            EXPECT_EQ(runSrchtml(d), 1);
            expectFailure(d, std::string("cannot read ") + input.what + " " + d + input.file +
                                 ": " + damage.reason);
            // The report with links must keep its old bytes after a failed run.
            EXPECT_EQ(readFile(d + "/CovReportWithLinks.xml"), "old");
            const std::string page = readFile(d + "/covreport/source/copy1.c.html");
            // The page is either untouched or complete, never cut short by the failure.
            EXPECT_TRUE(page == "old page" || page == wholePage) << page;
            // Checks both the temp folder and the page folder for leftovers.
            expectNoTemporaryFiles(d);
            expectNoTemporaryFiles(d + "/covreport/source");
        }
    }
}

// A report copy that is gone leaves its page out with a warning; one that is there but cannot be
// read fails the run.
TEST(Srchtml, MissingReportCopyWarnsUnreadableOneFails)
{
    // A report copy that is absent is a warning and the run succeeds; a folder in its place is an
    // error.
    const std::string cases = std::string(GOALCOV_TEST_DATA_DIR) + "/cases/report_copy/";
    {
        SCOPED_TRACE("missing");
        TempFolder folder;
        const std::string d = folder.path();
        writeCaseFolder(d, readFile(cases + "plain.xml"), readFile(cases + "GlobalAnnoInfo.xml"));
        // Without copy1.c there is nothing to build a page from.
        std::filesystem::remove(d + "/copy1.c");
        ASSERT_EQ(runSrchtml(d), 0) << readFile(d + "/out10_sht.txt");
        // The whole output is the warning plus a count of 0 pages written.
        EXPECT_EQ(readFile(d + "/out10_sht.txt"), "srchtml: warning: cannot read report copy " + d +
                                                      "/copy1.c: " + std::strerror(ENOENT) +
                                                      "\nsrchtml: 0 source pages written to " + d +
                                                      "/covreport/source\n");
        // The status file is compared byte for byte, including the declaration and the sourcePages
        // count.
        EXPECT_EQ(readFile(d + "/shtstatus.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<SourceHtmlStatus status=\"ok\" sourcePages=\"0\"/>\n");
        // Links are still added to the report even though the page is not written.
        EXPECT_EQ(readFile(d + "/CovReportWithLinks.xml"), readFile(cases + "plain.expected.xml"));
        EXPECT_FALSE(exists(d + "/covreport/source/copy1.c.html"));
    }
    {
        SCOPED_TRACE("folder in its place");
        TempFolder folder;
        const std::string d = folder.path();
        writeCaseFolder(d, readFile(cases + "plain.xml"), readFile(cases + "GlobalAnnoInfo.xml"));
        writeFile(d + "/CovReportWithLinks.xml", "old");
        std::filesystem::remove(d + "/copy1.c");
        // A folder where the copy should be fails reading with EISDIR, unlike the missing case.
        makeFolder(d + "/copy1.c");
        EXPECT_EQ(runSrchtml(d), 1);
        expectFailure(d, "cannot read report copy " + d + "/copy1.c: " + std::strerror(EISDIR));
        // The old report with links survives the failure.
        EXPECT_EQ(readFile(d + "/CovReportWithLinks.xml"), "old");
        expectNoTemporaryFiles(d);
    }
}

// An annotation the fast reading gives up on (a document type, an entity, a processing
// instruction) is read by the other road, with the same places: attributes by local name in any
// namespace on both.
TEST(Srchtml, AnnotationGivesTheSamePlacesOnEitherRoad)
{
    // Each variant edits the plain annotation so it leaves the fast reading. Every variant must
    // still give the exact outputs expected for plain.xml.
    const std::string cases = std::string(GOALCOV_TEST_DATA_DIR) + "/cases/report_copy/";
    // Adds a document type declaring entity c, which the entity variant uses for the source file
    // name.
    const std::string doctype = "<!DOCTYPE ca:Anno [<!ENTITY c \"copy1.c\">]><ca:Anno";
    const struct
    {
        const char* name;
        // Edits are applied in order, each to the first match in the text as edited so far.
        std::vector<std::pair<std::string, std::string>> edits; // first occurrence replaced
    } variants[] = {
        {"character references", {{"uid=\"TC2\"", "uid=\"T&#x43;&#50;\""}}},
        {"document type", {{"<ca:Anno", doctype}}},
        {"entity in a place",
         {{"<ca:Anno", doctype}, {"Position srcFile=\"copy1.c\"", "Position srcFile=\"&c;\""}}},
        {"processing instruction and comment", {{"<ca:Unit>", "<ca:Unit><?pi x?><!-- c -->"}}},
        {"prefixed place attribute",
         {{"<ca:Anno", doctype},
          {"Position srcFile=\"copy1.c\"", "Position xmlns:x=\"urn:x\" x:srcFile=\"copy1.c\""}}},
    };
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.name);
        std::string annotation = readFile(cases + "GlobalAnnoInfo.xml");
        for (const auto& edit : variant.edits) {
            const std::size_t at = annotation.find(edit.first);
            // An edit whose text is absent fails here, before srchtml runs.
            ASSERT_NE(at, std::string::npos);
            annotation.replace(at, edit.first.size(), edit.second);
        }
        TempFolder folder;
        const std::string d = folder.path();
        writeCaseFolder(d, readFile(cases + "plain.xml"), annotation);
        ASSERT_EQ(runSrchtml(d), 0) << readFile(d + "/out10_sht.txt");
        // A clean run prints only the page count.
        EXPECT_EQ(readFile(d + "/out10_sht.txt"),
                  "srchtml: 1 source pages written to " + d + "/covreport/source\n");
        EXPECT_EQ(readFile(d + "/CovReportWithLinks.xml"), readFile(cases + "plain.expected.xml"));
        EXPECT_EQ(readFile(d + "/covreport/source/copy1.c.html"),
                  readFile(cases + "plain.expected.html"));
    }
}

// The parser's messages come once each, the report's before the annotation's, however the files
// are read.
TEST(Srchtml, ParserMessagesComeOnceReportFirst)
{
    // Provokes namespace errors in both inputs and checks that the run still succeeds, that each
    // message appears once, and that the report's message comes first.
    const std::string cases = std::string(GOALCOV_TEST_DATA_DIR) + "/cases/report_copy/";
    TempFolder folder;
    const std::string d = folder.path();
    std::string report = readFile(cases + "plain.xml");
    // 20 is the length of "<ar:DetailedResults>", so the undeclared element goes right after that
    // tag.
    report.insert(report.find("<ar:DetailedResults>") + 20, "<zz:x/>");
    std::string annotation = readFile(cases + "GlobalAnnoInfo.xml");
    const std::string declaration = " xmlns:ca=\"urn:x\"";
    // Removing the ca declaration leaves every ca-prefixed element of the annotation unbound.
    annotation.erase(annotation.find(declaration), declaration.size());
    writeCaseFolder(d, report, annotation);
    // Namespace errors are messages, not failures: the status must still be 0.
    ASSERT_EQ(runSrchtml(d), 0) << readFile(d + "/out10_sht.txt");
    const std::string output = readFile(d + "/out10_sht.txt");
    const std::size_t reportMessage = output.find("Namespace prefix zz on x is not defined");
    const std::size_t annotationMessage = output.find("Namespace prefix ca on Anno is not defined");
    ASSERT_NE(reportMessage, std::string::npos) << output;
    ASSERT_NE(annotationMessage, std::string::npos) << output;
    EXPECT_LT(reportMessage, annotationMessage);
    std::size_t messages = 0;
    // Each search starts one past the previous match, so each occurrence is counted once.
    for (std::size_t at = output.find("namespace error"); at != std::string::npos;
         at = output.find("namespace error", at + 1))
        ++messages;
    EXPECT_EQ(messages, 9u) << output; // one in the report, eight in the annotation
}

// A run that cannot write the report with links (copied or read as a tree), or a source page
// while that report is being written, fails and leaves the report with links and the page as
// they were, with no temporary file beside them.
TEST(Srchtml, FailedWriteLeavesTheOldReportWithLinks)
{
    // Provokes write failures of several kinds. Each must leave the old outputs in place with no
    // temporary files.
    const std::string cases = std::string(GOALCOV_TEST_DATA_DIR) + "/cases/report_copy/";
    // 400 subsystems make the report with links larger than the 16 KiB limit.
    std::string report = "<?xml version=\"1.0\"?>\n<ar:AnalysisReport xmlns:ar=\"urn:r\">";
    for (int i = 0; i < 400; ++i)
        report += "<ar:Subsystem><ar:TestcaseStm uid=\"TC1\"><ar:Property status=\"reached\"/>"
                  "</ar:TestcaseStm></ar:Subsystem>";
    report += "</ar:AnalysisReport>\n";
    // The same report with a comment, which is read as a tree.
    std::string treeReport = report;
    // A comment before the first subsystem sends this report through the tree road; there the
    // parser prints its own I/O error before srchtml's reason.
    treeReport.insert(treeReport.find("<ar:Subsystem>"), "<!-- c -->");
    // A source whose page is far longer than the report with links.
    std::string longSource;
    // 8000 lines of "x" make a page that exceeds the 256 KiB limit, while the report with links
    // stays under it.
    for (int i = 0; i < 8000; ++i)
        longSource += "x\n";
    // The page is written before prepare runs, so cases that remove the page folder or the page
    // take it away.
    const std::string page = "/covreport/source/copy1.c.html";
    const struct
    {
        const char* name;
        // With a limit, writes past that size fail with EFBIG.
        long sizeLimit; // 0: none
        std::function<void(const std::string&)> prepare;
        std::string failedFile;
        int error;
        const char* parserMessage; // printed before the reason
    } failures[] = {
        {"full disk", 16 * 1024, [](const std::string&) {}, "/CovReportWithLinks.xml", EFBIG, ""},
        {"full disk, report read as a tree", 16 * 1024,
         [&treeReport](const std::string& d) { writeFile(d + "/CovReport.xml", treeReport); },
         "/CovReportWithLinks.xml", EFBIG, "I/O error : write error\n"},
        {"no page folder", 0,
         [](const std::string& d) { std::filesystem::remove_all(d + "/covreport/source"); }, page,
         ENOENT, ""},
        {"folder in place of the page", 0,
         [&page](const std::string& d) {
             std::filesystem::remove(d + page);
             makeFolder(d + page);
         },
         page, EISDIR, ""},
        {"page beyond the size limit", 256 * 1024,
         [&longSource](const std::string& d) { writeFile(d + "/copy1.c", longSource); }, page,
         EFBIG, ""},
    };
    // Each case runs in its own temp folder.
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        TempFolder folder;
        const std::string d = folder.path();
        writeCaseFolder(d, report, readFile(cases + "GlobalAnnoInfo.xml"));
        writeFile(d + page, "old page");
        failure.prepare(d);
        // The old report with links is written after prepare, so it exists in every case.
        writeFile(d + "/CovReportWithLinks.xml", "old");
        std::string errors;
        // Only cases with a limit run under runWithFileSizeLimit; its errors are shown if srchtml
        // unexpectedly succeeds.
        EXPECT_NE(failure.sizeLimit > 0
                      ? testsupport::runWithFileSizeLimit([&d] { return runSrchtml(d); },
                                                          failure.sizeLimit, errors)
                      : runSrchtml(d),
                  0)
            << errors;
        // The reason names the file that failed, joined with the error's text.
        const std::string reason =
            "cannot write " + d + failure.failedFile + ": " + std::strerror(failure.error);
        // The output must be exactly the optional parser message followed by the reason.
        EXPECT_EQ(readFile(d + "/out10_sht.txt"),
                  failure.parserMessage + ("srchtml: " + reason + "\n"));
        expectFailure(d, reason);
        EXPECT_EQ(readFile(d + "/CovReportWithLinks.xml"), "old");
        // In the folder and no-folder cases there is no regular page file to compare.
        if (failure.failedFile == page && std::filesystem::is_regular_file(d + page)) {
            EXPECT_EQ(readFile(d + page), "old page");
        }
        expectNoTemporaryFiles(d);
        // The no-page-folder case has no folder to scan.
        if (std::filesystem::is_directory(d + "/covreport/source")) {
            expectNoTemporaryFiles(d + "/covreport/source");
        }
    }
}

} // namespace

// srchtml writes the report with links byte for byte as libxml2's indented save of the linked
// tree: inputs and expected outputs of that save under cases/report_copy, for reports the copy
// streams and for those it leaves to the tree (text, comments).
class SrchtmlReportCopy : public ::testing::TestWithParam<const char*>
{
};

// Runs srchtml on each named report from the cases folder. Both the report with links and the page
// must equal that case's expected files byte for byte.
TEST_P(SrchtmlReportCopy, WritesTheBytesOfTheTreeSave)
{
    const std::string cases = std::string(GOALCOV_TEST_DATA_DIR) + "/cases/report_copy/";
    const std::string name = GetParam();
    TempFolder folder;
    const std::string d = folder.path();
    // The annotation, the not-instrumented info and the report copy are the same for every case.
    for (const char* file : {"GlobalAnnoInfo.xml", "GlobalNotInstrumentedInfo.xml", "copy1.c"})
        writeFile(d + "/" + file, readFile(cases + file));
    // Only the report varies, picked by the parameter.
    writeFile(d + "/CovReport.xml", readFile(cases + name + ".xml"));
    makeFolder(d + "/covreport/source");
    ASSERT_EQ(runSrchtml(d), 0) << readFile(d + "/out10_sht.txt");
    EXPECT_EQ(readFile(d + "/CovReportWithLinks.xml"), readFile(cases + name + ".expected.xml"));
    EXPECT_EQ(readFile(d + "/covreport/source/copy1.c.html"),
              readFile(cases + name + ".expected.html"));
}

// Each name must have <name>.xml, <name>.expected.xml and <name>.expected.html under
// cases/report_copy.
INSTANTIATE_TEST_SUITE_P(Reports, SrchtmlReportCopy,
                         ::testing::Values("plain", "nodecl", "noenc", "escape", "latin1",
                                           "comment", "text", "blanks", "default", "nons_nested",
                                           "rootcase", "emptyroot2", "innerns", "deep", "crlf",
                                           "links"));
