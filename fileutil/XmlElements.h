// Why here: the tree reads annotool, reportgen and the front-end programs share, below their modes.
// General libxml2 tree reading: elements by local name, attribute text (with or without a
// default the document's DTD declares), and parsing a file.
#ifndef GOALCOV_FILEUTIL_XMLELEMENTS_H
#define GOALCOV_FILEUTIL_XMLELEMENTS_H

#include <string>

#include <libxml/tree.h>

// True for an element whose local name is exactly name (prefix and namespace not compared).
bool isElementNamed(xmlNodePtr node, const char* name);
// The first element child of parent named name, or null.
xmlNodePtr firstChildNamed(xmlNodePtr parent, const char* name);
// The next element sibling after node (node itself excluded), or null.
xmlNodePtr nextElement(xmlNodePtr node);
// The first element child, or null.
xmlNodePtr firstElement(xmlNodePtr parent);

// True when the attribute is present; value receives its text (emptied when absent).
bool readAttribute(xmlNodePtr element, const char* name, std::string& value);
// readAttribute, except that an attribute the element does not carry but for which the
// document's DTD declares a default reads as that default (readAttribute reads it as empty).
bool readAttributeWithDefault(xmlNodePtr element, const char* name, std::string& value);
// The attribute's text, empty when absent.
std::string attributeOrEmpty(xmlNodePtr element, const char* name);
// The attribute's text as readAttributeWithDefault reads it, empty when absent.
std::string attributeOrDefault(xmlNodePtr element, const char* name);

// Parses a file with the reader's default options; null when it cannot be read or parsed.
xmlDocPtr parseXmlFile(const std::string& path);
// Parses a file in full, allowing the large text and deep nesting of big global files.
xmlDocPtr parseLargeXmlFile(const std::string& path);

#endif
