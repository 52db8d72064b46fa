// annotool's options file on arbitrary bytes, found through a fixed settings file: parsing and
// what its elements do to the compile and run settings. -1 after a printed message is a result.
#include "CompileSettings.h"
#include "OptionsFile.h"
#include "RunSettings.h"

#include "support_pipeline.h"
#include "fuzz_annotool_state.h"
#include "fuzz_input.h"
#include "test_files.h"

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string g_base; // B of the in-process run
xmlDocPtr g_settings = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static testsupport::TempDir folder("goalcov_fuzz_");
    g_base = folder.path();
    testing_pipeline::startInProcessRun(g_base, "/opt/goalcov/bin/annotool", "unit.c");
    g_settings = testing_pipeline::parseXmlText(
        "<ODCodeAnnotation><OptionsFile relative_path='options.xml'/></ODCodeAnnotation>");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::resetAnnotoolStores();
    fuzzsupport::writeInputFile(g_base + "/options.xml", data, size);
    if (readOptionsFile(g_settings) > 0) {
        readCompileOptions();
    }
    fuzzsupport::resetAnnotoolStores();
    return 0;
}
