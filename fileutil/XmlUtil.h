// Why here: the tree writes every program shares, Windows builds included.
// libxml2 helpers: attribute setters, saving an element as a document, freeing documents, the
// elements an XPath expression selects.
#ifndef GOALCOV_FILEUTIL_XMLUTIL_H
#define GOALCOV_FILEUTIL_XMLUTIL_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <libxml/tree.h>
#include <libxml/xpath.h>

// Attribute setters: create or replace the attribute. 0 when the value is missing (element left
// unchanged) or no memory is left, else 1.
int setAttributeFromCString(xmlNodePtr element, const char* name, const char* value);
int setAttribute(xmlNodePtr element, const char* name, const std::string& value);
int setBoolAttribute(xmlNodePtr element, const char* name, bool value);
int setUnsignedAttribute(xmlNodePtr element, const char* name, std::uint32_t value);

// Saves element as the root of a new indented XML document (version "1.0") at path, replacing
// the file in one step (temporary file beside it, then a rename), so a failed save leaves the old
// file whole. 0 when the save fails or the file exists and is not writable, else 1. The element
// is put back where it was (same document, parent and position) after the save, so ownership does
// not change: a document's root is freed with its document, a free-standing element by the caller.
int saveNodeAsDocument(xmlNodePtr element, const char* path);
// Writes element to file as saveNodeAsDocument saves it, for a caller that replaces the file its
// own way. False when a write fails.
bool writeNodeAsDocument(xmlNodePtr element, FILE* file);
// True when the file at path exists and the user made it read-only: the saves leave it as it is.
bool isReadOnlyFile(const std::string& path);

// A libxml2 document that frees itself on every road out of a function.
struct XmlDocFree
{
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

// An XPath evaluation context on one document, for the elements of one expression after another.
class XPathQuery
{
public:
    explicit XPathQuery(xmlDocPtr document);
    ~XPathQuery();
    XPathQuery(const XPathQuery&) = delete;
    XPathQuery& operator=(const XPathQuery&) = delete;

    // False when no context could be made (no memory left); nothing can be selected then.
    bool valid() const { return context_ != nullptr; }
    // Binds prefix to uri for the expressions to come. False when the binding is refused (an
    // empty prefix, no memory left); expressions using the prefix then fail.
    bool bindPrefix(const char* prefix, const char* uri);
    // Fills elements with the element nodes that expression selects, in document order; other
    // nodes of the result are passed over. False, with elements empty, when the expression
    // cannot be evaluated (libxml2 prints why).
    bool selectElements(const char* expression, std::vector<xmlNodePtr>& elements);
    // selectElements for a caller to whom an expression that cannot be evaluated selects nothing.
    std::vector<xmlNodePtr> elements(const std::string& expression);

private:
    xmlXPathContextPtr context_;
};

// The element nodes that expression selects in document, with prefix bound to uri; none when
// the expression cannot be evaluated.
std::vector<xmlNodePtr> selectXPathElements(xmlDocPtr document, const char* prefix, const char* uri,
                                            const char* expression);

#endif
