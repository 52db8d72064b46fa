// The entry side of -merge: the command line's options file and report language, and the report
// folders that the merge options file lists.
#include "MergeOptions.h"

#include "MergeContext.h"
#include "KeptData.h"

#include "ErrorPrint.h"
#include "ModeEntryPoints.h"
#include "PipelineXml.h"
#include "ReportPaths.h"
#include "RunSettings.h"
#include "TempFolderLock.h"

#include <cstdio>

using namespace pipeline;

namespace {

// The folder an entry of the options file selects, or false for an entry without a path.
bool entryFolder(xmlNodePtr entry, std::string& folder)
{
    std::string path;
    if (!readAttribute(entry, "absolute_path", path)) {
        if (!readAttribute(entry, "relative_path", path)) {
            return false;
        }
        path = getBaseDirectory() + "/" + path;
    }
    folder = normalizePath(path);
    splitLastComponent(folder, "/");
    if (isElementNamed(entry, "ReportFile")) {
        // A ReportFile names a file of an earlier merge's report; its data lies beside it.
        folder = normalizePath(folder + "/DataFiles");
    }
    return true;
}

} // namespace

std::string reportLanguageFor(const std::string& word)
{
    static const char* const table[][2] = {
        {"EN", "ENU"}, {"JA", "JPN"}, {"KO", "KOR"}, {"CN", "CHS"}, {"TW", "CHT"}};
    for (const auto& row : table) {
        if (word == row[0]) {
            return row[1];
        }
    }
    return "ENU";
}

int parseMergeArguments()
{
    char** words = getArgumentVector();
    mergeContext().mergeOptionsPath = normalizePath(words[3]);
    setReportLanguage(reportLanguageFor(words[4]));
    setCoverageDataPath(getTempDirectory() + "/coverage.txt");
    setInfoFilePath(getTempDirectory() + "/zocinfo.txt");
    return 0;
}

int readMergeOptions()
{
    MergeContext& context = mergeContext();
    const std::string& path = context.mergeOptionsPath;
    if (!canOpenForReading(path)) {
        return printErrorWithPath(
            "Cannot find file with options for merging of code coverage reports ", path);
    }
    XmlDocPtr options(parseXmlFile(path));
    if (!options) {
        return printErrorWithPath(
            "Failed to read file with options for merging of code coverage reports ", path);
    }
    xmlNodePtr root = xmlDocGetRootElement(options.get());
    for (xmlNodePtr list = firstElement(root); list != nullptr; list = nextElement(list)) {
        if (!isElementNamed(list, "MergeCoverageInformation")) {
            continue;
        }
        for (xmlNodePtr entry = firstElement(list); entry != nullptr; entry = nextElement(entry)) {
            std::string folder;
            if ((isElementNamed(entry, "File") || isElementNamed(entry, "ReportFile")) &&
                entryFolder(entry, folder)) {
                context.reportFolders.insert(folder);
            }
        }
    }
    if (context.reportFolders.empty()) {
        return 0;
    }
    if (createReportFolders() != 1) {
        return -1;
    }
    // Merges and units of one base folder share D's files: one at a time, and what a stopped
    // merge left is put right first.
    if (lockTempFolder() < 0 || recoverKeptData() < 0) {
        return -1;
    }
    return 1;
}
