#include "GlobalFileAppend.h"

#include "AppendJournal.h"
#include "PipelineXml.h"

#include "FileUtil.h"

#include <goalcov/xml_namespaces.h>

#include <libxml/xmlsave.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace pipeline;

namespace {

std::string qualifiedName(xmlNodePtr node)
{
    std::string name = reinterpret_cast<const char*>(node->name);
    if (node->ns != nullptr && node->ns->prefix != nullptr) {
        return reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
    }
    return name;
}

// True when every TypeDefinition of the unit's Definitions elements is known already, so the
// in-memory merge would add none (and the Definitions near the top of the file stay as they are).
bool typesKnown(xmlNodePtr unitRoot, const GlobalFileIndex& index)
{
    for (xmlNodePtr child = firstElement(unitRoot); child != nullptr; child = nextElement(child)) {
        if (!isElementNamed(child, "Definitions")) {
            continue;
        }
        for (xmlNodePtr type = firstElement(child); type != nullptr; type = nextElement(type)) {
            if (isElementNamed(type, "TypeDefinition") &&
                index.typeNames.count(attributeOrEmpty(type, "name")) == 0) {
                return false;
            }
        }
    }
    return true;
}

std::int32_t highestInfoUid(xmlNodePtr kind, std::int32_t counter)
{
    for (xmlNodePtr info = firstElement(kind); info != nullptr; info = nextElement(info)) {
        std::string uid;
        if (isElementNamed(info, "Info") && readAttribute(info, "uid", uid) && uid.size() > 2) {
            counter = std::max(counter, numberAfterPrefix(uid));
        }
    }
    return counter;
}

// The highest "ss" number of the databank's Subsystem elements below node, node included.
std::int32_t highestSubsystem(xmlNodePtr node, std::int32_t counter)
{
    std::vector<xmlNodePtr> pending(1, node);
    while (!pending.empty()) {
        xmlNodePtr current = pending.back();
        pending.pop_back();
        if (current->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (isElementNamed(current, "Subsystem") && current->ns != nullptr &&
            std::strcmp(reinterpret_cast<const char*>(current->ns->href),
                        AnalysisDatabankNamespaceUri) == 0) {
            std::string id;
            if (readAttribute(current, "id", id)) {
                counter = std::max(counter, numberAfterPrefix(id));
            }
        }
        for (xmlNodePtr child = current->children; child != nullptr; child = child->next) {
            pending.push_back(child);
        }
    }
    return counter;
}

bool holdsElementNamed(xmlNodePtr node, const char* name)
{
    std::vector<xmlNodePtr> pending(1, node);
    while (!pending.empty()) {
        xmlNodePtr current = pending.back();
        pending.pop_back();
        if (isElementNamed(current, name)) {
            return true;
        }
        for (xmlNodePtr child = current->children; child != nullptr; child = child->next) {
            pending.push_back(child);
        }
    }
    return false;
}

int countChildrenNamed(xmlNodePtr parent, const char* name)
{
    int count = 0;
    for (xmlNodePtr child = firstElement(parent); child != nullptr; child = nextElement(child)) {
        count += isElementNamed(child, name) ? 1 : 0;
    }
    return count;
}

xmlNodePtr lastElement(xmlNodePtr parent)
{
    xmlNodePtr last = nullptr;
    for (xmlNodePtr child = firstElement(parent); child != nullptr; child = nextElement(child)) {
        last = child;
    }
    return last;
}

// True when node holds a text child: libxml2 then writes everything below it unindented, the
// way a file that was parsed with its blanks is saved again.
bool holdsText(xmlNodePtr node)
{
    for (xmlNodePtr child = node != nullptr ? node->children : nullptr; child != nullptr;
         child = child->next) {
        if (child->type == XML_TEXT_NODE) {
            return true;
        }
    }
    return false;
}

// Appends node as the in-memory merge writes it into a parsed global file: copied into a document
// without encoding (its namespaces declared on the copy, non-ASCII written as character
// references) and saved unindented.
bool appendAsMerged(std::string& text, xmlNodePtr node)
{
    XmlDocPtr scratch(xmlNewDoc(BAD_CAST "1.0"));
    xmlNodePtr copy = scratch ? xmlDocCopyNode(node, scratch.get(), 1) : nullptr;
    xmlBufferPtr buffer = copy != nullptr ? xmlBufferCreate() : nullptr;
    xmlSaveCtxtPtr save = buffer != nullptr ? xmlSaveToBuffer(buffer, nullptr, 0) : nullptr;
    bool done = false;
    if (save != nullptr) {
        done = xmlSaveTree(save, copy) >= 0;
        done = xmlSaveClose(save) >= 0 && done;
        if (done) {
            text.append(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                        static_cast<std::size_t>(xmlBufferLength(buffer)));
        }
    }
    if (buffer != nullptr) {
        xmlBufferFree(buffer);
    }
    xmlFreeNode(copy);
    return done;
}

} // namespace

GlobalFileIndex indexAnnotation(xmlDocPtr document)
{
    GlobalFileIndex index;
    xmlNodePtr root = xmlDocGetRootElement(document);
    if (root == nullptr) {
        return index;
    }
    index.rootName = qualifiedName(root);
    for (xmlNodePtr child = firstElement(root); child != nullptr; child = nextElement(child)) {
        if (isElementNamed(child, "TestCases")) {
            for (xmlNodePtr kind = firstElement(child); kind != nullptr; kind = nextElement(kind)) {
                index.maxNumber = highestInfoUid(kind, index.maxNumber);
                collectReportNames(kind, index.unitReports);
                collectUnitSources(kind, index.unitSources);
            }
        }
    }
    xmlNodePtr definitions = firstChildNamed(root, "Definitions");
    collectTypeNames(definitions, index.typeNames);
    xmlNodePtr last = lastElement(root);
    // An empty list is saved self-closed, without the end tag that new items go before.
    index.appendable = definitions != nullptr && isElementNamed(last, "TestCases") &&
                       last->children != nullptr && countChildrenNamed(root, "TestCases") == 1 &&
                       holdsText(root) && holdsText(last);
    if (index.appendable) {
        index.containerName = qualifiedName(last);
    }
    return index;
}

GlobalFileIndex indexDatabank(xmlDocPtr document)
{
    GlobalFileIndex index;
    xmlNodePtr root = xmlDocGetRootElement(document);
    if (root == nullptr) {
        return index;
    }
    index.rootName = qualifiedName(root);
    index.maxNumber = highestSubsystem(root, 0);
    xmlNodePtr definitions = firstChildNamed(root, "Definitions");
    collectTypeNames(definitions, index.typeNames);
    xmlNodePtr data = lastElement(root);
    if (definitions == nullptr || !isElementNamed(data, "Data") ||
        countChildrenNamed(root, "Data") != 1 || countChildrenNamed(data, "TestCases") != 1) {
        return index;
    }
    xmlNodePtr items = firstChildNamed(data, "TestCases");
    if (items->children == nullptr || !holdsText(root) || !holdsText(data) || !holdsText(items)) {
        return index;
    }
    for (xmlNodePtr after = nextElement(items); after != nullptr; after = nextElement(after)) {
        if (holdsElementNamed(after, "TestCases")) {
            return index;
        }
    }
    index.appendable = true;
    index.containerName = qualifiedName(data);
    index.itemListName = qualifiedName(items);
    return index;
}

Splice appendAnnotationInPlace(const std::string& globalPath, GlobalFileIndex& index,
                               xmlDocPtr unit)
{
    xmlNodePtr unitRoot = xmlDocGetRootElement(unit);
    if (!index.appendable || unitRoot == nullptr || !typesKnown(unitRoot, index)) {
        return Splice::Untouched;
    }
    std::string items;
    std::int32_t highest = index.maxNumber;
    std::set<std::string> reports = index.unitReports;
    std::map<std::string, std::set<std::string>> sources = index.unitSources;
    for (xmlNodePtr child = firstElement(unitRoot); child != nullptr; child = nextElement(child)) {
        if (!isElementNamed(child, "TestCases")) {
            continue;
        }
        for (xmlNodePtr kind = firstElement(child); kind != nullptr; kind = nextElement(kind)) {
            if (!appendAsMerged(items, kind)) {
                return Splice::Untouched;
            }
            highest = highestInfoUid(kind, highest);
            collectReportNames(kind, reports);
            collectUnitSources(kind, sources);
        }
    }
    const Splice spliced = spliceBeforeEndTags(globalPath, index, std::string(), items);
    if (spliced == Splice::Done) {
        index.maxNumber = highest;
        index.unitReports.swap(reports);
        index.unitSources.swap(sources);
    }
    return spliced;
}

Splice appendDatabankInPlace(const std::string& globalPath, GlobalFileIndex& index, xmlDocPtr unit)
{
    xmlNodePtr unitRoot = xmlDocGetRootElement(unit);
    if (!index.appendable || unitRoot == nullptr || !typesKnown(unitRoot, index)) {
        return Splice::Untouched;
    }
    std::string items;
    std::string subsystems;
    std::int32_t highest = index.maxNumber;
    for (xmlNodePtr child = firstElement(unitRoot); child != nullptr; child = nextElement(child)) {
        if (!isElementNamed(child, "Data")) {
            continue;
        }
        for (xmlNodePtr part = firstElement(child); part != nullptr; part = nextElement(part)) {
            if (isElementNamed(part, "Subsystem")) {
                // The item list must stay the last TestCases of the file for the next splice.
                if (holdsElementNamed(part, "TestCases") || !appendAsMerged(subsystems, part)) {
                    return Splice::Untouched;
                }
                highest = highestSubsystem(part, highest);
            } else if (isElementNamed(part, "TestCases")) {
                for (xmlNodePtr item = firstElement(part); item != nullptr;
                     item = nextElement(item)) {
                    if (!appendAsMerged(items, item)) {
                        return Splice::Untouched;
                    }
                    highest = highestSubsystem(item, highest);
                }
            }
        }
    }
    const Splice spliced = spliceBeforeEndTags(globalPath, index, items, subsystems);
    if (spliced == Splice::Done) {
        index.maxNumber = highest;
    }
    return spliced;
}

int settleAppend(Splice spliced, const std::string& globalPath, const GlobalFileIndex& index)
{
    if (spliced == Splice::RecordLeft) {
        return -1;
    }
    if (spliced == Splice::Untouched) {
        return 1;
    }
    writeGlobalFileIndex(globalPath, index);
    return 0;
}
