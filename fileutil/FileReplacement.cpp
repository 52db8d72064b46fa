// Replacing a file in one step: a temporary file beside it, synced, then renamed over it.
#include "FileReplacement.h"

#include "FileIO.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// A replacement's temporary file is its target's name, this mark and six characters of mkstemp.
constexpr char kTemporaryMark[] = ".tmp";

std::string systemReason(int number, const char* otherwise)
{
    return number != 0 ? std::strerror(number) : otherwise;
}

#ifdef _WIN32
// Windows has no symbolic links that a replacement must keep.
std::string linkTarget(const std::string& path)
{
    return path;
}

// The text of the last Windows error, without its line end.
std::string windowsReason()
{
    const DWORD number = GetLastError();
    char text[256] = "";
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, number, 0, text, sizeof text, nullptr);
    std::string reason(text, length);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason.empty() ? "Windows error " + std::to_string(number) : reason;
}

// Puts what was written through descriptor on the disk (FlushFileBuffers).
bool syncDescriptor(int descriptor)
{
    return _commit(descriptor) == 0;
}

int openForOverwrite(const std::string& path)
{
    return _open(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

// Sets the size of the file; growing it first reserves the space the new content needs.
bool resizeFile(int descriptor, long long size)
{
    const errno_t failed = _chsize_s(descriptor, size);
    if (failed != 0) {
        errno = failed;
    }
    return failed == 0;
}

bool reserveSpace(int descriptor, long long oldSize, long long size)
{
    return size <= oldSize || resizeFile(descriptor, size);
}

int closeFile(int descriptor)
{
    return _close(descriptor);
}

// The size of the open file, -1 when unknown.
long long sizeOf(int descriptor)
{
    return _filelengthi64(descriptor);
}

// Where the stream stands, -1 when unknown.
long long positionOf(FILE* stream)
{
    return _ftelli64(stream);
}
#else
// Read once: reading the mask means setting it, and nothing here changes it.
mode_t currentUmask()
{
    static const mode_t mask = []() {
        const mode_t current = umask(0);
        umask(current);
        return current;
    }();
    return mask;
}

std::string linkTarget(const std::string& path)
{
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            break;
        }
        char text[PATH_MAX];
        const ssize_t length = readlink(target.c_str(), text, sizeof text);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof text) {
            break;
        }
        std::string next(text, static_cast<size_t>(length));
        const std::string::size_type slash = target.rfind('/');
        if (next[0] != '/' && slash != std::string::npos) {
            next = target.substr(0, slash + 1) + next;
        }
        target = next;
    }
    return target;
}

constexpr size_t kTemporaryLetters = 6;

// The name of the file whose replacement made the temporary file name, or "" when name is not
// one of those.
std::string replacedName(const std::string& name)
{
    const size_t mark = sizeof kTemporaryMark - 1;
    if (name.size() <= mark + kTemporaryLetters) {
        return "";
    }
    const size_t at = name.size() - kTemporaryLetters - mark;
    if (name.compare(at, mark, kTemporaryMark) != 0) {
        return "";
    }
    for (size_t i = at + mark; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return "";
        }
    }
    return name.substr(0, at);
}

// Removes the plain file at path unless a running replacement still holds its lock.
void removeIfAbandoned(const std::string& path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    struct stat opened;
    struct stat named;
    // Still the file under that name once the lock is ours: never another one put there since.
    if (fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) &&
        flock(descriptor, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
        unlink(path.c_str());
    }
    close(descriptor);
}

// Puts what was written through descriptor on the disk. A file system that cannot sync (EINVAL)
// has nothing more to offer, so that counts as done.
bool syncDescriptor(int descriptor)
{
    int synced;
    do {
        synced = fsync(descriptor);
    } while (synced != 0 && errno == EINTR);
    return synced == 0 || errno == EINVAL || errno == ENOTSUP;
}

// Syncs folder, so that a rename into it survives a power loss. A folder that cannot be opened for
// reading is left as it is: the rename itself is done.
bool syncFolderAt(const std::string& folder)
{
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return true;
    }
    const bool synced = syncDescriptor(descriptor);
    const int reason = errno;
    close(descriptor);
    errno = reason;
    return synced;
}

int openForOverwrite(const std::string& path)
{
    return open(path.c_str(), O_WRONLY | O_CLOEXEC);
}

bool resizeFile(int descriptor, long long size)
{
    return ftruncate(descriptor, static_cast<off_t>(size)) == 0;
}

// Allocates the blocks beyond the old end; a file system that cannot tells so, and the writes
// then find out.
bool reserveSpace(int descriptor, long long oldSize, long long size)
{
    if (size <= oldSize) {
        return true;
    }
    const int reserved = posix_fallocate(descriptor, static_cast<off_t>(oldSize),
                                         static_cast<off_t>(size - oldSize));
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
        errno = reserved;
        return false;
    }
    return true;
}

int closeFile(int descriptor)
{
    return close(descriptor);
}

// The size of the open file, -1 when unknown.
long long sizeOf(int descriptor)
{
    struct stat status;
    return fstat(descriptor, &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

// Where the stream stands, -1 when unknown.
long long positionOf(FILE* stream)
{
    return static_cast<long long>(ftello(stream));
}

// The folder that holds path: "." for a bare name.
std::string folderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Syncs the folder that holds path, as syncFolderAt.
bool syncFolderOf(const std::string& path)
{
    return syncFolderAt(folderOf(path));
}
#endif

// Copies the finished staging file over target in place: space beyond the old end is reserved
// before anything is overwritten, so a full disk leaves the old content whole.
bool overwriteInPlace(const std::string& target, FILE* staging, std::string& error)
{
    // Opened without truncation: the old content stays until the new one overwrites it.
    const int descriptor = openForOverwrite(target);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return false;
    }
    const long long size = positionOf(staging);
    const long long oldSize = sizeOf(descriptor);
    if (size < 0 || oldSize < 0 || !reserveSpace(descriptor, oldSize, size)) {
        error = std::strerror(errno);
        closeFile(descriptor);
        return false;
    }
    std::rewind(staging);
    bool done = copyStreamWith(staging,
                               [descriptor](const char* data, size_t length) {
                                   return writeAll(descriptor, data, length) == 0;
                               }) == StreamCopy::Done &&
                resizeFile(descriptor, size) && syncDescriptor(descriptor);
    if (!done) {
        error = systemReason(errno, "the content could not be copied");
    }
    if (closeFile(descriptor) != 0 && done) {
        error = std::strerror(errno);
        done = false;
    }
    return done;
}

} // namespace

FileReplacement::FileReplacement(const std::string& path, ReplaceFallback fallback,
                                 ReplaceSync sync)
    : synced_(sync == ReplaceSync::Synced)
{
    // Follow a link so the link itself survives; a missing target is created where it points.
    target_ = linkTarget(path);
    struct stat existing;
    const bool exists = stat(target_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        // No file can be renamed over a folder: refused before anything is written.
        error_ = std::strerror(EISDIR);
        return;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or pipe is written to, never renamed over: replacing /dev/full or a FIFO
        // with a plain file would break it for everybody.
        file_ = std::fopen(target_.c_str(), "wb");
        direct_ = true;
        if (file_ == nullptr) {
            error_ = std::strerror(errno);
        }
        return;
    }
    std::string temporary = target_ + kTemporaryMark + "XXXXXX";
    const int descriptor = mkstemp(&temporary[0]);
    if (descriptor < 0) {
        const int reason = errno;
        // Only where the folder refuses new names: on a full disk the old file must stay whole.
        const bool refused = reason == EACCES || reason == EPERM || reason == ENAMETOOLONG;
        struct stat old;
        if (fallback == ReplaceFallback::WriteInPlace && refused &&
            stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
            file_ = std::tmpfile();
            inPlace_ = true;
            if (file_ == nullptr) {
                error_ = systemReason(errno, "no temporary file could be made");
            }
            return;
        }
        error_ = std::strerror(reason);
        return;
    }
#ifndef _WIN32
    // Held until the file is renamed or removed: a later run that clears the temporary files of
    // killed runs leaves this one alone.
    flock(descriptor, LOCK_EX | LOCK_NB);
#endif
    file_ = fdopen(descriptor, "wb");
    if (file_ == nullptr) {
        error_ = std::strerror(errno);
        closeFile(descriptor);
        std::remove(temporary.c_str());
        return;
    }
    temporary_ = temporary;
#ifndef _WIN32
    const mode_t mode = exists ? existing.st_mode & 07777 : 0666 & ~currentUmask();
    if (fchmod(descriptor, mode) != 0) {
        abandon(systemReason(errno, "the content could not be written"));
    }
#endif
}

FileReplacement::~FileReplacement()
{
    if (file_ != nullptr) {
        abandon("");
    }
}

void FileReplacement::abandon(const std::string& reason)
{
    if (!reason.empty() || error_.empty()) {
        error_ = reason;
    }
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::remove(temporary_.c_str());
        temporary_.clear();
    }
}

bool FileReplacement::startWriteback()
{
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) {
        abandon(systemReason(errno, "the content could not be written"));
        return false;
    }
#ifdef __linux__
    // Only a hint: the sync before the rename still waits for whatever is left.
    if (!direct_ && !inPlace_) {
        sync_file_range(fileno(file_), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
#endif
    return true;
}

bool FileReplacement::syncContent()
{
    if (file_ == nullptr || direct_ || inPlace_) {
        return true;
    }
    if (!syncDescriptor(fileno(file_))) {
        abandon(systemReason(errno, "the content could not be written"));
        return false;
    }
    contentSynced_ = true;
    return true;
}

bool FileReplacement::commit()
{
    return commitAndSync(true);
}

bool FileReplacement::commitAndSync(bool syncFolder)
{
    if (file_ == nullptr) {
        if (error_.empty()) {
            error_ = "the content could not be written";
        }
        return false;
    }
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) {
        abandon(systemReason(errno, "the content could not be written"));
        return false;
    }
    if (inPlace_) {
        std::string error;
        const bool done = overwriteInPlace(target_, file_, error);
        std::fclose(file_);
        file_ = nullptr;
        error_ = error;
        return done;
    }
    if (direct_) {
        const int closed = std::fclose(file_);
        file_ = nullptr;
        if (closed != 0) {
            error_ = systemReason(errno, "the content could not be written");
            return false;
        }
        return true;
    }
    // The data before the name: on many file systems a rename reaches the disk first, and a
    // power loss would then leave the target empty.
    if (synced_ && !contentSynced_ && !syncDescriptor(fileno(file_))) {
        abandon(systemReason(errno, "the content could not be written"));
        return false;
    }
#ifdef _WIN32
    // An open file cannot be moved; the write-through move reaches the disk before it returns.
    if (std::fclose(file_) != 0) {
        file_ = nullptr;
        abandon(systemReason(errno, "the content could not be written"));
        return false;
    }
    file_ = nullptr;
    if (!MoveFileExA(temporary_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        abandon(windowsReason());
        return false;
    }
    temporary_.clear();
    (void)syncFolder;
    return true;
#else
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        abandon(systemReason(errno, "the content could not be written"));
        return false;
    }
    temporary_.clear();
    // Closed only now, so the lock on the temporary file lasts until its name is gone.
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0 || (synced_ && syncFolder && !syncFolderOf(target_))) {
        error_ = systemReason(errno, "the content could not be written");
        return false;
    }
    return true;
#endif
}

#ifndef _WIN32
void removeStaleReplacements(const std::string& folder,
                             const std::function<bool(const std::string&)>& isTarget)
{
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        const std::string target = replacedName(name);
        if (!target.empty() && isTarget(target)) {
            stale.push_back(name);
        }
    }
    closedir(listing);
    for (const std::string& name : stale) {
        removeIfAbandoned(folder + "/" + name);
    }
}

void removeStaleReplacementsOf(const std::string& path)
{
    // Replacements are made beside the file a link points to.
    const std::string target = linkTarget(path);
    const std::string name = target.substr(target.rfind('/') + 1);
    removeStaleReplacements(folderOf(target),
                            [&name](const std::string& candidate) { return candidate == name; });
}
#endif

bool replaceFile(const std::string& path, const std::function<bool(FILE*)>& write,
                 ReplaceFallback fallback, std::string& error, ReplaceSync sync)
{
    FileReplacement replacement(path, fallback, sync);
    if (replacement.file() == nullptr) {
        error = replacement.error();
        return false;
    }
    errno = 0;
    if (!write(replacement.file())) {
        error = systemReason(errno, "the content could not be written");
        return false;
    }
    if (!replacement.commit()) {
        error = replacement.error();
        return false;
    }
    return true;
}

int replaceFileQuietly(const std::string& path, const std::function<bool(FILE*)>& write)
{
    std::string error;
    return replaceFile(path, write, ReplaceFallback::Fail, error) ? 1 : 0;
}

int replaceFileAtomically(const std::string& path, const std::function<bool(FILE*)>& write)
{
    if (!replaceFileQuietly(path, write)) {
        std::fprintf(stderr, "Failed to write file %s\n", path.c_str());
        std::fflush(stderr);
        return 0;
    }
    return 1;
}

int writeWholeFileAtomic(const std::string& path, const std::string& text)
{
    return replaceFileAtomically(
        path, [&text](FILE* file) { return writeAll(file, text.data(), text.size()) == 0; });
}

#ifndef _WIN32
namespace {

// Files of a batch written before the first of them waits for the disk; also the most it holds
// open at once when it places them in groups.
constexpr std::size_t kBatchGroup = 64;
// The most files a batch that places them at its finish holds open.
constexpr std::size_t kBatchHeld = 256;

} // namespace

FileReplacementBatch::~FileReplacementBatch() = default;

bool FileReplacementBatch::add(const std::string& path, const std::function<bool(FILE*)>& write,
                               const Failure& failed)
{
    return add(std::make_unique<FileReplacement>(path, ReplaceFallback::Fail, ReplaceSync::Synced),
               write, failed);
}

bool FileReplacementBatch::add(std::unique_ptr<FileReplacement> replacement,
                               const std::function<bool(FILE*)>& write, const Failure& failed)
{
    if (replacement->file() == nullptr) {
        whole_ = false;
        failed(replacement->error());
        return false;
    }
    errno = 0;
    if (!write(replacement->file())) {
        whole_ = false;
        failed(systemReason(errno, "the content could not be written"));
        return false;
    }
    if (!replacement->startWriteback()) {
        whole_ = false;
        failed(replacement->error());
        return false;
    }
    pending_.push_back({std::move(replacement), failed});
    if (placing_ == Placing::InGroups && pending_.size() >= kBatchGroup) {
        settle();
    }
    return true;
}

bool FileReplacementBatch::full() const
{
    return placing_ == Placing::AtFinish && pending_.size() >= kBatchHeld;
}

void FileReplacementBatch::sync()
{
    // A file that cannot be synced is given up here and reported by finish().
    for (Pending& pending : pending_) {
        pending.replacement->syncContent();
    }
}

void FileReplacementBatch::settle()
{
    for (Pending& pending : pending_) {
        FileReplacement& replacement = *pending.replacement;
        if (!replacement.commitAndSync(false)) {
            whole_ = false;
            pending.failed(replacement.error());
        } else if (!replacement.direct_) {
            folders_[folderOf(replacement.target_)].push_back(std::move(pending.failed));
        }
    }
    pending_.clear();
}

bool FileReplacementBatch::finish()
{
    settle();
    for (const auto& folder : folders_) {
        if (!syncFolderAt(folder.first)) {
            const std::string reason = systemReason(errno, "the content could not be written");
            whole_ = false;
            for (const Failure& failed : folder.second) {
                failed(reason);
            }
        }
    }
    folders_.clear();
    return whole_;
}

int syncFolder(const std::string& path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return 0;
    }
    const bool synced = syncDescriptor(descriptor);
    return close(descriptor) == 0 && synced ? 1 : 0;
}

int removeFileDurably(const std::string& path)
{
    return (unlink(path.c_str()) == 0 || errno == ENOENT) && syncFolderOf(path) ? 1 : 0;
}
#endif
