#include "NotInstrumentedMerge.h"

#include "FileUtil.h"
#include "PipelineXml.h"

#include <goalcov/xml_namespaces.h>

#include <string>
#include <vector>

using namespace pipeline;

namespace {

// An XPath string literal for any text: quotes of one kind go into a concat() of the other.
std::string xpathLiteral(const std::string& text)
{
    if (text.find('\'') == std::string::npos) {
        return "'" + text + "'";
    }
    if (text.find('"') == std::string::npos) {
        return "\"" + text + "\"";
    }
    std::string expression = "concat(";
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type quote = text.find('\'', start);
        expression += "'" + text.substr(start, quote - start) + "'";
        if (quote == std::string::npos) {
            break;
        }
        expression += ", \"'\", ";
        start = quote + 1;
    }
    return expression + ")";
}

bool isDuplicateEntity(XPathQuery& global, xmlNodePtr entity)
{
    const std::string query =
        "//ar:NotAnnotatedEntities/ar:NotAnnotatedEntity[@kind=" +
        xpathLiteral(attributeOrEmpty(entity, "kind")) +
        "][@line=" + xpathLiteral(attributeOrEmpty(entity, "line")) +
        "][@functionname=" + xpathLiteral(attributeOrEmpty(entity, "functionname")) + "]";
    const std::string name = baseName(attributeOrEmpty(entity, "filename"));
    for (xmlNodePtr match : global.elements(query)) {
        if (baseName(attributeOrEmpty(match, "filename")) == name) {
            return true;
        }
    }
    return false;
}

} // namespace

void mergeNotInstrumentedEntities(xmlDocPtr global, xmlDocPtr added)
{
    XPathQuery globalQuery(global);
    globalQuery.bindPrefix("ar", BaseNamespaceUri);
    const std::vector<xmlNodePtr> lists = globalQuery.elements("//ar:NotAnnotatedEntities");
    if (lists.empty()) {
        return;
    }
    xmlNodePtr target = lists.front();
    XPathQuery addedQuery(added);
    addedQuery.bindPrefix("ar", BaseNamespaceUri);
    for (xmlNodePtr entity :
         addedQuery.elements("//ar:NotAnnotatedEntities/ar:NotAnnotatedEntity")) {
        if (attributeOrEmpty(entity, "kind") != "FC") {
            continue;
        }
        if (!isDuplicateEntity(globalQuery, entity)) {
            xmlAddChild(target, xmlDocCopyNode(entity, global, 1));
        }
    }
}
