// The analysis databank of the merge on the tree road: the documents are walked, the rules
// (MergeRules.h) decide, and the new elements are copied into the merged databank.
#include "DatabankMerge.h"

#include "MergeRules.h"

#include "PipelineXml.h"

#include <goalcov/xml_namespaces.h>

#include <unordered_map>

using namespace pipeline;

namespace {

// Finds the first child by local name, or appends an element with the given prefixed name and no
// namespace; either way the caller gets a parent to append to.
xmlNodePtr childOrNew(xmlNodePtr parent, const char* name, const char* prefixedName)
{
    xmlNodePtr child = firstChildNamed(parent, name);
    return child != nullptr ? child : appendElement(parent, nullptr, prefixedName);
}

// Counts the Info elements of an item per source base name.
void countItemInfos(SourceNames& sources, xmlNodePtr item)
{
    MergeElement(item).forChildren(
        "Info", [&](const MergeElement& info) { sources.count(info.attribute("srcFile")); });
}

} // namespace

void adoptFirstDatabank(XmlDocPtr databank, XmlDocPtr annoInfo, XmlDocPtr notInstrumented)
{
    MergeContext& context = mergeContext();
    // Takes ownership of all three documents; each later folder's entries are merged into these.
    context.mergedDatabank = std::move(databank);
    context.mergedAnnoInfo = std::move(annoInfo);
    context.mergedNotInstrumented = std::move(notInstrumented);
    xmlDocPtr document = context.mergedDatabank.get();

    SourceNames sources(context.itemCounts);
    // Only Data children of the root are scanned, so the Infos of items in type definitions are
    // not counted.
    for (xmlNodePtr data = firstElement(xmlDocGetRootElement(document)); data != nullptr;
         data = nextElement(data)) {
        if (isElementNamed(data, "Data")) {
            forEachItem(data, [&sources](xmlNodePtr item) { countItemInfos(sources, item); });
        }
    }

    const char* const uri = AnalysisDatabankNamespaceUri;
    for (xmlNodePtr subsystem : queryElements(document, "ad", uri, "//ad:Subsystem")) {
        noteFirstSubsystem(context, MergeElement(subsystem));
    }
    // Maps each item node to its record, so an item with several Infos gets one record and its
    // goal variables are read once.
    std::unordered_map<xmlNodePtr, int> records;
    for (xmlNodePtr info : queryElements(document, "ad", uri, "//ad:Info")) {
        xmlNodePtr item = info->parent;
        int record = -1;
        // An Info whose parent is not an element in the analysis databank namespace gets record -1
        // and an empty item name.
        if (item != nullptr && item->type == XML_ELEMENT_NODE &&
            MergeElement(item).inNamespace(uri)) {
            const auto known = records.find(item);
            if (known != records.end()) {
                record = known->second;
            } else {
                record = newItemRecord(context);
                context.items.goals[std::size_t(record)] = goalVariables(MergeElement(item));
                records.emplace(item, record);
            }
        }
        noteFirstInfo(context, MergeElement(info),
                      record >= 0 ? reinterpret_cast<const char*>(item->name) : "", record);
    }
    for (xmlNodePtr goal : queryElements(document, "ad", uri, "//ad:Goal")) {
        noteFirstGoal(context, MergeElement(goal));
    }
    // Called only after every subsystem, Info and goal has been noted.
    finishFirstDatabank(context);
}

int mergeLaterDatabank(FolderMergeState& state, xmlDocPtr databank)
{
    MergeContext& context = mergeContext();
    xmlDocPtr merged = context.mergedDatabank.get();
    xmlNodePtr mergedRoot = xmlDocGetRootElement(merged);
    childOrNew(mergedRoot, "Definitions", "ad:Definitions");
    xmlNodePtr mergedData = childOrNew(mergedRoot, "Data", "ad:Data");
    xmlNodePtr mergedItems = childOrNew(mergedData, "TestCases", "ad:TestCases");

    // Counts go into the folder's own state, apart from the merged counts in context.itemCounts.
    SourceNames sources(state.folderItemCounts);
    for (xmlNodePtr data = firstElement(xmlDocGetRootElement(databank)); data != nullptr;
         data = nextElement(data)) {
        if (!isElementNamed(data, "Data")) {
            continue; // type definitions of later folders are not merged
        }
        for (xmlNodePtr part = firstElement(data); part != nullptr; part = nextElement(part)) {
            // Left by default, so a Data child that is neither Subsystem nor TestCases is passed
            // over.
            Decision decision = Decision::Left;
            if (isElementNamed(part, "Subsystem")) {
                decision = mergeSubsystem(context, state, MergeElement(part));
                if (decision == Decision::Added) {
                    state.newSubsystems.push_back(part);
                }
            } else if (isElementNamed(part, "TestCases")) {
                for (xmlNodePtr item = firstElement(part);
                     item != nullptr && decision != Decision::Unnumbered;
                     item = nextElement(item)) {
                    decision = mergeItem(context, state, sources, MergeElement(item));
                    if (decision == Decision::Added) {
                        state.newItems.push_back(item);
                    }
                }
            }
            // Nothing has been appended to the merged databank yet, because copying waits until
            // every part is decided; a folder stopped here leaves it unchanged.
            if (decision == Decision::Unnumbered) {
                return -1;
            }
        }
    }

    // All new subsystems are rewritten in the folder's document before any is copied, so the
    // copies carry the merged references.
    for (xmlNodePtr subsystem : state.newSubsystems) {
        rewriteSubsystemReferences(state, MergeElement(subsystem));
    }
    for (xmlNodePtr subsystem : state.newSubsystems) {
        xmlAddChild(mergedData, xmlDocCopyNode(subsystem, merged, 1));
        // An appended subsystem without tlPath adds an empty path.
        context.subsystemPaths.insert(attributeOrEmpty(subsystem, "tlPath"));
    }
    for (xmlNodePtr item : state.newItems) {
        xmlNodePtr copy = xmlAddChild(mergedItems, xmlDocCopyNode(item, merged, 1));
        // The index is built from the copy in the merged document, which outlives the folder's
        // document.
        addToIndex(context, indexedItem(MergeElement(copy)));
    }
    return 0;
}
