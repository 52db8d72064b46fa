// The analysis databank of the merge: the first folder's databank becomes the merged one; a later
// folder's subsystems and coverage items are matched against it, renumbered where their numbers
// are taken, and appended.
#include "DatabankMerge.h"

#include "MergeNumbers.h"

#include "PipelineXml.h"

#include <goalcov/xml_namespaces.h>

#include <cstring>

using namespace pipeline;

namespace {

std::string localName(xmlNodePtr element)
{
    return reinterpret_cast<const char*>(element->name);
}

bool inDatabankNamespace(xmlNodePtr element)
{
    return element->ns != nullptr && element->ns->href != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(element->ns->href),
                       AnalysisDatabankNamespaceUri) == 0;
}

// Adds an item's Info elements to the index; the first Info of a key and source stays.
void indexItem(MergedItemIndex& index, xmlNodePtr item)
{
    for (xmlNodePtr info = firstElement(item); info != nullptr; info = nextElement(info)) {
        if (isElementNamed(info, "Info") && inDatabankNamespace(info)) {
            const std::string key = mergedItemKey(localName(item), attributeOrEmpty(info, "lineNr"),
                                                  attributeOrEmpty(info, "expr"));
            index[key].emplace(baseName(attributeOrEmpty(info, "srcFile")), info);
        }
    }
}

// Counts the Info elements of the items of a TestCases element per source base name.
void countItemInfos(std::map<std::string, std::int32_t>& counts, xmlNodePtr items)
{
    for (xmlNodePtr item = firstElement(items); item != nullptr; item = nextElement(item)) {
        for (xmlNodePtr info = firstElement(item); info != nullptr; info = nextElement(info)) {
            if (isElementNamed(info, "Info")) {
                ++counts[baseName(attributeOrEmpty(info, "srcFile"))];
            }
        }
    }
}

xmlNodePtr childOrNew(xmlNodePtr parent, const char* name, const char* prefixedName)
{
    xmlNodePtr child = firstChildNamed(parent, name);
    return child != nullptr ? child : appendElement(parent, nullptr, prefixedName);
}

bool mergeSubsystem(FolderMergeState& state, xmlNodePtr subsystem)
{
    MergeContext& context = mergeContext();
    if (context.subsystemPaths.count(attributeOrEmpty(subsystem, "tlPath")) != 0) {
        return true;
    }
    const std::string id = attributeOrEmpty(subsystem, "id");
    std::int32_t number = numberAfterPrefix(id);
    const int assigned = assignNumber(number, context.subsystemCounter);
    if (assigned < 0) {
        state.unnumbered = "subsystem " + id;
        return false;
    }
    if (assigned > 0) {
        state.subsystemIdMap[id] = "ss" + std::to_string(number);
    }
    state.newSubsystems.push_back(subsystem);
    return true;
}

bool renumberGoals(FolderMergeState& state, xmlNodePtr item, const std::string& itemUid,
                   bool uidChanged)
{
    MergeContext& context = mergeContext();
    const std::string uidNumber = itemUid.size() > 2 ? itemUid.substr(2) : std::string();
    for (xmlNodePtr goal = firstElement(item); goal != nullptr; goal = nextElement(goal)) {
        if (!isElementNamed(goal, "Goal")) {
            continue;
        }
        const std::string oldId = attributeOrEmpty(goal, "id");
        std::int32_t id = readDecimal(oldId.c_str());
        const int idAssigned = assignNumber(id, context.goalIdCounter);
        if (idAssigned < 0) {
            state.unnumbered = "goal " + oldId;
            return false;
        }
        const bool goalChanged = idAssigned > 0;
        if (goalChanged) {
            setAttribute(goal, "id", std::to_string(id));
        }
        const std::string variable = goalVariableNumber(attributeOrEmpty(goal, "varName"));
        std::int32_t number = readDecimal(variable.c_str());
        const int variableAssigned = assignNumber(number, context.goalVariableCounter);
        if (variableAssigned < 0) {
            state.unnumbered = "goal variable " + attributeOrEmpty(goal, "varName");
            return false;
        }
        if (variableAssigned > 0) {
            const std::string text = std::to_string(number);
            if (text != variable) {
                state.goalVariableMap[variable] = text;
            }
            setAttribute(goal, "varName", std::string(kGoalVariablePrefix) + text);
        }
        if (!goalChanged && !uidChanged) {
            continue;
        }
        // The labels name their item's uid.
        for (xmlNodePtr label = firstElement(goal); label != nullptr; label = nextElement(label)) {
            if (isElementNamed(label, "PLL")) {
                setAttribute(label, "pls", relabel(attributeOrEmpty(label, "pls"), uidNumber));
            }
        }
    }
    return true;
}

// The folder's goals of a matched item name the merged item's goal variables, goal by goal.
void mapGoalVariables(FolderMergeState& state, xmlNodePtr item, xmlNodePtr mergedItem)
{
    xmlNodePtr mergedGoal = firstChildNamed(mergedItem, "Goal");
    for (xmlNodePtr goal = firstChildNamed(item, "Goal");
         goal != nullptr && mergedGoal != nullptr;) {
        const std::string variable = goalVariableNumber(attributeOrEmpty(goal, "varName"));
        const std::string mergedVariable =
            goalVariableNumber(attributeOrEmpty(mergedGoal, "varName"));
        if (variable != mergedVariable) {
            state.goalVariableMap[variable] = mergedVariable;
        }
        do {
            goal = nextElement(goal);
        } while (goal != nullptr && !isElementNamed(goal, "Goal"));
        do {
            mergedGoal = nextElement(mergedGoal);
        } while (mergedGoal != nullptr && !isElementNamed(mergedGoal, "Goal"));
    }
}

bool mergeItem(FolderMergeState& state, xmlNodePtr item)
{
    MergeContext& context = mergeContext();
    const std::string kind = localName(item);
    xmlNodePtr foundInfo = nullptr;
    bool isNew = false;
    bool uidChanged = false;
    std::string itemUid;
    for (xmlNodePtr info = firstChildNamed(item, "Info"); info != nullptr;
         info = nextElement(info)) {
        if (!isElementNamed(info, "Info")) {
            continue;
        }
        const std::string base = baseName(attributeOrEmpty(info, "srcFile"));
        ++state.folderItemCounts[base];
        const std::string uid = attributeOrEmpty(info, "uid");
        const auto candidates = context.itemIndex.find(
            mergedItemKey(kind, attributeOrEmpty(info, "lineNr"), attributeOrEmpty(info, "expr")));
        if (candidates != context.itemIndex.end()) {
            const auto match = candidates->second.find(base);
            if (match != candidates->second.end()) {
                itemUid = attributeOrEmpty(match->second, "uid");
                if (uid != itemUid) {
                    state.uidMap[uid] = itemUid;
                }
                foundInfo = match->second;
                continue;
            }
        }
        if (foundInfo != nullptr && candidates != context.itemIndex.end()) {
            continue; // an earlier Info of the item matched; this one adds nothing
        }
        state.newUids.insert(uid);
        itemUid = uid;
        std::int32_t number = numberAfterPrefix(uid);
        const int assigned = assignNumber(number, context.uidCounter);
        if (assigned < 0) {
            state.unnumbered = "coverage item " + uid;
            return false;
        }
        if (assigned > 0) {
            itemUid = "TC" + std::to_string(number);
            setAttribute(info, "uid", itemUid);
            state.uidMap[uid] = itemUid;
            uidChanged = uidChanged || itemUid != uid;
        }
        isNew = true;
    }
    if (isNew) {
        if (!renumberGoals(state, item, itemUid, uidChanged)) {
            return false;
        }
        state.newItems.push_back(item);
    } else if (foundInfo != nullptr) {
        mapGoalVariables(state, item, foundInfo->parent);
    }
    return true;
}

} // namespace

void adoptFirstDatabank(XmlDocPtr databank, XmlDocPtr annoInfo, XmlDocPtr notInstrumented)
{
    MergeContext& context = mergeContext();
    context.mergedDatabank = std::move(databank);
    context.mergedAnnoInfo = std::move(annoInfo);
    context.mergedNotInstrumented = std::move(notInstrumented);
    xmlDocPtr document = context.mergedDatabank.get();

    for (xmlNodePtr data = firstElement(xmlDocGetRootElement(document)); data != nullptr;
         data = nextElement(data)) {
        for (xmlNodePtr items = isElementNamed(data, "Data") ? firstElement(data) : nullptr;
             items != nullptr; items = nextElement(items)) {
            if (isElementNamed(items, "TestCases")) {
                countItemInfos(context.itemCounts, items);
            }
        }
    }

    const char* const uri = AnalysisDatabankNamespaceUri;
    for (xmlNodePtr subsystem : queryElements(document, "ad", uri, "//ad:Subsystem")) {
        raiseTo(context.subsystemCounter, numberAfterPrefix(attributeOrEmpty(subsystem, "id")));
        context.subsystemPaths.insert(attributeOrEmpty(subsystem, "tlPath"));
    }
    ++context.subsystemCounter;
    for (xmlNodePtr info : queryElements(document, "ad", uri, "//ad:Info")) {
        raiseTo(context.uidCounter, numberAfterPrefix(attributeOrEmpty(info, "uid")));
        if (info->parent != nullptr && info->parent->type == XML_ELEMENT_NODE &&
            inDatabankNamespace(info->parent)) {
            const std::string key =
                mergedItemKey(localName(info->parent), attributeOrEmpty(info, "lineNr"),
                              attributeOrEmpty(info, "expr"));
            context.itemIndex[key].emplace(baseName(attributeOrEmpty(info, "srcFile")), info);
        }
    }
    ++context.uidCounter;
    for (xmlNodePtr goal : queryElements(document, "ad", uri, "//ad:Goal")) {
        raiseTo(context.goalIdCounter, readDecimal(attributeOrEmpty(goal, "id").c_str()));
        raiseTo(context.goalVariableCounter,
                readDecimal(goalVariableNumber(attributeOrEmpty(goal, "varName")).c_str()));
    }
    ++context.goalIdCounter;
    ++context.goalVariableCounter;
}

int mergeLaterDatabank(FolderMergeState& state, xmlDocPtr databank)
{
    MergeContext& context = mergeContext();
    xmlDocPtr merged = context.mergedDatabank.get();
    xmlNodePtr mergedRoot = xmlDocGetRootElement(merged);
    childOrNew(mergedRoot, "Definitions", "ad:Definitions");
    xmlNodePtr mergedData = childOrNew(mergedRoot, "Data", "ad:Data");
    xmlNodePtr mergedItems = childOrNew(mergedData, "TestCases", "ad:TestCases");

    for (xmlNodePtr data = firstElement(xmlDocGetRootElement(databank)); data != nullptr;
         data = nextElement(data)) {
        if (!isElementNamed(data, "Data")) {
            continue; // type definitions of later folders are not merged
        }
        for (xmlNodePtr part = firstElement(data); part != nullptr; part = nextElement(part)) {
            if (isElementNamed(part, "Subsystem")) {
                if (!mergeSubsystem(state, part)) {
                    return -1;
                }
            } else if (isElementNamed(part, "TestCases")) {
                for (xmlNodePtr item = firstElement(part); item != nullptr;
                     item = nextElement(item)) {
                    if (!mergeItem(state, item)) {
                        return -1;
                    }
                }
            }
        }
    }

    for (xmlNodePtr subsystem : state.newSubsystems) {
        const auto id = state.subsystemIdMap.find(attributeOrEmpty(subsystem, "id"));
        if (id != state.subsystemIdMap.end()) {
            setAttribute(subsystem, "id", id->second);
        }
        for (xmlNodePtr list = firstElement(subsystem); list != nullptr; list = nextElement(list)) {
            const bool subsystemRefs =
                isElementNamed(list, "Children") || isElementNamed(list, "Parents");
            const bool itemRefs = isElementNamed(list, "TestCaseRefs");
            for (xmlNodePtr ref = (subsystemRefs || itemRefs) ? firstElement(list) : nullptr;
                 ref != nullptr; ref = nextElement(ref)) {
                if (subsystemRefs && isElementNamed(ref, "SubsystemRef")) {
                    const auto mapped = state.subsystemIdMap.find(attributeOrEmpty(ref, "refID"));
                    if (mapped != state.subsystemIdMap.end()) {
                        setAttribute(ref, "refID", mapped->second);
                    }
                } else if (itemRefs && isElementNamed(ref, "TestCaseRef")) {
                    const auto mapped = state.uidMap.find(attributeOrEmpty(ref, "uid"));
                    if (mapped != state.uidMap.end()) {
                        setAttribute(ref, "uid", mapped->second);
                    }
                }
            }
        }
    }
    for (xmlNodePtr subsystem : state.newSubsystems) {
        xmlAddChild(mergedData, xmlDocCopyNode(subsystem, merged, 1));
        context.subsystemPaths.insert(attributeOrEmpty(subsystem, "tlPath"));
    }
    for (xmlNodePtr item : state.newItems) {
        indexItem(context.itemIndex, xmlAddChild(mergedItems, xmlDocCopyNode(item, merged, 1)));
    }
    return 0;
}
