/*
 * Lets tests query a parsed XML or HTML file by XPath and compare XML texts in canonical form.
 * Each query method of XmlDocument builds a short-lived Evaluation, which makes an XPath context
 * on the owned document, registers every prefix bound so far, evaluates the expression, and frees
 * both context and result when the query returns. text and number wrap the expression in string()
 * or number() so the result is a scalar, while count, texts, names and attributeNames need a node
 * set. canonicalXml parses text from memory and dumps its C14N 1.0 form, and canonicalXmlFile
 * feeds it a file's whole content.
 */
#include "test_xml.h"

#include "test_files.h"

#include <stdexcept>

#include <libxml/HTMLparser.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace testsupport {

namespace {

// Owns one XPath context and one result for the length of a single query; copying is deleted so
// the destructor frees each exactly once.
class Evaluation
{
public:
    Evaluation(xmlDocPtr document, const std::vector<std::pair<std::string, std::string>>& prefixes,
               const std::string& expression)
    {
        // A file that did not parse leaves the document null, so every query on it throws here
        // before any context is made.
        if (document == nullptr) {
            throw std::runtime_error("no document for XPath " + expression);
        }
        context_ = xmlXPathNewContext(document);
        for (const auto& prefix : prefixes) {
            xmlXPathRegisterNs(context_, BAD_CAST prefix.first.c_str(),
                               BAD_CAST prefix.second.c_str());
        }
        object_ = xmlXPathEvalExpression(BAD_CAST expression.c_str(), context_);
        // A throwing constructor never runs the destructor, so the context made above must be
        // freed here or it would leak.
        if (object_ == nullptr) {
            xmlXPathFreeContext(context_);
            throw std::runtime_error("bad XPath expression " + expression);
        }
    }
    ~Evaluation()
    {
        xmlXPathFreeObject(object_);
        xmlXPathFreeContext(context_);
    }
    Evaluation(const Evaluation&) = delete;
    Evaluation& operator=(const Evaluation&) = delete;

    const xmlXPathObject& result() const { return *object_; }
    // The selected nodes; throws when the expression selects no node set.
    const xmlNodeSet* nodes(const std::string& expression) const
    {
        // nodesetval can be null when the set is empty, so callers read a null set as zero nodes.
        if (object_->type != XPATH_NODESET) {
            throw std::runtime_error("not a node set: " + expression);
        }
        return object_->nodesetval;
    }

private:
    xmlXPathContextPtr context_ = nullptr;
    xmlXPathObjectPtr object_ = nullptr;
};

} // namespace

// A file that cannot be read or parsed leaves document_ null without throwing; callers check ok()
// first. Parser errors and warnings are silenced and network access is refused.
XmlDocument::XmlDocument(const std::string& path, bool html)
    : document_(html ? htmlReadFile(path.c_str(), "UTF-8",
                                    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET)
                     : xmlReadFile(path.c_str(), nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING))
{
}

XmlDocument::~XmlDocument()
{
    xmlFreeDoc(document_);
}

void XmlDocument::bind(const std::string& prefix, const std::string& uri)
{
    prefixes_.emplace_back(prefix, uri);
}

int XmlDocument::count(const std::string& expression) const
{
    Evaluation e(document_, prefixes_, expression);
    const xmlNodeSet* nodes = e.nodes(expression);
    return nodes != nullptr ? nodes->nodeNr : 0;
}

std::string XmlDocument::text(const std::string& expression) const
{
    // Wrapping in string() makes the engine convert the result: a node set gives the string value
    // of its first node in document order, and an empty set gives "".
    Evaluation e(document_, prefixes_, "string(" + expression + ")");
    const xmlChar* value = e.result().stringval;
    return value != nullptr ? reinterpret_cast<const char*>(value) : "";
}

double XmlDocument::number(const std::string& expression) const
{
    // number() yields NaN for text that is not a number, e.g. "abc", so a comparison with any
    // expected value then fails.
    Evaluation e(document_, prefixes_, "number(" + expression + ")");
    return e.result().floatval;
}

std::vector<std::string> XmlDocument::texts(const std::string& expression) const
{
    Evaluation e(document_, prefixes_, expression);
    std::vector<std::string> values;
    const xmlNodeSet* nodes = e.nodes(expression);
    for (int i = 0; nodes != nullptr && i < nodes->nodeNr; ++i) {
        // xmlNodeGetContent returns a fresh copy (for an element, the concatenated text of its
        // descendants), freed on each pass.
        xmlChar* value = xmlNodeGetContent(nodes->nodeTab[i]);
        values.emplace_back(value != nullptr ? reinterpret_cast<const char*>(value) : "");
        xmlFree(value);
    }
    return values;
}

std::vector<std::string> XmlDocument::names(const std::string& expression) const
{
    Evaluation e(document_, prefixes_, expression);
    std::vector<std::string> names;
    const xmlNodeSet* nodes = e.nodes(expression);
    for (int i = 0; nodes != nullptr && i < nodes->nodeNr; ++i) {
        names.emplace_back(reinterpret_cast<const char*>(nodes->nodeTab[i]->name));
    }
    return names;
}

std::vector<std::string> XmlDocument::attributeNames(const std::string& expression) const
{
    Evaluation e(document_, prefixes_, expression);
    std::vector<std::string> names;
    const xmlNodeSet* nodes = e.nodes(expression);
    if (nodes == nullptr || nodes->nodeNr == 0) {
        return names;
    }
    // Only the first selected node's attribute list is walked; any further selected nodes are
    // ignored.
    for (xmlAttrPtr a = nodes->nodeTab[0]->properties; a != nullptr; a = a->next) {
        names.push_back(reinterpret_cast<const char*>(a->name));
    }
    return names;
}

std::string canonicalXml(const std::string& text)
{
    // XML_PARSE_NOBLANKS drops blank-only text nodes, so two texts that differ only in indentation
    // give the same canonical form.
    xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "memory.xml",
                                       nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NOERROR);
    if (document == nullptr) {
        return "";
    }
    xmlChar* canonical = nullptr;
    // A null node set canonicalises the whole document, and with_comments 0 leaves comments out; a
    // negative size means the dump failed, which gives "".
    const int size = xmlC14NDocDumpMemory(document, nullptr, XML_C14N_1_0, nullptr, 0, &canonical);
    std::string result = size >= 0 ? std::string(reinterpret_cast<char*>(canonical), size) : "";
    xmlFree(canonical);
    xmlFreeDoc(document);
    return result;
}

std::string canonicalXmlFile(const std::string& path)
{
    return canonicalXml(readFile(path));
}

} // namespace testsupport
