// Why here: files too big for a tree are read as events by annotool, reportgen and srchtml.
// Reads a whole XML file as SAX2 events without building nodes, and silently: a reader that is
// not sure to see what the tree or reader road sees (a document type, an entity or a processing
// instruction, a defaulted attribute, an undeclared prefix, any libxml2 message) gives up, and
// its caller takes its old road, which prints the messages as ever.
#ifndef GOALCOV_SUPPORT_XMLSTREAM_XMLSAXREADER_H
#define GOALCOV_SUPPORT_XMLSTREAM_XMLSAXREADER_H

#include <libxml/parser.h>

#include <cstring>
#include <string>
#include <string_view>

// One start tag as the parser reports it. Names are libxml2's interned strings; attribute
// values arrive decoded (character references and the predefined entities replaced).
struct SaxElement
{
    const xmlChar* local;
    const xmlChar* prefix; // null without one
    const xmlChar* uri;    // null outside any namespace
    int namespaceCount;
    const xmlChar** namespaces; // prefix, URI pairs in declaration order
    int attributeCount;
    const xmlChar** attributes; // local, prefix, URI, value, value end per attribute
    const xmlChar* version;     // the document's version (the parser's "1.0" without a declaration)
    int standalone;             // -1 without a standalone declaration

    // The value of the first attribute named local in any namespace, as xmlGetProp finds it on
    // the tree; false, value unchanged, when there is none.
    bool attribute(const char* local, std::string_view& value) const
    {
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar* const* entry = attributes + 5 * i;
            if (std::strcmp(reinterpret_cast<const char*>(entry[0]), local) == 0) {
                value = std::string_view(reinterpret_cast<const char*>(entry[3]),
                                         static_cast<std::size_t>(entry[4] - entry[3]));
                return true;
            }
        }
        return false;
    }

    // The value of the attribute named local outside any namespace, as XPath's @local finds it;
    // false, value unchanged, when there is none.
    bool attributeWithoutNamespace(const char* local, std::string_view& value) const
    {
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar* const* entry = attributes + 5 * i;
            if (!entry[2] && std::strcmp(reinterpret_cast<const char*>(entry[0]), local) == 0) {
                value = std::string_view(reinterpret_cast<const char*>(entry[3]),
                                         static_cast<std::size_t>(entry[4] - entry[3]));
                return true;
            }
        }
        return false;
    }
};

class SaxContent
{
public:
    virtual ~SaxContent() = default;
    // Each returns false to give up the reading; an exception gives it up too, never passing
    // through libxml2.
    virtual bool startElement(const SaxElement& element) = 0;
    virtual bool endElement() = 0;
    // Character data. next is where the input goes on right after text, when text stands in the
    // input as it is (no reference decoded, no line end rewritten); else null.
    virtual bool characters(std::string_view text, const xmlChar* next) = 0;
    // A comment or a CDATA section.
    virtual bool otherNode() = 0;
    // False when characters is never to be called: the parser then hands over no text at all,
    // which spares a call for every blank between two tags.
    virtual bool readsText() const { return true; }
};

// Whether the tree road's parser, which drops blanks between elements, drops this text: a piece
// of blanks that ends at a line end or at a tag, unless it ends at the end tag of an element
// without children (openHasChild: the open element has one). text and next as characters gives
// them; a null next (text not as it stands in the input) is never dropped.
bool isDroppedBlank(std::string_view text, const xmlChar* next, bool openHasChild);

// Parses the regular file at path (read by the parser in small pieces); true when the whole
// document was read, with its root, well-formed, without any libxml2 message and without content
// giving up. False (also for a folder, an empty or unreadable file, or a compressed one) leaves
// nothing printed; what content got is then to be discarded.
bool readSaxDocument(const std::string& path, SaxContent& content);

#endif
