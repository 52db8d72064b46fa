// Writes report folders for the merge benchmark, and an lcov tracefile of the same size per folder:
//   make_folders <work folder> <folders> <goals> <dump lines>
// Each folder run<i> holds the layout a -codecov run leaves after its test run: Dec items with two
// goals each in 50 sources and 100 subsystems, half of them the same in every folder (same line,
// expression and source name) and half the folder's own; goal numbers, uids and test-case numbers
// start at 1 in every folder, so a later folder's new elements are renumbered. The dump has
// <dump lines> lines over the folder's goals and 100 test cases. run<i>.info is an lcov tracefile
// of the same 50 files and as many lines, half of the line numbers shared between folders.
#include <goalcov/xml_namespaces.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const int kSources = 50;
const int kSubsystems = 100;
const int kTestCases = 100;

FILE* create(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return file;
}

void writeFolder(const std::string& folder, int index, int goals, long lines)
{
    const int items = goals / 2;
    const std::string temp = folder + "/tmp";
    if (std::system(("mkdir -p '" + temp + "'").c_str()) != 0) {
        std::exit(1);
    }
    FILE* databank = create(temp + "/GlobalAnaDBDesc.xml");
    FILE* annotation = create(temp + "/GlobalAnnoInfo.xml");
    std::fprintf(databank, "<?xml version=\"1.0\"?>\n<ad:AnalysisDatabank xmlns:ad=\"%s\">\n  <ad:Definitions/>\n"
                           "  <ad:Data>\n", AnalysisDatabankNamespaceUri);
    std::fprintf(annotation, "<?xml version=\"1.0\"?>\n<ca:CodeAnnotation xmlns:ca=\"%s\">\n  <ca:Definitions/>\n"
                             "  <ca:TestCases>\n", BaseNamespaceUri);
    const int perSubsystem = items / kSubsystems;
    for (int s = 0; s < kSubsystems; ++s) {
        const bool shared = s < kSubsystems / 2;
        std::fprintf(databank, "    <ad:Subsystem id=\"ss%d\" tlPath=\"model/%s%d\">\n      <ad:TestCaseRefs>\n",
                     s + 1, shared ? "shared" : ("run" + std::to_string(index) + "_").c_str(), s);
        for (int k = 0; k < perSubsystem; ++k) {
            std::fprintf(databank, "        <ad:TestCaseRef uid=\"TC%d\"/>\n", s * perSubsystem + k + 1);
        }
        std::fprintf(databank, "      </ad:TestCaseRefs>\n    </ad:Subsystem>\n");
    }
    std::fprintf(databank, "    <ad:TestCases>\n");
    for (int item = 0; item < items; ++item) {
        const bool shared = item % 2 == 0;
        const int uid = item + 1;
        const int source = item % kSources;
        const int line = shared ? item : items + item;
        const std::string expr = shared ? "x" + std::to_string(item) + " &gt; 0"
                                        : "run" + std::to_string(index) + "_" + std::to_string(item) + " &gt; 0";
        std::fprintf(databank,
                     "      <ad:Dec>\n        <ad:Info uid=\"TC%d\" srcFile=\"%s/src/unit%d.c\" lineNr=\"%d\" "
                     "expr=\"%s\"/>\n",
                     uid, folder.c_str(), source, line, expr.c_str());
        for (int g = 0; g < 2; ++g) {
            const int goal = 2 * item + g + 1;
            std::fprintf(databank,
                         "        <ad:Goal id=\"%d\" varName=\"QEV_G%d\" status=\"0\" cfgRef=\"0\">\n"
                         "          <ad:PLL pls=\"D:%d:%d\"/>\n        </ad:Goal>\n",
                         goal, goal, uid, g);
        }
        std::fprintf(databank, "      </ad:Dec>\n");
        std::fprintf(annotation,
                     "    <ca:DC>\n      <ca:Info uid=\"TC%d\" srcFile=\"%s/src/unit%d.c\">\n"
                     "        <ca:Position srcFile=\"rc_unit%d.c\" line=\"%d\"/>\n      </ca:Info>\n    </ca:DC>\n",
                     uid, folder.c_str(), source, source, line);
    }
    std::fprintf(databank, "    </ad:TestCases>\n  </ad:Data>\n</ad:AnalysisDatabank>\n");
    std::fprintf(annotation, "  </ca:TestCases>\n</ca:CodeAnnotation>\n");
    std::fclose(databank);
    std::fclose(annotation);

    FILE* meta = create(temp + "/MetaInfos.xml");
    std::fprintf(meta, "<?xml version=\"1.0\"?>\n<ar:AnalysisReport xmlns:ar=\"%s\"/>\n", AnalysisReportNamespaceUri);
    std::fclose(meta);
    FILE* notInstrumented = create(temp + "/GlobalNotInstrumentedInfo.xml");
    std::fprintf(notInstrumented,
                 "<?xml version=\"1.0\"?>\n<ar:NotInstrumentedInfo xmlns:ar=\"%s\">\n  <ar:NotAnnotatedEntities>\n"
                 "    <ar:NotAnnotatedEntity kind=\"FC\" line=\"%d\" functionname=\"f%d\" filename=\"unit1.c\"/>\n"
                 "  </ar:NotAnnotatedEntities>\n</ar:NotInstrumentedInfo>\n",
                 BaseNamespaceUri, index, index);
    std::fclose(notInstrumented);
    for (int source = 0; source < kSources; ++source) {
        FILE* copy = create(temp + "/rc_unit" + std::to_string(source) + ".c");
        std::fprintf(copy, "/* report copy of unit%d.c */\n", source);
        std::fclose(copy);
    }

    FILE* mapping = create(folder + "/zocinfo.txt");
    for (int t = 1; t <= kTestCases; ++t) {
        std::fprintf(mapping, "TESTCASE run%d_case%d %d\n", index, t, t);
    }
    std::fclose(mapping);
    FILE* dump = create(folder + "/coverage.txt");
    for (long i = 0; i < lines; ++i) {
        std::fprintf(dump, "QEV_G%ld %ld %ld\n", (i * 7919) % goals + 1, i % 13 + 1, i % kTestCases + 1);
    }
    std::fclose(dump);
}

// An lcov tracefile with the same number of files (sources) and DA lines as the folder's dump.
void writeTracefile(const std::string& path, int index, long lines)
{
    FILE* trace = create(path);
    const long perFile = lines / kSources;
    for (int source = 0; source < kSources; ++source) {
        std::fprintf(trace, "TN:\nSF:/src/unit%d.c\n", source);
        for (long i = 0; i < perFile; ++i) {
            const long line = i % 2 == 0 ? i : perFile * (index + 1) + i;
            std::fprintf(trace, "DA:%ld,%ld\n", line + 1, i % 13);
        }
        std::fprintf(trace, "LF:%ld\nLH:%ld\nend_of_record\n", perFile, perFile);
    }
    std::fclose(trace);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_folders <work folder> <folders> <goals> <dump lines>\n");
        return 2;
    }
    const std::string work = argv[1];
    const int folders = std::atoi(argv[2]);
    const int goals = std::atoi(argv[3]);
    const long lines = std::atol(argv[4]);
    for (int i = 0; i < folders; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "run%02d", i);
        writeFolder(work + "/" + name, i, goals, lines);
        writeTracefile(work + "/" + name + ".info", i, lines);
    }
    return 0;
}
