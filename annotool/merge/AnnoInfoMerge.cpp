// The annotation info, the report copies of the sources and the not-annotated entities of the
// merge on the tree road, kept in step with the merged databank by the rules of MergeRules.h.
#include "AnnoInfoMerge.h"

#include "MergeRules.h"

#include "ErrorPrint.h"

#include "NotInstrumentedMerge.h"
#include "PipelineXml.h"
#include "RunSettings.h"

#include <goalcov/xml_namespaces.h>

using namespace pipeline;

namespace {

// Prints each collected message with printError, in order; an empty list prints nothing.
void printAll(const std::vector<std::string>& messages)
{
    for (const std::string& message : messages) {
        printError(message);
    }
}

} // namespace

void recordReportCopies(const std::vector<std::string>& positions, const std::string& base,
                        const std::string& folderTemp, std::vector<std::string>& messages)
{
    MergeContext& context = mergeContext();
    bool first = true;
    for (const std::string& name : positions) {
        // Only the first name, in document order, is recorded as the copy of base, before its
        // check; a later call with the same base overwrites the entry.
        if (first) {
            context.copiedReports[base] = name;
            first = false;
        }
        // The name comes from the folder's data: it must not reach outside either folder.
        if (name.empty() || name[0] == '/' || climbsOutOfFolder(name)) {
            messages.push_back("Report copy name leaves the temporary folder, not copied: " + name);
            continue;
        }
        // The source is under folderTemp and the target under getTempDirectory(), both joined with
        // the same relative name.
        context.reportCopies.emplace_back(folderTemp + "/" + name, getTempDirectory() + "/" + name);
    }
}

void adoptFirstReportFiles(const std::string& folderTemp)
{
    MergeContext& context = mergeContext();
    std::vector<std::string> messages;
    for (xmlNodePtr info :
         queryElements(context.mergedAnnoInfo.get(), "ca", BaseNamespaceUri, "//ca:Info")) {
        std::vector<std::string> positions;
        MergeElement(info).forChildren("Position", [&](const MergeElement& position) {
            positions.push_back(position.attribute("srcFile"));
        });
        // The key is the base name of the Info's srcFile, empty when that attribute is absent.
        noteFirstReportCopies(context, baseName(attributeOrEmpty(info, "srcFile")), positions,
                              folderTemp, messages);
    }
    printAll(messages);
}

void mergeLaterAnnoInfo(FolderMergeState& state, xmlDocPtr annoInfo, const std::string& folderTemp)
{
    MergeContext& context = mergeContext();
    xmlDocPtr merged = context.mergedAnnoInfo.get();
    xmlNodePtr mergedRoot = xmlDocGetRootElement(merged);
    // Definitions is made before TestCases, so when both are missing they are appended in that
    // order.
    if (firstChildNamed(mergedRoot, "Definitions") == nullptr) {
        appendElement(mergedRoot, nullptr, "ad:Definitions");
    }
    xmlNodePtr mergedItems = firstChildNamed(mergedRoot, "TestCases");
    if (mergedItems == nullptr) {
        mergedItems = appendElement(mergedRoot, nullptr, "ad:TestCases");
    }
    std::vector<std::string> messages;
    // Type definitions of later folders are not merged.
    forEachItem(xmlDocGetRootElement(annoInfo), [&](xmlNodePtr item) {
        MergeElement(item).forChildren("Info", [&](const MergeElement& info) {
            // The whole item is deep-copied into the merged document once for each of its Info
            // children that mergeAnnoInfoEntry accepts.
            if (mergeAnnoInfoEntry(context, state, info, folderTemp, messages)) {
                xmlAddChild(mergedItems, xmlDocCopyNode(item, merged, 1));
            }
        });
    });
    printAll(messages);
}

void mergeLaterNotInstrumented(xmlDocPtr notInstrumented)
{
    // Needs mergedNotInstrumented from adoptFirstDatabank; the folder's entities go into that
    // document.
    mergeNotInstrumentedEntities(mergeContext().mergedNotInstrumented.get(), notInstrumented);
}
