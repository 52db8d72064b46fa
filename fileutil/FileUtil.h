// Small path, file, folder, process and XML helpers shared by annotool and reportgen.
//
// Return convention: operations that report success return 1 for success and 0 for failure;
// runScript and runAndCapture have their own codes. Messages go to standard error as the text
// directly followed by the path and a line break. Paths use "/" as separator; Windows paths with
// backslashes become "/" paths through normalizePath. No operation ends the process.
#ifndef GOALCOV_FILEUTIL_FILEUTIL_H
#define GOALCOV_FILEUTIL_FILEUTIL_H

#include <cstdio>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// FILEUTIL_WITHOUT_XML leaves out the XML helpers, for a build without libxml2 (the Windows
// cross-build of the tests, where no libxml2 is at hand).
#ifndef FILEUTIL_WITHOUT_XML
#include <libxml/tree.h>
#endif

// A new malloc'ed copy of text, or null for null. The caller frees it.
char* duplicateOrNull(const char* text);

// The separator used when none is asked for: "/".
std::string defaultSeparator();

// Replaces every backslash (and "/" when another separator is wanted) by separator, or by "/"
// when separator is empty. Nothing else changes: doubled or trailing separators stay.
std::string normalizePath(const std::string& path, const std::string& separator = "");

// normalizePath as a new malloc'ed C string; path must not be null. The caller frees it.
char* normalizePathCopy(const char* path, const std::string& separator = "");

// 1 when both texts are equal, or both name one existing file (same device and inode), else 0.
int isSameFile(const std::string& pathA, const std::string& pathB);

// 1 when the path exists. Removes every trailing "/" from the caller's string; the lookup itself
// uses the normalised form taken before that. An empty path gives 0.
int pathExists(std::string& path);

// Writes text to path exactly as given (created or truncated), checking every write and the close,
// so a full disk is seen. 1 on success; 0 after "Failed to write file <path>".
int writeWholeFile(const std::string& path, const std::string& text);
// writeWholeFile without the message, for a caller that reports the failure later or not at all.
int writeWholeFileQuietly(const std::string& path, const std::string& text);
// writeWholeFile for a text that write puts on the open stream; write returns false when it
// could not write everything (a stream error counts as well).
int writeWholeFileWith(const std::string& path, const std::function<bool(FILE*)>& write);

#ifndef _WIN32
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

// Removes, in folder, the temporary files that replacements of files named as isTarget accepts
// left behind when their process was killed: only target name + ".tmp" + six letters or digits,
// only plain files, and none that a running replacement still holds.
void removeStaleReplacements(const std::string& folder,
                             const std::function<bool(const std::string&)>& isTarget);
// removeStaleReplacements for the one file path (beside a symbolic link's target).
void removeStaleReplacementsOf(const std::string& path);

// replaceFile in steps, for content written as it is made: the caller writes to file() and
// commit() puts the content in place with the same guarantees. Destroying a replacement that was
// not committed removes its temporary file and leaves path as it was.
class FileReplacement {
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
    void abandon(const std::string& reason);

    std::string target_;
    std::string temporary_;  // empty when writing into a staging file for the in-place fallback
    FILE* file_ = nullptr;
    bool inPlace_ = false;
    bool direct_ = false;  // a device or pipe, written to instead of replaced
    bool synced_ = true;
    std::string error_;
};

// Flushes to the disk the names made, renamed or removed in the folder at path, for a rename that
// must outlive a crash. 1 on success; 0 without a message.
int syncFolder(const std::string& path);
#endif

// Copies a text file over destination (created or truncated). 1 on success; 0 after a message.
int copyTextFile(const std::string& source, const std::string& destination);
// copyTextFile without the message; a failed copy can leave destination cut.
int copyTextFileQuietly(const std::string& source, const std::string& destination);

#ifndef _WIN32
// copyTextFile through the replacement of replaceFileAtomically, with copyTextFile's messages:
// destination keeps its old content unless the whole copy reached the disk, and a failed copy
// leaves no temporary file.
int copyTextFileAtomically(const std::string& source, const std::string& destination);
// Copies source over destination through replaceFileAtomically: destination keeps its old content
// until the whole copy is on disk, and a file copied onto itself stays as it is. 1 on success;
// 0 after "Failed to open file <source>", "Failed to read file <source>" or "Failed to write file
// <destination>".
int copyFileAtomically(const std::string& source, const std::string& destination);
#endif

#ifndef _WIN32
// "cp -rf source destination" through the shell, both quoted. 0 only when no shell could run;
// the status of the copy itself is not examined. (Not in the Windows build.)
int copyFolder(const std::string& source, const std::string& destination);
// The same "cp -rf" with cp's messages discarded. 1 only when cp ran and ended with status 0.
int copyFolderQuietly(const std::string& source, const std::string& destination);
#endif

// Reads the next line of stream into line (emptied first). 1 when a line ended by a carriage
// return or line feed was read; 0 for a null stream (line untouched) or when the input ends first
// (an unterminated last line stays in line). annotool's build keeps the line end; reportgen's
// build (FILEUTIL_REPORTGEN_BUILD) cuts the line at its first carriage return, then line feed.
int readLine(FILE* stream, std::string& line);

// Reads a stream in large blocks and hands out, in place, the lines that readLine called in a loop
// would deliver (the same pieces, line ends and zero bytes; an unterminated last line is not
// delivered), so that a big file costs no copy per line. A line longer than a block costs its
// length once; a judge (judgeLongLines) can have it passed over in the memory of one block.
class LineBlockReader {
public:
    static constexpr size_t defaultBlockSize = size_t{1} << 20;

    // A null stream reads nothing. blockSize is how much is read at a time (at least one byte).
    explicit LineBlockReader(FILE* stream, size_t blockSize = defaultBlockSize);

    // Fills lines with the next lines, as many as the block holds; false, with lines empty, once
    // the stream has no more. The views stay valid until the next call. Throws std::bad_alloc
    // when a long line finds no memory.
    bool nextLines(std::vector<std::string_view>& lines);

    // What becomes of a line that has filled the buffer.
    struct LongLine {
        enum Action { Keep, Cut, PassOver };
        Action action = Keep;
        size_t length = 0;  // Cut: how many bytes of the line are delivered
    };
    // A line that fills the buffer is shown to judge, with its text so far (bytes before any line
    // end; a prefix of the line's text), each time before the buffer would grow for it: Keep reads
    // on, Cut delivers its first length bytes (at most the text shown) as the line, PassOver
    // delivers nothing of it. The rest of a line cut or passed over is read on to its end without
    // being kept.
    void judgeLongLines(std::function<LongLine(std::string_view text)> judge);

    struct Release {
        void operator()(char* block) const;
    };
    using Block = std::unique_ptr<char, Release>;
    // The memory of the first of the lines just delivered, when that line is at least a block
    // long: a block that holds the line from its start (and no more), which the caller keeps
    // instead of copying the line. The other lines are moved to the reader's new buffer and
    // lines is updated to them. Null, with nothing changed, for a shorter first line.
    Block takeFirstLine(std::vector<std::string_view>& lines);

private:
    // The end of the line that starts at begin_, and its text; false when the buffer does not
    // hold the whole line yet (or, at the end of the stream, it is an unterminated last line).
    bool splitLine(size_t& next, std::string_view& line);
    // Moves the unfinished line to the front, grows the buffer when the line fills it, and reads
    // at most a block behind it.
    void refill();
    // Consumes what the buffer holds of the line passed over; true once its end is reached.
    bool passOver();
    void startPassingOver(bool cut, size_t cutLength);
    // nextReturn_ for a buffer whose content was not looked at from begin_ on.
    void findReturn();

    FILE* stream_;
    size_t blockSize_;
    Block buffer_;
    size_t capacity_ = 0;
    size_t begin_ = 0;
    size_t end_ = 0;
    size_t nextReturn_ = 0;  // first carriage return at or after begin_, or end_ when none
    size_t feedsSearched_ = 0;  // no line feed from begin_ up to here
    bool atEnd_ = false;
    std::function<LongLine(std::string_view)> judge_;
    bool passing_ = false;  // the line at begin_ is being passed over
    size_t passed_ = 0;     // how much of it lay before begin_
    size_t passEnd_ = 0;    // where it ends, once a carriage return fixed that; else SIZE_MAX
    bool cut_ = false;      // its first cutLength_ bytes wait at the buffer's front
    size_t cutLength_ = 0;
};

// Returns the text before the first separator and removes it and the separator from text; without
// a separator returns the whole text and empties it. An empty separator returns "" and keeps text.
std::string splitFirstToken(std::string& text, const std::string& separator);

// Returns the text after the last separator and cuts path to the text before it; without a
// separator returns the whole text and empties path.
std::string splitLastComponent(std::string& path, const std::string& separator);

// True when the relative path has a ".." component, so that appended to a folder it can name a
// place outside that folder.
bool climbsOutOfFolder(const std::string& relative);

// Creates every missing folder along path (mode 0777 before the umask), outermost first. The
// caller's string is normalised and loses its trailing "/". 1 when the folder exists afterwards;
// 0 without a message when it cannot be made, also when a file stands at path or at a parent.
int createDirectories(std::string& path);

#ifndef _WIN32
// Runs command through the shell and reads its standard output into output, waiting for its end.
// 0 when the command ended with status 0, else -1 (output then holds what it printed).
// (Not in the Windows build.)
int runAndCapture(const std::string& command, std::string& output);
#endif

// Makes the script executable (0755) and runs it through the shell, waiting for it.
// Returns -1 when the mode cannot be set or no shell can start, -2 when the script ends with a
// non-zero status or a signal, 0 otherwise. (Windows: runs a command line directly.)
int runScript(const std::string& scriptPath);

#ifndef _WIN32
// Where a started script's standard output and error go: to ours as it runs, or held aside until
// its wait, so that a script started early prints at the point where it would have run.
enum class ScriptOutput { Shared, Held };

// A script started by startScript and not yet waited for. Whoever holds it owns the child: a
// holder destroyed or overwritten before wait() waits for the child first and drops its held
// output, so no started script outlives its holder. (Not in the Windows build.)
class StartedScript {
public:
    StartedScript() = default;
    StartedScript(StartedScript&& other) noexcept;
    StartedScript& operator=(StartedScript&& other) noexcept;
    StartedScript(const StartedScript&) = delete;
    StartedScript& operator=(const StartedScript&) = delete;
    ~StartedScript();

    // True while a child was started and not yet waited for.
    bool running() const { return child_ > 0; }
    // Waits for the script's end with runScript's codes: -1 when it could not start (or the wait
    // failed), -2 after a non-zero status or a signal, 0 otherwise; then prints its held output,
    // standard output first. Later calls give the same code and print nothing.
    int wait();

private:
    friend StartedScript startScript(const std::string& scriptPath, ScriptOutput output);
    int finish(bool printHeld);
    int child_ = -1;
    int result_ = -1;
    FILE* heldOutput_ = nullptr;
    FILE* heldError_ = nullptr;
};

// runScript's start without its wait: makes the script executable (0755) and starts it through
// the shell. The result's wait() gives runScript's codes, -1 at once when nothing could start
// (also when no file could hold its output).
StartedScript startScript(const std::string& scriptPath,
                          ScriptOutput output = ScriptOutput::Shared);
#endif

#ifdef _WIN32
// text, read in the thread's ANSI code page, as UTF-8 in utf8. False when it cannot be converted.
bool ansiToUtf8(const char* text, std::string& utf8);
#endif

#ifndef FILEUTIL_WITHOUT_XML
// Attribute setters: create or replace the attribute. 0 when the value is missing (element left
// unchanged) or no memory is left, else 1.
int setAttributeFromCString(xmlNodePtr element, const char* name, const char* value);
int setAttributeFromString(xmlNodePtr element, const char* name, const std::string* value);
int setBoolAttribute(xmlNodePtr element, const char* name, bool value);
int setUnsignedAttribute(xmlNodePtr element, const char* name, std::uint32_t value);

// Saves element as the root of a new indented XML document (version "1.0") at path, replacing
// the file in one step (temporary file beside it, then a rename), so a failed save leaves the old
// file whole. 0 when the save fails or the file exists and is not writable, else 1. The element
// is put back where it was (same document, parent and position) after the save, so ownership does
// not change: a document's root is freed with its document, a free-standing element by the caller.
int saveNodeAsDocument(xmlNodePtr element, const char* path);

// A libxml2 document that frees itself on every road out of a function.
struct XmlDocFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;
#endif

// Quoting for generated /bin/sh scripts. Each returns the text to place between quotes that the
// script line already has; ordinary paths come back unchanged.
// Inside "...": escapes " $ and the backquote, and a backslash only where the shell would take it
// as an escape (before one of those, another backslash or a line break, or at the end).
std::string shellQuoteDouble(const std::string& text);
// Inside '...': each ' becomes '\''.
std::string shellQuoteSingle(const std::string& text);
// True when every character of text is one the shell takes literally in a word (also when text is
// empty): letters, digits and "_-./,:=+@%".
bool isShellLiteral(const std::string& text);
// A value as one unquoted script word: unchanged when isShellLiteral, otherwise shellWord's
// double-quoted form.
std::string shellWordWhereNeeded(const std::string& value);
// folderPart + command as one word in double quotes: an opening quote goes in front unless
// folderPart begins with one (otherwise the folder part is escaped by shellQuoteDouble), and a
// closing quote is added when the word holds no second one. The command is taken as given.
std::string quotedCommandWord(const std::string& folderPart, const std::string& command);
// Inside '...' that itself stands inside a double-quoted sh -c "..." argument.
std::string shellQuoteSingleInDouble(const std::string& text);

// False when text holds a line break or another control character: quoting keeps such a value one
// word, but it would still split the line of a script or argument file it is written into.
bool fitsOnScriptLine(const std::string& text);

// Script words built from the quoting above: use these rather than adding quotes by hand.
// "text", escaped for double quotes.
std::string shellWord(const std::string& text);
// 'text' for a word inside a double-quoted sh -c "..." argument.
std::string shellWordInDouble(const std::string& text);
// " 1> "path" 2>&1": both output streams of a command into path.
std::string shellRedirectBoth(const std::string& path);
// " 1>"path" 2>&1": the same with the file name directly behind "1>" (the report scripts' form).
std::string shellRedirectBothJoined(const std::string& path);
// " 1> 'path' 2>&1" for a command inside a double-quoted sh -c "..." argument.
std::string shellRedirectBothInDouble(const std::string& path);

#endif
