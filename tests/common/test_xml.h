// XPath looks at XML (or HTML) files for the tests.
#ifndef GOALCOV_TESTS_COMMON_TEST_XML_H
#define GOALCOV_TESTS_COMMON_TEST_XML_H

#include <libxml/tree.h>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A parsed file; XPath expressions see the prefixes bound with bind(). Every look throws
// std::runtime_error on a document that did not parse or an expression that does not.
class XmlDocument
{
public:
    // html parses with the HTML parser, for rendered pages.
    explicit XmlDocument(const std::string& path, bool html = false);
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    bool ok() const { return document_ != nullptr; }
    void bind(const std::string& prefix, const std::string& uri);
    // Number of nodes the expression selects; throws when it does not select nodes.
    int count(const std::string& expression) const;
    // string() of the expression's result.
    std::string text(const std::string& expression) const;
    // number() of the expression's result; NaN when it is no number.
    double number(const std::string& expression) const;
    // String values of the selected nodes, in document order.
    std::vector<std::string> texts(const std::string& expression) const;
    // Names of the selected nodes (elements or attributes, without prefix), in document order.
    std::vector<std::string> names(const std::string& expression) const;
    // Names of the attributes of the first selected element, in document order.
    std::vector<std::string> attributeNames(const std::string& expression) const;

private:
    xmlDocPtr document_ = nullptr;
    std::vector<std::pair<std::string, std::string>> prefixes_;
};

// Canonical form of an XML text with blank-only text nodes dropped; "" when it does not parse.
std::string canonicalXml(const std::string& text);
// The same for a file's content; "" when it cannot be read or does not parse.
std::string canonicalXmlFile(const std::string& path);

} // namespace testsupport

#endif
