// The not-instrumented functions, found in the not-instrumented info and appended to the report.
#include "not_instrumented.h"

#include "srchtml_common.h"

#include "frontend_common.h"
#include "XmlElements.h"

namespace srchtml {

// Walks the tree depth-first with an explicit stack instead of recursion, so the result is in
// document order. A document without a root element gives an empty list.
std::vector<xmlNode*> notAnnotatedEntities(xmlDoc* doc)
{
    std::vector<xmlNode*> entities;
    std::vector<xmlNode*> pending = {xmlDocGetRootElement(doc)};
    while (!pending.empty()) {
        xmlNode* current = pending.back();
        pending.pop_back();
        if (!current)
            continue;
        // Children are pushed from last to first so that the first child is popped first.
        for (xmlNode* child = current->last; child; child = child->prev) {
            if (child->type == XML_ELEMENT_NODE)
                pending.push_back(child);
        }
        // A NotAnnotatedEntity nested inside another one is also collected, after its parent.
        if (isElement(current, "NotAnnotatedEntity"))
            entities.push_back(current);
    }
    return entities;
}

void appendNotInstrumented(xmlDoc* report, xmlDoc* notInstrumented)
{
    xmlNode* root = xmlDocGetRootElement(report);
    // A report without a root gets nothing appended.
    if (!root)
        return;
    // The list element is added even when no entities are found.
    xmlNode* list = xmlNewChild(root, root->ns, BAD_CAST "NotInstrumentedFunctions", nullptr);
    for (xmlNode* entity : notAnnotatedEntities(notInstrumented)) {
        xmlNode* entry = xmlNewChild(list, root->ns, BAD_CAST "Function", nullptr);
        // Every attribute is written in functionAttributes order, and a missing one takes
        // attributeOrDefault's value.
        for (const char* name : functionAttributes)
            xmlNewProp(entry, BAD_CAST name, BAD_CAST attributeOrDefault(entity, name).c_str());
    }
}

} // namespace srchtml
