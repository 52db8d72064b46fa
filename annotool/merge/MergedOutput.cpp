// The end of a merge: the merged files in D, the report scripts run at once, and the merged data
// kept in D/covreports/DataFiles for later merges.
#include "MergedOutput.h"

#include "MergeContext.h"
#include "StreamMerge.h"

#include "CommandLine.h"
#include "ErrorPrint.h"
#include "GlobalFileIndex.h"
#include "ModeEntryPoints.h"
#include "ReportPaths.h"
#include "RunSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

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

const char* const kStagingSuffix = ".new";
// Only where folders cannot be exchanged in one step: the earlier set while the new one moves in.
const char* const kEarlierSuffix = ".old";

std::string keptFolder()
{
    return getTempDirectory() + "/covreports/DataFiles";
}

bool isPresent(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

bool removeFolder(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove_all(path, error);
    return !error;
}

// Puts the whole staging folder in the place of kept. With an exchange both names hold a whole set
// at every moment; the earlier set, now under the staging name, is removed after.
int swapInKeptData(const std::string& staging, const std::string& kept)
{
    std::string parent = kept;
    splitLastComponent(parent, "/");
    if (renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, kept.c_str(), RENAME_EXCHANGE) != 0) {
        const int reason = errno;
        if (reason == ENOENT) {
            // The first merge of this base folder: nothing to exchange with.
            if (std::rename(staging.c_str(), kept.c_str()) != 0) {
                return printErrorWithPath("Failed to rename folder ", staging);
            }
        } else if (reason == EINVAL || reason == ENOSYS) {
            // A file system without exchange: two renames, which recoverKeptData completes when
            // a merge stops between them.
            const std::string earlier = kept + kEarlierSuffix;
            if (std::rename(kept.c_str(), earlier.c_str()) != 0) {
                return printErrorWithPath("Failed to rename folder ", kept);
            }
            if (std::rename(staging.c_str(), kept.c_str()) != 0) {
                std::rename(earlier.c_str(), kept.c_str());
                return printErrorWithPath("Failed to rename folder ", staging);
            }
            syncFolder(parent);
            removeFolder(earlier);
            return 0;
        } else {
            return printErrorWithPath("Failed to rename folder ", staging);
        }
    }
    // A leftover earlier set is removed by the next merge's recovery.
    syncFolder(parent);
    removeFolder(staging);
    return 0;
}

} // namespace

int recoverKeptData()
{
    const std::string kept = keptFolder();
    const std::string staging = kept + kStagingSuffix;
    const std::string earlier = kept + kEarlierSuffix;
    if (!isPresent(staging) && !isPresent(earlier)) {
        return 0;
    }
    // Stopped between the two renames of a swap without exchange: the new set, written whole
    // before the first rename, is put in place.
    if (!isPresent(kept) && isPresent(earlier) &&
        std::rename((isPresent(staging) ? staging : earlier).c_str(), kept.c_str()) != 0) {
        return printErrorWithPath("Failed to rename folder ", kept);
    }
    // Otherwise the staging folder holds an unfinished set or, after an exchange, the earlier one.
    if (!removeFolder(staging) || !removeFolder(earlier)) {
        return printErrorWithPath("Failed to remove folder ", staging);
    }
    std::string parent = kept;
    splitLastComponent(parent, "/");
    syncFolder(parent);
    return 0;
}

// The kept data is replaced as a whole: the new set is written into a folder beside it, each file
// and folder synced, and swapped in with one rename, so that a merge stopped at any moment leaves
// the earlier set or the new one for the merges that read it.
int keepMergedData()
{
    if (recoverKeptData() < 0) {
        return -1;
    }
    const std::string source = getTempDirectory() + "/";
    const std::string kept = keptFolder();
    const std::string staging = kept + kStagingSuffix;
    std::string folder = staging + "/tmp";
    if (!createDirectories(folder)) {
        return printErrorWithPath("Failed to create folder for merged data ", folder);
    }
    std::vector<std::string> names = {"coverage.txt",
                                      "zocinfo.txt",
                                      "tmp/GlobalAnaDBDesc.xml",
                                      "tmp/GlobalAnnoInfo.xml",
                                      "tmp/GlobalNotInstrumentedInfo.xml",
                                      "tmp/MetaInfos.xml"};
    // Copied one by one rather than through a shell: the names come from the report folders.
    for (const std::string& name : reportCopyNames(source)) {
        names.push_back("tmp/" + name);
    }
    // Each copy syncs itself and its folder; staging's own entry for tmp goes with its later files.
    bool whole = true;
    for (const std::string& name : names) {
        const std::string target = staging + "/" + name;
        if (copyFileAtomically(source + name.substr(name.rfind('/') + 1), target) != 1) {
            whole = false;
        }
    }
    if (!whole || swapInKeptData(staging, kept) < 0) {
        removeFolder(staging);
        return printErrorWithPath("Failed to keep merged data in folder ", kept);
    }
    return 1;
}

int writeMergedData()
{
    MergeContext& context = mergeContext();
    if (context.streams) {
        if (saveStreamedDocuments() < 0) {
            return -1;
        }
    } else if (saveMergedDocument(context.mergedDatabank, getGlobalAnaDBDescPath()) < 0 ||
               saveMergedDocument(context.mergedAnnoInfo, getGlobalAnnoInfoPath()) < 0 ||
               saveMergedDocument(context.mergedNotInstrumented,
                                  getGlobalNotInstrumentedInfoPath()) < 0) {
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
