// The end of a merge: the merged files in D, the report scripts run at once, and the merged data
// kept in D/covreports/DataFiles for later merges.
#include "MergeContext.h"
#include "MergeSteps.h"

#include "CommandLine.h"
#include "ErrorPrint.h"
#include "GlobalFileIndex.h"
#include "ModeEntryPoints.h"
#include "ReportPaths.h"
#include "RunSettings.h"

#include <cstring>
#include <vector>

#include <dirent.h>

namespace {

// The merged files replace data of earlier runs: each is replaced whole or not at all.
int saveMergedDocument(const XmlDocPtr& document, const std::string& path)
{
    // The fast append's summary would describe the file this one replaces.
    removeGlobalFileIndex(path);
    if (saveNodeAsDocument(xmlDocGetRootElement(document.get()), path.c_str()) != 1) {
        return printErrorWithPath("Failed to write data file ", path);
    }
    return 1;
}

int saveLines(const MergedLines& lines, const std::string& path)
{
    const int written = replaceFileAtomically(path, [&lines](FILE* file) {
        for (const std::string& line : lines.blocks()) {
            if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) {
                return false;
            }
        }
        return true;
    });
    return written == 1 ? 1 : -1;
}

// The names of the report copies in folder ("rc_" first), in no particular order.
std::vector<std::string> reportCopyNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(listing)) {
        if (std::strncmp(entry->d_name, "rc_", 3) == 0) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(listing);
    return names;
}

} // namespace

int keepMergedData()
{
    const std::string source = getTempDirectory() + "/";
    std::string kept = source + "covreports/DataFiles/";
    std::string folder = kept;
    createDirectories(folder);
    for (const char* name : {"coverage.txt", "zocinfo.txt"}) {
        copyFileAtomically(source + name, kept + name);
    }
    kept += "tmp/";
    folder = kept;
    createDirectories(folder);
    for (const char* name : {"GlobalAnaDBDesc.xml", "GlobalAnnoInfo.xml",
                             "GlobalNotInstrumentedInfo.xml", "MetaInfos.xml"}) {
        copyFileAtomically(source + name, kept + name);
    }
    // Copied one by one rather than through a shell: the names come from the report folders.
    for (const std::string& name : reportCopyNames(source)) {
        copyFileAtomically(source + name, kept + name);
    }
    return 1;
}

int writeMergedData()
{
    MergeContext& context = mergeContext();
    if (saveMergedDocument(context.mergedDatabank, getGlobalAnaDBDescPath()) < 0 ||
        saveMergedDocument(context.mergedAnnoInfo, getGlobalAnnoInfoPath()) < 0 ||
        saveMergedDocument(context.mergedNotInstrumented, getGlobalNotInstrumentedInfoPath()) < 0) {
        return -1;
    }
    if (saveLines(context.testCaseLines, getInfoFilePath()) < 0 ||
        saveLines(context.coverageLines, getCoverageDataPath()) < 0) {
        return -1;
    }
    if (writeCoverageReportScript(true) < 0 || writeSourceHtmlScript(true) < 0 ||
        writeHtmlReportScript(true) < 0) {
        exitCleanup();
        return -1;
    }
    return keepMergedData();
}
