// Small helpers the parts of srchtml share: element and name tests, numbers in text, and which
// goal statuses count as handled.
#ifndef GOALCOV_PLATFORM_SRCHTML_SRCHTML_COMMON_H
#define GOALCOV_PLATFORM_SRCHTML_SRCHTML_COMMON_H

#include <libxml/tree.h>

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

namespace srchtml {

inline bool isElement(xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

inline bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

inline void appendNumber(std::string& out, int number)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

inline bool isHandled(std::string_view status)
{
    return status == "reached" || status == "unreachable" || status == "unreachable(inf)";
}

} // namespace srchtml

#endif
