/*
 * Creates libxml2 elements and namespace declarations, wrapping each new element in an XMLNode
 * that holds the shared handle of its namespace. addChild links the new element into this
 * element's tree before wrapping it. The attribute setters add properties through libxml2, writing
 * integers as decimal text.
 */
#include "XMLNode.h"

#include <cinttypes>
#include <cstdio>

#include "CoverageReportException.h"

namespace {

const xmlChar* xml(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

} // namespace

XMLNode::XMLNode(const std::string& name) : XMLNode(nullptr, name) {}

XMLNode::XMLNode(NamespaceHandle handle, const std::string& name)
    : xmlNode_(xmlNewNode(handle ? handle->ns : nullptr, xml(name))),
      namespaceHandle_(std::move(handle)) {}

NamespaceHandle XMLNode::createNamespace(const std::string& uri, const std::string& prefix) {
    xmlNsPtr ns = xmlNewNs(xmlNode_, xml(uri), xml(prefix));
    if (!ns)
        throw ECoverageReportException("Failed to create Namespace");
    // The handle shares the libxml2 namespace, which libxml2 keeps declared on this element.
    return std::make_shared<NamespaceCell>(NamespaceCell{ns});
}

void XMLNode::setNamespace(NamespaceHandle handle) {
    xmlSetNs(xmlNode_, handle ? handle->ns : nullptr);
    namespaceHandle_ = std::move(handle);
}

std::unique_ptr<XMLNode> XMLNode::addChild(NamespaceHandle handle, const std::string& name) {
    xmlNodePtr child = xmlNewNode(handle ? handle->ns : nullptr, xml(name));
    xmlAddChild(xmlNode_, child);
    // The wrapper does not own the child: libxml2 frees it with the tree.
    return std::unique_ptr<XMLNode>(new XMLNode(child, std::move(handle)));
}

std::unique_ptr<XMLNode> XMLNode::addChild(const std::string& name) {
    return addChild(nullptr, name);
}

void XMLNode::setAttribute(const std::string& name, const std::string& text) {
    xmlNewProp(xmlNode_, xml(name), xml(text));
}

void XMLNode::setAttribute(const std::string& name, int64_t value) {
    char text[32];
    // 32 bytes hold any int64_t in decimal, at most 20 characters including the sign.
    std::snprintf(text, sizeof text, "%" PRId64, value);
    xmlNewProp(xmlNode_, xml(name), reinterpret_cast<const xmlChar*>(text));
}
