// The merged data kept in D/covreports/DataFiles for later merges: the new set written beside the
// earlier one and swapped in, and the recovery of a swap that a stopped merge left.
#include "KeptData.h"

#include "MergeContext.h"
#include "MergedStreams.h"

#include "ErrorPrint.h"
#include "RunSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names of the report copies in folder ("rc_" first, not a folder), in no particular order.
std::vector<std::string> reportCopyNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(listing)) {
        if (std::strncmp(entry->d_name, "rc_", 3) != 0) {
            continue;
        }
        struct stat status;
        const bool isFolder =
            entry->d_type == DT_DIR ||
            (entry->d_type == DT_UNKNOWN && stat((folder + entry->d_name).c_str(), &status) == 0 &&
             S_ISDIR(status.st_mode));
        if (!isFolder) {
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

KeptCopies::KeptCopies() : staging_(keptFolder() + kStagingSuffix)
{
    // A set left by a stopped merge was dropped when this merge took the lock.
    std::string folder = staging_ + "/tmp";
    std::string parent = staging_;
    splitLastComponent(parent, "/");
    if (!isPresent(parent)) {
        madeParent_ = parent;
    }
    ready_ = !isPresent(staging_) && createDirectories(folder);
}

KeptCopies::~KeptCopies()
{
    if (ready_ && !handedOver_) {
        removeFolder(staging_);
        // A merge that keeps nothing leaves D as it was.
        if (!madeParent_.empty()) {
            rmdir(madeParent_.c_str());
        }
    }
}

void KeptCopies::add(const std::string& source, const std::string& name)
{
    // keepMergedData keeps the report copies of D's own folder only.
    if (name != "MetaInfos.xml" &&
        (name.compare(0, 3, "rc_") != 0 || name.find('/') != std::string::npos)) {
        return;
    }
    if (!addFileCopy(batch_, source, staging_ + "/tmp/" + name, nullptr, &messages_)) {
        whole_ = false;
    }
    names_.insert(name);
}

// The kept data is replaced as a whole: the new set is written into a folder beside it, each file
// and folder synced, and swapped in with one rename, so that a merge stopped at any moment leaves
// the earlier set or the new one for the merges that read it.
int keepMergedData()
{
    MergeContext& context = mergeContext();
    KeptCopies* prepared = nullptr;
    if (context.streams && context.streams->inputs && context.streams->inputs->kept &&
        context.streams->inputs->kept->ready()) {
        prepared = context.streams->inputs->kept.get();
    }
    const std::string source = getTempDirectory() + "/";
    const std::string kept = keptFolder();
    const std::string staging = kept + kStagingSuffix;
    if (prepared == nullptr) {
        if (recoverKeptData() < 0) {
            return -1;
        }
        std::string folder = staging + "/tmp";
        if (!createDirectories(folder)) {
            return printErrorWithPath("Failed to create folder for merged data ", folder);
        }
    }
    // A report copy made into D after the prepared ones under one of their names replaced it.
    std::set<std::string> copiedAgain;
    if (prepared != nullptr) {
        const std::size_t start = context.streams->inputs->copies;
        for (std::size_t i = start; i < context.reportCopies.size(); ++i) {
            copiedAgain.insert(context.reportCopies[i].second.substr(source.size()));
        }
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
    // The batch syncs every copy and both folders, staging's entry for tmp with them.
    FileReplacementBatch batch;
    bool whole = true;
    if (prepared != nullptr) {
        // The prepared copies are put in place first, with their messages.
        prepared->handedOver_ = true;
        whole = prepared->batch_.finish() && prepared->whole_;
        std::fputs(prepared->messages_.c_str(), stderr);
        std::fflush(stderr);
    }
    for (const std::string& name : names) {
        const std::string file = name.substr(name.rfind('/') + 1);
        if (prepared != nullptr && prepared->names_.count(file) != 0 &&
            copiedAgain.count(file) == 0) {
            continue;
        }
        if (!addFileCopy(batch, source + file, staging + "/" + name)) {
            whole = false;
        }
    }
    if (!batch.finish() || !whole || swapInKeptData(staging, kept) < 0) {
        removeFolder(staging);
        return printErrorWithPath("Failed to keep merged data in folder ", kept);
    }
    return 1;
}
