// Small helpers for the XML layer tests: parsing from text, serialising, reading node lists.
#ifndef GOALCOV_TESTS_SUPPORT_XMLLAYER_XML_TEST_UTIL_H
#define GOALCOV_TESTS_SUPPORT_XMLLAYER_XML_TEST_UTIL_H

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "listlib.h"
#include "test_text.h"

struct DocDeleter
{
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

inline DocPtr parse_xml(const std::string& text)
{
    return DocPtr(xmlReadMemory(text.data(), (int)text.size(), "test.xml", NULL, XML_PARSE_NONET));
}

// The element serialised without indentation, namespace declarations exactly where they are.
inline std::string dump(xmlNodePtr node)
{
    xmlBufferPtr buf = xmlBufferCreate();
    xmlNodeDump(buf, node->doc, node, 0, 0);
    std::string out((const char*)xmlBufferContent(buf));
    xmlBufferFree(buf);
    return out;
}

// A description of each node of a query result: "prefix:name" for elements, the node name
// otherwise, followed by "@id" when the node has an id attribute. Frees the list.
inline std::vector<std::string> describe(list_header* list)
{
    std::vector<std::string> out;
    for (list_iterator* it = list_first(list); it; it = it_next_FI(it)) {
        xmlNodePtr n = (xmlNodePtr)it_value_NC(it);
        std::string s;
        if (n->type == XML_ELEMENT_NODE && n->ns && n->ns->prefix)
            s = std::string((const char*)n->ns->prefix) + ":";
        s += n->name ? (const char*)n->name : "?";
        if (n->type == XML_ELEMENT_NODE) {
            xmlChar* id = xmlGetProp(n, (const xmlChar*)"id");
            if (id) {
                s += std::string("@") + (const char*)id;
                xmlFree(id);
            }
        }
        out.push_back(s);
    }
    list_free(list);
    return out;
}

// Takes a malloc'd string from the layer and frees it; null becomes "(null)".
inline std::string take(char* s)
{
    return testsupport::take(s, "(null)");
}

#endif
