#include "NotInstrumentedMerge.h"

#include "PipelineXml.h"

#include <goalcov/xml_namespaces.h>

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <string>
#include <vector>

using namespace pipeline;

namespace {

class XPathQuery
{
public:
    explicit XPathQuery(xmlDocPtr document) : context_(xmlXPathNewContext(document))
    {
        xmlXPathRegisterNs(context_, BAD_CAST "ar", BAD_CAST BaseNamespaceUri);
    }
    ~XPathQuery()
    {
        xmlXPathFreeObject(result_);
        xmlXPathFreeContext(context_);
    }
    XPathQuery(const XPathQuery&) = delete;
    XPathQuery& operator=(const XPathQuery&) = delete;

    // The elements found, in document order.
    std::vector<xmlNodePtr> elements(const std::string& expression)
    {
        xmlXPathFreeObject(result_);
        result_ = xmlXPathEvalExpression(BAD_CAST expression.c_str(), context_);
        std::vector<xmlNodePtr> found;
        if (result_ != nullptr && result_->nodesetval != nullptr) {
            for (int i = 0; i < result_->nodesetval->nodeNr; ++i) {
                found.push_back(result_->nodesetval->nodeTab[i]);
            }
        }
        return found;
    }

private:
    xmlXPathContextPtr context_;
    xmlXPathObjectPtr result_ = nullptr;
};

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
        if (match->type == XML_ELEMENT_NODE &&
            baseName(attributeOrEmpty(match, "filename")) == name) {
            return true;
        }
    }
    return false;
}

} // namespace

void mergeNotInstrumentedEntities(xmlDocPtr global, xmlDocPtr added)
{
    XPathQuery globalQuery(global);
    const std::vector<xmlNodePtr> lists = globalQuery.elements("//ar:NotAnnotatedEntities");
    if (lists.empty() || lists.front()->type != XML_ELEMENT_NODE) {
        return;
    }
    xmlNodePtr target = lists.front();
    XPathQuery addedQuery(added);
    for (xmlNodePtr entity :
         addedQuery.elements("//ar:NotAnnotatedEntities/ar:NotAnnotatedEntity")) {
        if (entity->type != XML_ELEMENT_NODE || attributeOrEmpty(entity, "kind") != "FC") {
            continue;
        }
        if (!isDuplicateEntity(globalQuery, entity)) {
            xmlAddChild(target, xmlDocCopyNode(entity, global, 1));
        }
    }
}
