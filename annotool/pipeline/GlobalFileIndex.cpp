#include "GlobalFileIndex.h"

#include "PipelineXml.h"

#include <goalcov/xml_namespaces.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace pipeline;

namespace {

const char* const kIndexHeader = "goalcov-index 1";

std::string indexPath(const std::string& globalPath)
{
    return globalPath + ".idx";
}

std::string qualifiedName(xmlNodePtr node)
{
    std::string name = reinterpret_cast<const char*>(node->name);
    if (node->ns != nullptr && node->ns->prefix != nullptr) {
        return reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
    }
    return name;
}

std::string rootNamespaces(xmlNodePtr root)
{
    std::string text;
    for (xmlNsPtr ns = root->nsDef; ns != nullptr; ns = ns->next) {
        text += ns->prefix != nullptr ? reinterpret_cast<const char*>(ns->prefix) : "";
        text += "=";
        text += ns->href != nullptr ? reinterpret_cast<const char*>(ns->href) : "";
        text += "\n";
    }
    return text;
}

std::string fileIdentity(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return std::string();
    }
    std::ostringstream text;
    text << "file " << info.st_size << ' ' << info.st_mtim.tv_sec << ' ' << info.st_mtim.tv_nsec << ' '
         << info.st_ino;
    return text.str();
}

void collectTypeNames(xmlNodePtr definitions, std::set<std::string>& names)
{
    for (xmlNodePtr type = firstElement(definitions); type != nullptr; type = nextElement(type)) {
        if (isElementNamed(type, "TypeDefinition")) {
            names.insert(attributeOrEmpty(type, "name"));
        }
    }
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
            if (isElementNamed(type, "TypeDefinition") && index.typeNames.count(attributeOrEmpty(type, "name")) == 0) {
                return false;
            }
        }
    }
    return true;
}

bool declaredFor(xmlNsPtr ns, xmlNodePtr from, xmlNodePtr top, xmlNodePtr root)
{
    for (xmlNodePtr node = from; node != nullptr; node = node->parent) {
        for (xmlNsPtr def = node->nsDef; def != nullptr; def = def->next) {
            if (def == ns) {
                return true;
            }
        }
        if (node == top) {
            break;
        }
    }
    for (xmlNsPtr def = root->nsDef; def != nullptr; def = def->next) {
        if (def == ns) {
            return true;
        }
    }
    return false;
}

// Every namespace that the subtree uses is declared inside it or on the unit's root (where the
// global file declares the same), so its text means the same inside the global file.
bool namespacesCarried(xmlNodePtr top, xmlNodePtr root)
{
    std::vector<xmlNodePtr> pending(1, top);
    while (!pending.empty()) {
        xmlNodePtr node = pending.back();
        pending.pop_back();
        if (node->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (node->ns != nullptr && !declaredFor(node->ns, node, top, root)) {
            return false;
        }
        for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
            if (attribute->ns != nullptr && !declaredFor(attribute->ns, node, top, root)) {
                return false;
            }
        }
        for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
            pending.push_back(child);
        }
    }
    return true;
}

bool appendSerialized(std::string& text, xmlDocPtr document, xmlNodePtr node, int level)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    if (buffer == nullptr) {
        return false;
    }
    const int written = xmlNodeDump(buffer, document, node, level, 1);
    if (written >= 0) {
        text += "\n";
        text.append(static_cast<std::size_t>(level) * 2, ' ');
        text.append(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<std::size_t>(xmlBufferLength(buffer)));
    }
    xmlBufferFree(buffer);
    return written >= 0;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Strips blanks before end, then expects tag to end there; returns the tag's start or npos.
std::size_t endTagBefore(const std::string& text, std::size_t end, const std::string& tag)
{
    while (end > 0 && isBlank(text[end - 1])) {
        --end;
    }
    if (end < tag.size() || text.compare(end - tag.size(), tag.size(), tag) != 0) {
        return std::string::npos;
    }
    return end - tag.size();
}

bool readRange(FILE* file, long long from, std::size_t length, std::string& text)
{
    text.assign(length, '\0');
    if (fseeko(file, static_cast<off_t>(from), SEEK_SET) != 0) {
        return false;
    }
    return length == 0 || std::fread(&text[0], 1, length, file) == length;
}

long long fileSize(FILE* file)
{
    if (fseeko(file, 0, SEEK_END) != 0) {
        return -1;
    }
    return static_cast<long long>(ftello(file));
}

// The offset after the last non-blank character before at (blanks between elements are
// rewritten, so the file keeps its indentation).
std::size_t afterLastText(const std::string& text, std::size_t at)
{
    while (at > 0 && isBlank(text[at - 1])) {
        --at;
    }
    return at;
}

// Replaces everything from offset to the end of the file with text.
bool rewriteTail(FILE* file, long long offset, const std::string& text)
{
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0 ||
        std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0) {
        return false;
    }
    return ftruncate(fileno(file), static_cast<off_t>(offset + static_cast<long long>(text.size()))) == 0;
}

// rewriteTail with the old tail put back when the new one cannot be written whole (a full disk),
// so that the caller can fall back to the in-memory merge on an intact file.
bool replaceTail(FILE* file, long long offset, const std::string& oldTail, const std::string& newTail)
{
    if (rewriteTail(file, offset, newTail)) {
        return true;
    }
    std::clearerr(file);
    rewriteTail(file, offset, oldTail);
    return false;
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
            std::strcmp(reinterpret_cast<const char*>(current->ns->href), AnalysisDatabankNamespaceUri) == 0) {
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

}  // namespace

bool readGlobalFileIndex(const std::string& globalPath, GlobalFileIndex& index)
{
    std::ifstream in(indexPath(globalPath));
    std::string line;
    if (!in || !std::getline(in, line) || line != kIndexHeader || !std::getline(in, line)) {
        return false;
    }
    const std::string identity = fileIdentity(globalPath);
    if (identity.empty() || line != identity) {
        return false;
    }
    GlobalFileIndex read;
    while (std::getline(in, line)) {
        const std::string::size_type blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        const std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        if (key == "max") {
            read.maxNumber = readDecimal(value.c_str());
        } else if (key == "appendable") {
            read.appendable = value == "1";
        } else if (key == "root") {
            read.rootName = value;
        } else if (key == "container") {
            read.containerName = value;
        } else if (key == "items") {
            read.itemListName = value;
        } else if (key == "ns") {
            read.namespaces += value + "\n";
        } else if (key == "type") {
            read.typeNames.insert(value);
        }
    }
    index = read;
    return true;
}

void removeGlobalFileIndex(const std::string& globalPath)
{
    std::remove(indexPath(globalPath).c_str());
}

void writeGlobalFileIndex(const std::string& globalPath, const GlobalFileIndex& index)
{
    const std::string identity = fileIdentity(globalPath);
    bool representable = !identity.empty();
    for (const std::string& name : index.typeNames) {
        representable = representable && name.find_first_of("\r\n") == std::string::npos;
    }
    std::ofstream out;
    if (representable) {
        out.open(indexPath(globalPath), std::ios::trunc);
    }
    if (!out) {
        removeGlobalFileIndex(globalPath);
        return;
    }
    out << kIndexHeader << '\n' << identity << '\n';
    out << "max " << index.maxNumber << '\n';
    out << "appendable " << (index.appendable ? 1 : 0) << '\n';
    out << "root " << index.rootName << '\n';
    out << "container " << index.containerName << '\n';
    out << "items " << index.itemListName << '\n';
    std::istringstream namespaces(index.namespaces);
    std::string line;
    while (std::getline(namespaces, line)) {
        out << "ns " << line << '\n';
    }
    for (const std::string& name : index.typeNames) {
        out << "type " << name << '\n';
    }
    out.close();
    if (!out) {
        removeGlobalFileIndex(globalPath);
    }
}

GlobalFileIndex indexAnnotation(xmlDocPtr document)
{
    GlobalFileIndex index;
    xmlNodePtr root = xmlDocGetRootElement(document);
    if (root == nullptr) {
        return index;
    }
    index.rootName = qualifiedName(root);
    index.namespaces = rootNamespaces(root);
    for (xmlNodePtr child = firstElement(root); child != nullptr; child = nextElement(child)) {
        if (isElementNamed(child, "TestCases")) {
            for (xmlNodePtr kind = firstElement(child); kind != nullptr; kind = nextElement(kind)) {
                index.maxNumber = highestInfoUid(kind, index.maxNumber);
            }
        }
    }
    xmlNodePtr definitions = firstChildNamed(root, "Definitions");
    collectTypeNames(definitions, index.typeNames);
    xmlNodePtr last = lastElement(root);
    // An empty list is saved self-closed, without the end tag that new items go before.
    index.appendable = definitions != nullptr && isElementNamed(last, "TestCases") && last->children != nullptr &&
                       countChildrenNamed(root, "TestCases") == 1;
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
    index.namespaces = rootNamespaces(root);
    index.maxNumber = highestSubsystem(root, 0);
    xmlNodePtr definitions = firstChildNamed(root, "Definitions");
    collectTypeNames(definitions, index.typeNames);
    xmlNodePtr data = lastElement(root);
    if (definitions == nullptr || !isElementNamed(data, "Data") || countChildrenNamed(root, "Data") != 1 ||
        countChildrenNamed(data, "TestCases") != 1) {
        return index;
    }
    xmlNodePtr items = firstChildNamed(data, "TestCases");
    if (items->children == nullptr) {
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

// A unit can be appended in place only when the global file takes appends and the unit brings no
// namespace layout or type definition the global file does not already have.
static bool unitFitsIndex(const GlobalFileIndex& index, xmlNodePtr unitRoot)
{
    return index.appendable && unitRoot != nullptr && rootNamespaces(unitRoot) == index.namespaces &&
           typesKnown(unitRoot, index);
}

bool appendAnnotationInPlace(const std::string& globalPath, GlobalFileIndex& index, xmlDocPtr unit)
{
    xmlNodePtr unitRoot = xmlDocGetRootElement(unit);
    if (!unitFitsIndex(index, unitRoot)) {
        return false;
    }
    std::string items;
    std::int32_t highest = index.maxNumber;
    for (xmlNodePtr child = firstElement(unitRoot); child != nullptr; child = nextElement(child)) {
        if (!isElementNamed(child, "TestCases")) {
            continue;
        }
        for (xmlNodePtr kind = firstElement(child); kind != nullptr; kind = nextElement(kind)) {
            if (!namespacesCarried(kind, unitRoot) || !appendSerialized(items, unit, kind, 2)) {
                return false;
            }
            highest = highestInfoUid(kind, highest);
        }
    }
    FILE* file = std::fopen(globalPath.c_str(), "r+b");
    if (file == nullptr) {
        return false;
    }
    const std::string rootEnd = "</" + index.rootName + ">";
    const std::string listEnd = "</" + index.containerName + ">";
    const long long size = fileSize(file);
    const long long start = std::max(0LL, size - 4096);
    std::string tail;
    bool done = false;
    if (size >= 0 && readRange(file, start, static_cast<std::size_t>(size - start), tail)) {
        const std::size_t rootAt = endTagBefore(tail, tail.size(), rootEnd);
        const std::size_t listAt = rootAt == std::string::npos ? rootAt : endTagBefore(tail, rootAt, listEnd);
        if (listAt != std::string::npos) {
            const std::size_t at = afterLastText(tail, listAt);
            done = replaceTail(file, start + static_cast<long long>(at), tail.substr(at),
                               items + "\n  " + listEnd + "\n" + rootEnd + "\n");
        }
    }
    std::fclose(file);
    if (done) {
        index.maxNumber = highest;
    }
    return done;
}

bool appendDatabankInPlace(const std::string& globalPath, GlobalFileIndex& index, xmlDocPtr unit)
{
    xmlNodePtr unitRoot = xmlDocGetRootElement(unit);
    if (!unitFitsIndex(index, unitRoot)) {
        return false;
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
                if (holdsElementNamed(part, "TestCases") || !namespacesCarried(part, unitRoot) ||
                    !appendSerialized(subsystems, unit, part, 2)) {
                    return false;
                }
                highest = highestSubsystem(part, highest);
            } else if (isElementNamed(part, "TestCases")) {
                for (xmlNodePtr item = firstElement(part); item != nullptr; item = nextElement(item)) {
                    if (!namespacesCarried(item, unitRoot) || !appendSerialized(items, unit, item, 3)) {
                        return false;
                    }
                    highest = highestSubsystem(item, highest);
                }
            }
        }
    }
    FILE* file = std::fopen(globalPath.c_str(), "r+b");
    if (file == nullptr) {
        return false;
    }
    const std::string rootEnd = "</" + index.rootName + ">";
    const std::string dataEnd = "</" + index.containerName + ">";
    const std::string itemsEnd = "</" + index.itemListName + ">";
    const long long size = fileSize(file);
    bool done = false;
    // The item list closes before the subsystems of later units; read back until its end tag.
    for (long long chunk = 1 << 20; size >= 0; chunk *= 4) {
        const long long start = std::max(0LL, size - chunk);
        std::string tail;
        if (!readRange(file, start, static_cast<std::size_t>(size - start), tail)) {
            break;
        }
        const std::size_t rootAt = endTagBefore(tail, tail.size(), rootEnd);
        const std::size_t dataAt = rootAt == std::string::npos ? rootAt : endTagBefore(tail, rootAt, dataEnd);
        if (dataAt == std::string::npos) {
            break;
        }
        const std::size_t itemsAt = tail.rfind(itemsEnd, dataAt);
        if (itemsAt != std::string::npos) {
            const std::size_t from = itemsAt + itemsEnd.size();
            const std::string between = tail.substr(from, afterLastText(tail, dataAt) - from);
            const std::size_t at = afterLastText(tail, itemsAt);
            done = replaceTail(file, start + static_cast<long long>(at), tail.substr(at),
                               items + "\n    " + itemsEnd + between + subsystems + "\n  " + dataEnd + "\n" + rootEnd + "\n");
            break;
        }
        if (start == 0) {
            break;
        }
    }
    std::fclose(file);
    if (done) {
        index.maxNumber = highest;
    }
    return done;
}
