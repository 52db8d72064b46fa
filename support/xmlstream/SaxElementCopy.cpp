/*
 * Writes the start of a SAX element through an XmlStreamWriter: the qualified name first, then
 * each namespace declaration as an xmlns or xmlns:prefix attribute, stopping with false at the
 * first declaration isCopiedDeclaration refuses. qualifiedName reuses one caller buffer, so each
 * view it returns lasts only until its next call.
 */
#include "SaxElementCopy.h"

#include <cstring>

bool isPlainNamespaceName(const xmlChar* uri)
{
    if (uri == nullptr || *uri == 0) {
        return false;
    }
    for (const xmlChar* c = uri; *c != 0; ++c) {
        if (*c < 0x20 || *c >= 0x7F || *c == '"' || *c == '<' || *c == '>' || *c == '&') {
            return false;
        }
    }
    return true;
}

bool isCopiedDeclaration(const xmlChar* prefix, const xmlChar* uri)
{
    return isPlainNamespaceName(uri) &&
           (prefix == nullptr || std::strcmp(reinterpret_cast<const char*>(prefix), "xml") != 0);
}

std::string_view qualifiedName(const xmlChar* prefix, const xmlChar* local, std::string& buffer)
{
    if (prefix == nullptr) {
        return reinterpret_cast<const char*>(local);
    }
    buffer.assign(reinterpret_cast<const char*>(prefix));
    buffer += ':';
    buffer += reinterpret_cast<const char*>(local);
    return buffer;
}

bool startElementCopy(XmlStreamWriter& writer, const SaxElement& element, std::string& buffer)
{
    writer.startElement(qualifiedName(element.prefix, element.local, buffer));
    for (int i = 0; i < element.namespaceCount; ++i) {
        // namespaces holds pairs: entry 2*i is the prefix, null for the default namespace, and
        // 2*i+1 the URI.
        const xmlChar* prefix = element.namespaces[2 * i];
        const xmlChar* uri = element.namespaces[2 * i + 1];
        if (!isCopiedDeclaration(prefix, uri)) {
            return false;
        }
        // A prefixed declaration becomes xmlns:prefix; the default one passes a null prefix and
        // local xmlns, giving plain xmlns. Example: prefix p, URI u writes xmlns:p="u".
        writer.attribute(qualifiedName(prefix != nullptr ? BAD_CAST "xmlns" : nullptr,
                                       prefix != nullptr ? prefix : BAD_CAST "xmlns", buffer),
                         reinterpret_cast<const char*>(uri));
    }
    return true;
}
