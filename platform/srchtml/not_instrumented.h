// The not-instrumented functions: the entities of the not-instrumented info that the report lists.
#ifndef GOALCOV_PLATFORM_SRCHTML_NOT_INSTRUMENTED_H
#define GOALCOV_PLATFORM_SRCHTML_NOT_INSTRUMENTED_H

#include <libxml/tree.h>

#include <vector>

namespace srchtml {

// The attributes a not-instrumented function keeps in the report, in their order.
inline constexpr const char* functionAttributes[] = {"kind", "functionname", "filename", "line"};

// The NotAnnotatedEntity elements of the not-instrumented info, in document order.
std::vector<xmlNode*> notAnnotatedEntities(xmlDoc* doc);

// The not-instrumented functions, appended to the report for the style sheet.
void appendNotInstrumented(xmlDoc* report, xmlDoc* notInstrumented);

} // namespace srchtml

#endif
