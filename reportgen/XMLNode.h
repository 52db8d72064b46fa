// Thin wrapper over a libxml2 element for writing the report. The element belongs to its tree;
// the wrapper owns only itself.
#ifndef GOALCOV_REPORTGEN_XMLNODE_H
#define GOALCOV_REPORTGEN_XMLNODE_H

#include <cstdint>
#include <memory>
#include <string>

#include <libxml/tree.h>

// A namespace declaration shared by every element created or placed with it.
struct NamespaceCell {
    xmlNsPtr ns;
};
using NamespaceHandle = std::shared_ptr<NamespaceCell>;

class XMLNode {
public:
    // A new element, not yet in a tree; in the handle's namespace when a handle is given.
    explicit XMLNode(const std::string& name);
    XMLNode(NamespaceHandle handle, const std::string& name);
    virtual ~XMLNode() = default;
    XMLNode(const XMLNode&) = delete;
    XMLNode& operator=(const XMLNode&) = delete;

    // Declares the namespace on this element (without putting the element into it); throws
    // ECoverageReportException("Failed to create Namespace") when libxml2 refuses.
    NamespaceHandle createNamespace(const std::string& uri, const std::string& prefix);
    void setNamespace(NamespaceHandle handle);

    // Appends a new last child, in the handle's namespace or in none.
    std::unique_ptr<XMLNode> addChild(NamespaceHandle handle, const std::string& name);
    std::unique_ptr<XMLNode> addChild(const std::string& name);

    // Always adds, even when an attribute of the name exists already.
    void setAttribute(const std::string& name, const std::string& text);
    void setAttribute(const std::string& name, int64_t value);

    NamespaceHandle namespaceHandle() const { return namespaceHandle_; }
    xmlNodePtr xmlNode() const { return xmlNode_; }

private:
    XMLNode(xmlNodePtr node, NamespaceHandle handle)
        : xmlNode_(node), namespaceHandle_(std::move(handle)) {}

    xmlNodePtr xmlNode_;
    NamespaceHandle namespaceHandle_;
};

#endif
