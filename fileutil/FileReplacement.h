// Replacing a file in one step, so that a failure or a crash never leaves it cut: the one way to
// write a file that holds what a user cannot make again. The Windows build has the single
// replacement (flushed to the disk, put in place by MoveFileExA with write-through, no links to
// follow, no mode to keep), without batches and without the clearing of stale temporary files.
#ifndef GOALCOV_FILEUTIL_FILEREPLACEMENT_H
#define GOALCOV_FILEUTIL_FILEREPLACEMENT_H

#include <cstdio>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

// Replaces path in one step: write fills a temporary file beside it (path + ".tmp" + six
// characters), which is synced to the disk and renamed over path only when write returned true and
// every byte was written; the folder is synced after the rename, so the new content survives a
// power loss as well. On any failure path stays exactly as it was and no temporary file is left.
// A symbolic link at path stays a link (its target is replaced); an existing file keeps its mode.
// 1 on success; 0 after "Failed to write file <path>".
int replaceFileAtomically(const std::string& path, const std::function<bool(FILE*)>& write);
// replaceFileAtomically without a message, for callers that print their own.
int replaceFileQuietly(const std::string& path, const std::function<bool(FILE*)>& write);
// replaceFileAtomically with text as the whole content.
int writeWholeFileAtomic(const std::string& path, const std::string& text);

// What replaceFile does when the folder refuses a temporary file beside the target (a read-only
// folder holding a writable file, a name too long for the suffix); a full disk always fails.
enum class ReplaceFallback {
    Fail,
    // Complete the content in an anonymous temporary file elsewhere, reserve the space the target
    // needs, then overwrite the existing target in place (same file, so its mode and links stay).
    // Not atomic: a write error while overwriting can leave the target cut.
    WriteInPlace,
};
// Whether a replacement waits for the disk. Files that hold what a user cannot make again are
// synced before their rename and their folder after it; many small files that are made again from
// those (the source pages of the HTML report) would pay one sync each for nothing.
enum class ReplaceSync {
    Synced,
    Unsynced,
};
// replaceFileAtomically without the message: true on success; on failure false with the reason
// in error, path as described there (or, after a failed in-place overwrite, possibly cut).
bool replaceFile(const std::string& path, const std::function<bool(FILE*)>& write,
                 ReplaceFallback fallback, std::string& error,
                 ReplaceSync sync = ReplaceSync::Synced);

// replaceFile in steps, for content written as it is made: the caller writes to file() and
// commit() puts the content in place with the same guarantees. Destroying a replacement that was
// not committed removes its temporary file and leaves path as it was.
class FileReplacement
{
public:
    FileReplacement(const std::string& path, ReplaceFallback fallback,
                    ReplaceSync sync = ReplaceSync::Synced);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The stream to write to; null when no file could be made, error() then says why.
    FILE* file() const { return file_; }
    // True when every byte written reached the disk and the file replaced path; otherwise false
    // with the reason in error(). Once only.
    bool commit();
    const std::string& error() const { return error_; }

private:
    friend class FileReplacementBatch;
    // Flushes what was written and starts putting it on the disk without waiting for it.
    bool startWriteback();
    // Waits until what was written is on the disk, so that commit need not.
    bool syncContent();
    // commit(), leaving the folder's sync to the caller when syncFolder is false.
    bool commitAndSync(bool syncFolder);
    void abandon(const std::string& reason);

    std::string target_;
    std::string temporary_; // empty when writing into a staging file for the in-place fallback
    FILE* file_ = nullptr;
    bool inPlace_ = false;
    bool direct_ = false; // a device or pipe, written to instead of replaced
    bool synced_ = true;
    bool contentSynced_ = false;
    std::string error_;
};

#ifndef _WIN32
// Removes, in folder, the temporary files that replacements of files named as isTarget accepts
// left behind when their process was killed: only target name + ".tmp" + six letters or digits,
// only plain files, and none that a running replacement still holds.
void removeStaleReplacements(const std::string& folder,
                             const std::function<bool(const std::string&)>& isTarget);
// removeStaleReplacements for the one file path (beside a symbolic link's target).
void removeStaleReplacementsOf(const std::string& path);

// Replaces many files, each as replaceFile does with ReplaceFallback::Fail and ReplaceSync::Synced,
// but waits for the disk about once per group of files rather than once per file, and syncs each
// folder once. Each file's content is written when it is added and handed to the disk at once;
// the files of a group are synced and renamed, in the order added, when the group is full, the
// rest by finish().
class FileReplacementBatch
{
public:
    // Called with the reason when the file of one add() could not be replaced; that file then
    // stays as it was.
    using Failure = std::function<void(const std::string& reason)>;
    // When the files are put in place: group by group as they are added, or all of them only by
    // finish(), for content that must wait for something else.
    enum class Placing { InGroups, AtFinish };

    explicit FileReplacementBatch(Placing placing = Placing::InGroups) : placing_(placing) {}
    // Files not yet renamed stay as they were.
    ~FileReplacementBatch();
    FileReplacementBatch(const FileReplacementBatch&) = delete;
    FileReplacementBatch& operator=(const FileReplacementBatch&) = delete;

    // Writes path's new content now. False when it could not be written: failed was called and
    // path stays as it was; the other files of the batch go on.
    bool add(const std::string& path, const std::function<bool(FILE*)>& write,
             const Failure& failed);
    // add() for a replacement whose file already holds the content's beginning: write adds the
    // rest.
    bool add(std::unique_ptr<FileReplacement> replacement, const std::function<bool(FILE*)>& write,
             const Failure& failed);
    // Puts every file added and not yet renamed in place, then syncs the folders of all. True
    // when every file of the batch replaced its path.
    bool finish();
    // With Placing::AtFinish: true once the batch holds as many files as it keeps open at once;
    // it takes no more then.
    bool full() const;
    // Waits until the content of every file not yet in place is on the disk, so that finish()
    // has only to rename them.
    void sync();

private:
    struct Pending
    {
        std::unique_ptr<FileReplacement> replacement;
        Failure failed;
    };

    void settle();

    Placing placing_;
    std::vector<Pending> pending_;
    // Each folder of a renamed file, with the failures to report when its sync fails.
    std::map<std::string, std::vector<Failure>> folders_;
    bool whole_ = true;
};

// Flushes to the disk the names made, renamed or removed in the folder at path, for a rename that
// must outlive a crash. 1 on success; 0 without a message.
int syncFolder(const std::string& path);
// Removes the file at path (a missing one counts as removed) and syncs its folder, so that the
// name cannot come back after a power loss. 1 on success; 0 without a message.
int removeFileDurably(const std::string& path);
#endif

#endif
