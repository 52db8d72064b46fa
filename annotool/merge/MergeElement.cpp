/*
 * Reads and writes attributes through whichever form the view holds, trying a document node first,
 * then a captured tree element, then a read-only start tag.
 */
#include "MergeElement.h"

std::string MergeElement::attribute(const char* name, bool* present) const
{
    if (node_ != nullptr) {
        std::string value;
        const bool found = readAttribute(node_, name, value);
        if (present != nullptr) {
            *present = found;
        }
        return value;
    }
    if (tree_ != nullptr) {
        return tree_->attribute(index_, name, present);
    }
    std::string_view value;
    const bool found = start_->attribute(name, value);
    if (present != nullptr) {
        *present = found;
    }
    return found ? std::string(value) : std::string();
}

void MergeElement::setAttribute(const char* name, const std::string& value)
{
    // The :: prefix calls the free function rather than this member. A start tag falls through
    // unchanged.
    if (node_ != nullptr) {
        ::setAttribute(node_, name, value);
    } else if (tree_ != nullptr) {
        tree_->setAttribute(index_, name, value);
    }
}
