// goalgen's reading of the code annotation and the model analysis: the annotation reader, the
// databank built from both, the sharing records, the goal block and the pooled, saved databank.
// The input is the code annotation, a NUL byte, then the model analysis (no XML text holds a NUL).
//
// gd_generate itself is not driven: its designed exits leave its output streams open, which in a
// process that goes on would use up the file descriptors. Its steps after the argument checks are
// called here in its order, with the model parsed as it parses it.
#include "errorlib.h"
#include "errorlib_internal.h"
#include "goal_definition.h"
#include "goal_definition_internal.h"

#include "fuzz_exit_hook.h"
#include "fuzz_input.h"
#include "test_files.h"

#include <libxml/parser.h>
#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct RunState
{
    gd_annotation* annotation = nullptr;
    xmlDocPtr model = nullptr;
    gd_databank* databank = nullptr;
};

RunState g_run;
FILE* g_sink = nullptr;

void releaseRun()
{
    gd_databank_release(g_run.databank);
    gd_annotation_free(g_run.annotation);
    gd_text_free(&gd_observer_lines);
    xmlFreeDoc(g_run.model);
    g_run = RunState();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    errorlib_init(*argc, *argv);
    g_sink = std::fopen("/dev/null", "w");
    // A designed exit leaves the half-built run behind, as the program does at its end; those
    // blocks are no leaks worth a finding (tools/run_fuzz.sh also turns libFuzzer's leak check
    // off).
    __lsan_disable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static testsupport::TempDir folder("goalcov_fuzz_");
    releaseRun(); // what a designed exit of the last run left
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    if (split == nullptr) {
        return 0;
    }
    const size_t annotationSize = static_cast<size_t>(split - data);
    // A model that does not parse ends goalgen before anything is read from it.
    g_run.model = xmlReadMemory(reinterpret_cast<const char*>(split + 1),
                                static_cast<int>(size - annotationSize - 1), "ModelAnalysis.xml",
                                nullptr, XML_PARSE_NOBLANKS | XML_PARSE_COMPACT);
    if (g_run.model == nullptr || xmlDocGetRootElement(g_run.model) == nullptr) {
        releaseRun();
        return 0;
    }
    const std::string annotationPath = folder.file("CodeAnnotation.xml");
    fuzzsupport::writeInputFile(annotationPath, data, annotationSize);
    gd_first_goal = gd_next_goal = gd_goal_id = 1;
    gd_eval_function = "unit_eval";
    gd_dump_function = "zoc_goal_dumptofile";
    gd_dump_file = "coverage.txt";
    const int status = fuzzsupport::runCatchingExit([&annotationPath] {
        g_run.annotation = gd_annotation_read(annotationPath.c_str());
        g_run.databank = gd_build_databank(g_run.annotation, g_run.model);
        gd_add_sharing(g_run.databank);
        gd_write_goal_block(g_sink, gd_first_goal, gd_next_goal, gd_eval_function, gd_dump_function,
                            gd_dump_file, gd_observer_lines.data);
        gd_pool_test_cases(g_run.databank);
        gd_save_databank(g_sink, g_run.databank);
    });
    // An error thrown outside any guarded block consumed errorlib's base environment on its way
    // out.
    if (status >= 0 && errorlib_current_environment() == nullptr) {
        errorlib_push_base_environment();
    }
    releaseRun();
    return 0;
}
