// Writes a synthetic translation unit for goalgen: the code annotation, the model analysis and
// the instrumented C code, sized by the command line.
//
//   make_unit <folder> [functions] [items]
//
// One module subsystem holds the function subsystems. The items are spread evenly over the
// functions and cycle through the eight kinds; the first item of every odd-numbered function
// repeats the uid of the previous function's first item, so the unit has shared items too.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <goalcov/xml_namespaces.h>

namespace {

// Opens path for writing, or ends the program with status 1 after perror.
FILE* create(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return file;
}

// ferror is checked before fclose, so a failed earlier write is caught too; either failure ends
// the program with status 1.
void finish(FILE* file, const std::string& path)
{
    if (std::ferror(file) || std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

// Item i of a function gets kinds[i % 8]; types serves only the Cast items.
const char* const kinds[] = {"RelOp", "Div", "Cast", "DC", "CC", "STM", "FC", "SC"};
const char* const types[] = {"uint8", "int8", "uint16", "int32"};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_unit folder [functions] [items]\n");
        return 1;
    }
    std::string folder = argv[1];
    // Defaults: 1000 functions and 50000 items, which makes 50 items per function.
    int functions = argc > 2 ? std::atoi(argv[2]) : 1000;
    int items = argc > 3 ? std::atoi(argv[3]) : 50000;
    // Integer division drops any remainder: 50001 items over 1000 functions still write 50 per
    // function, 50000 in all.
    int per_function = items / functions;

    std::string path = folder + "/AnnoInfo.xml";
    FILE* annotation = create(path);
    std::fprintf(annotation,
                 "<?xml version=\"1.0\"?>\n<ca:CodeAnnotation xmlns:ca=\"%s\">\n  <Definitions>\n",
                 BaseNamespaceUri);
    std::fprintf(
        annotation,
        "    <ca:TypeDefinition name=\"uint8\" lower=\"0\" upper=\"255\"/>\n"
        "    <ca:TypeDefinition name=\"int8\" lower=\"-128\" upper=\"127\"/>\n"
        "    <ca:TypeDefinition name=\"uint16\" lower=\"0\" upper=\"65535\"/>\n"
        "    <ca:TypeDefinition name=\"int32\" lower=\"-2147483648\" upper=\"2147483647\"/>\n");
    std::fprintf(annotation, "  </Definitions>\n  <TestCases>\n");
    // uid counts the fresh uids handed out, and previous_first holds the uid of the last
    // function's first item.
    int uid = 0;
    int previous_first = 0;
    for (int f = 0; f < functions; f++) {
        for (int i = 0; i < per_function; i++) {
            int kind = i % 8;
            // Trace with 50 per function: fn0 takes TC1 to TC50; fn1 reuses TC1 for its first item
            // and goes on with TC51 to TC99; fn2 starts a fresh TC100, which fn3 then shares.
            int item_uid = (i == 0 && f % 2 == 1) ? previous_first : ++uid;
            // For a reusing function this assignment changes nothing, since previous_first already
            // holds that uid.
            if (i == 0)
                previous_first = item_uid;
            std::fprintf(annotation, "    <ca:%s", kinds[kind]);
            if (kind == 0)
                std::fprintf(annotation, " relation=\"&lt;\"");
            // Div and CC items point surround_uid at their own uid.
            if (kind == 1 || kind == 4)
                std::fprintf(annotation, " surround_uid=\"TC%d\"", item_uid);
            // A Cast always has i % 8 equal to 2, so i % 4 is 2 as well, and every Cast reads
            // uint16 to int32.
            if (kind == 2)
                std::fprintf(annotation, " srcTypeName=\"%s\" destTypeName=\"%s\"", types[i % 4],
                             types[(i + 1) % 4]);
            // lineNr counts items across the whole unit starting from 1; expr and obsName match
            // the if statement and the observer obs_<f>_<i> written into the C code below.
            std::fprintf(annotation,
                         ">\n      <ca:Info uid=\"TC%d\" srcFile=\"unit.c\" lineNr=\"%d\" expr=\"x "
                         "&gt; %d\" "
                         "obsName=\"obs_%d_%d\">\n        <ca:tlFunction name=\"fn%d\"/>\n"
                         "        <tlBlock kind=\"function\" path=\"fn%d\"/>\n      </ca:Info>\n",
                         item_uid, f * per_function + i + 1, i, f, i, f, f);
            // STM items carry two Statement children.
            if (kind == 5)
                std::fprintf(annotation, "      <ca:Statement/>\n      <ca:Statement/>\n");
            std::fprintf(annotation, "    </ca:%s>\n", kinds[kind]);
        }
    }
    std::fprintf(annotation, "  </TestCases>\n</ca:CodeAnnotation>\n");
    finish(annotation, path);

    path = folder + "/ModelAnalysis.xml";
    FILE* model = create(path);
    std::fprintf(model, "<?xml version=\"1.0\"?>\n<ma:ModelAnalysis xmlns:ma=\"%s\">\n",
                 CodeGenerationNamespaceUri);
    // ss1 is the module subsystem; function f is subsystem ss<f+2> with stepFct fn<f>, listed as a
    // child of ss1 and naming ss1 as its parent.
    std::fprintf(
        model,
        "  <ma:Subsystem id=\"ss1\" tlPath=\"unit\" sampleTime=\"1\" stepFct=\"\" module=\"unit\" "
        "kind=\"SUBSYSTEM\">\n    <ma:Interface/>\n    <ma:Children>\n");
    for (int f = 0; f < functions; f++)
        std::fprintf(model, "      <ma:SubsystemRef refID=\"ss%d\"/>\n", f + 2);
    std::fprintf(model, "    </ma:Children>\n");
    // The function subsystems are written inside ss1's element, after its Children list.
    for (int f = 0; f < functions; f++)
        std::fprintf(
            model,
            "    <ma:Subsystem id=\"ss%d\" tlPath=\"fn%d\" sampleTime=\"1\" stepFct=\"fn%d\" "
            "module=\"unit\" "
            "kind=\"SUBSYSTEM\">\n      <ma:Interface/>\n      <ma:Parents>\n"
            "        <ma:SubsystemRef refID=\"ss1\"/>\n      </ma:Parents>\n    </ma:Subsystem>\n",
            f + 2, f, f);
    std::fprintf(model, "  </ma:Subsystem>\n</ma:ModelAnalysis>\n");
    finish(model, path);

    path = folder + "/AnnotatedCode.c";
    FILE* code = create(path);
    // Each function declares its observers, then writes one if per item that sets prop1 or prop2
    // of that item's observer; the divisor i + 1 is never zero.
    std::fprintf(code, "typedef unsigned int QEV_UINT32;\nstruct qev_observer { int prop1, prop2, "
                       "prop3, prop4, prop5; };\n");
    for (int f = 0; f < functions; f++) {
        for (int i = 0; i < per_function; i++)
            std::fprintf(code, "struct qev_observer obs_%d_%d;\n", f, i);
        std::fprintf(code, "int fn%d(int x)\n{\n  int y = 0;\n", f);
        for (int i = 0; i < per_function; i++)
            std::fprintf(code,
                         "  if (x > %d) { obs_%d_%d.prop1 = 1; y += x / %d; } else { "
                         "obs_%d_%d.prop2 = 1; }\n",
                         i, f, i, i + 1, f, i);
        std::fprintf(code, "  return y;\n}\n\n");
    }
    finish(code, path);
    return 0;
}
