// annotool's settings file (ODCodeAnnotation.xml) on arbitrary bytes: parsing, its own elements,
// the options file lookup and the choice of the unit's entry (the source is B/unit.c). The readers
// print and return -1 on bad input; that is a result here.
#include "AnnotationContext.h"
#include "CodeCoverageSettings.h"
#include "CompileSettings.h"
#include "OptionsFile.h"
#include "RunSettings.h"
#include "UnitSelection.h"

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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static testsupport::TempDir folder("goalcov_fuzz_");
    g_base = folder.path();
    testing_pipeline::startInProcessRun(g_base, "/opt/goalcov/bin/annotool", "unit.c");
    testsupport::writeFile(g_base + "/options.xml",
                           "<Options><IncludePaths><Path path='inc'/></IncludePaths></Options>");
    testsupport::writeFile(g_base + "/unit.c", "int unit;\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::resetAnnotoolStores();
    AnnotationContext& context = annotationContext();
    context.settingsFilePath = g_base + "/ODCodeAnnotation.xml";
    fuzzsupport::writeInputFile(context.settingsFilePath, data, size);
    if (readAnnotationSettingsFile() == 0 && applySettingsElements() == 0 &&
        readOptionsFile(context.settingsDocument.get()) > 0 && selectTranslationUnit() > 0) {
        readCompileOptions();
    }
    // A chosen entry made its work folder below D; ids can nest, so D goes as a whole.
    if (!annotationContext().workFolder.empty()) {
        testsupport::removeTree(getTempDirectory());
    }
    fuzzsupport::resetAnnotoolStores();
    return 0;
}
