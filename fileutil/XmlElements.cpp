#include "XmlElements.h"

#include <cstring>

#include <libxml/parser.h>

bool isElementNamed(xmlNodePtr node, const char* name)
{
    return node != nullptr && node->type == XML_ELEMENT_NODE && node->name != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

xmlNodePtr firstElement(xmlNodePtr parent)
{
    if (parent == nullptr) {
        return nullptr;
    }
    for (xmlNodePtr child = parent->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            return child;
        }
    }
    return nullptr;
}

xmlNodePtr nextElement(xmlNodePtr node)
{
    for (xmlNodePtr next = node->next; next != nullptr; next = next->next) {
        if (next->type == XML_ELEMENT_NODE) {
            return next;
        }
    }
    return nullptr;
}

xmlNodePtr firstChildNamed(xmlNodePtr parent, const char* name)
{
    for (xmlNodePtr child = firstElement(parent); child != nullptr; child = nextElement(child)) {
        if (isElementNamed(child, name)) {
            return child;
        }
    }
    return nullptr;
}

namespace {

// readAttribute and readAttributeWithDefault: the same lookup, but a default that the document's
// DTD declares is read as its value only by the latter (the former reads it as empty).
bool readAttributeText(xmlNodePtr element, const char* name, bool declaredDefault,
                       std::string& value)
{
    value.clear();
    // Attributes are written without prefix; a prefixed one of the same local name counts too.
    xmlAttrPtr attribute = xmlHasProp(element, BAD_CAST name);
    if (attribute == nullptr) {
        return false;
    }
    if (attribute->type == XML_ATTRIBUTE_DECL) {
        const auto* declaration = reinterpret_cast<const xmlAttribute*>(attribute);
        if (declaredDefault && declaration->defaultValue != nullptr) {
            value = reinterpret_cast<const char*>(declaration->defaultValue);
        }
        return true;
    }
    xmlNodePtr text = attribute->children;
    // The common case, one text node, is read without a joined copy: the large readers read many.
    if (text != nullptr && text->next == nullptr && text->type == XML_TEXT_NODE) {
        if (text->content != nullptr) {
            value = reinterpret_cast<const char*>(text->content);
        }
        return true;
    }
    xmlChar* joined = xmlNodeListGetString(element->doc, text, 1);
    if (joined != nullptr) {
        value = reinterpret_cast<const char*>(joined);
        xmlFree(joined);
    }
    return true;
}

} // namespace

bool readAttribute(xmlNodePtr element, const char* name, std::string& value)
{
    return readAttributeText(element, name, false, value);
}

bool readAttributeWithDefault(xmlNodePtr element, const char* name, std::string& value)
{
    return readAttributeText(element, name, true, value);
}

std::string attributeOrEmpty(xmlNodePtr element, const char* name)
{
    std::string value;
    readAttribute(element, name, value);
    return value;
}

std::string attributeOrDefault(xmlNodePtr element, const char* name)
{
    std::string value;
    readAttributeWithDefault(element, name, value);
    return value;
}

xmlDocPtr parseXmlFile(const std::string& path)
{
    return xmlReadFile(path.c_str(), nullptr, 0);
}

xmlDocPtr parseLargeXmlFile(const std::string& path)
{
    return xmlReadFile(path.c_str(), nullptr, XML_PARSE_HUGE);
}
