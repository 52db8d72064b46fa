// An element as either road of the merge holds it: a node of a parsed document (tree road), an
// element of a later folder captured while it is read, or a start tag of the first folder's
// reading (stream road). The merge's rules (MergeRules.h) read and change elements through this
// view only, so that both roads merge by the same rules.
#ifndef GOALCOV_ANNOTOOL_MERGE_MERGEELEMENT_H
#define GOALCOV_ANNOTOOL_MERGE_MERGEELEMENT_H

#include "MergedStreams.h"
#include "PipelineXml.h"
#include "XmlSaxReader.h"

#include <cstring>
#include <string>
#include <string_view>

#include <libxml/tree.h>

class MergeElement
{
public:
    explicit MergeElement(xmlNodePtr node) : node_(node) {}
    MergeElement(CapturedTree& tree, int index) : tree_(&tree), index_(index) {}
    // A start tag: read only (no children, no changes).
    explicit MergeElement(const SaxElement& element) : start_(&element) {}

    std::string_view local() const
    {
        if (node_ != nullptr) {
            return reinterpret_cast<const char*>(node_->name);
        }
        if (tree_ != nullptr) {
            return (*tree_)[index_].local;
        }
        return reinterpret_cast<const char*>(start_->local);
    }
    bool named(const char* name) const { return local() == name; }
    bool inNamespace(const char* uri) const
    {
        if (node_ != nullptr) {
            return node_->ns != nullptr && node_->ns->href != nullptr &&
                   std::strcmp(reinterpret_cast<const char*>(node_->ns->href), uri) == 0;
        }
        if (tree_ != nullptr) {
            return (*tree_)[index_].hasUri && (*tree_)[index_].uri == uri;
        }
        return start_->uri != nullptr &&
               std::strcmp(reinterpret_cast<const char*>(start_->uri), uri) == 0;
    }
    // The attribute's text found by local name in any namespace, "" when absent; present tells
    // which.
    std::string attribute(const char* name, bool* present = nullptr) const;
    // Replaces the attribute's text, or adds the attribute. Not for a start tag.
    void setAttribute(const char* name, const std::string& value);

    // The element children whose local name is name, in document order. Not for a start tag.
    template <typename Visit> void forChildren(const char* name, Visit visit) const
    {
        if (node_ != nullptr) {
            for (xmlNodePtr child = firstElement(node_); child != nullptr;
                 child = nextElement(child)) {
                if (isElementNamed(child, name)) {
                    visit(MergeElement(child));
                }
            }
        } else if (tree_ != nullptr) {
            for (int child : (*tree_)[index_].children) {
                if ((*tree_)[child].local == name) {
                    visit(MergeElement(*tree_, child));
                }
            }
        }
    }
    // Every element child, in document order. Not for a start tag.
    template <typename Visit> void forChildren(Visit visit) const
    {
        if (node_ != nullptr) {
            for (xmlNodePtr child = firstElement(node_); child != nullptr;
                 child = nextElement(child)) {
                visit(MergeElement(child));
            }
        } else if (tree_ != nullptr) {
            for (int child : (*tree_)[index_].children) {
                visit(MergeElement(*tree_, child));
            }
        }
    }

private:
    xmlNodePtr node_ = nullptr;
    CapturedTree* tree_ = nullptr;
    int index_ = 0;
    const SaxElement* start_ = nullptr;
};

#endif
