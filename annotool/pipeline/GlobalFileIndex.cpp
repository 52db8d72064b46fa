#include "GlobalFileIndex.h"

#include "PipelineXml.h"

#include "ErrorPrint.h"

#include <goalcov/xml_namespaces.h>

#include "FileUtil.h"

#include <libxml/xmlsave.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pipeline;

namespace {

// Version 2 added the report copy names of the annotated units.
const char* const kIndexHeader = "goalcov-index 2";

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

// True when node holds a text child: libxml2 then writes everything below it unindented, the
// way a file that was parsed with its blanks is saved again.
bool holdsText(xmlNodePtr node)
{
    for (xmlNodePtr child = node != nullptr ? node->children : nullptr; child != nullptr; child = child->next) {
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


bool readAt(int descriptor, off_t from, std::size_t length, std::string& text)
{
    text.assign(length, '\0');
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(descriptor, &text[done], length - done, from + static_cast<off_t>(done));
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAt(int descriptor, off_t at, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = pwrite(descriptor, text.data() + done, text.size() - done, at + static_cast<off_t>(done));
        if (put <= 0) {
            if (put < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// The record of an in-place append under way: the offset and the old bytes from there on, so
// that a process stopped in the middle of the write leaves a file that can be put back.
std::string undoPath(const std::string& globalPath)
{
    return globalPath + ".undo";
}

const char* const kUndoHeader = "goalcov-undo 1\n";

// Puts the old tail back: cuts the file at offset, then writes it with plain writes.
bool restoreTail(int descriptor, off_t offset, const std::string& oldTail)
{
    return ftruncate(descriptor, offset) == 0 && writeAt(descriptor, offset, oldTail);
}

// Replaces the file's bytes from offset on with newTail. The space is reserved first, so a full
// disk fails before anything is overwritten; should the write fail all the same, the old tail is
// put back. restored tells whether the file is as it was after a failure.
bool replaceTail(int descriptor, off_t offset, const std::string& oldTail, const std::string& newTail,
                 bool& restored)
{
    const off_t oldSize = offset + static_cast<off_t>(oldTail.size());
    const off_t newSize = offset + static_cast<off_t>(newTail.size());
    restored = true;
    if (newSize > oldSize && posix_fallocate(descriptor, oldSize, newSize - oldSize) != 0) {
        restored = ftruncate(descriptor, oldSize) == 0;
        return false;
    }
    if (writeAt(descriptor, offset, newTail) && ftruncate(descriptor, newSize) == 0) {
        return true;
    }
    restored = restoreTail(descriptor, offset, oldTail);
    return false;
}

// Splices new elements into the global file in place, with the bytes the in-memory merge writes:
// listItems right before the item list's end tag (when index names one), containerItems right
// before the end tag of the container that closes the root. False, file unchanged, when the file
// does not end the way index says.
bool spliceBeforeEndTags(const std::string& globalPath, const GlobalFileIndex& index, const std::string& listItems,
                         const std::string& containerItems)
{
    const int descriptor = open(globalPath.c_str(), O_RDWR);
    if (descriptor < 0) {
        return false;
    }
    struct stat info;
    const std::string rootEnd = "</" + index.rootName + ">";
    const std::string containerEnd = "</" + index.containerName + ">";
    const std::string listEnd = "</" + index.itemListName + ">";
    const bool withList = !index.itemListName.empty();
    const off_t size = fstat(descriptor, &info) == 0 ? info.st_size : -1;
    bool done = false;
    // A databank's item list closes before the subsystems of later units: read back until its
    // end tag shows.
    for (off_t chunk = 1 << 16; size >= 0; chunk *= 4) {
        const off_t start = std::max<off_t>(0, size - chunk);
        std::string tail;
        if (!readAt(descriptor, start, static_cast<std::size_t>(size - start), tail)) {
            break;
        }
        const std::size_t rootAt = endTagBefore(tail, tail.size(), rootEnd);
        const std::size_t containerAt = rootAt == std::string::npos ? rootAt : endTagBefore(tail, rootAt, containerEnd);
        if (containerAt == std::string::npos) {
            break;
        }
        const std::size_t listAt = withList ? tail.rfind(listEnd, containerAt) : containerAt;
        if (listAt != std::string::npos) {
            const std::string newTail = listItems + tail.substr(listAt, containerAt - listAt) + containerItems +
                                        tail.substr(containerAt);
            const off_t offset = start + static_cast<off_t>(listAt);
            const std::string oldTail = tail.substr(listAt);
            const std::string record = kUndoHeader + std::to_string(static_cast<long long>(offset)) + "\n" + oldTail;
            if (!replaceFileQuietly(undoPath(globalPath), [&record](FILE* file) {
                    return std::fwrite(record.data(), 1, record.size(), file) == record.size();
                })) {
                break;
            }
            bool restored = true;
            done = replaceTail(descriptor, offset, oldTail, newTail, restored);
            // Kept when the file could not be put back: the next run tries again.
            if (done || restored) {
                std::remove(undoPath(globalPath).c_str());
            } else {
                printError("Failed to restore the end of file " + globalPath + " after a failed write");
            }
            break;
        }
        if (start == 0) {
            break;
        }
    }
    done = close(descriptor) == 0 && done;
    return done;
}

}  // namespace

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
    for (xmlNodePtr info = firstElement(kind); info != nullptr; info = nextElement(info)) {
        if (!isElementNamed(info, "Info")) {
            continue;
        }
        for (xmlNodePtr position = firstElement(info); position != nullptr; position = nextElement(position)) {
            std::string name;
            if (isElementNamed(position, "Position") && readAttribute(position, "srcFile", name)) {
                names.insert(name);
            }
        }
    }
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
        } else if (key == "type") {
            read.typeNames.insert(value);
        } else if (key == "unit") {
            read.unitReports.insert(value);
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
    for (const std::set<std::string>* names : {&index.typeNames, &index.unitReports}) {
        for (const std::string& name : *names) {
            representable = representable && name.find_first_of("\r\n") == std::string::npos;
        }
    }
    std::ostringstream out;
    out << kIndexHeader << '\n' << identity << '\n';
    out << "max " << index.maxNumber << '\n';
    out << "appendable " << (index.appendable ? 1 : 0) << '\n';
    out << "root " << index.rootName << '\n';
    out << "container " << index.containerName << '\n';
    out << "items " << index.itemListName << '\n';
    for (const std::string& name : index.typeNames) {
        out << "type " << name << '\n';
    }
    for (const std::string& name : index.unitReports) {
        out << "unit " << name << '\n';
    }
    const std::string text = out.str();
    // A summary that cannot be written whole is no summary: the next unit parses the file.
    if (!representable || !replaceFileQuietly(indexPath(globalPath), [&text](FILE* file) {
            return std::fwrite(text.data(), 1, text.size(), file) == text.size();
        })) {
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
    for (xmlNodePtr child = firstElement(root); child != nullptr; child = nextElement(child)) {
        if (isElementNamed(child, "TestCases")) {
            for (xmlNodePtr kind = firstElement(child); kind != nullptr; kind = nextElement(kind)) {
                index.maxNumber = highestInfoUid(kind, index.maxNumber);
                collectReportNames(kind, index.unitReports);
            }
        }
    }
    xmlNodePtr definitions = firstChildNamed(root, "Definitions");
    collectTypeNames(definitions, index.typeNames);
    xmlNodePtr last = lastElement(root);
    // An empty list is saved self-closed, without the end tag that new items go before.
    index.appendable = definitions != nullptr && isElementNamed(last, "TestCases") && last->children != nullptr &&
                       countChildrenNamed(root, "TestCases") == 1 && holdsText(root) && holdsText(last);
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
    if (definitions == nullptr || !isElementNamed(data, "Data") || countChildrenNamed(root, "Data") != 1 ||
        countChildrenNamed(data, "TestCases") != 1) {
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

bool appendAnnotationInPlace(const std::string& globalPath, GlobalFileIndex& index, xmlDocPtr unit)
{
    xmlNodePtr unitRoot = xmlDocGetRootElement(unit);
    if (!index.appendable || unitRoot == nullptr || !typesKnown(unitRoot, index)) {
        return false;
    }
    std::string items;
    std::int32_t highest = index.maxNumber;
    std::set<std::string> reports = index.unitReports;
    for (xmlNodePtr child = firstElement(unitRoot); child != nullptr; child = nextElement(child)) {
        if (!isElementNamed(child, "TestCases")) {
            continue;
        }
        for (xmlNodePtr kind = firstElement(child); kind != nullptr; kind = nextElement(kind)) {
            if (!appendAsMerged(items, kind)) {
                return false;
            }
            highest = highestInfoUid(kind, highest);
            collectReportNames(kind, reports);
        }
    }
    if (!spliceBeforeEndTags(globalPath, index, std::string(), items)) {
        return false;
    }
    index.maxNumber = highest;
    index.unitReports.swap(reports);
    return true;
}

bool appendDatabankInPlace(const std::string& globalPath, GlobalFileIndex& index, xmlDocPtr unit)
{
    xmlNodePtr unitRoot = xmlDocGetRootElement(unit);
    if (!index.appendable || unitRoot == nullptr || !typesKnown(unitRoot, index)) {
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
                // The item list must stay the last TestCases of the file for the next splice.
                if (holdsElementNamed(part, "TestCases") || !appendAsMerged(subsystems, part)) {
                    return false;
                }
                highest = highestSubsystem(part, highest);
            } else if (isElementNamed(part, "TestCases")) {
                for (xmlNodePtr item = firstElement(part); item != nullptr; item = nextElement(item)) {
                    if (!appendAsMerged(items, item)) {
                        return false;
                    }
                    highest = highestSubsystem(item, highest);
                }
            }
        }
    }
    if (!spliceBeforeEndTags(globalPath, index, items, subsystems)) {
        return false;
    }
    index.maxNumber = highest;
    return true;
}

void finishInterruptedAppend(const std::string& globalPath)
{
    std::ifstream in(undoPath(globalPath), std::ios::binary);
    if (!in) {
        return;
    }
    const std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t header = std::strlen(kUndoHeader);
    const std::size_t lineEnd = record.find('\n', header);
    if (record.compare(0, header, kUndoHeader) != 0 || lineEnd == std::string::npos) {
        std::remove(undoPath(globalPath).c_str());
        return;
    }
    const off_t offset = static_cast<off_t>(std::strtoll(record.c_str() + header, nullptr, 10));
    const int descriptor = open(globalPath.c_str(), O_RDWR);
    struct stat info;
    bool restored = descriptor >= 0 && fstat(descriptor, &info) == 0 && offset <= info.st_size &&
                    restoreTail(descriptor, offset, record.substr(lineEnd + 1));
    if (descriptor >= 0) {
        restored = close(descriptor) == 0 && restored;
    }
    if (restored) {
        removeGlobalFileIndex(globalPath);
        std::remove(undoPath(globalPath).c_str());
    } else {
        printError("Failed to restore the end of file " + globalPath + " after an interrupted write");
    }
}
