// The merge over all report folders, and the frame of one folder's merge: the layout check, the
// parsing, the first folder's adoption and a later folder's steps.
#include "FolderMerge.h"

#include "AnnoInfoMerge.h"
#include "DatabankMerge.h"
#include "LineFilesMerge.h"
#include "MergeContext.h"
#include "MergeRules.h"
#include "StreamMerge.h"

#include "ErrorPrint.h"
#include "ModeEntryPoints.h"
#include "PipelineXml.h"
#include "ReportPaths.h"
#include "RunSettings.h"

#include <cstdio>

#include <libxml/parser.h>

using namespace pipeline;

namespace {

// The merge writes into D: a folder whose data lies in D itself would be copied onto itself.
bool isMergeTarget(const std::string& folder)
{
    return isSameFile(folder, getBaseDirectory()) == 1 ||
           isSameFile(folder + "/tmp", getTempDirectory()) == 1;
}

void printMismatchWarning(const std::set<std::string>& sources)
{
    std::string text = "\nWarning: Not matching source code files for translation unit(s)";
    for (const std::string& name : sources) {
        text += " " + name;
    }
    text += "! Merged report will be wrong! ";
    printError(text);
}

// For a later folder's step that stopped for want of a number.
int printUnnumbered(const std::string& folder, const FolderMergeState& state)
{
    return printError(unnumberedMessage(folder, state));
}

// Builds elements as children of a node, for appendNotMatchingSources.
class TreeSink
{
public:
    explicit TreeSink(xmlNodePtr parent) : open_{parent} {}
    void startElement(const char* name)
    {
        // Without a namespace, not that of the parent.
        open_.push_back(xmlAddChild(open_.back(), xmlNewNode(nullptr, BAD_CAST name)));
    }
    void attribute(const char* name, const std::string& value)
    {
        setAttribute(open_.back(), name, value);
    }
    void endElement() { open_.pop_back(); }

private:
    std::vector<xmlNodePtr> open_;
};

} // namespace

int mergeReportFolder(const std::string& folder)
{
    if (folder.empty()) {
        return -1;
    }
    const FolderFiles files = folderFiles(folder);
    const std::string& folderTemp = files.temp;
    const std::string& databankPath = files.layout.globalAnaDBDescPath;
    const std::string& annoInfoPath = files.layout.globalAnnoInfoPath;
    const std::string& notInstrumentedPath = files.layout.globalNotInstrumentedInfoPath;
    const std::string& coveragePath = files.coverage;
    const std::string& infoPath = files.info;
    const std::string missing = missingFileMessage(files);
    if (!missing.empty()) {
        printError(missing);
        return 1;
    }
    XmlDocPtr documents[3];
    const std::string* paths[3] = {&databankPath, &annoInfoPath, &notInstrumentedPath};
    for (int i = 0; i < 3; ++i) {
        // Blank text between elements is dropped: the merged files are saved indented anyway, and
        // the documents of a big merge are several times smaller without it.
        documents[i].reset(
            xmlReadFile(paths[i]->c_str(), nullptr, XML_PARSE_HUGE | XML_PARSE_NOBLANKS));
        if (!documents[i]) {
            return printError("Failed to read data from file " + *paths[i] +
                              ", cannot merge coverage information. ");
        }
    }

    MergeContext& context = mergeContext();
    if (!context.mergedDatabank) {
        adoptFirstDatabank(std::move(documents[0]), std::move(documents[1]),
                           std::move(documents[2]));
        context.metaInfosSource = files.layout.metaInfosPath;
        adoptFirstLineFiles(infoPath, coveragePath);
        adoptFirstReportFiles(folderTemp);
        return 0;
    }

    FolderMergeState state;
    if (mergeLaterDatabank(state, documents[0].get()) < 0) {
        return printUnnumbered(folder, state);
    }
    countFolderItems(state, context);
    mergeLaterAnnoInfo(state, documents[1].get(), folderTemp);
    mergeLaterNotInstrumented(documents[2].get());
    if (mergeLaterLineFiles(state, infoPath, coveragePath) < 0) {
        return printUnnumbered(folder, state);
    }
    return context.mismatchedSources.empty() ? 0 : 2;
}

namespace {

// Every folder in order on the tree road: 0 to 3 as mergeCoverageReports, or below 0.
int mergeFolderTrees()
{
    int result = 0;
    for (const std::string& folder : mergeContext().reportFolders) {
        const int merged = mergeReportFolder(folder);
        if (merged < 0) {
            return merged;
        }
        if (merged == 1 || merged == 2) {
            result |= merged;
        }
    }
    return result;
}

} // namespace

int mergeCoverageReports()
{
    MergeContext& context = mergeContext();
    // Every folder is checked before the first one is read: a refused merge leaves D as it was.
    for (const std::string& folder : context.reportFolders) {
        if (!folder.empty() && isMergeTarget(folder)) {
            return printError(
                "Cannot merge report folder " + folder +
                ": it is the base folder of this merge, whose files the merge replaces.");
        }
    }
    std::vector<std::string> messages;
    int result = mergeFolderStreams(messages);
    if (result == kTakeTreeRoad) {
        // The tree road starts from the beginning; nothing of the stream road was printed.
        std::string optionsPath = context.mergeOptionsPath;
        ReportFolderSet folders = std::move(context.reportFolders);
        resetMergeContext();
        context.mergeOptionsPath = std::move(optionsPath);
        context.reportFolders = std::move(folders);
        result = mergeFolderTrees();
    } else {
        for (const std::string& message : messages) {
            printError(message);
        }
    }
    if (result < 0) {
        return result;
    }
    if (!context.mergedDatabank && !context.streams) {
        // Saving would replace the files of D with empty ones.
        return printError("No report folder could be merged.");
    }
    if (!context.mismatchedSources.empty() && context.streams) {
        appendStreamedNotMatchingSources(context.mismatchedSources);
        printMismatchWarning(context.mismatchedSources);
    } else if (!context.mismatchedSources.empty()) {
        TreeSink sink(xmlDocGetRootElement(context.mergedNotInstrumented.get()));
        appendNotMatchingSources(sink, context.mismatchedSources);
        printMismatchWarning(context.mismatchedSources);
    }
    return result;
}
