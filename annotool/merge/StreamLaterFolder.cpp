// The stream road's readers of a later folder's documents: the elements the merge decides on are
// held as small trees while they are read, and merged, renumbered and written when they end.
#include "StreamMerge.h"
#include "StreamReading.h"

#include "AnnoInfoMerge.h"
#include "LineFilesMerge.h"
#include "MergeContext.h"
#include "MergeNumbers.h"
#include "MergedStreams.h"

#include "PipelineXml.h"

#include <goalcov/xml_namespaces.h>

using namespace pipeline;
using namespace streamreading;

namespace {

// A later folder's document: elements are captured where the merge may copy them, and handed to
// the merge when they end.
class LaterReader : public FrameReader
{
public:
    bool startElement(const SaxElement& element) override
    {
        Frame& frame = push(element);
        if (!tree_.empty()) {
            // One the merge decides on inside another comes first on the tree road.
            if (captures(element, frame)) {
                return false;
            }
            const int parentElement = frames_[frames_.size() - 2].captured;
            return tree_.add(element, parentElement, frame.captured);
        }
        if (!failed_ && captures(element, frame)) {
            return tree_.add(element, -1, frame.captured);
        }
        return true;
    }
    bool endElement() override
    {
        if (frames_.empty()) {
            return false;
        }
        const bool last = frames_.back().captured == 0;
        const int level = depth();
        frames_.pop_back();
        bool merged = true;
        if (last) {
            merged = failed_ || mergeCaptured(tree_);
            tree_.clear();
        }
        if (level == 0 && !failed_ && merged) {
            merged = finish();
        }
        if (!merged) {
            // A number could not be given: the rest of the document is only read.
            failed_ = true;
        }
        return true;
    }

    bool failed() const { return failed_; }

protected:
    bool textMatters() const override { return !tree_.empty(); }
    // Whether the element is one the merge decides on.
    virtual bool captures(const SaxElement& element, const Frame& frame) = 0;
    // The merge of a captured element; false when it cannot be given a number.
    virtual bool mergeCaptured(CapturedTree& tree) = 0;
    // The end of the document; false as mergeCaptured.
    virtual bool finish() { return true; }

    CapturedTree tree_;
    bool failed_ = false;
};

// Reads a document only to know that it parses.
class NullReader : public SaxContent
{
public:
    bool startElement(const SaxElement&) override { return true; }
    bool endElement() override { return true; }
    bool characters(std::string_view, const xmlChar*) override { return true; }
    bool otherNode() override { return true; }
    bool readsText() const override { return false; }
};

// A later folder's databank: its subsystems and items matched, renumbered and appended.
class LaterDatabankReader : public LaterReader
{
public:
    LaterDatabankReader(MergedStreams& streams, MergeContext& context, FolderMergeState& state)
        : streams_(streams), context_(context), state_(state)
    {
    }

protected:
    bool captures(const SaxElement& element, const Frame& frame) override
    {
        Frame* up = parent();
        const int level = depth();
        if (level == 1 && named(element.local, "Data")) {
            frames_.back().role = kData;
        } else if (level == 2 && (up->role & kData) && named(element.local, "Subsystem")) {
            subsystem_ = true;
            return true;
        } else if (level == 2 && (up->role & kData) && named(element.local, "TestCases")) {
            frames_.back().role = kCountedItems;
        } else if (level == 3 && (up->role & kCountedItems) && frame.captured < 0) {
            subsystem_ = false;
            return true;
        }
        return false;
    }
    bool mergeCaptured(CapturedTree& tree) override
    {
        return subsystem_ ? mergeSubsystem(tree) : mergeItem(tree);
    }
    bool finish() override;

private:
    struct NewInfo
    {
        std::string key;
        std::string base;
        std::string uid;
    };
    struct NewItem
    {
        std::vector<NewInfo> infos;
        std::vector<std::string> goals;
    };

    bool mergeSubsystem(CapturedTree& tree);
    bool mergeItem(CapturedTree& tree);
    bool renumberGoals(CapturedTree& tree, const std::string& itemUid, bool uidChanged);
    void mapGoalVariables(CapturedTree& tree, const std::vector<std::string>& mergedGoals);

    MergedStreams& streams_;
    MergeContext& context_;
    FolderMergeState& state_;
    bool subsystem_ = false;
    SourceNames sources_{state_.folderItemCounts};
    std::vector<CapturedTree> newSubsystems_;
    std::vector<NewItem> newItems_;
};

bool LaterDatabankReader::mergeSubsystem(CapturedTree& tree)
{
    if (context_.subsystemPaths.count(tree.attribute(0, "tlPath")) != 0) {
        return true;
    }
    const std::string id = tree.attribute(0, "id");
    std::int32_t number = numberAfterPrefix(id);
    const int assigned = assignNumber(number, context_.subsystemCounter);
    if (assigned < 0) {
        state_.unnumbered = "subsystem " + id;
        return false;
    }
    if (assigned > 0) {
        state_.subsystemIdMap[id] = "ss" + std::to_string(number);
    }
    newSubsystems_.push_back(tree);
    return true;
}

bool LaterDatabankReader::mergeItem(CapturedTree& tree)
{
    const std::string& kind = tree[0].local;
    const std::vector<std::string>* foundGoals = nullptr;
    bool isNew = false;
    bool uidChanged = false;
    std::string itemUid;
    bool numbered = true;
    tree.forChildren(0, "Info", [&](int info) {
        if (!numbered) {
            return;
        }
        const std::string& source = tree.attribute(info, "srcFile");
        sources_.count(source);
        const std::string& base = sources_.base(source);
        const std::string uid = tree.attribute(info, "uid");
        const auto candidates = streams_.items.find(
            mergedItemKey(kind, tree.attribute(info, "lineNr"), tree.attribute(info, "expr")));
        if (candidates != streams_.items.end()) {
            const auto match = candidates->second.find(base);
            if (match != candidates->second.end()) {
                itemUid = match->second.uid;
                if (uid != itemUid) {
                    state_.uidMap[uid] = itemUid;
                }
                foundGoals = &streams_.itemGoals[match->second.item];
                return;
            }
        }
        if (foundGoals != nullptr && candidates != streams_.items.end()) {
            return; // an earlier Info of the item matched; this one adds nothing
        }
        state_.newUids.insert(uid);
        itemUid = uid;
        std::int32_t number = numberAfterPrefix(uid);
        const int assigned = assignNumber(number, context_.uidCounter);
        if (assigned < 0) {
            state_.unnumbered = "coverage item " + uid;
            numbered = false;
            return;
        }
        if (assigned > 0) {
            itemUid = "TC" + std::to_string(number);
            tree.setAttribute(info, "uid", itemUid);
            state_.uidMap[uid] = itemUid;
            uidChanged = uidChanged || itemUid != uid;
        }
        isNew = true;
    });
    if (!numbered) {
        return false;
    }
    if (isNew) {
        if (!renumberGoals(tree, itemUid, uidChanged)) {
            return false;
        }
        tree.writeCopy(streams_.databank.placeWriter(streams_.itemsPlace));
        NewItem item;
        tree.forChildren(0, "Info", [&](int info) {
            if (tree[info].hasUri && tree[info].uri == AnalysisDatabankNamespaceUri) {
                item.infos.push_back(NewInfo{mergedItemKey(kind, tree.attribute(info, "lineNr"),
                                                           tree.attribute(info, "expr")),
                                             baseName(tree.attribute(info, "srcFile")),
                                             tree.attribute(info, "uid")});
            }
        });
        tree.forChildren(0, "Goal", [&](int goal) {
            item.goals.push_back(goalVariableNumber(tree.attribute(goal, "varName")));
        });
        newItems_.push_back(std::move(item));
    } else if (foundGoals != nullptr) {
        mapGoalVariables(tree, *foundGoals);
    }
    return true;
}

bool LaterDatabankReader::renumberGoals(CapturedTree& tree, const std::string& itemUid,
                                        bool uidChanged)
{
    const std::string uidNumber = itemUid.size() > 2 ? itemUid.substr(2) : std::string();
    bool numbered = true;
    tree.forChildren(0, "Goal", [&](int goal) {
        if (!numbered) {
            return;
        }
        const std::string oldId = tree.attribute(goal, "id");
        std::int32_t id = readDecimal(oldId.c_str());
        const int idAssigned = assignNumber(id, context_.goalIdCounter);
        if (idAssigned < 0) {
            state_.unnumbered = "goal " + oldId;
            numbered = false;
            return;
        }
        const bool goalChanged = idAssigned > 0;
        if (goalChanged) {
            tree.setAttribute(goal, "id", std::to_string(id));
        }
        const std::string variable = goalVariableNumber(tree.attribute(goal, "varName"));
        std::int32_t number = readDecimal(variable.c_str());
        const int variableAssigned = assignNumber(number, context_.goalVariableCounter);
        if (variableAssigned < 0) {
            state_.unnumbered = "goal variable " + tree.attribute(goal, "varName");
            numbered = false;
            return;
        }
        if (variableAssigned > 0) {
            const std::string number_text = std::to_string(number);
            if (number_text != variable) {
                state_.goalVariableMap[variable] = number_text;
            }
            tree.setAttribute(goal, "varName", std::string(kGoalVariablePrefix) + number_text);
        }
        if (!goalChanged && !uidChanged) {
            return;
        }
        // The labels name their item's uid.
        tree.forChildren(goal, "PLL", [&](int label) {
            tree.setAttribute(label, "pls", relabel(tree.attribute(label, "pls"), uidNumber));
        });
    });
    return numbered;
}

void LaterDatabankReader::mapGoalVariables(CapturedTree& tree,
                                           const std::vector<std::string>& mergedGoals)
{
    std::size_t next = 0;
    tree.forChildren(0, "Goal", [&](int goal) {
        if (next >= mergedGoals.size()) {
            return;
        }
        const std::string variable = goalVariableNumber(tree.attribute(goal, "varName"));
        if (variable != mergedGoals[next]) {
            state_.goalVariableMap[variable] = mergedGoals[next];
        }
        ++next;
    });
}

bool LaterDatabankReader::finish()
{
    for (CapturedTree& subsystem : newSubsystems_) {
        const auto id = state_.subsystemIdMap.find(subsystem.attribute(0, "id"));
        if (id != state_.subsystemIdMap.end()) {
            subsystem.setAttribute(0, "id", id->second);
        }
        for (int list : subsystem[0].children) {
            const std::string& name = subsystem[list].local;
            const bool subsystemRefs = name == "Children" || name == "Parents";
            const bool itemRefs = name == "TestCaseRefs";
            if (!subsystemRefs && !itemRefs) {
                continue;
            }
            for (int ref : subsystem[list].children) {
                if (subsystemRefs && subsystem[ref].local == "SubsystemRef") {
                    const auto mapped =
                        state_.subsystemIdMap.find(subsystem.attribute(ref, "refID"));
                    if (mapped != state_.subsystemIdMap.end()) {
                        subsystem.setAttribute(ref, "refID", mapped->second);
                    }
                } else if (itemRefs && subsystem[ref].local == "TestCaseRef") {
                    const auto mapped = state_.uidMap.find(subsystem.attribute(ref, "uid"));
                    if (mapped != state_.uidMap.end()) {
                        subsystem.setAttribute(ref, "uid", mapped->second);
                    }
                }
            }
        }
    }
    for (const CapturedTree& subsystem : newSubsystems_) {
        subsystem.writeCopy(streams_.databank.placeWriter(streams_.subsystemsPlace));
        context_.subsystemPaths.insert(subsystem.attribute(0, "tlPath"));
    }
    for (NewItem& item : newItems_) {
        const std::size_t record = streams_.itemGoals.size();
        streams_.itemGoals.push_back(std::move(item.goals));
        for (NewInfo& info : item.infos) {
            streams_.items[info.key].emplace(
                std::move(info.base), MergedStreams::IndexedInfo{std::move(info.uid), record});
        }
    }
    return true;
}

// A later folder's annotation info: the items of the coverage items that joined the databank.
class LaterAnnoInfoReader : public LaterReader
{
public:
    LaterAnnoInfoReader(MergedStreams& streams, MergeContext& context, FolderMergeState& state,
                        const std::string& folderTemp, std::vector<std::string>& messages)
        : streams_(streams), context_(context), state_(state), folderTemp_(folderTemp),
          messages_(messages)
    {
    }

protected:
    bool captures(const SaxElement& element, const Frame&) override
    {
        if (depth() == 1 && named(element.local, "TestCases")) {
            frames_.back().role = kCountedItems;
        }
        // Without new items nothing is appended.
        return depth() == 2 && (parent()->role & kCountedItems) && !state_.newUids.empty();
    }
    bool mergeCaptured(CapturedTree& tree) override
    {
        tree.forChildren(0, "Info", [&](int info) {
            const std::string uid = tree.attribute(info, "uid");
            if (state_.newUids.count(uid) == 0) {
                return; // the item matched a merged one
            }
            const auto mapped = state_.uidMap.find(uid);
            if (mapped != state_.uidMap.end()) {
                tree.setAttribute(info, "uid", mapped->second);
            }
            const std::string base = baseName(tree.attribute(info, "srcFile"));
            const auto copied = context_.copiedReports.find(base);
            if (copied != context_.copiedReports.end()) {
                // Every item of a source points to the one report copy already in D.
                tree.forChildren(info, "Position", [&](int position) {
                    if (tree.attribute(position, "srcFile") != copied->second) {
                        tree.setAttribute(position, "srcFile", copied->second);
                    }
                });
            } else {
                std::vector<std::string> positions;
                tree.forChildren(info, "Position", [&](int position) {
                    positions.push_back(tree.attribute(position, "srcFile"));
                });
                recordReportCopies(positions, base, folderTemp_, messages_);
            }
            tree.writeCopy(streams_.annoInfo.placeWriter(streams_.annoItemsPlace));
        });
        return true;
    }

private:
    MergedStreams& streams_;
    MergeContext& context_;
    FolderMergeState& state_;
    const std::string& folderTemp_;
    std::vector<std::string>& messages_;
};

// A later folder's not-annotated entities: the "FC" ones the merged list lacks.
class LaterNotInstrumentedReader : public LaterReader
{
public:
    explicit LaterNotInstrumentedReader(MergedStreams& streams) : streams_(streams) {}

protected:
    bool captures(const SaxElement& element, const Frame&) override
    {
        return streams_.entitiesPlace >= 0 && isListedEntity(element, parent());
    }
    bool mergeCaptured(CapturedTree& tree) override
    {
        if (tree.attribute(0, "kind") != "FC") {
            return true;
        }
        bool line = false;
        bool function = false;
        const std::string key = entityKey(tree.attribute(0, "line", &line),
                                          tree.attribute(0, "functionname", &function),
                                          baseName(tree.attribute(0, "filename")));
        if (streams_.entities.count(key) != 0) {
            return true;
        }
        tree.writeCopy(streams_.notInstrumented.placeWriter(streams_.entitiesPlace));
        if (line && function) {
            streams_.entities.insert(key);
        }
        return true;
    }

private:
    MergedStreams& streams_;
};

} // namespace

int mergeLaterFolderStreams(const std::string& folder, const FolderFiles& files,
                            std::vector<std::string>& messages)
{
    MergeContext& context = mergeContext();
    MergedStreams& streams = *context.streams;
    FolderMergeState state;
    LaterDatabankReader databank(streams, context, state);
    if (!readSaxDocument(files.layout.globalAnaDBDescPath, databank)) {
        return kTakeTreeRoad;
    }
    // After a failure the other documents are only read: the tree road reads them all first.
    std::vector<std::string> copyMessages;
    LaterAnnoInfoReader annoInfo(streams, context, state, files.temp, copyMessages);
    LaterNotInstrumentedReader notInstrumented(streams);
    NullReader readOnly;
    if (!readSaxDocument(files.layout.globalAnnoInfoPath,
                         databank.failed() ? static_cast<SaxContent&>(readOnly) : annoInfo) ||
        !readSaxDocument(files.layout.globalNotInstrumentedInfoPath,
                         databank.failed() ? static_cast<SaxContent&>(readOnly)
                                           : notInstrumented)) {
        return kTakeTreeRoad;
    }
    const auto unnumbered = [&] {
        messages.push_back("Cannot merge report folder " + folder +
                           ": no free number is left for its " + state.unnumbered + ".");
        return -1;
    };
    if (databank.failed()) {
        return unnumbered();
    }
    countFolderItems(state, context);
    messages.insert(messages.end(), copyMessages.begin(), copyMessages.end());
    if (mergeLaterLineFiles(state, files.info, files.coverage) < 0) {
        return unnumbered();
    }
    return context.mismatchedSources.empty() ? 0 : 2;
}
