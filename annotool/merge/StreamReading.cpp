/*
 * Helpers shared by the stream readers: an attribute read as a string, an entity added to the
 * not-annotated index, and the test for the base namespace's entity list and its entities.
 */
#include "StreamReading.h"

#include <goalcov/xml_namespaces.h>

namespace streamreading {

std::string attributeOf(const SaxElement& element, const char* name, bool* present)
{
    std::string_view value;
    const bool found = element.attribute(name, value);
    // Both a missing and an empty attribute give an empty string; present tells them apart.
    if (present != nullptr) {
        *present = found;
    }
    return found ? std::string(value) : std::string();
}

void addEntity(NotAnnotatedIndex& index, const MergeElement& entity)
{
    bool present[3] = {};
    const std::string kind = entity.attribute("kind", &present[0]);
    const std::string line = entity.attribute("line", &present[1]);
    const std::string function = entity.attribute("functionname", &present[2]);
    // A missing kind, line or function name reaches the index as null, not as an empty string.
    index.add(present[0] ? &kind : nullptr, present[1] ? &line : nullptr,
              present[2] ? &function : nullptr, entity.attribute("filename"));
}

bool isEntityList(const Frame& frame)
{
    return inNamespace(frame.uri, BaseNamespaceUri) && named(frame.local, "NotAnnotatedEntities");
}

bool isListedEntity(const SaxElement& element, const Frame* list)
{
    // Only a direct child of the list counts; at the root, list is null.
    return list != nullptr && isEntityList(*list) && inNamespace(element.uri, BaseNamespaceUri) &&
           named(element.local, "NotAnnotatedEntity");
}

} // namespace streamreading
