/*
 * Helpers shared by the pipeline's XML handling: a readability probe, number parsing for ids,
 * paths under the base directory, and element creation, saving and removal. The collectors of
 * report names and unit sources both go through visitReportNames, which uses forEachInfo to hand
 * each Info's Position srcFile values to a callback. collectReportNames keeps just the names,
 * while collectUnitSources maps each name to the Info's own srcFile. readDecimal clamps numbers to
 * 32 bits, and numberAfterPrefix and highestItemUid build on it.
 */
#include "PipelineXml.h"

#include "ErrorPrint.h"
#include "FileUtil.h"
#include "RunSettings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <libxml/parser.h>

namespace pipeline {

namespace {

// Calls found with each Info element of kind and the report copy name of each of its Positions.
template <typename Found> void visitReportNames(xmlNodePtr kind, Found found)
{
    forEachInfo(kind, [&found](xmlNodePtr info) {
        for (xmlNodePtr position = firstElement(info); position != nullptr;
             position = nextElement(position)) {
            std::string name;
            if (isElementNamed(position, "Position") && readAttribute(position, "srcFile", name)) {
                found(info, name);
            }
        }
    });
}

} // namespace

bool canOpenForReading(const std::string& path)
{
    // Only reports whether fopen succeeds at this moment; the file is closed at once.
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

std::int32_t readDecimal(const char* text)
{
    // Where long is 64-bit, "3000000000" reads as 3000000000 and is clamped to INT32_MAX;
    // "-3000000000" becomes INT32_MIN.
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
    // The first two characters are skipped unread: "ab42" gives 42, and "ab" or "a" give 0.
    if (id.size() <= 2) {
        return 0;
    }
    return readDecimal(id.c_str() + 2);
}

std::int32_t highestItemUid(xmlNodePtr item, std::int32_t counter)
{
    forEachInfo(item, [&counter](xmlNodePtr info) {
        std::string uid;
        // A uid whose tail has no digits reads 0, so it cannot raise a counter that starts at 0 or
        // above.
        if (readAttribute(info, "uid", uid) && uid.size() > 2) {
            counter = std::max(counter, numberAfterPrefix(uid));
        }
    });
    return counter;
}

std::string fileInBaseFolder(const std::string& folder, const std::string& name)
{
    // An empty folder gives B + "/" + name. A "/" is added only when the path lacks one, and the
    // whole result is normalized again.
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
    // Without a parent, the new node is attached nowhere and the caller must attach or free it.
    xmlNodePtr element = xmlNewNode(ns, BAD_CAST name);
    if (parent != nullptr) {
        xmlAddChild(parent, element);
    }
    return element;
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
    // Only the single blank node directly before element goes, so its indentation is removed while
    // the text after it stays.
    xmlNodePtr before = element->prev;
    if (before != nullptr && xmlIsBlankNode(before)) {
        xmlUnlinkNode(before);
        xmlFreeNode(before);
    }
    xmlUnlinkNode(element);
    xmlFreeNode(element);
}

} // namespace pipeline
