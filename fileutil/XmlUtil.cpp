// Attribute setters and saving one element as a document of its own.
#include "XmlUtil.h"

#include "FileReplacement.h"
#include "PathUtil.h"
#include "TextEncoding.h"

#include <cstdio>
#include <functional>

#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>
#include <libxml/xpathInternals.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

int setAttributeText(xmlNodePtr element, const char* name, const char* value)
{
#ifdef _WIN32
    std::string utf8;
    if (!ansiToUtf8(value, utf8)) {
        return 0;
    }
    value = utf8.c_str();
#endif
    return xmlSetProp(element, BAD_CAST name, BAD_CAST value) != nullptr ? 1 : 0;
}

} // namespace

int setAttributeFromCString(xmlNodePtr element, const char* name, const char* value)
{
    if (value == nullptr) {
        return 0;
    }
    return setAttributeText(element, name, value);
}

int setAttribute(xmlNodePtr element, const char* name, const std::string& value)
{
    return setAttributeText(element, name, value.c_str());
}

int setBoolAttribute(xmlNodePtr element, const char* name, bool value)
{
    return setAttributeText(element, name, value ? "true" : "false");
}

int setUnsignedAttribute(xmlNodePtr element, const char* name, std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    return setAttributeText(element, name, text);
}

namespace {

// Runs save on a new version-1.0 document whose root is element, then puts element back where
// it was (same document, parent and position).
bool saveAsOwnDocument(xmlNodePtr element, const std::function<bool(xmlDocPtr)>& save)
{
    xmlDocPtr ownerDocument = element->doc;
    xmlNodePtr parent = element->parent;
    xmlNodePtr nextSibling = element->next;

    xmlDocPtr document = xmlNewDoc(BAD_CAST "1.0");
    xmlDocSetRootElement(document, element);
    const bool saved = save(document);
    xmlUnlinkNode(element);
    // Back to its own document before the temporary one is freed: element->doc must never point
    // at freed memory.
    xmlSetTreeDoc(element, ownerDocument);
    xmlFreeDoc(document);

    if (nextSibling != nullptr) {
        xmlAddPrevSibling(nextSibling, element);
    } else if (parent != nullptr) {
        xmlAddChild(parent, element);
    }
    return saved;
}

} // namespace

int saveNodeAsDocument(xmlNodePtr element, const char* path)
{
    const std::string target = normalizePath(path);
    if (isReadOnlyFile(target)) {
        return 0;
    }
    // Written beside the target and renamed over it: a save cut short (full disk, interruption)
    // leaves the data of earlier runs intact. On Windows the path stays in the ANSI code page:
    // the C run time and MoveFileExA take it so.
    return replaceFileQuietly(target,
                              [element](FILE* file) { return writeNodeAsDocument(element, file); });
}

bool writeNodeAsDocument(xmlNodePtr element, FILE* file)
{
    return saveAsOwnDocument(element, [file](xmlDocPtr document) {
        xmlOutputBufferPtr output = xmlOutputBufferCreateFile(file, nullptr);
        return output != nullptr && xmlSaveFormatFileTo(output, document, nullptr, 1) >= 0;
    });
}

bool isReadOnlyFile(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0;
}

XPathQuery::XPathQuery(xmlDocPtr document) : context_(xmlXPathNewContext(document)) {}

XPathQuery::~XPathQuery()
{
    xmlXPathFreeContext(context_);
}

bool XPathQuery::bindPrefix(const char* prefix, const char* uri)
{
    return context_ != nullptr && xmlXPathRegisterNs(context_, BAD_CAST prefix, BAD_CAST uri) == 0;
}

bool XPathQuery::selectElements(const char* expression, std::vector<xmlNodePtr>& elements)
{
    elements.clear();
    if (context_ == nullptr) {
        return false;
    }
    xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST expression, context_);
    if (result == nullptr) {
        return false;
    }
    if (result->type == XPATH_NODESET && result->nodesetval != nullptr) {
        const xmlNodeSetPtr nodes = result->nodesetval;
        elements.reserve(static_cast<size_t>(nodes->nodeNr));
        for (int i = 0; i < nodes->nodeNr; ++i) {
            if (nodes->nodeTab[i] != nullptr && nodes->nodeTab[i]->type == XML_ELEMENT_NODE) {
                elements.push_back(nodes->nodeTab[i]);
            }
        }
    }
    xmlXPathFreeObject(result);
    return true;
}

std::vector<xmlNodePtr> XPathQuery::elements(const std::string& expression)
{
    std::vector<xmlNodePtr> found;
    selectElements(expression.c_str(), found);
    return found;
}

std::vector<xmlNodePtr> selectXPathElements(xmlDocPtr document, const char* prefix, const char* uri,
                                            const char* expression)
{
    XPathQuery query(document);
    query.bindPrefix(prefix, uri);
    return query.elements(expression);
}
