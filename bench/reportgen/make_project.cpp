// Writes a synthetic reportgen input set: an analysis databank, a template report, a test-case
// mapping and a coverage dump, sized by the command line.
//
//   make_project <folder> [goals] [subsystems] [testcases] [dump lines] [junk names]
//
// Modules are parentless subsystems with nine function subsystems each; coverage items cycle
// through the eight kinds and are spread over the function subsystems, one in a hundred shared by
// a second one. The dump is written test case by test case, each opening with the marker line.
// Junk names are extra dump lines, each naming a different variable that no goal holds (as a
// damaged dump or a foreign dump function leaves them), spread over the test cases.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <goalcov/xml_namespaces.h>

namespace {

// Xorshift generator with a fixed nonzero seed, so every run writes identical files. Goal
// statuses, dump goals, counts and junk names all draw from it in program order, so changing any
// call changes everything after it.
uint64_t state = 0x9E3779B97F4A7C15ull;
uint64_t next()
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

FILE* create(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return file;
}

// One coverage-item kind: the element name, the goals each item holds, and attributes appended to
// its opening tag.
struct Kind
{
    const char* element;
    int goals;
    const char* attributes;
};
// Index 7, a statement with one goal, is the filler that lets the goal total land exactly on the
// target.
const Kind kinds[] = {{"RelOp", 5, " relation=\"&lt;\""},
                      {"Div", 1, " surround_uid=\"TC0\""},
                      {"Cast", 2, " srcTypeName=\"int\" destTypeName=\"char\""},
                      {"Dec", 2, ""},
                      {"Cond", 2, " surround_uid=\"TC0\""},
                      {"Func", 1, ""},
                      {"Case", 1, ""},
                      {"Stm", 1, " stm_num=\"3\""}};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_project folder [goals] [subsystems] [testcases] [lines] "
                             "[junk names]\n");
        return 1;
    }
    const std::string folder = argv[1];
    const long goalTarget = argc > 2 ? std::atol(argv[2]) : 200000;
    const long subsystemCount = argc > 3 ? std::atol(argv[3]) : 20000;
    const long testcaseCount = argc > 4 ? std::atol(argv[4]) : 1000;
    const long dumpLines = argc > 5 ? std::atol(argv[5]) : 10000000;
    const long junkNames = argc > 6 ? std::atol(argv[6]) : 0;
    // A tenth of the subsystems, at least one, become modules, and the rest become functions; e.g.
    // 20000 gives 2000 modules of nine functions each.
    const long modules = subsystemCount / 10 > 0 ? subsystemCount / 10 : 1;
    const long functions = subsystemCount - modules;

    // Items: kind per item, until the goal target is met (the last ones are statements).
    std::basic_string<unsigned char> itemKinds;
    long goals = 0;
    // For a target of 200000, the 8 kinds give 17 goals per cycle: 11764 cycles make 199988 goals
    // in 94112 items, and the next five kinds add exactly 12, for 94117 items.
    for (long i = 0; goals < goalTarget; ++i) {
        int kind = static_cast<int>(i % 8);
        if (goals + kinds[kind].goals > goalTarget)
            kind = 7;
        itemKinds.push_back(static_cast<unsigned char>(kind));
        goals += kinds[kind].goals;
    }
    const long items = static_cast<long>(itemKinds.size());

    FILE* db = create(folder + "/GlobalAnaDBDesc.xml");
    std::fprintf(db,
                 "<?xml version=\"1.0\"?>\n<ad:AnalysisDatabank xmlns:ad=\"%s\">\n"
                 "  <ad:Definitions/>\n  <ad:Data>\n",
                 AnalysisDatabankNamespaceUri);
    long subsystemNumber = 1;
    long functionIndex = 0;
    for (long m = 0; m < modules; ++m) {
        const long moduleNumber = subsystemNumber++;
        // The first functions % modules modules take one extra function, so every function is
        // placed.
        const long perModule = functions / modules + (m < functions % modules ? 1 : 0);
        std::fprintf(db,
                     "    <ad:Subsystem id=\"ss%ld\" tlPath=\"module%ld\" cFctName=\"\">\n"
                     "      <ad:Children/>\n      <ad:TestCaseRefs/>\n    </ad:Subsystem>\n",
                     moduleNumber, m);
        for (long f = 0; f < perModule; ++f, ++functionIndex) {
            std::fprintf(db,
                         "    <ad:Subsystem id=\"ss%ld\" tlPath=\"fct%ld\" cFctName=\"fct%ld\">\n"
                         "      <ad:Parents><ad:SubsystemRef refID=\"ss%ld\"/></ad:Parents>\n"
                         "      <ad:TestCaseRefs>\n",
                         subsystemNumber++, functionIndex, functionIndex, moduleNumber);
            // Items go to functions round robin, function f getting items f, f + functions and so
            // on. Each hundredth item also lists the next one, so that item belongs to two
            // functions; e.g. fct0 lists TC1 and TC2.
            for (long item = functionIndex; item < items; item += functions) {
                std::fprintf(db, "        <ad:TestCaseRef uid=\"TC%ld\"/>\n", item + 1);
                if (item % 100 == 0 && item + 1 < items)
                    std::fprintf(db, "        <ad:TestCaseRef uid=\"TC%ld\"/>\n", item + 2);
            }
            std::fprintf(db, "      </ad:TestCaseRefs>\n    </ad:Subsystem>\n");
        }
    }
    std::fprintf(db, "    <ad:TestCases>\n");
    long goal = 1;
    // Goal ids run consecutively across all items, and each varName carries its id, so QEV_G1 to
    // QEV_G<goals> in the dump all name real goals.
    for (long item = 0; item < items; ++item) {
        const Kind& kind = kinds[itemKinds[item]];
        std::fprintf(
            db,
            "      <ad:%s%s>\n        <ad:Info uid=\"TC%ld\" srcFile=\"module%ld.c\" "
            "lineNr=\"%ld\" expr=\"a &lt; b\"><ad:Block kind=\"fct\" path=\"f\"/></ad:Info>\n",
            kind.element, kind.attributes, item + 1, item % modules, item % 5000 + 1);
        for (int g = 1; g <= kind.goals; ++g, ++goal)
            std::fprintf(
                db,
                "        <ad:Goal id=\"%ld\" varName=\"QEV_G%ld\" status=\"%s\" cfgRef=\"0\">"
                "<ad:PLL pls=\"X:%ld:%d\"/></ad:Goal>\n",
                goal, goal, next() % 20 == 0 ? "8" : "0", item + 1, g);
        std::fprintf(db, "      </ad:%s>\n", kind.element);
    }
    std::fprintf(db, "    </ad:TestCases>\n  </ad:Data>\n</ad:AnalysisDatabank>\n");
    std::fclose(db);

    FILE* meta = create(folder + "/MetaInfos.xml");
    std::fprintf(meta,
                 "<?xml version=\"1.0\"?>\n<ar:AnalysisReport xmlns:ar=\"%s\">\n"
                 "  <ar:MetaInfos title=\"General Information\"><ar:MetaInfo name=\"Date\" "
                 "value=\"now\"/></ar:MetaInfos>\n"
                 "  <ar:MetaInfos title=\"Project Information\"/>\n"
                 "  <ar:MetaInfos title=\"Test Information\"/>\n</ar:AnalysisReport>\n",
                 AnalysisReportNamespaceUri);
    std::fclose(meta);

    FILE* mapping = create(folder + "/zocinfo.txt");
    for (long t = 1; t <= testcaseCount; ++t)
        std::fprintf(mapping, "TESTCASE Testcase_%ld %ld\n", t, t);
    std::fclose(mapping);

    FILE* dump = create(folder + "/coverage.txt");
    // Static storage keeps the 1 MiB buffer valid until fclose, which setvbuf requires.
    static char buffer[1 << 20];
    std::setvbuf(dump, buffer, _IOFBF, sizeof buffer);
    // Each test case gets dumpLines / testcaseCount lines; the last one takes the remainder, e.g.
    // 10000000 / 1000 = 10000.
    const long perTestcase = dumpLines / testcaseCount;
    const long junkPerTestcase = junkNames / testcaseCount;
    long written = 0;
    long junk = 0;
    // The running counter makes every junk name different, whatever the random hex prefix turns
    // out to be.
    auto writeJunk = [&](long t) {
        std::fprintf(dump, "QEV_X%lx_%ld 1 %ld\n", static_cast<unsigned long>(next() >> 40), ++junk,
                     t);
    };
    for (long t = 1; t <= testcaseCount && written < dumpLines; ++t) {
        const long lines = t == testcaseCount ? dumpLines - written : perTestcase;
        const long junkEnd = t == testcaseCount ? junkNames : junk + junkPerTestcase;
        const long junkStart = junk;
        // The marker counts as the test case's first line, which is why the goal lines start at l
        // = 1.
        std::fprintf(dump, "QEV_dummyG0 0 %ld\n", t);
        for (long l = 1; l < lines; ++l) {
            std::fprintf(dump, "QEV_G%ld %ld %ld\n", static_cast<long>(next() % goals) + 1,
                         static_cast<long>(next() % 1000) + 1, t);
            // Junk is spread in proportion to the lines written; e.g. 10 junk names over 10000
            // lines come out one after every 1000th line.
            while (junk < junkStart + (junkEnd - junkStart) * l / lines)
                writeJunk(t);
        }
        // Flushes any junk left by rounding; the last test case's junkEnd is junkNames itself, so
        // the total written is exact.
        while (junk < junkEnd)
            writeJunk(t);
        written += lines;
    }
    std::fclose(dump);
    // The printed dump line count includes the junk lines, and subsystemNumber - 1 is the number
    // of subsystems written.
    std::printf("%ld goals, %ld items, %ld subsystems, %ld test cases, %ld dump lines, "
                "%ld junk names\n",
                goals, items, subsystemNumber - 1, testcaseCount, written + junk, junk);
    return 0;
}
