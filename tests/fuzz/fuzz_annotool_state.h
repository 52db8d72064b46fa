// The settings stores of an in-process annotool run, emptied between two fuzz inputs.
#ifndef GOALCOV_TESTS_FUZZ_FUZZ_ANNOTOOL_STATE_H
#define GOALCOV_TESTS_FUZZ_FUZZ_ANNOTOOL_STATE_H

#include "AnnotationContext.h"
#include "CompileSettings.h"
#include "RunSettings.h"

#include <libxml/tree.h>

namespace fuzzsupport {

inline void resetAnnotoolStores()
{
    AnnotationContext& context = annotationContext();
    context = AnnotationContext();
    compileSettings() = CompileSettings();
    setCompilerKind(COMPILER_UNKNOWN);
    setCompileEnvironment(ENVIRONMENT_UNKNOWN);
    setVxWorks653(false);
    setVxWorksRtp(false);
}

} // namespace fuzzsupport

#endif
