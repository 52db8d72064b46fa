#include "XmlLookup.h"

#include <cstdio>
#include <cstring>

#include "CoverageReportException.h"
#include "XmlUtil.h"

namespace {

const xmlChar* xml(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

} // namespace

std::vector<xmlNodePtr> selectElements(xmlDocPtr document, const char* prefix, const char* uri,
                                       const char* expression, NamespaceBinding binding) {
    XPathQuery query(document);
    if (!query.valid())
        throw ECoverageReportException("XPath problem");
    if (!query.bindPrefix(prefix, uri)) {
        if (binding == NamespaceBinding::Throw)
            throw ECoverageReportException("Error: unable to register NS with prefix");
        std::fputs("Error: unable to register NS with prefix", stderr);
    }
    std::vector<xmlNodePtr> elements;
    if (!query.selectElements(expression, elements))
        throw ECoverageReportException("XPath problem");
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
