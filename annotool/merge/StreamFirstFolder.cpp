// The stream road's readers of the first folder's documents: they write each document as the
// tree road saves it while they read it, and keep what later folders are matched against.
#include "StreamMerge.h"
#include "StreamReading.h"

#include "AnnoInfoMerge.h"
#include "LineFilesMerge.h"
#include "MergeContext.h"
#include "MergeNumbers.h"
#include "MergedStreams.h"

#include "FileUtil.h"
#include "PipelineXml.h"
#include "ReportPaths.h"
#include "RunSettings.h"
#include "SaxElementCopy.h"

#include <goalcov/xml_namespaces.h>

#include <memory>
#include <thread>
#include <utility>

#include <libxml/parser.h>

#include <sys/stat.h>

using namespace pipeline;
using namespace streamreading;

namespace {

// A first folder's document, written while it is read as the tree road saves it.
class FirstReader : public FrameReader
{
public:
    explicit FirstReader(StreamedDocument& document) : document_(document) {}

    bool startElement(const SaxElement& element) override
    {
        Frame& frame = push(element);
        XmlStreamWriter& writer = document_.writer();
        if (!startElementCopy(writer, element, name_)) {
            return false;
        }
        for (int i = 0; i < element.attributeCount; ++i) {
            const xmlChar* const* entry = element.attributes + 5 * i;
            if (entry[1] != nullptr) {
                return false;
            }
            writer.attribute(
                text(entry[0]),
                std::string_view(text(entry[3]), static_cast<std::size_t>(entry[4] - entry[3])));
        }
        return started(element, frame);
    }
    bool endElement() override
    {
        if (frames_.empty()) {
            return false;
        }
        Frame& frame = frames_.back();
        if (!ending(frame)) {
            return false;
        }
        if (frame.wantsPlace) {
            placed(frame, document_.markPlace(frame.name, depth(), frame.hasChild));
        }
        document_.writer().endElement();
        frames_.pop_back();
        return true;
    }

protected:
    bool textMatters() const override { return true; }
    // The element just written; false gives the reading up.
    virtual bool started(const SaxElement& element, Frame& frame) = 0;
    // The element about to end; false gives the reading up.
    virtual bool ending(Frame& frame) = 0;
    // The place at the end of an element that wanted one.
    virtual void placed(const Frame& frame, int place) = 0;

    void wantPlace(Frame& frame, const SaxElement& element)
    {
        frame.wantsPlace = true;
        frame.name = qualifiedName(element.prefix, element.local, name_);
    }

    StreamedDocument& document_;
    std::string name_; // reused for every element
};

// The first databank: item counts per source, the counters, the merged subsystems and the index
// of the merged items.
class FirstDatabankReader : public FirstReader
{
public:
    FirstDatabankReader(MergedStreams& streams, MergeContext& context)
        : FirstReader(streams.databank), streams_(streams), context_(context)
    {
    }

    // Whether the databank has the elements a later folder's are appended to.
    bool complete() const { return definitions_ && streams_.itemsPlace >= 0; }

protected:
    bool started(const SaxElement& element, Frame& frame) override
    {
        Frame* up = parent();
        const int level = depth();
        if (level == 1 && named(element.local, "Definitions")) {
            definitions_ = true;
        } else if (level == 1 && named(element.local, "Data")) {
            frame.role |= kData;
            if (!dataSeen_) {
                dataSeen_ = true;
                frame.role |= kTargetData;
                wantPlace(frame, element);
            }
        } else if (level == 2 && (up->role & kData) && named(element.local, "TestCases")) {
            frame.role |= kCountedItems;
            if ((up->role & kTargetData) && !up->sawTestCases) {
                up->sawTestCases = true;
                frame.role |= kTargetItems;
                wantPlace(frame, element);
            }
        } else if (level == 3 && (up->role & kCountedItems)) {
            frame.role |= kCountedItem;
        } else if (level == 4 && (up->role & kCountedItem) && named(element.local, "Info")) {
            sources_.count(sourcePath(element));
        }
        frame.goalStart = goals_.size();
        if (up != nullptr && named(element.local, "Goal")) {
            goals_.push_back(goalVariableNumber(attributeOf(element, "varName")));
            frame.goalStart = goals_.size();
        }
        if (!inNamespace(element.uri, AnalysisDatabankNamespaceUri)) {
            return true;
        }
        const MergeElement view(element);
        if (named(element.local, "Subsystem")) {
            noteFirstSubsystem(context_, view);
        } else if (named(element.local, "Info")) {
            int record = -1;
            if (up != nullptr && inNamespace(up->uri, AnalysisDatabankNamespaceUri)) {
                if (up->record < 0) {
                    up->record = newItemRecord(context_);
                }
                record = up->record;
            }
            noteFirstInfo(context_, view, record >= 0 ? text(up->local) : "", record);
        } else if (named(element.local, "Goal")) {
            noteFirstGoal(context_, view);
        }
        return true;
    }
    bool ending(Frame& frame) override
    {
        if (frame.record >= 0) {
            context_.items.goals[static_cast<std::size_t>(frame.record)].assign(
                goals_.begin() + static_cast<std::ptrdiff_t>(frame.goalStart), goals_.end());
        }
        goals_.resize(frame.goalStart);
        return true;
    }
    void placed(const Frame& frame, int place) override
    {
        if (frame.role & kTargetItems) {
            streams_.itemsPlace = place;
        } else {
            streams_.subsystemsPlace = place;
        }
    }

private:
    static std::string_view sourcePath(const SaxElement& element)
    {
        std::string_view path;
        element.attribute("srcFile", path);
        return path;
    }

    MergedStreams& streams_;
    MergeContext& context_;
    SourceNames sources_{context_.itemCounts};
    std::vector<std::string> goals_; // goal variables of the open elements' Goal children
    bool definitions_ = false;
    bool dataSeen_ = false;
};

// The first annotation info: its Info elements' report copies, in document order.
class FirstAnnoInfoReader : public FirstReader
{
public:
    struct InfoCopies
    {
        std::string base;
        std::vector<std::string> positions;
    };

    explicit FirstAnnoInfoReader(MergedStreams& streams)
        : FirstReader(streams.annoInfo), streams_(streams)
    {
    }

    bool complete() const { return definitions_ && streams_.annoItemsPlace >= 0; }
    const std::vector<InfoCopies>& infos() const { return infos_; }

protected:
    bool started(const SaxElement& element, Frame& frame) override
    {
        Frame* up = parent();
        if (depth() == 1 && named(element.local, "Definitions")) {
            definitions_ = true;
        } else if (depth() == 1 && named(element.local, "TestCases") && !itemsSeen_) {
            itemsSeen_ = true;
            wantPlace(frame, element);
        }
        if (up != nullptr && up->record >= 0 && named(element.local, "Position")) {
            infos_[static_cast<std::size_t>(up->record)].positions.push_back(
                attributeOf(element, "srcFile"));
        }
        if (inNamespace(element.uri, BaseNamespaceUri) && named(element.local, "Info")) {
            frame.record = static_cast<int>(infos_.size());
            infos_.push_back(InfoCopies{baseName(attributeOf(element, "srcFile")), {}});
        }
        return true;
    }
    bool ending(Frame&) override { return true; }
    void placed(const Frame&, int place) override { streams_.annoItemsPlace = place; }

private:
    MergedStreams& streams_;
    std::vector<InfoCopies> infos_;
    bool definitions_ = false;
    bool itemsSeen_ = false;
};

// The first not-annotated entities: the list later folders' entities join, and its "FC" entities.
class FirstNotInstrumentedReader : public FirstReader
{
public:
    FirstNotInstrumentedReader(MergedStreams& streams, MergeContext& context)
        : FirstReader(streams.notInstrumented), streams_(streams), context_(context)
    {
    }

protected:
    bool started(const SaxElement& element, Frame& frame) override
    {
        if (depth() == 0) {
            wantPlace(frame, element);
        }
        if (!listSeen_ && isEntityList(frame)) {
            listSeen_ = true;
            frame.role = 1;
            wantPlace(frame, element);
        }
        if (isListedEntity(element, parent())) {
            addEntity(context_.entities, MergeElement(element));
        }
        return true;
    }
    bool ending(Frame&) override { return true; }
    void placed(const Frame& frame, int place) override
    {
        // The root may be the list itself: one place for both.
        if (frame.role == 1) {
            streams_.entitiesPlace = place;
        }
        if (frames_.size() == 1) {
            streams_.rootPlace = place;
        }
    }

private:
    MergedStreams& streams_;
    MergeContext& context_;
    bool listSeen_ = false;
};

// Starts the copies into D of the first folder's meta information and of its report copies, as
// many as the batch holds, for the merged files' writing to put in place.
void prepareInputs(MergedStreams& streams, const std::string& metaInfosSource,
                   const std::vector<std::pair<std::string, std::string>>& copies)
{
    auto inputs = std::make_unique<PreparedInputs>();
    PreparedInputs& prepared = *inputs;
    prepared.metaInfos = addFileCopy(
        prepared.batch, metaInfosSource, getMetaInfosPath(),
        [&prepared]() { prepared.metaInfosFailed = true; }, &prepared.messages);
    prepared.metaInfosFailed = prepared.metaInfosFailed || !prepared.metaInfos;
    const std::string folder = getTempDirectory() + "/";
    for (const auto& copy : copies) {
        // A copy into a folder of D waits for the merged files: D gets nothing new before.
        if (prepared.metaInfosFailed || prepared.copyFailed || prepared.batch.full() ||
            copy.second.find('/', folder.size()) != std::string::npos) {
            break;
        }
        addFileCopy(
            prepared.batch, copy.first, copy.second, [&prepared]() { prepared.copyFailed = true; },
            &prepared.messages);
        ++prepared.copies;
    }
    // Here rather than when they are put in place, where the merge would wait for it.
    prepared.batch.sync();
    // The same copies for the new kept set.
    prepared.kept = std::make_unique<KeptCopies>();
    if (prepared.kept->ready()) {
        if (prepared.metaInfos) {
            prepared.kept->add(metaInfosSource, "MetaInfos.xml");
        }
        for (std::size_t i = 0; i < prepared.copies; ++i) {
            prepared.kept->add(copies[i].first, copies[i].second.substr(folder.size()));
        }
        prepared.kept->sync();
    }
    streams.inputs = std::move(inputs);
}

} // namespace

bool adoptFirstFolderStreams(const FolderFiles& files, std::vector<std::string>& messages)
{
    MergeContext& context = mergeContext();
    auto streams = std::make_shared<MergedStreams>();
    FirstDatabankReader databank(*streams, context);
    FirstAnnoInfoReader annoInfo(*streams);
    FirstNotInstrumentedReader notInstrumented(*streams, context);
    // The merged files are written into D while they are made, each into the temporary file of
    // its replacement, so that little of them is held.
    auto replacementOf = [](const std::string& path) {
        return std::make_unique<FileReplacement>(path, ReplaceFallback::Fail, ReplaceSync::Synced);
    };
    streams->databank.spillTo(replacementOf(normalizePath(getGlobalAnaDBDescPath())));
    streams->annoInfo.spillTo(replacementOf(normalizePath(getGlobalAnnoInfoPath())));
    streams->notInstrumented.spillTo(
        replacementOf(normalizePath(getGlobalNotInstrumentedInfoPath())));
    context.testCaseLines.spillTo(replacementOf(getInfoFilePath()));
    context.coverageLines.spillTo(replacementOf(getCoverageDataPath()));
    // The text held is about as long as what was read when nothing could be spilled.
    for (const auto& document :
         {std::make_pair(&streams->databank, &files.layout.globalAnaDBDescPath),
          std::make_pair(&streams->annoInfo, &files.layout.globalAnnoInfoPath),
          std::make_pair(&streams->notInstrumented, &files.layout.globalNotInstrumentedInfoPath)}) {
        struct stat status;
        if (stat(document.second->c_str(), &status) == 0 && status.st_size > 0) {
            const auto size = static_cast<std::size_t>(status.st_size);
            document.first->reserve(size + size / 8);
        }
    }
    // The databank, the other two documents and the line files are read side by side: each
    // reader fills its own part of the streams and of the context.
    bool databankRead = false;
    bool othersRead = false;
    xmlInitParser();
    std::thread databankReading([&]() {
        databankRead =
            readSaxDocument(files.layout.globalAnaDBDescPath, databank) && databank.complete();
    });
    // The report copies the annotation info names are copied as soon as it is read.
    std::thread othersReading([&]() {
        othersRead = readSaxDocument(files.layout.globalAnnoInfoPath, annoInfo) &&
                     annoInfo.complete() &&
                     readSaxDocument(files.layout.globalNotInstrumentedInfoPath, notInstrumented);
        if (othersRead) {
            for (const FirstAnnoInfoReader::InfoCopies& info : annoInfo.infos()) {
                noteFirstReportCopies(context, info.base, info.positions, files.temp, messages);
            }
            prepareInputs(*streams, files.layout.metaInfosPath, context.reportCopies);
        }
    });
    adoptFirstLineFiles(files.info, files.coverage);
    databankReading.join();
    othersReading.join();
    if (!databankRead || !othersRead) {
        return false;
    }
    finishFirstDatabank(context);
    context.streams = streams;
    context.metaInfosSource = files.layout.metaInfosPath;
    return true;
}
