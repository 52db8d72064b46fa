/*
 * Merges not-annotated entity lists. The "FC" entities already in the global document are keyed by
 * line, function name and source base name. Each "FC" entity of the added document whose key is
 * not yet present is copied into the global's first list. Each copy is keyed at once, so an entity
 * repeated within the added document joins only once, and entities of other kinds never join.
 */
#include "NotInstrumentedMerge.h"

#include "FileUtil.h"
#include "PipelineXml.h"

#include <goalcov/xml_namespaces.h>

#include <vector>

using namespace pipeline;

namespace {

constexpr const char* kEntities = "//ar:NotAnnotatedEntities/ar:NotAnnotatedEntity";

// NUL bytes separate the parts, so line "1" with function "2f" and line "12" with function "f"
// give different keys. Using the base name makes "src/a.c" and "lib/a.c" match.
std::string entityKey(const std::string& line, const std::string& function,
                      const std::string& filename)
{
    std::string key = line;
    key += '\0';
    key += function;
    key += '\0';
    key += baseName(filename);
    return key;
}

// Notes an entity of the merged list as its attributes outside any namespace give it.
void addEntity(NotAnnotatedIndex& index, xmlNodePtr entity)
{
    std::string values[3];
    const std::string* present[3] = {};
    const char* const names[3] = {"kind", "line", "functionname"};
    for (int i = 0; i < 3; ++i) {
        // xmlGetNoNsProp returns null for an absent attribute, which add tells apart from an empty
        // one. The copied value is freed at once.
        xmlChar* value = xmlGetNoNsProp(entity, BAD_CAST names[i]);
        if (value != nullptr) {
            values[i] = reinterpret_cast<const char*>(value);
            present[i] = &values[i];
            xmlFree(value);
        }
    }
    index.add(present[0], present[1], present[2], attributeOrEmpty(entity, "filename"));
}

} // namespace

void NotAnnotatedIndex::add(const std::string* kind, const std::string* line,
                            const std::string* function, const std::string& filename)
{
    // Only an "FC" entity with both a line and a function name present gives a key that can match.
    if (kind != nullptr && *kind == "FC" && line != nullptr && function != nullptr) {
        keys_.insert(entityKey(*line, *function, filename));
    }
}

bool NotAnnotatedIndex::joins(const std::string& kind, const std::string& line,
                              const std::string& function, const std::string& filename) const
{
    // Entities of other kinds are the unit's own business.
    return kind == "FC" && keys_.count(entityKey(line, function, filename)) == 0;
}

void mergeNotInstrumentedEntities(xmlDocPtr global, xmlDocPtr added)
{
    XPathQuery globalQuery(global);
    globalQuery.bindPrefix("ar", BaseNamespaceUri);
    const std::vector<xmlNodePtr> lists = globalQuery.elements("//ar:NotAnnotatedEntities");
    if (lists.empty()) {
        return;
    }
    xmlNodePtr target = lists.front();
    NotAnnotatedIndex index;
    for (xmlNodePtr entity : globalQuery.elements(kEntities)) {
        addEntity(index, entity);
    }
    XPathQuery addedQuery(added);
    addedQuery.bindPrefix("ar", BaseNamespaceUri);
    for (xmlNodePtr entity : addedQuery.elements(kEntities)) {
        if (index.joins(attributeOrEmpty(entity, "kind"), attributeOrEmpty(entity, "line"),
                        attributeOrEmpty(entity, "functionname"),
                        attributeOrEmpty(entity, "filename"))) {
            // xmlAddChild returns the copy, which is keyed so that a later duplicate in added is
            // refused.
            addEntity(index, xmlAddChild(target, xmlDocCopyNode(entity, global, 1)));
        }
    }
}
