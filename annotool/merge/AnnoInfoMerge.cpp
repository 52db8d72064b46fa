// The annotation info, the report copies of the sources and the not-annotated entities of the
// merge, kept in step with the merged databank.
#include "AnnoInfoMerge.h"

#include "ErrorPrint.h"

#include "NotInstrumentedMerge.h"
#include "PipelineXml.h"
#include "RunSettings.h"

#include <goalcov/xml_namespaces.h>

using namespace pipeline;

namespace {

// The srcFile values of the Position children of info, in document order.
std::vector<std::string> positionNames(xmlNodePtr info)
{
    std::vector<std::string> names;
    for (xmlNodePtr position = firstElement(info); position != nullptr;
         position = nextElement(position)) {
        if (isElementNamed(position, "Position")) {
            names.push_back(attributeOrEmpty(position, "srcFile"));
        }
    }
    return names;
}

void recordInfoCopies(xmlNodePtr info, const std::string& base, const std::string& folderTemp)
{
    std::vector<std::string> messages;
    ::recordReportCopies(positionNames(info), base, folderTemp, messages);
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
        if (first) {
            context.copiedReports[base] = name;
            first = false;
        }
        // The name comes from the folder's data: it must not reach outside either folder.
        if (name.empty() || name[0] == '/' || climbsOutOfFolder(name)) {
            messages.push_back("Report copy name leaves the temporary folder, not copied: " + name);
            continue;
        }
        context.reportCopies.emplace_back(folderTemp + "/" + name, getTempDirectory() + "/" + name);
    }
}

void adoptFirstReportFiles(const std::string& folderTemp)
{
    MergeContext& context = mergeContext();
    for (xmlNodePtr info :
         queryElements(context.mergedAnnoInfo.get(), "ca", BaseNamespaceUri, "//ca:Info")) {
        const std::string base = baseName(attributeOrEmpty(info, "srcFile"));
        if (context.copiedReports.count(base) == 0) {
            recordInfoCopies(info, base, folderTemp);
        }
    }
}

void mergeLaterAnnoInfo(FolderMergeState& state, xmlDocPtr annoInfo, const std::string& folderTemp)
{
    MergeContext& context = mergeContext();
    xmlDocPtr merged = context.mergedAnnoInfo.get();
    xmlNodePtr mergedRoot = xmlDocGetRootElement(merged);
    if (firstChildNamed(mergedRoot, "Definitions") == nullptr) {
        appendElement(mergedRoot, nullptr, "ad:Definitions");
    }
    xmlNodePtr mergedItems = firstChildNamed(mergedRoot, "TestCases");
    if (mergedItems == nullptr) {
        mergedItems = appendElement(mergedRoot, nullptr, "ad:TestCases");
    }
    for (xmlNodePtr items = firstElement(xmlDocGetRootElement(annoInfo)); items != nullptr;
         items = nextElement(items)) {
        if (!isElementNamed(items, "TestCases")) {
            continue; // type definitions of later folders are not merged
        }
        for (xmlNodePtr item = firstElement(items); item != nullptr; item = nextElement(item)) {
            for (xmlNodePtr info = firstElement(item); info != nullptr; info = nextElement(info)) {
                if (!isElementNamed(info, "Info")) {
                    continue;
                }
                const std::string uid = attributeOrEmpty(info, "uid");
                if (state.newUids.count(uid) == 0) {
                    continue; // the item matched a merged one
                }
                const auto mapped = state.uidMap.find(uid);
                if (mapped != state.uidMap.end()) {
                    setAttribute(info, "uid", mapped->second);
                }
                const std::string base = baseName(attributeOrEmpty(info, "srcFile"));
                const auto copied = context.copiedReports.find(base);
                if (copied != context.copiedReports.end()) {
                    // Every item of a source points to the one report copy already in D.
                    for (xmlNodePtr position = firstElement(info); position != nullptr;
                         position = nextElement(position)) {
                        if (isElementNamed(position, "Position") &&
                            attributeOrEmpty(position, "srcFile") != copied->second) {
                            setAttribute(position, "srcFile", copied->second);
                        }
                    }
                } else {
                    recordInfoCopies(info, base, folderTemp);
                }
                xmlAddChild(mergedItems, xmlDocCopyNode(item, merged, 1));
            }
        }
    }
}

void mergeLaterNotInstrumented(xmlDocPtr notInstrumented)
{
    mergeNotInstrumentedEntities(mergeContext().mergedNotInstrumented.get(), notInstrumented);
}
