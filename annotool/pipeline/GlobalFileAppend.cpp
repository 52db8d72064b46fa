#include "GlobalFileAppend.h"

#include "AppendJournal.h"
#include "FileRanges.h"
#include "PipelineXml.h"

#include "FileDescriptor.h"
#include "FileUtil.h"

#include <goalcov/xml_namespaces.h>

#include <libxml/xmlsave.h>

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <utility>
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

// The length of the blanks right before offset at in the file (the text an element there is
// indented by); -1 when it cannot be read or runs further back than a line of indent would.
off_t blanksBefore(const std::string& globalPath, off_t at)
{
    const FileDescriptor file(open(globalPath.c_str(), O_RDONLY | O_CLOEXEC));
    const off_t from = std::max<off_t>(0, at - 256);
    std::string text;
    if (!file.isOpen() || !readAt(file.get(), from, static_cast<std::size_t>(at - from), text)) {
        return -1;
    }
    std::size_t blank = text.size();
    while (blank > 0 && std::strchr(" \t\r\n", text[blank - 1]) != nullptr) {
        --blank;
    }
    return blank == 0 ? -1 : static_cast<off_t>(text.size() - blank);
}

// The uid numbers of the Info children of an item or kind element into blocks; false when one
// has none.
bool countUid(xmlNodePtr element, UnitBlocks& blocks)
{
    bool found = false;
    const bool numbered = forEachInfo(element, [&](xmlNodePtr info) {
        std::string uid;
        if (!readAttribute(info, "uid", uid) || uid.size() <= 2) {
            return false;
        }
        const std::int32_t number = numberAfterPrefix(uid);
        blocks.lowUid = blocks.count == 0 ? number : std::min(blocks.lowUid, number);
        blocks.highUid = blocks.count == 0 ? number : std::max(blocks.highUid, number);
        ++blocks.count;
        found = true;
        return true;
    });
    return numbered && found;
}

// True when every kind element below the unit root's TestCases points to the unit's report copy
// and to no other, each holding an Info with a uid: taking the unit out then takes exactly its
// kinds. Counts their uids into blocks.
bool annotationIsUnitsOwn(xmlNodePtr unitRoot, const std::string& report, UnitBlocks& blocks)
{
    return forEachItem(unitRoot, [&](xmlNodePtr kind) {
        std::set<std::string> names;
        collectReportNames(kind, names);
        return names.size() == 1 && *names.begin() == report && countUid(kind, blocks);
    });
}

// True when the unit's databank refers to nothing outside itself, so that taking it out of the
// global databank takes exactly what the in-memory merge takes: every item has a uid; every
// subsystem either refers to some of the unit's items and to no other (a function) or has
// children, all of them the unit's functions (a module). Counts the items' uids into blocks.
bool databankIsUnitsOwn(xmlNodePtr unitRoot, UnitBlocks& blocks)
{
    std::set<std::string> uids;
    std::set<std::string> functions;
    std::vector<xmlNodePtr> modules;
    xmlNodePtr data = firstChildNamed(unitRoot, "Data");
    const bool numbered = forEachItem(data, [&](xmlNodePtr item) {
        xmlNodePtr info = firstChildNamed(item, "Info");
        if (info == nullptr || !countUid(item, blocks)) {
            return false;
        }
        uids.insert(attributeOrEmpty(info, "uid"));
        return true;
    });
    if (!numbered) {
        return false;
    }
    for (xmlNodePtr part = firstElement(data); part != nullptr; part = nextElement(part)) {
        if (!isElementNamed(part, "Subsystem")) {
            continue;
        }
        xmlNodePtr refs = firstElement(firstChildNamed(part, "TestCaseRefs"));
        xmlNodePtr children = firstElement(firstChildNamed(part, "Children"));
        if ((refs == nullptr) == (children == nullptr)) {
            return false;
        }
        if (children != nullptr) {
            modules.push_back(part);
            continue;
        }
        for (xmlNodePtr ref = refs; ref != nullptr; ref = nextElement(ref)) {
            if (!isElementNamed(ref, "TestCaseRef") ||
                uids.count(attributeOrEmpty(ref, "uid")) == 0) {
                return false;
            }
        }
        functions.insert(attributeOrEmpty(part, "id"));
    }
    for (xmlNodePtr module : modules) {
        for (xmlNodePtr ref = firstElement(firstChildNamed(module, "Children")); ref != nullptr;
             ref = nextElement(ref)) {
            if (functions.count(attributeOrEmpty(ref, "refID")) == 0) {
                return false;
            }
        }
    }
    return true;
}

// The new elements of a unit for the global annotation, as the in-memory merge writes them.
struct AnnotationItems
{
    std::string text;
    std::int32_t highest = 0;
    std::set<std::string> reports;
    std::map<std::string, std::set<std::string>> sources;
};

// replaced: the report copy name of a unit whose earlier items go, whose sources are forgotten.
bool annotationItems(xmlNodePtr unitRoot, const GlobalFileIndex& index, AnnotationItems& items,
                     const std::string& replaced = std::string())
{
    items.highest = index.maxNumber;
    items.reports = index.unitReports;
    items.sources = index.unitSources;
    items.sources.erase(replaced);
    return forEachItem(unitRoot, [&items](xmlNodePtr kind) {
        if (!appendAsMerged(items.text, kind)) {
            return false;
        }
        items.highest = highestItemUid(kind, items.highest);
        collectReportNames(kind, items.reports);
        collectUnitSources(kind, items.sources);
        return true;
    });
}

// The new items and subsystems of a unit for the global databank.
struct DatabankItems
{
    std::string items;
    std::string subsystems;
    std::int32_t highest = 0;
};

bool databankItems(xmlNodePtr unitRoot, const GlobalFileIndex& index, DatabankItems& added)
{
    added.highest = index.maxNumber;
    for (xmlNodePtr child = firstElement(unitRoot); child != nullptr; child = nextElement(child)) {
        if (!isElementNamed(child, "Data")) {
            continue;
        }
        for (xmlNodePtr part = firstElement(child); part != nullptr; part = nextElement(part)) {
            if (isElementNamed(part, "Subsystem")) {
                // The item list must stay the last TestCases of the file for the next splice.
                if (holdsElementNamed(part, "TestCases") ||
                    !appendAsMerged(added.subsystems, part)) {
                    return false;
                }
                added.highest = highestSubsystem(part, added.highest);
            } else if (isElementNamed(part, "TestCases")) {
                for (xmlNodePtr item = firstElement(part); item != nullptr;
                     item = nextElement(item)) {
                    if (!appendAsMerged(added.items, item)) {
                        return false;
                    }
                    added.highest = highestSubsystem(item, added.highest);
                }
            }
        }
    }
    return true;
}

// Hashes the unit's blocks as they stand in the file; one that cannot be read stays unknown.
void hashBlocks(const std::string& globalPath, UnitBlocks& blocks)
{
    const FileDescriptor file(open(globalPath.c_str(), O_RDONLY | O_CLOEXEC));
    for (int block = 0; block < 2; ++block) {
        if (!file.isOpen() || blocks.from[block] < 0 ||
            !hashRange(file.get(), blocks.from[block], blocks.to[block], blocks.hash[block])) {
            blocks.hash[block] = ContentHash();
        }
    }
}

// Records where the elements just spliced in at offsets at[i] (lengths length[i]; block i, none
// when the length is 0) stand, each with the blanks before it, as the unit's blocks; the unit
// loses its blocks, and the file its complete cover, when it is not its own or the blanks cannot
// be read.
void recordBlocks(const std::string& globalPath, GlobalFileIndex& index, const std::string& report,
                  bool own, UnitBlocks blocks, const off_t at[2], const off_t length[2])
{
    index.unitBlocks.erase(report);
    for (int block = 0; block < 2 && own; ++block) {
        if (length[block] == 0) {
            continue;
        }
        const off_t blanks = blanksBefore(globalPath, at[block]);
        own = blanks >= 0;
        blocks.from[block] = at[block] - blanks;
        blocks.to[block] = at[block] + length[block];
    }
    if (own) {
        hashBlocks(globalPath, blocks);
        index.unitBlocks[report] = blocks;
    } else {
        index.blocksComplete = false;
    }
}

} // namespace

std::set<std::string> annotatedUids(xmlDocPtr global)
{
    std::set<std::string> uids;
    forEachItem(xmlDocGetRootElement(global), [&uids](xmlNodePtr kind) {
        forEachInfo(kind, [&uids](xmlNodePtr info) {
            std::string uid;
            if (readAttribute(info, "uid", uid)) {
                uids.insert(uid);
            }
        });
    });
    return uids;
}

GlobalFileIndex indexAnnotation(xmlDocPtr document)
{
    GlobalFileIndex index;
    xmlNodePtr root = xmlDocGetRootElement(document);
    if (root == nullptr) {
        return index;
    }
    index.rootName = qualifiedName(root);
    forEachItem(root, [&index](xmlNodePtr kind) {
        index.maxNumber = highestItemUid(kind, index.maxNumber);
        collectReportNames(kind, index.unitReports);
        collectUnitSources(kind, index.unitSources);
    });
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
                               xmlDocPtr unit, const std::string& report)
{
    xmlNodePtr unitRoot = xmlDocGetRootElement(unit);
    AnnotationItems items;
    if (!index.appendable || unitRoot == nullptr || !typesKnown(unitRoot, index) ||
        !annotationItems(unitRoot, index, items)) {
        return Splice::Untouched;
    }
    const off_t at[2] = {index.containerEnd, -1};
    const Splice spliced = spliceBeforeEndTags(globalPath, index, std::string(), items.text);
    if (spliced != Splice::Done) {
        return spliced;
    }
    index.maxNumber = items.highest;
    index.unitReports.swap(items.reports);
    index.unitSources.swap(items.sources);
    UnitBlocks blocks;
    const bool own = annotationIsUnitsOwn(unitRoot, report, blocks);
    const off_t length[2] = {static_cast<off_t>(items.text.size()), 0};
    recordBlocks(globalPath, index, report, own, blocks, at, length);
    return Splice::Done;
}

Splice replaceAnnotationInPlace(const std::string& globalPath, GlobalFileIndex& index,
                                xmlDocPtr unit, const std::string& report)
{
    xmlNodePtr unitRoot = xmlDocGetRootElement(unit);
    const auto earlier = index.unitBlocks.find(report);
    AnnotationItems items;
    UnitBlocks blocks;
    if (!index.appendable || !index.blocksComplete || earlier == index.unitBlocks.end() ||
        unitRoot == nullptr || !typesKnown(unitRoot, index) ||
        !annotationItems(unitRoot, index, items, report) || items.text.empty() ||
        !annotationIsUnitsOwn(unitRoot, report, blocks)) {
        return Splice::Untouched;
    }
    const off_t cutFrom[2] = {earlier->second.from[0], -1};
    const off_t cutTo[2] = {earlier->second.to[0], -1};
    const Splice spliced =
        replaceUnitBlocks(globalPath, index, cutFrom, cutTo, std::string(), items.text);
    if (spliced != Splice::Done) {
        return spliced;
    }
    index.maxNumber = items.highest;
    index.unitReports.swap(items.reports);
    index.unitSources.swap(items.sources);
    const off_t length[2] = {static_cast<off_t>(items.text.size()), 0};
    const off_t at[2] = {index.containerEnd - length[0], -1};
    recordBlocks(globalPath, index, report, index.hashed, blocks, at, length);
    return Splice::Done;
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

Splice appendDatabankInPlace(const std::string& globalPath, GlobalFileIndex& index, xmlDocPtr unit,
                             const std::string& report)
{
    xmlNodePtr unitRoot = xmlDocGetRootElement(unit);
    DatabankItems added;
    if (!index.appendable || unitRoot == nullptr || !typesKnown(unitRoot, index) ||
        !databankItems(unitRoot, index, added)) {
        return Splice::Untouched;
    }
    const off_t listAt = index.listEnd;
    const off_t containerAt = index.containerEnd;
    const Splice spliced = spliceBeforeEndTags(globalPath, index, added.items, added.subsystems);
    if (spliced != Splice::Done) {
        return spliced;
    }
    index.maxNumber = added.highest;
    UnitBlocks blocks;
    // A unit merged twice without being taken out holds two pieces of the file.
    const bool own = index.unitBlocks.count(report) == 0 && databankIsUnitsOwn(unitRoot, blocks);
    const off_t length[2] = {static_cast<off_t>(added.items.size()),
                             static_cast<off_t>(added.subsystems.size())};
    const off_t at[2] = {listAt, containerAt + length[0]};
    recordBlocks(globalPath, index, report, own, blocks, at, length);
    return Splice::Done;
}

// Every other unit's items in the databank are items of the global annotation: the in-memory merge
// would take none of them out.
bool othersAnnotated(const GlobalFileIndex& databank, const GlobalFileIndex& annotation,
                     const std::string& report)
{
    if (!annotation.blocksComplete) {
        return false;
    }
    for (const auto& unit : databank.unitBlocks) {
        if (unit.first == report || unit.second.count == 0) {
            continue;
        }
        const auto found = annotation.unitBlocks.find(unit.first);
        if (found == annotation.unitBlocks.end()) {
            return false;
        }
        const UnitBlocks& annotated = found->second;
        // A unit's uids are numbered one after the other: its databank items lie in that run.
        if (annotated.count != annotated.highUid - annotated.lowUid + 1 ||
            unit.second.lowUid < annotated.lowUid || unit.second.highUid > annotated.highUid) {
            return false;
        }
    }
    return true;
}

Splice replaceDatabankInPlace(const std::string& globalPath, GlobalFileIndex& index, xmlDocPtr unit,
                              const std::string& report, const GlobalFileIndex& annotation)
{
    xmlNodePtr unitRoot = xmlDocGetRootElement(unit);
    DatabankItems added;
    UnitBlocks blocks;
    if (!index.appendable || !index.blocksComplete || unitRoot == nullptr ||
        !typesKnown(unitRoot, index) || !othersAnnotated(index, annotation, report) ||
        !databankItems(unitRoot, index, added) || added.subsystems.empty() ||
        !databankIsUnitsOwn(unitRoot, blocks)) {
        return Splice::Untouched;
    }
    // The earlier blocks in file order: a first unit's subsystems stand before the item list.
    std::vector<std::pair<off_t, off_t>> cuts;
    const auto earlier = index.unitBlocks.find(report);
    for (int block = 0; block < 2 && earlier != index.unitBlocks.end(); ++block) {
        if (earlier->second.from[block] >= 0) {
            cuts.emplace_back(earlier->second.from[block], earlier->second.to[block]);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    off_t cutFrom[2] = {-1, -1};
    off_t cutTo[2] = {-1, -1};
    for (std::size_t cut = 0; cut < cuts.size(); ++cut) {
        cutFrom[cut] = cuts[cut].first;
        cutTo[cut] = cuts[cut].second;
    }
    const Splice spliced =
        replaceUnitBlocks(globalPath, index, cutFrom, cutTo, added.items, added.subsystems);
    if (spliced != Splice::Done) {
        return spliced;
    }
    index.maxNumber = std::max(index.maxNumber, added.highest);
    const off_t length[2] = {static_cast<off_t>(added.items.size()),
                             static_cast<off_t>(added.subsystems.size())};
    const off_t at[2] = {index.listEnd - length[0], index.containerEnd - length[1]};
    recordBlocks(globalPath, index, report, index.hashed, blocks, at, length);
    return Splice::Done;
}

namespace {

// The offset right after the first start tag "<name>" before limit; -1 when there is none.
off_t afterStartTag(int descriptor, off_t limit, const std::string& name)
{
    const std::string tag = "<" + name + ">";
    for (off_t from = 0; from < limit;) {
        std::string block;
        const off_t length = std::min<off_t>(limit - from, static_cast<off_t>(kBlockSize));
        if (!readAt(descriptor, from, static_cast<std::size_t>(length), block)) {
            return -1;
        }
        const std::size_t at = block.find(tag);
        if (at != std::string::npos) {
            return from + static_cast<off_t>(at + tag.size());
        }
        if (from + length >= limit) {
            break;
        }
        from += length - static_cast<off_t>(tag.size()) + 1;
    }
    return -1;
}

} // namespace

void recordFirstUnit(const std::string& globalPath, xmlDocPtr document, const std::string& report)
{
    GlobalFileIndex index;
    xmlNodePtr root = xmlDocGetRootElement(document);
    if (root == nullptr || !readGlobalFileIndex(globalPath, index) || !index.appendable) {
        return;
    }
    const FileDescriptor file(open(globalPath.c_str(), O_RDONLY | O_CLOEXEC));
    const bool databank = !index.itemListName.empty();
    UnitBlocks blocks;
    bool own = file.isOpen() && (databank ? databankIsUnitsOwn(root, blocks)
                                          : annotationIsUnitsOwn(root, report, blocks));
    const off_t listBlanks = blanksBefore(globalPath, index.listEnd);
    const off_t containerStart =
        own ? afterStartTag(file.get(), index.listEnd, index.containerName) : -1;
    own = own && listBlanks >= 0 && containerStart >= 0;
    if (own && !databank) {
        blocks.from[0] = containerStart;
        blocks.to[0] = index.listEnd - listBlanks;
    } else if (own) {
        // Data holds the unit's subsystems, then the item list, and nothing else.
        xmlNodePtr data = firstChildNamed(root, "Data");
        bool subsystems = false;
        for (xmlNodePtr part = firstElement(data); part != nullptr && own;
             part = nextElement(part)) {
            subsystems = subsystems || isElementNamed(part, "Subsystem");
            own = nextElement(part) == nullptr ? isElementNamed(part, "TestCases")
                                               : isElementNamed(part, "Subsystem");
        }
        const off_t listStart =
            own ? afterStartTag(file.get(), index.listEnd, index.itemListName) : -1;
        const off_t listTag = static_cast<off_t>(index.itemListName.size() + 2);
        const off_t subsystemBlanks =
            listStart >= 0 ? blanksBefore(globalPath, listStart - listTag) : -1;
        own = own && listStart > containerStart && subsystemBlanks >= 0;
        blocks.from[0] = listStart;
        blocks.to[0] = index.listEnd - listBlanks;
        if (subsystems) {
            blocks.from[1] = containerStart;
            blocks.to[1] = listStart - listTag - subsystemBlanks;
        }
    }
    if (own && blocks.from[0] < blocks.to[0]) {
        hashBlocks(globalPath, blocks);
        index.unitBlocks[report] = blocks;
        index.blocksComplete = true;
        writeGlobalFileIndex(globalPath, index);
    }
}
