// Attribute setters and saving one element as a document of its own.
#include "FileUtil.h"

#include <cstdio>
#include <functional>

#include <libxml/tree.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
// Values arrive in the ANSI code page; libxml2 wants UTF-8.
bool toUtf8(const char* text, std::string& utf8)
{
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (wideLength <= 0) {
        return false;
    }
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], wideLength);
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return false;
    }
    std::string converted(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &converted[0], length, nullptr, nullptr);
    converted.resize(static_cast<size_t>(length) - 1);
    utf8.swap(converted);
    return true;
}
#endif

int setAttributeText(xmlNodePtr element, const char* name, const char* value)
{
#ifdef _WIN32
    std::string utf8;
    if (!toUtf8(value, utf8)) {
        return 0;
    }
    value = utf8.c_str();
#endif
    return xmlSetProp(element, BAD_CAST name, BAD_CAST value) != nullptr ? 1 : 0;
}

// Saves element as the root of a new version-1.0 document with save, then puts it back where it
// was (same document, parent and position), so ownership does not change.
bool saveAsRootOfNewDocument(xmlNodePtr element, const std::function<bool(xmlDocPtr)>& save)
{
    xmlDocPtr ownerDocument = element->doc;
    xmlNodePtr parent = element->parent;
    xmlNodePtr nextSibling = element->next;

    xmlDocPtr document = xmlNewDoc(BAD_CAST "1.0");
    xmlDocSetRootElement(document, element);
    // A save cut short (full disk) must not pass for a written file.
    const bool saved = save(document);
    xmlUnlinkNode(element);
    xmlFreeDoc(document);

    xmlSetTreeDoc(element, ownerDocument);
    if (nextSibling != nullptr) {
        xmlAddPrevSibling(nextSibling, element);
    } else if (parent != nullptr) {
        xmlAddChild(parent, element);
    }
    return saved;
}

}  // namespace

int setAttributeFromCString(xmlNodePtr element, const char* name, const char* value)
{
    if (value == nullptr) {
        return 0;
    }
    return setAttributeText(element, name, value);
}

int setAttributeFromString(xmlNodePtr element, const char* name, const std::string* value)
{
    if (value == nullptr) {
        return 0;
    }
    return setAttributeText(element, name, value->c_str());
}

int setBoolAttribute(xmlNodePtr element, const char* name, bool value)
{
    return setAttributeText(element, name, value ? "true" : "false");
}

int setUnsignedAttribute(xmlNodePtr element, const char* name, std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    return setAttributeText(element, name, text);
}

int saveNodeAsDocument(xmlNodePtr element, const char* path)
{
    std::string target = normalizePath(path);
#ifdef _WIN32
    FILE* probe = std::fopen(target.c_str(), "w");
#else
    FILE* probe = std::fopen(target.c_str(), "wb");
#endif
    if (probe == nullptr) {
        return 0;
    }
    std::fclose(probe);
#ifdef _WIN32
    std::string utf8;
    if (toUtf8(target.c_str(), utf8)) {
        target = utf8;
    }
#endif

    const bool saved = saveAsRootOfNewDocument(element, [&target](xmlDocPtr document) {
        return xmlSaveFormatFile(target.c_str(), document, 1) >= 0;
    });
    return saved ? 1 : 0;
}

#ifndef _WIN32
int saveNodeAsDocumentAtomic(xmlNodePtr element, const std::string& path)
{
    return replaceFileAtomically(normalizePath(path), [element](FILE* file) {
        return saveAsRootOfNewDocument(element, [file](xmlDocPtr document) {
            return xmlDocFormatDump(file, document, 1) >= 0;
        });
    });
}
#endif
