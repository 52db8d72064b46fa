/*
 * Applies the merge's rules to databank elements. The first folder's subsystems, Infos and goals
 * only raise the counters and fill the item index. Elements of a later folder are matched to
 * merged ones: subsystems by tlPath, items by kind, line and expression together with the source's
 * base name. Matched elements are left out, and new ones are renumbered, with their goals
 * relabelled. The id, uid and goal variable maps gathered in FolderMergeState then drive the
 * rewriting of subsystem references and annotation info entries. finishFirstDatabank has to run
 * after the first databank's notes and before any later folder's merge calls.
 */
#include "MergeRules.h"

#include "AnnoInfoMerge.h"
#include "MergeNumbers.h"

#include "FileUtil.h"
#include "PipelineXml.h"

#include <goalcov/item_ids.h>
#include <goalcov/xml_namespaces.h>

using namespace pipeline;

const std::string& SourceNames::base(std::string_view path)
{
    // Consecutive calls with the same path reuse the cached base name instead of computing it
    // again.
    if (!known_ || path != path_) {
        path_.assign(path);
        base_ = baseName(path_);
        known_ = true;
        // The cached count entry belongs to the previous base name, so it is cleared here and
        // count() looks it up again.
        count_ = counts_.end();
    }
    return base_;
}

void SourceNames::count(std::string_view path)
{
    base(path);
    if (count_ == counts_.end()) {
        // A base name seen for the first time starts at 0 and is then raised to 1 below.
        count_ = counts_.try_emplace(base_, 0).first;
    }
    ++count_->second;
}

void noteFirstSubsystem(MergeContext& context, const MergeElement& subsystem)
{
    raiseTo(context.subsystemCounter, numberAfterPrefix(subsystem.attribute("id")));
    context.subsystemPaths.insert(subsystem.attribute("tlPath"));
}

void noteFirstInfo(MergeContext& context, const MergeElement& info, const std::string& kind,
                   int record)
{
    const std::string uid = info.attribute("uid");
    // raiseTo leaves the counter at the largest number seen, not one past it; finishFirstDatabank
    // adds that last step.
    raiseTo(context.uidCounter, numberAfterPrefix(uid));
    // A negative record leaves the Info out of the item index. try_emplace keeps the first Info
    // for each key and base name.
    if (record >= 0) {
        const std::string key =
            mergedItemKey(kind, info.attribute("lineNr"), info.attribute("expr"));
        context.items.byKey[key].try_emplace(baseName(info.attribute("srcFile")),
                                             MergedItems::Entry{uid, std::size_t(record)});
    }
}

void noteFirstGoal(MergeContext& context, const MergeElement& goal)
{
    raiseTo(context.goalIdCounter, readDecimal(goal.attribute("id").c_str()));
    raiseTo(context.goalVariableCounter,
            readDecimal(goalVariableNumber(goal.attribute("varName")).c_str()));
}

void finishFirstDatabank(MergeContext& context)
{
    // Each counter moves from the largest first-folder number to the next free one: a largest uid
    // number of 40 leaves uidCounter at 41.
    ++context.subsystemCounter;
    ++context.uidCounter;
    ++context.goalIdCounter;
    ++context.goalVariableCounter;
}

int newItemRecord(MergeContext& context)
{
    context.items.goals.emplace_back();
    // The index of the new empty goal list, for example 3 when three records existed. It is the
    // record that noteFirstInfo stores.
    return static_cast<int>(context.items.goals.size()) - 1;
}

std::vector<std::string> goalVariables(const MergeElement& item)
{
    std::vector<std::string> goals;
    item.forChildren("Goal", [&](const MergeElement& goal) {
        // A varName without the prefix gives an empty entry, so the list keeps one entry per Goal
        // child.
        goals.push_back(goalVariableNumber(goal.attribute("varName")));
    });
    return goals;
}

Decision mergeSubsystem(MergeContext& context, FolderMergeState& state,
                        const MergeElement& subsystem)
{
    // A tlPath already merged leaves the subsystem out, with no number used.
    if (context.subsystemPaths.count(subsystem.attribute("tlPath")) != 0) {
        return Decision::Left;
    }
    const std::string id = subsystem.attribute("id");
    std::int32_t number = numberAfterPrefix(id);
    const int assigned = assignNumber(number, context.subsystemCounter);
    if (assigned < 0) {
        state.unnumbered = "subsystem " + id;
        return Decision::Unnumbered;
    }
    // Only a renumbered id is mapped. For example, id number 3 with counter 9 becomes 9, leaving
    // the counter at 10. A higher id that stays gets no map entry.
    if (assigned > 0) {
        state.subsystemIdMap[id] = GOALCOV_SUBSYSTEM_ID_PREFIX + std::to_string(number);
    }
    return Decision::Added;
}

namespace {

// A new item's goals: ids and variables renumbered where taken; the labels name the item's uid.
bool renumberGoals(MergeContext& context, FolderMergeState& state, MergeElement item,
                   const std::string& itemUid, bool uidChanged)
{
    // The first two characters of the uid are cut off; a uid of two characters or fewer gives "".
    const std::string uidNumber = itemUid.size() > 2 ? itemUid.substr(2) : std::string();
    bool numbered = true;
    item.forChildren("Goal", [&](MergeElement goal) {
        // After one goal runs out of numbers, the remaining goals are not touched.
        if (!numbered) {
            return;
        }
        const std::string oldId = goal.attribute("id");
        std::int32_t id = readDecimal(oldId.c_str());
        const int idAssigned = assignNumber(id, context.goalIdCounter);
        if (idAssigned < 0) {
            state.unnumbered = "goal " + oldId;
            numbered = false;
            return;
        }
        const bool goalChanged = idAssigned > 0;
        if (goalChanged) {
            goal.setAttribute("id", std::to_string(id));
        }
        const std::string variable = goalVariableNumber(goal.attribute("varName"));
        std::int32_t number = readDecimal(variable.c_str());
        const int variableAssigned = assignNumber(number, context.goalVariableCounter);
        if (variableAssigned < 0) {
            state.unnumbered = "goal variable " + goal.attribute("varName");
            numbered = false;
            return;
        }
        // A renumbered variable is mapped only when its text differs from the old one. varName is
        // rewritten either way, as the prefix followed by the new number.
        if (variableAssigned > 0) {
            const std::string text = std::to_string(number);
            if (text != variable) {
                state.goalVariableMap[variable] = text;
            }
            goal.setAttribute("varName", std::string(kGoalVariablePrefix) + text);
        }
        // Labels are rewritten only when the goal's id was taken or the item's uid changed.
        if (!goalChanged && !uidChanged) {
            return;
        }
        goal.forChildren("PLL", [&](MergeElement label) {
            label.setAttribute("pls", relabel(label.attribute("pls"), uidNumber));
        });
    });
    return numbered;
}

// The folder's goals of a matched item name the merged item's goal variables, goal by goal.
void mapGoalVariables(FolderMergeState& state, const MergeElement& item,
                      const std::vector<std::string>& mergedGoals)
{
    std::size_t next = 0;
    // Goals are paired by position. For example, folder variables 5 and 6 against merged 12 and 6
    // map 5 to 12 only. Folder goals beyond the merged count get no mapping.
    item.forChildren("Goal", [&](const MergeElement& goal) {
        if (next >= mergedGoals.size()) {
            return;
        }
        const std::string variable = goalVariableNumber(goal.attribute("varName"));
        if (variable != mergedGoals[next]) {
            state.goalVariableMap[variable] = mergedGoals[next];
        }
        ++next;
    });
}

} // namespace

Decision mergeItem(MergeContext& context, FolderMergeState& state, SourceNames& sources,
                   MergeElement item)
{
    const std::string kind(item.local());
    const std::vector<std::string>* foundGoals = nullptr;
    bool isNew = false;
    bool uidChanged = false;
    std::string itemUid;
    bool numbered = true;
    item.forChildren("Info", [&](MergeElement info) {
        if (!numbered) {
            return;
        }
        const std::string source = info.attribute("srcFile");
        // Every Info is counted for its source, whether or not it matches.
        sources.count(source);
        const std::string& base = sources.base(source);
        const std::string uid = info.attribute("uid");
        const auto candidates = context.items.byKey.find(
            mergedItemKey(kind, info.attribute("lineNr"), info.attribute("expr")));
        if (candidates != context.items.byKey.end()) {
            const auto match = candidates->second.find(base);
            if (match != candidates->second.end()) {
                itemUid = match->second.uid;
                // The folder's uid maps to the merged item's uid only when the two texts differ.
                if (uid != itemUid) {
                    state.uidMap[uid] = itemUid;
                }
                foundGoals = &context.items.goals[match->second.item];
                return;
            }
        }
        // When the key is absent from the index, an Info takes the new-item path below even after
        // an earlier Info matched.
        if (foundGoals != nullptr && candidates != context.items.byKey.end()) {
            return; // an earlier Info of the item matched; this one adds nothing
        }
        state.newUids.insert(uid);
        itemUid = uid;
        std::int32_t number = numberAfterPrefix(uid);
        const int assigned = assignNumber(number, context.uidCounter);
        if (assigned < 0) {
            state.unnumbered = "coverage item " + uid;
            numbered = false;
            return;
        }
        if (assigned > 0) {
            itemUid = GOALCOV_ITEM_UID_PREFIX + std::to_string(number);
            info.setAttribute("uid", itemUid);
            state.uidMap[uid] = itemUid;
            // uidChanged stays false when the renumbering keeps the same value.
            uidChanged = uidChanged || itemUid != uid;
        }
        isNew = true;
    });
    if (!numbered) {
        return Decision::Unnumbered;
    }
    // isNew is checked before any match, so one Info taking the new path makes the whole item
    // Added, with its goals renumbered.
    if (isNew) {
        return renumberGoals(context, state, item, itemUid, uidChanged) ? Decision::Added
                                                                        : Decision::Unnumbered;
    }
    if (foundGoals != nullptr) {
        mapGoalVariables(state, item, *foundGoals);
    }
    // An item without Info children also ends here, with no goal mapping.
    return Decision::Left;
}

void rewriteSubsystemReferences(const FolderMergeState& state, MergeElement subsystem)
{
    const auto id = state.subsystemIdMap.find(subsystem.attribute("id"));
    if (id != state.subsystemIdMap.end()) {
        subsystem.setAttribute("id", id->second);
    }
    // Children and Parents hold SubsystemRef elements whose refID is rewritten through
    // subsystemIdMap. TestCaseRefs hold TestCaseRef elements whose uid is rewritten through
    // uidMap. Other children are skipped.
    subsystem.forChildren([&](const MergeElement& list) {
        const bool subsystemRefs = list.named("Children") || list.named("Parents");
        if (subsystemRefs || list.named("TestCaseRefs")) {
            const char* const refName = subsystemRefs ? "SubsystemRef" : "TestCaseRef";
            const char* const attribute = subsystemRefs ? "refID" : "uid";
            const std::map<std::string, std::string>& map =
                subsystemRefs ? state.subsystemIdMap : state.uidMap;
            list.forChildren(refName, [&](MergeElement ref) {
                const auto mapped = map.find(ref.attribute(attribute));
                // References missing from the map keep their text: they name a kept or matched
                // element.
                if (mapped != map.end()) {
                    ref.setAttribute(attribute, mapped->second);
                }
            });
        }
    });
}

IndexedItem indexedItem(const MergeElement& item)
{
    IndexedItem indexed;
    const std::string kind(item.local());
    item.forChildren("Info", [&](const MergeElement& info) {
        // Only Infos in the analysis databank namespace are indexed, while the goal list is built
        // from every Goal child.
        if (info.inNamespace(AnalysisDatabankNamespaceUri)) {
            indexed.infos.push_back(IndexedItem::Info{
                mergedItemKey(kind, info.attribute("lineNr"), info.attribute("expr")),
                baseName(info.attribute("srcFile")), info.attribute("uid")});
        }
    });
    indexed.goals = goalVariables(item);
    return indexed;
}

void addToIndex(MergeContext& context, IndexedItem item)
{
    // The record is the index the goal list receives by the push below.
    const std::size_t record = context.items.goals.size();
    context.items.goals.push_back(std::move(item.goals));
    for (IndexedItem::Info& info : item.infos) {
        // emplace keeps an existing entry, so for the same key and base name the item indexed
        // earlier keeps the index slot.
        context.items.byKey[info.key].emplace(std::move(info.base),
                                              MergedItems::Entry{std::move(info.uid), record});
    }
}

bool mergeAnnoInfoEntry(MergeContext& context, const FolderMergeState& state, MergeElement info,
                        const std::string& folderTemp, std::vector<std::string>& messages)
{
    const std::string uid = info.attribute("uid");
    // Only uids that were new in this folder are merged into the annotation info.
    if (state.newUids.count(uid) == 0) {
        return false; // the item matched a merged one
    }
    const auto mapped = state.uidMap.find(uid);
    if (mapped != state.uidMap.end()) {
        info.setAttribute("uid", mapped->second);
    }
    const std::string base = baseName(info.attribute("srcFile"));
    // copiedReports is keyed by the source's base name, so sources in different folders with the
    // same base name share one entry.
    const auto copied = context.copiedReports.find(base);
    if (copied != context.copiedReports.end()) {
        // Every item of a source points to the one report copy already in D.
        info.forChildren("Position", [&](MergeElement position) {
            // Positions that already name the copy are left unchanged.
            if (position.attribute("srcFile") != copied->second) {
                position.setAttribute("srcFile", copied->second);
            }
        });
    } else {
        // With no copy recorded yet, this entry's Position srcFile texts are handed to
        // recordReportCopies in document order.
        std::vector<std::string> positions;
        info.forChildren("Position", [&](const MergeElement& position) {
            positions.push_back(position.attribute("srcFile"));
        });
        recordReportCopies(positions, base, folderTemp, messages);
    }
    return true;
}

void noteFirstReportCopies(MergeContext& context, const std::string& base,
                           const std::vector<std::string>& positions, const std::string& folderTemp,
                           std::vector<std::string>& messages)
{
    // Each source keeps the report copies of the first Info that names it.
    if (context.copiedReports.count(base) == 0) {
        recordReportCopies(positions, base, folderTemp, messages);
    }
}

FolderFiles folderFiles(const std::string& folder)
{
    // The temp folder, coverage dump and info file all lie directly under the report folder.
    FolderFiles files{folder + "/tmp", {}, folder + "/coverage.txt", folder + "/zocinfo.txt"};
    // The folder's temp folder has the layout of this run's own.
    files.layout = fixedReportPaths(normalizePath(files.temp));
    return files;
}

std::string missingFileMessage(const FolderFiles& files)
{
    // Paths are checked in this order, and only the first one that cannot be opened is reported.
    // All readable gives "".
    for (const std::string* path :
         {&files.layout.globalAnaDBDescPath, &files.layout.globalAnnoInfoPath,
          &files.layout.metaInfosPath, &files.layout.globalNotInstrumentedInfoPath, &files.coverage,
          &files.info}) {
        if (!canOpenForReading(*path)) {
            return "Cannot find file " + *path + ", skip merging of coverage information. ";
        }
    }
    return std::string();
}

std::string unnumberedMessage(const std::string& folder, const FolderMergeState& state)
{
    // unnumbered completes the sentence, for example "... left for its coverage item " followed by
    // the uid.
    return "Cannot merge report folder " + folder + ": no free number is left for its " +
           state.unnumbered + ".";
}
