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
        const MergeElement element(tree, 0);
        if (subsystem_) {
            const Decision decision = mergeSubsystem(context_, state_, element);
            if (decision == Decision::Added) {
                newSubsystems_.push_back(tree);
            }
            return decision != Decision::Unnumbered;
        }
        const Decision decision = mergeItem(context_, state_, sources_, element);
        if (decision == Decision::Added) {
            tree.writeCopy(streams_.databank.placeWriter(streams_.itemsPlace));
            newItems_.push_back(indexedItem(element));
        }
        return decision != Decision::Unnumbered;
    }
    bool finish() override
    {
        for (CapturedTree& subsystem : newSubsystems_) {
            rewriteSubsystemReferences(state_, MergeElement(subsystem, 0));
        }
        for (const CapturedTree& subsystem : newSubsystems_) {
            subsystem.writeCopy(streams_.databank.placeWriter(streams_.subsystemsPlace));
            context_.subsystemPaths.insert(subsystem.attribute(0, "tlPath"));
        }
        for (IndexedItem& item : newItems_) {
            addToIndex(context_, std::move(item));
        }
        return true;
    }

private:
    MergedStreams& streams_;
    MergeContext& context_;
    FolderMergeState& state_;
    bool subsystem_ = false;
    SourceNames sources_{state_.folderItemCounts};
    std::vector<CapturedTree> newSubsystems_;
    std::vector<IndexedItem> newItems_;
};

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
        MergeElement(tree, 0).forChildren("Info", [&](const MergeElement& info) {
            if (mergeAnnoInfoEntry(context_, state_, info, folderTemp_, messages_)) {
                tree.writeCopy(streams_.annoInfo.placeWriter(streams_.annoItemsPlace));
            }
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
    LaterNotInstrumentedReader(MergedStreams& streams, MergeContext& context)
        : streams_(streams), context_(context)
    {
    }

protected:
    bool captures(const SaxElement& element, const Frame&) override
    {
        return streams_.entitiesPlace >= 0 && isListedEntity(element, parent());
    }
    bool mergeCaptured(CapturedTree& tree) override
    {
        const MergeElement entity(tree, 0);
        if (context_.entities.joins(entity.attribute("kind"), entity.attribute("line"),
                                    entity.attribute("functionname"),
                                    entity.attribute("filename"))) {
            tree.writeCopy(streams_.notInstrumented.placeWriter(streams_.entitiesPlace));
            addEntity(context_.entities, entity);
        }
        return true;
    }

private:
    MergedStreams& streams_;
    MergeContext& context_;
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
    LaterNotInstrumentedReader notInstrumented(streams, context);
    NullReader readOnly;
    if (!readSaxDocument(files.layout.globalAnnoInfoPath,
                         databank.failed() ? static_cast<SaxContent&>(readOnly) : annoInfo) ||
        !readSaxDocument(files.layout.globalNotInstrumentedInfoPath,
                         databank.failed() ? static_cast<SaxContent&>(readOnly)
                                           : notInstrumented)) {
        return kTakeTreeRoad;
    }
    const auto unnumbered = [&] {
        messages.push_back(unnumberedMessage(folder, state));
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
