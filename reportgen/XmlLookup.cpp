#include "XmlLookup.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "CoverageReportException.h"

namespace {

const xmlChar* xml(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

struct ContextFree {
    void operator()(xmlXPathContextPtr context) const { xmlXPathFreeContext(context); }
};
struct ObjectFree {
    void operator()(xmlXPathObjectPtr object) const { xmlXPathFreeObject(object); }
};

}  // namespace

std::vector<xmlNodePtr> selectElements(xmlDocPtr document, const char* prefix, const char* uri,
                                       const char* expression, NamespaceBinding binding) {
    std::unique_ptr<xmlXPathContext, ContextFree> context(xmlXPathNewContext(document));
    if (!context)
        throw ECoverageReportException("XPath problem");
    if (xmlXPathRegisterNs(context.get(), xml(prefix), xml(uri)) != 0) {
        if (binding == NamespaceBinding::Throw)
            throw ECoverageReportException("Error: unable to register NS with prefix");
        std::fputs("Error: unable to register NS with prefix", stderr);
    }
    std::unique_ptr<xmlXPathObject, ObjectFree> result(
        xmlXPathEvalExpression(xml(expression), context.get()));
    if (!result)
        throw ECoverageReportException("XPath problem");
    std::vector<xmlNodePtr> elements;
    if (result->type == XPATH_NODESET && result->nodesetval) {
        const xmlNodeSetPtr nodes = result->nodesetval;
        elements.reserve(nodes->nodeNr);
        for (int i = 0; i < nodes->nodeNr; ++i)
            if (nodes->nodeTab[i] && nodes->nodeTab[i]->type == XML_ELEMENT_NODE)
                elements.push_back(nodes->nodeTab[i]);
    }
    return elements;
}

bool attributeText(xmlNodePtr element, const char* name, std::string& text) {
    for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
        if (std::strcmp(reinterpret_cast<const char*>(attribute->name), name) != 0)
            continue;
        xmlNodePtr value = attribute->children;
        // The common case: one text node, read without a copy.
        if (value && !value->next && value->type == XML_TEXT_NODE) {
            text.assign(value->content ? reinterpret_cast<const char*>(value->content) : "");
            return true;
        }
        xmlChar* joined = xmlNodeListGetString(element->doc, value, 1);
        text.assign(joined ? reinterpret_cast<const char*>(joined) : "");
        xmlFree(joined);
        return true;
    }
    // Defaults from a document type declaration, as libxml2's own lookup finds them.
    if (element->doc && element->doc->intSubset) {
        xmlChar* value = xmlGetProp(element, xml(name));
        if (value) {
            text.assign(reinterpret_cast<const char*>(value));
            xmlFree(value);
            return true;
        }
    }
    return false;
}
