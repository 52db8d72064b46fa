#include "PipelineXml.h"

#include "ErrorPrint.h"
#include "FileUtil.h"
#include "RunSettings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <libxml/parser.h>

namespace pipeline {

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
    xmlChar* text = xmlNodeListGetString(element->doc, attribute->children, 1);
    if (text != nullptr) {
        value = reinterpret_cast<const char*>(text);
        xmlFree(text);
    }
    return true;
}

// Calls found with each Info element of kind and the report copy name of each of its Positions.
template <typename Found> void visitReportNames(xmlNodePtr kind, Found found)
{
    for (xmlNodePtr info = firstElement(kind); info != nullptr; info = nextElement(info)) {
        if (!isElementNamed(info, "Info")) {
            continue;
        }
        for (xmlNodePtr position = firstElement(info); position != nullptr;
             position = nextElement(position)) {
            std::string name;
            if (isElementNamed(position, "Position") && readAttribute(position, "srcFile", name)) {
                found(info, name);
            }
        }
    }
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

bool canOpenForReading(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

xmlDocPtr parseXmlFile(const std::string& path)
{
    return xmlReadFile(path.c_str(), nullptr, 0);
}

xmlDocPtr parseLargeXmlFile(const std::string& path)
{
    return xmlReadFile(path.c_str(), nullptr, XML_PARSE_HUGE);
}

std::int32_t readDecimal(const char* text)
{
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t numberAfterPrefix(const std::string& id)
{
    if (id.size() <= 2) {
        return 0;
    }
    return readDecimal(id.c_str() + 2);
}

std::string fileInBaseFolder(const std::string& folder, const std::string& name)
{
    std::string path = getBaseDirectory() + "/";
    if (!folder.empty()) {
        path += normalizePath(folder);
    }
    if (path.back() != '/') {
        path += '/';
    }
    return normalizePath(path + name);
}

std::string baseName(const std::string& path)
{
    std::string folder = normalizePath(path);
    return splitLastComponent(folder, "/");
}

xmlNodePtr appendElement(xmlNodePtr parent, xmlNsPtr ns, const char* name)
{
    xmlNodePtr element = xmlNewNode(ns, BAD_CAST name);
    if (parent != nullptr) {
        xmlAddChild(parent, element);
    }
    return element;
}

void setAttribute(xmlNodePtr element, const char* name, const std::string& value)
{
    setAttributeFromString(element, name, &value);
}

int saveDataFile(xmlNodePtr element, const std::string& path)
{
    if (saveNodeAsDocument(element, path.c_str()) != 1) {
        return printErrorWithPath("Failed to write data file ", path);
    }
    return 0;
}

void reportWriteFailure(const std::string& path)
{
    printErrorWithPath("Failed to write file ", path);
}

void collectTypeNames(xmlNodePtr definitions, std::set<std::string>& names)
{
    for (xmlNodePtr type = firstElement(definitions); type != nullptr; type = nextElement(type)) {
        if (isElementNamed(type, "TypeDefinition")) {
            names.insert(attributeOrEmpty(type, "name"));
        }
    }
}

void collectReportNames(xmlNodePtr kind, std::set<std::string>& names)
{
    visitReportNames(kind, [&names](xmlNodePtr, const std::string& name) { names.insert(name); });
}

void collectUnitSources(xmlNodePtr kind, std::map<std::string, std::set<std::string>>& sources)
{
    visitReportNames(kind, [&sources](xmlNodePtr info, const std::string& name) {
        std::string source;
        if (readAttribute(info, "srcFile", source)) {
            sources[name].insert(source);
        }
    });
}

void removeElement(xmlNodePtr element)
{
    xmlNodePtr before = element->prev;
    if (before != nullptr && xmlIsBlankNode(before)) {
        xmlUnlinkNode(before);
        xmlFreeNode(before);
    }
    xmlUnlinkNode(element);
    xmlFreeNode(element);
}

} // namespace pipeline
