#include "AppendJournal.h"

#include "ErrorPrint.h"
#include "FileDescriptor.h"
#include "FileRanges.h"
#include "FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each record names the state of the file it belongs to: the file's inode, the hashes of the old
// file's parts and the bytes the append puts in, so that it is applied only to the very file the
// append changed in place, in a state the append can have left, and then gives the old file back
// to the byte.
std::string undoPath(const std::string& globalPath)
{
    return globalPath + ".undo";
}

std::string shiftPath(const std::string& globalPath)
{
    return globalPath + ".shift";
}

// Version 2 added what ties a record to its file, version 3 the file's inode: a file written whole
// in its place holds other data than the one the append changed, even with the same bytes.
const char* const kUndoHeader = "goalcov-undo 3\n";
const char* const kShiftHeader = "goalcov-shift 3\n";
const int kFieldWidth = 20;
// The shift's progress mark, rewritten in place, stands right after the header.
const off_t kMarkAt = static_cast<off_t>(std::strlen(kShiftHeader));

// What a record says. The old file F is size bytes long; the append puts listLength bytes in at
// listEnd and containerLength bytes at containerEnd. parts are the hashes of F before listEnd, from
// there to containerEnd and from there on. A shift keeps the file such that [0, mark) is old and
// [mark + listLength, containerEnd + listLength) holds the old [mark, containerEnd); moves in
// either direction keep that with chunks no longer than listLength, so a move stopped anywhere can
// be done again. From payloadAt on the record holds F's bytes from listEnd (undo) or containerEnd
// (shift) on, then the list's new bytes, then the container's.
struct AppendRecord
{
    bool shift = false;
    off_t listEnd = 0;
    off_t containerEnd = 0;
    off_t size = 0;
    off_t listLength = 0;
    off_t containerLength = 0;
    ContentHash parts[3];
    std::uint64_t inode = 0;
    off_t mark = 0;
    off_t payloadAt = 0;

    off_t oldFrom() const { return shift ? containerEnd : listEnd; }
    off_t newSize() const { return size + listLength + containerLength; }
    off_t recordSize() const { return payloadAt + size - oldFrom() + listLength + containerLength; }
};

std::string markField(off_t value)
{
    std::string text = std::to_string(static_cast<long long>(value));
    return std::string(static_cast<std::size_t>(kFieldWidth) - text.size(), '0') + text + "\n";
}

// Reads a mark field at offset at of a record's head and steps over it; false when there is none.
bool readMarkField(const std::string& head, std::size_t& at, off_t& mark)
{
    const std::string field = head.substr(std::min(at, head.size()), kFieldWidth + 1);
    if (field.size() != static_cast<std::size_t>(kFieldWidth) + 1 || field.back() != '\n' ||
        field.find_first_not_of("0123456789") != static_cast<std::size_t>(kFieldWidth)) {
        return false;
    }
    mark = static_cast<off_t>(std::strtoll(field.c_str(), nullptr, 10));
    at += field.size();
    return true;
}

std::string recordHead(const AppendRecord& record)
{
    std::ostringstream text;
    text << (record.shift ? kShiftHeader : kUndoHeader);
    if (record.shift) {
        text << markField(record.mark);
    }
    text << static_cast<long long>(record.listEnd) << ' '
         << static_cast<long long>(record.containerEnd) << ' '
         << static_cast<long long>(record.size) << ' ' << static_cast<long long>(record.listLength)
         << ' ' << static_cast<long long>(record.containerLength) << ' ' << record.inode << '\n';
    for (const ContentHash& part : record.parts) {
        text << part.length << std::hex << ' ' << part.value[0] << ' ' << part.value[1] << std::dec
             << '\n';
    }
    return text.str();
}

// Reads the head of a record of the kind record.shift says; false when the record is not one
// written by this version, whole and with numbers that fit together.
bool readRecordHead(int descriptor, AppendRecord& record)
{
    struct stat info;
    std::string head;
    if (fstat(descriptor, &info) != 0 ||
        !readAt(descriptor, 0, static_cast<std::size_t>(std::min<off_t>(info.st_size, 1024)),
                head)) {
        return false;
    }
    const char* const header = record.shift ? kShiftHeader : kUndoHeader;
    std::size_t at = std::strlen(header);
    if (head.compare(0, at, header) != 0) {
        return false;
    }
    if (record.shift && !readMarkField(head, at, record.mark)) {
        return false;
    }
    std::size_t end = at;
    for (int line = 0; line < 4 && end != std::string::npos; ++line) {
        end = head.find('\n', end);
        end = end == std::string::npos ? end : end + 1;
    }
    if (end == std::string::npos) {
        return false;
    }
    std::istringstream fields(head.substr(at, end - at));
    long long numbers[5] = {-1, -1, -1, -1, -1};
    for (long long& number : numbers) {
        fields >> number;
    }
    fields >> record.inode;
    for (ContentHash& part : record.parts) {
        fields >> part.length >> std::hex >> part.value[0] >> part.value[1] >> std::dec;
    }
    const long long kLimit = 1LL << 50;
    for (long long number : numbers) {
        if (!fields || number < 0 || number > kLimit) {
            return false;
        }
    }
    record.listEnd = static_cast<off_t>(numbers[0]);
    record.containerEnd = static_cast<off_t>(numbers[1]);
    record.size = static_cast<off_t>(numbers[2]);
    record.listLength = static_cast<off_t>(numbers[3]);
    record.containerLength = static_cast<off_t>(numbers[4]);
    record.payloadAt = static_cast<off_t>(end);
    return record.listEnd <= record.containerEnd && record.containerEnd <= record.size &&
           record.parts[0].length == static_cast<std::uint64_t>(record.listEnd) &&
           record.parts[1].length ==
               static_cast<std::uint64_t>(record.containerEnd - record.listEnd) &&
           record.parts[2].length ==
               static_cast<std::uint64_t>(record.size - record.containerEnd) &&
           (!record.shift ||
            (record.listEnd <= record.mark && record.mark <= record.containerEnd)) &&
           record.recordSize() == info.st_size;
}

// True when each byte of the file of size bytes from offset from on is the old end's byte there,
// the new end's or zero: what a change stopped anywhere, or torn by a power loss, can leave.
bool endIsOldNewOrZero(int descriptor, off_t from, off_t size, const std::string& old,
                       const std::string& added)
{
    std::string now;
    if (!readAt(descriptor, from, static_cast<std::size_t>(size - from), now)) {
        return false;
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
        const char byte = now[i];
        if (byte != '\0' && (i >= old.size() || byte != old[i]) &&
            (i >= added.size() || byte != added[i])) {
            return false;
        }
    }
    return true;
}

// True when the file can be what the append of record left where it stopped, killed or cut short
// by a power loss once the record was on disk: F's bytes before listEnd; from there on each byte
// F's, the new file's or zero (space reserved but not written), no longer than the larger of the
// two; for a shift, F's bytes where the mark says. Putting the record back then gives F to the
// byte. A record of another file (also one written whole in this one's place), or of this file
// before other units were added, does not match.
bool recordMatchesFile(int descriptor, int record, const AppendRecord& shape)
{
    struct stat info;
    std::string recorded;
    std::string listItems;
    std::string containerItems;
    const off_t recordedLength = shape.size - shape.oldFrom();
    const off_t listAt = shape.payloadAt + recordedLength;
    if (fstat(descriptor, &info) != 0 || static_cast<std::uint64_t>(info.st_ino) != shape.inode ||
        info.st_size < shape.listEnd || info.st_size > std::max(shape.size, shape.newSize()) ||
        !readAt(record, shape.payloadAt, static_cast<std::size_t>(recordedLength), recorded) ||
        !readAt(record, listAt, static_cast<std::size_t>(shape.listLength), listItems) ||
        !readAt(record, listAt + shape.listLength, static_cast<std::size_t>(shape.containerLength),
                containerItems)) {
        return false;
    }
    // F's bytes from listEnd on: a shift's come from the file where its mark says.
    std::string old;
    if (shape.shift) {
        std::string moved;
        if (!readAt(descriptor, shape.listEnd, static_cast<std::size_t>(shape.mark - shape.listEnd),
                    old) ||
            !readAt(descriptor, shape.mark + shape.listLength,
                    static_cast<std::size_t>(shape.containerEnd - shape.mark), moved)) {
            return false;
        }
        old += moved;
        old += recorded;
    } else {
        old.swap(recorded);
    }
    const std::size_t middle = static_cast<std::size_t>(shape.containerEnd - shape.listEnd);
    ContentHash found[3];
    found[1].add(old.data(), middle);
    found[2].add(old.data() + middle, old.size() - middle);
    if (!(found[1] == shape.parts[1]) || !(found[2] == shape.parts[2]) ||
        !hashRange(descriptor, 0, shape.listEnd, found[0]) || !(found[0] == shape.parts[0])) {
        return false;
    }
    const std::string added =
        listItems + old.substr(0, middle) + containerItems + old.substr(middle);
    return endIsOldNewOrZero(descriptor, shape.listEnd, info.st_size, old, added);
}

// Puts the old tail back from an undo record: cuts the file at offset, then copies the old bytes
// that stand in the record from recordAt on.
bool restoreTail(int descriptor, off_t offset, int record, off_t recordAt, off_t length)
{
    return ftruncate(descriptor, offset) == 0 &&
           copyBytes(record, recordAt, descriptor, offset, length);
}

AppendFault g_appendFault;
const int kStoppedForTesting = 86;

// A test stops the process at a step as a kill would.
void stopPoint(int step, int stopAt)
{
    if (step == stopAt) {
        _exit(kStoppedForTesting);
    }
}

// Old bytes [from, to) of a file that move by `by` bytes inside it, a chunk at a time, under a
// progress mark kept in a record at markAt: with by > 0 the bytes from mark on stand moved (the
// mark falls from `to`), with by < 0 those before it (the mark rises from `from`). A chunk is no
// longer than |by|, so that its copy never overwrites its own source and a move stopped anywhere
// can be done again from the mark; the bytes between a mark and its copy are free.
struct ShiftRun
{
    off_t from = 0;
    off_t to = 0;
    off_t by = 0;
    off_t mark = 0;
    off_t markAt = 0;

    // The mark when nothing has moved, and when everything has.
    off_t unmoved() const { return by > 0 ? to : from; }
    off_t moved() const { return by > 0 ? from : to; }
};

// Moves the mark of run one chunk towards target, the bytes it crosses out to their new place or
// back, and records the new mark; false when a copy or the record fails. Counts two steps for
// tests.
bool moveChunk(int descriptor, int record, ShiftRun& run, off_t target, int& step, int stopAt)
{
    stopPoint(step++, stopAt);
    off_t chunk = run.by > 0 ? run.by : -run.by;
    if (g_appendFault.chunk > 0) {
        chunk = std::min(chunk, g_appendFault.chunk);
    }
    const bool down = target < run.mark;
    chunk = std::min(chunk, down ? run.mark - target : target - run.mark);
    const off_t low = down ? run.mark - chunk : run.mark;
    const bool out = down == (run.by > 0);
    const bool copied = out ? copyBytes(descriptor, low, descriptor, low + run.by, chunk)
                            : copyBytes(descriptor, low + run.by, descriptor, low, chunk);
    stopPoint(step++, stopAt);
    const off_t mark = down ? low : low + chunk;
    const std::string field = markField(mark);
    if (!copied || !writeAt(record, run.markAt, field.data(), field.size())) {
        return false;
    }
    run.mark = mark;
    return true;
}

// Moves the mark of run to target (run.moved() or run.unmoved()); false when a move fails, or for
// tests the move that starts at step failAt.
bool shiftTo(int descriptor, int record, ShiftRun& run, off_t target, int& step, int stopAt,
             int failAt)
{
    while (run.by != 0 && run.mark != target) {
        if (step == failAt || !moveChunk(descriptor, record, run, target, step, stopAt)) {
            return false;
        }
    }
    return true;
}

// The bytes between the end tags of an append, moving behind the list's new bytes.
ShiftRun appendRun(const AppendRecord& shift)
{
    ShiftRun run;
    run.from = shift.listEnd;
    run.to = shift.containerEnd;
    run.by = shift.listLength;
    run.mark = shift.mark;
    run.markAt = kMarkAt;
    return run;
}

// Puts the old file back from a shift record: moves the old bytes back, writes the old end, cuts
// the file at its old size.
bool undoShift(int descriptor, int record, AppendRecord& shift)
{
    std::string tail;
    if (!readAt(record, shift.payloadAt, static_cast<std::size_t>(shift.size - shift.containerEnd),
                tail)) {
        return false;
    }
    int step = 0;
    ShiftRun run = appendRun(shift);
    const bool back =
        shiftTo(descriptor, record, run, run.unmoved(), step, g_appendFault.stopUndoAt, -1);
    shift.mark = run.mark;
    return back && writeAt(descriptor, shift.containerEnd, tail.data(), tail.size()) &&
           ftruncate(descriptor, shift.size) == 0;
}

// Removes a record so that it cannot come back after a power loss beside a file it no longer
// describes; says so when it cannot.
bool removeRecord(const std::string& globalPath, const std::string& recordPath)
{
    if (removeFileDurably(recordPath)) {
        return true;
    }
    printError("Failed to remove record " + recordPath + " of file " + globalPath);
    return false;
}

// Old bytes of a file that a record keeps: length bytes from at on.
struct ByteRange
{
    off_t at;
    off_t length;
};

// Writes a record of a change about to start: head, then the file's bytes of each of the ranges
// old, one after the other, and the new bytes. The atomic replacement makes it whole or not at
// all, synced with its folder, before the file is touched. Holds no descriptor when it cannot be
// made, else the record's, open for reading and writing. A record that failed may still have been
// renamed into place (its folder's sync failed): it must go before the file is written any other
// way, and left says when it could not.
FileDescriptor makeRecord(const std::string& globalPath, const std::string& recordPath,
                          int descriptor, const std::string& head,
                          const std::vector<ByteRange>& old, const std::string& added, bool& left)
{
    const bool recorded = replaceFileQuietly(recordPath, [&](FILE* file) {
        off_t at = static_cast<off_t>(head.size());
        bool written =
            std::fwrite(head.data(), 1, head.size(), file) == head.size() && std::fflush(file) == 0;
        for (const ByteRange& range : old) {
            written = written && copyBytes(descriptor, range.at, fileno(file), at, range.length);
            at += range.length;
        }
        return written && writeAt(fileno(file), at, added.data(), added.size());
    });
    FileDescriptor opened(recorded ? open(recordPath.c_str(), O_RDWR | O_CLOEXEC) : -1);
    left = !opened.isOpen() && !removeRecord(globalPath, recordPath);
    return opened;
}

// The record of an append about to start: its head, the old bytes from record.oldFrom() on and
// the new bytes.
FileDescriptor makeRecord(const std::string& globalPath, const std::string& recordPath,
                          int descriptor, const AppendRecord& record, const std::string& listItems,
                          const std::string& containerItems, bool& left)
{
    return makeRecord(globalPath, recordPath, descriptor, recordHead(record),
                      {{record.oldFrom(), record.size - record.oldFrom()}},
                      listItems + containerItems, left);
}

// Ends the record of an append that is over. The callers sync the file first, so that after a
// power loss a record is there whenever the file may be torn; the record's removal is synced
// too, so that it cannot come back beside a file it no longer describes. A record that must stay
// (the file could not be put back) or cannot be removed is said so; the next run applies it.
// True when the record is gone.
bool dropRecord(const std::string& globalPath, const std::string& recordPath,
                FileDescriptor& record, bool keep)
{
    // Closed before it is removed.
    record.close();
    if (keep) {
        printError("Failed to restore the end of file " + globalPath + " after a failed write");
        return false;
    }
    return removeRecord(globalPath, recordPath);
}

// The outcome of a splice that made its record, from whether the new bytes are in (else the
// file is as before) and whether the record went.
Splice spliceOutcome(bool done, bool dropped)
{
    if (!dropped) {
        return Splice::RecordLeft;
    }
    return done ? Splice::Done : Splice::Untouched;
}

// The record of an append about to start, for index's file.
AppendRecord recordFor(const GlobalFileIndex& index, const struct stat& file, bool shift,
                       const std::string& listItems, const std::string& containerItems)
{
    AppendRecord record;
    record.shift = shift;
    record.listEnd = index.listEnd;
    record.containerEnd = index.containerEnd;
    record.size = file.st_size;
    record.inode = static_cast<std::uint64_t>(file.st_ino);
    record.listLength = static_cast<off_t>(listItems.size());
    record.containerLength = static_cast<off_t>(containerItems.size());
    for (int part = 0; part < 3; ++part) {
        record.parts[part] = index.parts[part];
    }
    record.mark = record.listLength > 0 ? record.containerEnd : record.listEnd;
    record.payloadAt = static_cast<off_t>(recordHead(record).size());
    return record;
}

// Splices by copying the old end, from the item list's end tag on, to an undo record and back
// behind listItems: for lists that are short beside the bytes that follow them.
Splice spliceThroughRecord(const std::string& globalPath, int descriptor, const struct stat& file,
                           const GlobalFileIndex& index, const std::string& listItems,
                           const std::string& containerItems)
{
    const off_t size = file.st_size;
    const AppendRecord shape = recordFor(index, file, false, listItems, containerItems);
    bool left = false;
    FileDescriptor recordFile = makeRecord(globalPath, undoPath(globalPath), descriptor, shape,
                                           listItems, containerItems, left);
    if (!recordFile.isOpen()) {
        return left ? Splice::RecordLeft : Splice::Untouched;
    }
    const int record = recordFile.get();
    const off_t offset = shape.listEnd;
    const off_t recordAt = shape.payloadAt;
    std::string end;
    const off_t added = static_cast<off_t>(listItems.size() + containerItems.size());
    const off_t middle = index.containerEnd - offset;
    bool done = false;
    bool restored = true;
    int step = 0;
    stopPoint(step++, g_appendFault.stopAt);
    if (added > 0 && posix_fallocate(descriptor, size, added) != 0) {
        restored = ftruncate(descriptor, size) == 0;
    } else {
        stopPoint(step++, g_appendFault.stopAt);
        done = writeAt(descriptor, offset, listItems.data(), listItems.size());
        stopPoint(step++, g_appendFault.stopAt);
        done = done &&
               copyBytes(record, recordAt, descriptor,
                         offset + static_cast<off_t>(listItems.size()), middle) &&
               readAt(record, recordAt + middle,
                      static_cast<std::size_t>(size - index.containerEnd), end);
        stopPoint(step++, g_appendFault.stopAt);
        done = done &&
               writeAt(descriptor, index.containerEnd + static_cast<off_t>(listItems.size()),
                       (containerItems + end).data(), containerItems.size() + end.size()) &&
               ftruncate(descriptor, size + added) == 0;
        stopPoint(step++, g_appendFault.stopAt);
        done = done && fsync(descriptor) == 0;
        stopPoint(step++, g_appendFault.stopAt);
        if (!done) {
            restored = restoreTail(descriptor, offset, record, recordAt, size - offset);
        }
    }
    restored = done || (restored && fsync(descriptor) == 0);
    return spliceOutcome(done, dropRecord(globalPath, undoPath(globalPath), recordFile, !restored));
}

// Splices by moving the bytes between the end tags inside the file under a shift record; the old
// end goes to the record and is written back behind containerItems.
Splice spliceByShift(const std::string& globalPath, int descriptor, const struct stat& file,
                     const GlobalFileIndex& index, const std::string& listItems,
                     const std::string& containerItems)
{
    const off_t size = file.st_size;
    AppendRecord shift = recordFor(index, file, true, listItems, containerItems);
    bool left = false;
    FileDescriptor recordFile = makeRecord(globalPath, shiftPath(globalPath), descriptor, shift,
                                           listItems, containerItems, left);
    if (!recordFile.isOpen()) {
        return left ? Splice::RecordLeft : Splice::Untouched;
    }
    const int record = recordFile.get();
    const off_t added = static_cast<off_t>(listItems.size() + containerItems.size());
    bool done = false;
    bool restored = true;
    int step = 0;
    stopPoint(step++, g_appendFault.stopAt);
    if (added > 0 && posix_fallocate(descriptor, size, added) != 0) {
        restored = ftruncate(descriptor, size) == 0;
    } else {
        std::string end;
        done = readAt(record, shift.payloadAt, static_cast<std::size_t>(size - shift.containerEnd),
                      end);
        ShiftRun run = appendRun(shift);
        done = done && shiftTo(descriptor, record, run, run.moved(), step, g_appendFault.stopAt,
                               g_appendFault.failAt);
        shift.mark = run.mark;
        done = done && writeAt(descriptor, shift.listEnd, listItems.data(), listItems.size());
        stopPoint(step++, g_appendFault.stopAt);
        done = done &&
               writeAt(descriptor, shift.containerEnd + shift.listLength,
                       (containerItems + end).data(), containerItems.size() + end.size()) &&
               ftruncate(descriptor, size + added) == 0;
        stopPoint(step++, g_appendFault.stopAt);
        done = done && fsync(descriptor) == 0;
        if (!done) {
            restored = undoShift(descriptor, record, shift);
        }
    }
    restored = done || (restored && fsync(descriptor) == 0);
    return spliceOutcome(done,
                         dropRecord(globalPath, shiftPath(globalPath), recordFile, !restored));
}

// Moves a record that does not belong to the file out of the way, under the first free name of
// recordPath + ".rejected", ".rejected1", ... (an earlier one stays), and says so.
void setRecordAside(const std::string& recordPath, const std::string& globalPath)
{
    const std::string reason = "Ignored record " + recordPath +
                               " of an interrupted write: it does not match file " + globalPath;
    for (int number = 0; number < 1000; ++number) {
        const std::string aside =
            recordPath + ".rejected" + (number == 0 ? std::string() : std::to_string(number));
        // A hard link never replaces an existing name; where the file system has none, a rename
        // to a name that is free (the temp folder is locked).
        bool moved = link(recordPath.c_str(), aside.c_str()) == 0;
        if (moved) {
            std::remove(recordPath.c_str());
        } else if (errno == EEXIST || access(aside.c_str(), F_OK) == 0) {
            continue;
        } else {
            moved = std::rename(recordPath.c_str(), aside.c_str()) == 0;
        }
        if (moved) {
            printError(reason + "; kept as " + aside);
            return;
        }
        break;
    }
    printError(reason + "; it could not be moved aside");
}

// What applying a record to its file came to.
enum class RecordFit {
    Foreign,  // it does not belong to the file
    Failed,   // it belongs, but the file could not be put back
    Restored, // the file is as the record says it was
};

// Opens the record at recordPath and the file, lets apply check the one against the other and put
// the file back, and ends the record: removed once the file is synced, set aside when it belongs
// to another file, kept (with a message) when the file could not be put back. A no-op without a
// record.
template <typename Apply>
void settleRecord(const std::string& globalPath, const std::string& recordPath, int recordFlags,
                  Apply apply)
{
    FileDescriptor record(open(recordPath.c_str(), recordFlags | O_CLOEXEC));
    if (!record.isOpen()) {
        return;
    }
    FileDescriptor file(open(globalPath.c_str(), O_RDWR | O_CLOEXEC));
    if (!file.isOpen()) {
        printError("Failed to restore the end of file " + globalPath +
                   " after an interrupted write");
        return;
    }
    const RecordFit fit = apply(file.get(), record.get());
    bool restored = fit == RecordFit::Restored && fsync(file.get()) == 0;
    restored = file.close() && restored;
    // Closed before it is removed or moved aside.
    record.close();
    // The summary may describe a file the record was about: the next unit reads the file itself.
    removeGlobalFileIndex(globalPath);
    if (fit == RecordFit::Foreign) {
        setRecordAside(recordPath, globalPath);
    } else if (restored) {
        removeRecord(globalPath, recordPath);
    } else {
        printError("Failed to restore the end of file " + globalPath +
                   " after an interrupted write");
    }
}

// Applies the record at recordPath to the file when it belongs to it (see recordMatchesFile),
// sets it aside otherwise. A no-op without a record.
void finishRecord(const std::string& globalPath, const std::string& recordPath, bool shift)
{
    settleRecord(globalPath, recordPath, O_RDWR, [shift](int descriptor, int recordFile) {
        AppendRecord shape;
        shape.shift = shift;
        if (!readRecordHead(recordFile, shape) ||
            !recordMatchesFile(descriptor, recordFile, shape)) {
            return RecordFit::Foreign;
        }
        const bool restored = shift ? undoShift(descriptor, recordFile, shape)
                                    : restoreTail(descriptor, shape.listEnd, recordFile,
                                                  shape.payloadAt, shape.size - shape.listEnd);
        return restored ? RecordFit::Restored : RecordFit::Failed;
    });
}

// A unit annotated again: its blocks come out of the file and its new elements go in before the
// end tags, as one change under a record beside the file (globalPath + ".rewrite"). The old bytes
// between the changed offsets that move far enough to move in few chunks move inside the file,
// each run under a progress mark in the record; the record holds the other old bytes from the
// first changed offset on (the blocks cut out, the end tags) and the new elements. The new end of
// the file follows from the old one and the head.
std::string rewritePath(const std::string& globalPath)
{
    return globalPath + ".rewrite";
}

// Version 2 added the file's inode, as for the append's records; version 3 the runs that move
// inside the file.
const char* const kRewriteHeader = "goalcov-rewrite 3\n";
// The old pieces of a new end: at most one after each of the four changed offsets.
const int kRewriteRuns = 4;

// The old file F is size bytes long; from is the first offset the change touches. The blocks
// [cutFrom[i], cutTo[i]) go (an empty one is [-1, -1)), listLength bytes go in at listEnd and
// containerLength at containerEnd. prefix hashes F before from, tail F from there on. Bit i of
// shifted: the i-th old piece of the new end moves inside the file, its mark in marks[i].
struct RewriteRecord
{
    off_t from = 0;
    off_t size = 0;
    off_t listEnd = 0;
    off_t containerEnd = 0;
    off_t listLength = 0;
    off_t containerLength = 0;
    off_t cutFrom[2] = {-1, -1};
    off_t cutTo[2] = {-1, -1};
    ContentHash prefix;
    ContentHash tail;
    std::uint64_t inode = 0;
    unsigned shifted = 0;
    off_t marks[kRewriteRuns] = {0, 0, 0, 0};
    off_t payloadAt = 0;
    // How many old bytes the record holds, from payloadAt on; the new elements follow them.
    off_t savedLength = 0;

    off_t cut() const { return (cutTo[0] - cutFrom[0]) + (cutTo[1] - cutFrom[1]); }
    off_t newSize() const { return size - cut() + listLength + containerLength; }
    off_t recordSize() const { return payloadAt + savedLength + listLength + containerLength; }
};

// One piece of the new end of the file: old bytes (at: offset in F) or new ones (at: offset in
// the new elements, the list's first).
struct RewritePiece
{
    bool old;
    off_t at;
    off_t length;
};

// The new end of the file, from record.from on, piece by piece. At one offset a block that ends
// there comes first, then the new elements, then a block that starts there.
std::vector<RewritePiece> rewritePieces(const RewriteRecord& record)
{
    struct Event
    {
        off_t at;
        int order; // 0: insertion, 1: block
        off_t length;
        off_t source; // insertion: offset in the new elements; block: its end
    };
    std::vector<Event> events;
    events.push_back({record.listEnd, 0, record.listLength, 0});
    events.push_back({record.containerEnd, 0, record.containerLength, record.listLength});
    for (int block = 0; block < 2; ++block) {
        if (record.cutFrom[block] >= 0) {
            events.push_back({record.cutFrom[block], 1, 0, record.cutTo[block]});
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.at != b.at ? a.at < b.at : a.order < b.order;
    });
    std::vector<RewritePiece> pieces;
    off_t at = record.from;
    for (const Event& event : events) {
        if (event.at > at) {
            pieces.push_back({true, at, event.at - at});
            at = event.at;
        }
        if (event.order == 0) {
            if (event.length > 0) {
                pieces.push_back({false, event.source, event.length});
            }
        } else {
            at = event.source;
        }
    }
    if (record.size > at) {
        pieces.push_back({true, at, record.size - at});
    }
    return pieces;
}

// A piece of the old end [from, size) of the file: where its bytes go in the new file (newAt; -1
// for a block cut out; number: its place among the old pieces of the new end) and how they get
// there: moved inside the file under mark number, kept in the record (savedAt: from the record's
// payload on), or left where they are.
struct OldPiece
{
    off_t at;
    off_t length;
    off_t newAt;
    int number;
    bool moves;
    off_t savedAt;
};

// The old end of the file piece by piece in file order; sets record.savedLength.
std::vector<OldPiece> oldPieces(RewriteRecord& record)
{
    std::vector<OldPiece> pieces;
    off_t newAt = record.from;
    int number = 0;
    for (const RewritePiece& piece : rewritePieces(record)) {
        if (piece.old) {
            const bool moves = number < kRewriteRuns && (record.shifted >> number & 1U) != 0;
            pieces.push_back({piece.at, piece.length, newAt, number, moves, -1});
            ++number;
        }
        newAt += piece.length;
    }
    for (int block = 0; block < 2; ++block) {
        if (record.cutFrom[block] >= 0) {
            pieces.push_back({record.cutFrom[block], record.cutTo[block] - record.cutFrom[block],
                              -1, -1, false, -1});
        }
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const OldPiece& a, const OldPiece& b) { return a.at < b.at; });
    record.savedLength = 0;
    for (OldPiece& piece : pieces) {
        if (!piece.moves && piece.newAt != piece.at) {
            piece.savedAt = record.savedLength;
            record.savedLength += piece.length;
        }
    }
    return pieces;
}

// The run of an old piece that moves inside the file.
ShiftRun runOf(const RewriteRecord& record, const OldPiece& piece)
{
    ShiftRun run;
    run.from = piece.at;
    run.to = piece.at + piece.length;
    run.by = piece.newAt - piece.at;
    run.mark = record.marks[piece.number];
    run.markAt = static_cast<off_t>(std::strlen(kRewriteHeader)) + piece.number * (kFieldWidth + 1);
    return run;
}

// The pieces that move inside the file, in the order they move out: those moving towards the end
// from the last one on, then those moving towards the start from the first one on, so that no run
// overwrites bytes another has still to move.
std::vector<OldPiece> runOrder(const std::vector<OldPiece>& pieces)
{
    std::vector<OldPiece> order;
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        if (piece->moves && piece->newAt > piece->at) {
            order.push_back(*piece);
        }
    }
    for (const OldPiece& piece : pieces) {
        if (piece.moves && piece.newAt < piece.at) {
            order.push_back(piece);
        }
    }
    return order;
}

std::string rewriteHead(const RewriteRecord& record)
{
    std::ostringstream text;
    text << kRewriteHeader;
    for (const off_t mark : record.marks) {
        text << markField(mark);
    }
    const off_t numbers[10] = {record.from,         record.size,       record.listEnd,
                               record.containerEnd, record.listLength, record.containerLength,
                               record.cutFrom[0],   record.cutTo[0],   record.cutFrom[1],
                               record.cutTo[1]};
    for (int i = 0; i < 10; ++i) {
        text << (i == 0 ? "" : " ") << static_cast<long long>(numbers[i]);
    }
    text << ' ' << record.inode << ' ' << record.shifted << '\n';
    for (const ContentHash* hash : {&record.prefix, &record.tail}) {
        text << hash->length << std::hex << ' ' << hash->value[0] << ' ' << hash->value[1]
             << std::dec << '\n';
    }
    return text.str();
}

// True when the blocks and insertion points fit the file: sorted, inside it, none holding an end
// tag the elements go before.
bool rewriteShapeValid(const RewriteRecord& record)
{
    bool valid = record.from >= 0 && record.listEnd <= record.containerEnd &&
                 record.containerEnd <= record.size && record.listLength >= 0 &&
                 record.containerLength >= 0;
    off_t after = record.from;
    for (int block = 0; block < 2 && valid; ++block) {
        const off_t from = record.cutFrom[block];
        const off_t to = record.cutTo[block];
        if (from == -1 && to == -1) {
            continue;
        }
        valid = from >= after && from < to && to <= record.containerEnd &&
                (to <= record.listEnd || from > record.listEnd);
        after = to;
    }
    return valid &&
           record.from <= std::min(record.listEnd,
                                   record.cutFrom[0] >= 0 ? record.cutFrom[0] : record.listEnd);
}

// True when the marks of record fit its runs: each inside its run, and runs only where bytes move.
bool runsValid(RewriteRecord& record)
{
    unsigned found = 0;
    for (const OldPiece& piece : oldPieces(record)) {
        if (piece.moves) {
            const ShiftRun run = runOf(record, piece);
            if (run.by == 0 || run.mark < run.from || run.mark > run.to) {
                return false;
            }
            found |= 1U << piece.number;
        }
    }
    return found == record.shifted;
}

bool readRewriteHead(int descriptor, RewriteRecord& record)
{
    struct stat info;
    std::string head;
    if (fstat(descriptor, &info) != 0 ||
        !readAt(descriptor, 0, static_cast<std::size_t>(std::min<off_t>(info.st_size, 1024)),
                head) ||
        head.compare(0, std::strlen(kRewriteHeader), kRewriteHeader) != 0) {
        return false;
    }
    std::size_t start = std::strlen(kRewriteHeader);
    for (off_t& mark : record.marks) {
        if (!readMarkField(head, start, mark)) {
            return false;
        }
    }
    std::size_t end = start;
    for (int line = 0; line < 3 && end != std::string::npos; ++line) {
        end = head.find('\n', end);
        end = end == std::string::npos ? end : end + 1;
    }
    if (end == std::string::npos) {
        return false;
    }
    std::istringstream fields(head.substr(start, end - start));
    long long numbers[10];
    for (long long& number : numbers) {
        number = -2;
        fields >> number;
    }
    fields >> record.inode >> record.shifted;
    for (ContentHash* hash : {&record.prefix, &record.tail}) {
        fields >> hash->length >> std::hex >> hash->value[0] >> hash->value[1] >> std::dec;
    }
    const long long kLimit = 1LL << 50;
    for (long long number : numbers) {
        if (!fields || number < -1 || number > kLimit) {
            return false;
        }
    }
    off_t* const targets[10] = {&record.from,         &record.size,       &record.listEnd,
                                &record.containerEnd, &record.listLength, &record.containerLength,
                                &record.cutFrom[0],   &record.cutTo[0],   &record.cutFrom[1],
                                &record.cutTo[1]};
    for (int i = 0; i < 10; ++i) {
        *targets[i] = static_cast<off_t>(numbers[i]);
    }
    record.payloadAt = static_cast<off_t>(end);
    return rewriteShapeValid(record) && record.shifted < (1U << kRewriteRuns) &&
           runsValid(record) && record.prefix.length == static_cast<std::uint64_t>(record.from) &&
           record.tail.length == static_cast<std::uint64_t>(record.size - record.from) &&
           record.recordSize() == info.st_size;
}

// The new end of the file as bytes, from the record's old bytes and new elements.
bool rewrittenTail(int recordFile, const RewriteRecord& record, const std::string& old,
                   std::string& text)
{
    std::string items;
    if (!readAt(recordFile, record.payloadAt + record.savedLength,
                static_cast<std::size_t>(record.listLength + record.containerLength), items)) {
        return false;
    }
    text.clear();
    for (const RewritePiece& piece : rewritePieces(record)) {
        const std::string& source = piece.old ? old : items;
        const off_t at = piece.old ? piece.at - record.from : piece.at;
        text.append(source, static_cast<std::size_t>(at), static_cast<std::size_t>(piece.length));
    }
    return true;
}

// The old end of the file [from, size): its pieces from the record, or from the file where they
// stand now (for a run, as its mark says).
bool oldEnd(int descriptor, int recordFile, RewriteRecord& record, std::string& old)
{
    old.clear();
    for (const OldPiece& piece : oldPieces(record)) {
        std::string bytes;
        std::string after;
        bool read;
        if (piece.savedAt >= 0) {
            read = readAt(recordFile, record.payloadAt + piece.savedAt,
                          static_cast<std::size_t>(piece.length), bytes);
        } else if (!piece.moves) {
            read = readAt(descriptor, piece.at, static_cast<std::size_t>(piece.length), bytes);
        } else {
            // A run moving towards the start stands moved before its mark, one moving towards the
            // end from its mark on.
            const ShiftRun run = runOf(record, piece);
            read = readAt(descriptor, run.from + (run.by < 0 ? run.by : 0),
                          static_cast<std::size_t>(run.mark - run.from), bytes) &&
                   readAt(descriptor, run.mark + (run.by > 0 ? run.by : 0),
                          static_cast<std::size_t>(run.to - run.mark), after);
        }
        if (!read) {
            return false;
        }
        old += bytes;
        old += after;
    }
    return true;
}

// True when the file can be what the rewrite of record left where it stopped: the very file it
// changed (its inode), F's bytes before from; from there on F's bytes where the record and the
// marks say they are, and each byte F's, the new file's or zero, no longer than the larger of the
// two.
bool rewriteMatchesFile(int descriptor, int recordFile, RewriteRecord& record)
{
    struct stat info;
    std::string old;
    std::string added;
    if (fstat(descriptor, &info) != 0 || static_cast<std::uint64_t>(info.st_ino) != record.inode ||
        info.st_size < record.from || info.st_size > std::max(record.size, record.newSize()) ||
        !oldEnd(descriptor, recordFile, record, old) ||
        !rewrittenTail(recordFile, record, old, added)) {
        return false;
    }
    ContentHash tail;
    tail.add(old.data(), old.size());
    ContentHash prefix;
    if (!(tail == record.tail) || !hashRange(descriptor, 0, record.from, prefix) ||
        !(prefix == record.prefix)) {
        return false;
    }
    return endIsOldNewOrZero(descriptor, record.from, info.st_size, old, added);
}

// Puts the old file back from a rewrite's record: moves the runs back, the last one to move out
// first, writes the old bytes the record holds, cuts the file at its old size. False when a write
// fails.
bool undoRewrite(int descriptor, int recordFile, RewriteRecord& record)
{
    const std::vector<OldPiece> pieces = oldPieces(record);
    const std::vector<OldPiece> order = runOrder(pieces);
    int step = 0;
    for (auto piece = order.rbegin(); piece != order.rend(); ++piece) {
        ShiftRun run = runOf(record, *piece);
        const bool back =
            shiftTo(descriptor, recordFile, run, run.unmoved(), step, g_appendFault.stopUndoAt, -1);
        record.marks[piece->number] = run.mark;
        if (!back) {
            return false;
        }
    }
    for (const OldPiece& piece : pieces) {
        if (piece.savedAt >= 0 && !copyBytes(recordFile, record.payloadAt + piece.savedAt,
                                             descriptor, piece.at, piece.length)) {
            return false;
        }
    }
    return ftruncate(descriptor, record.size) == 0;
}

// Puts back the file of an interrupted rewrite when the record belongs to it, sets the record
// aside otherwise. A no-op without a record.
void finishRewrite(const std::string& globalPath)
{
    settleRecord(globalPath, rewritePath(globalPath), O_RDWR, [](int descriptor, int recordFile) {
        RewriteRecord shape;
        if (!readRewriteHead(recordFile, shape) ||
            !rewriteMatchesFile(descriptor, recordFile, shape)) {
            return RecordFit::Foreign;
        }
        return undoRewrite(descriptor, recordFile, shape) ? RecordFit::Restored : RecordFit::Failed;
    });
}

// Moves the units' blocks of index the way the change of record moved their bytes: a block that
// ends at an insertion point stays before the new elements.
void moveBlocks(GlobalFileIndex& index, const RewriteRecord& record)
{
    for (auto& unit : index.unitBlocks) {
        for (int block = 0; block < 2; ++block) {
            for (off_t* offset : {&unit.second.from[block], &unit.second.to[block]}) {
                if (*offset < record.from) {
                    continue;
                }
                off_t moved = *offset;
                for (int cut = 0; cut < 2; ++cut) {
                    if (record.cutFrom[cut] >= 0 && record.cutTo[cut] <= *offset) {
                        moved -= record.cutTo[cut] - record.cutFrom[cut];
                    }
                }
                moved += *offset > record.listEnd ? record.listLength : 0;
                moved += *offset > record.containerEnd ? record.containerLength : 0;
                *offset = moved;
            }
        }
    }
}

// The hashes of the file's bytes between each two neighbouring offsets of bounds (sorted). A
// segment that is one of known's ranges takes its hash from there instead of the file.
bool hashSegments(int descriptor, const std::vector<off_t>& bounds,
                  const std::map<std::pair<off_t, off_t>, ContentHash>& known,
                  std::vector<ContentHash>& hashes)
{
    hashes.assign(bounds.empty() ? 0 : bounds.size() - 1, ContentHash());
    for (std::size_t segment = 0; segment < hashes.size(); ++segment) {
        const auto kept = known.find({bounds[segment], bounds[segment + 1]});
        if (kept != known.end()) {
            hashes[segment] = kept->second;
        } else if (!hashRange(descriptor, bounds[segment], bounds[segment + 1], hashes[segment])) {
            return false;
        }
    }
    return true;
}

// The hash of the old bytes [from, to), both offsets among bounds, from the segments' hashes.
ContentHash hashBetween(const std::vector<off_t>& bounds, const std::vector<ContentHash>& hashes,
                        off_t from, off_t to)
{
    ContentHash hash;
    for (std::size_t segment = 0; segment < hashes.size(); ++segment) {
        if (bounds[segment] >= from && bounds[segment + 1] <= to) {
            hash.add(hashes[segment]);
        }
    }
    return hash;
}

} // namespace

// The bytes between the end tags move inside the file when the list is long enough to move them in
// few chunks, through an undo record otherwise.
Splice spliceBeforeEndTags(const std::string& globalPath, GlobalFileIndex& index,
                           const std::string& listItems, const std::string& containerItems)
{
    FileDescriptor file(open(globalPath.c_str(), O_RDWR | O_CLOEXEC));
    if (!file.isOpen()) {
        return Splice::Untouched;
    }
    const int descriptor = file.get();
    struct stat info;
    Splice spliced = Splice::Untouched;
    // The records name the old file by the hashes of its parts: they must describe it.
    const std::uint64_t described =
        index.parts[0].length + index.parts[1].length + index.parts[2].length;
    if (index.hashed && fstat(descriptor, &info) == 0 &&
        described == static_cast<std::uint64_t>(info.st_size) &&
        endTagsInPlace(descriptor, info.st_size, index)) {
        const off_t middle = index.containerEnd - index.listEnd;
        const off_t list = static_cast<off_t>(listItems.size());
        spliced =
            list * g_appendFault.maxMoves >= middle
                ? spliceByShift(globalPath, descriptor, info, index, listItems, containerItems)
                : spliceThroughRecord(globalPath, descriptor, info, index, listItems,
                                      containerItems);
    }
    // Every road above synced the file before its record went: a failed close loses nothing, and
    // taken for a failure it would have a spliced file written whole a second time.
    file.close();
    if (spliced == Splice::Done) {
        RewriteRecord moved;
        moved.from = index.listEnd;
        moved.listEnd = index.listEnd;
        moved.containerEnd = index.containerEnd;
        moved.listLength = static_cast<off_t>(listItems.size());
        moved.containerLength = static_cast<off_t>(containerItems.size());
        moveBlocks(index, moved);
        ContentHash list;
        ContentHash container;
        list.add(listItems.data(), listItems.size());
        container.add(containerItems.data(), containerItems.size());
        index.parts[0].add(list);
        if (index.itemListName.empty()) {
            index.parts[0].add(container);
        } else {
            index.parts[1].add(container);
        }
        index.listEnd = static_cast<off_t>(index.parts[0].length);
        index.containerEnd = index.listEnd + static_cast<off_t>(index.parts[1].length);
    }
    return spliced;
}

Splice replaceUnitBlocks(const std::string& globalPath, GlobalFileIndex& index,
                         const off_t cutFrom[2], const off_t cutTo[2], const std::string& listItems,
                         const std::string& containerItems)
{
    FileDescriptor file(open(globalPath.c_str(), O_RDWR | O_CLOEXEC));
    struct stat info;
    const std::uint64_t described =
        index.parts[0].length + index.parts[1].length + index.parts[2].length;
    if (!file.isOpen() || !index.hashed || fstat(file.get(), &info) != 0 ||
        described != static_cast<std::uint64_t>(info.st_size) ||
        !endTagsInPlace(file.get(), info.st_size, index)) {
        return Splice::Untouched;
    }
    const int descriptor = file.get();
    RewriteRecord shape;
    shape.size = info.st_size;
    shape.inode = static_cast<std::uint64_t>(info.st_ino);
    shape.listEnd = index.listEnd;
    shape.containerEnd = index.containerEnd;
    shape.listLength = static_cast<off_t>(listItems.size());
    shape.containerLength = static_cast<off_t>(containerItems.size());
    shape.from = index.listEnd;
    for (int block = 0; block < 2; ++block) {
        shape.cutFrom[block] = cutFrom[block];
        shape.cutTo[block] = cutTo[block];
        if (cutFrom[block] >= 0) {
            shape.from = std::min(shape.from, cutFrom[block]);
        }
    }
    if (!rewriteShapeValid(shape)) {
        return Splice::Untouched;
    }
    // The old end's hashes, checked against the summary, give the hash of the bytes before it;
    // hashed in segments between every offset the change names, they give the new end's too.
    // The units' blocks behind the change are segments whose hashes the summary keeps: the old
    // end is read only between them, so a unit in the middle of a large file costs what it does
    // in a small one.
    std::vector<off_t> bounds = {shape.from, shape.listEnd, shape.containerEnd, shape.size};
    for (int block = 0; block < 2; ++block) {
        if (shape.cutFrom[block] >= 0) {
            bounds.push_back(shape.cutFrom[block]);
            bounds.push_back(shape.cutTo[block]);
        }
    }
    std::map<std::pair<off_t, off_t>, ContentHash> known;
    for (const auto& unit : index.unitBlocks) {
        for (int block = 0; block < 2; ++block) {
            const UnitBlocks& blocks = unit.second;
            if (blocks.hashKnown(block) && blocks.from[block] >= shape.from &&
                blocks.to[block] <= shape.size) {
                known.emplace(std::make_pair(blocks.from[block], blocks.to[block]),
                              blocks.hash[block]);
                bounds.push_back(blocks.from[block]);
                bounds.push_back(blocks.to[block]);
            }
        }
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    std::vector<ContentHash> segments;
    if (!hashSegments(descriptor, bounds, known, segments)) {
        return Splice::Untouched;
    }
    const ContentHash old[3] = {hashBetween(bounds, segments, shape.from, shape.listEnd),
                                hashBetween(bounds, segments, shape.listEnd, shape.containerEnd),
                                hashBetween(bounds, segments, shape.containerEnd, shape.size)};
    if (!(old[1] == index.parts[1]) || !(old[2] == index.parts[2])) {
        return Splice::Untouched;
    }
    shape.prefix = index.parts[0];
    if (!shape.prefix.dropSuffix(old[0])) {
        return Splice::Untouched;
    }
    shape.tail = old[0];
    shape.tail.add(old[1]);
    shape.tail.add(old[2]);
    // Old pieces that move far enough to move in few chunks move inside the file; the record
    // keeps the rest of the old end.
    for (const OldPiece& piece : oldPieces(shape)) {
        const off_t by = piece.newAt - piece.at;
        if (piece.number >= 0 && piece.number < kRewriteRuns && by != 0 &&
            std::abs(by) * g_appendFault.maxMoves >= piece.length) {
            shape.shifted |= 1U << piece.number;
            shape.marks[piece.number] = runOf(shape, piece).unmoved();
        }
    }
    const std::vector<OldPiece> pieces = oldPieces(shape);
    std::vector<ByteRange> saved;
    for (const OldPiece& piece : pieces) {
        if (piece.savedAt >= 0) {
            saved.push_back({piece.at, piece.length});
        }
    }
    const std::string head = rewriteHead(shape);
    shape.payloadAt = static_cast<off_t>(head.size());
    const std::string recordPath = rewritePath(globalPath);
    const std::string items = listItems + containerItems;
    bool left = false;
    FileDescriptor recordFile =
        makeRecord(globalPath, recordPath, descriptor, head, saved, items, left);
    if (!recordFile.isOpen()) {
        return left ? Splice::RecordLeft : Splice::Untouched;
    }
    const int record = recordFile.get();
    const off_t newSize = shape.newSize();
    bool done = false;
    bool restored = true;
    int step = 0;
    stopPoint(step++, g_appendFault.stopAt);
    if (newSize > shape.size &&
        posix_fallocate(descriptor, shape.size, newSize - shape.size) != 0) {
        restored = ftruncate(descriptor, shape.size) == 0;
    } else {
        stopPoint(step++, g_appendFault.stopAt);
        done = true;
        for (const OldPiece& piece : runOrder(pieces)) {
            ShiftRun run = runOf(shape, piece);
            done = done && shiftTo(descriptor, record, run, run.moved(), step, g_appendFault.stopAt,
                                   g_appendFault.failAt);
            shape.marks[piece.number] = run.mark;
        }
        // The new elements and the old bytes the record holds fill what the runs left free.
        off_t at = shape.from;
        for (const RewritePiece& piece : rewritePieces(shape)) {
            done = done && (piece.old || writeAt(descriptor, at,
                                                 items.data() + static_cast<std::size_t>(piece.at),
                                                 static_cast<std::size_t>(piece.length)));
            at += piece.length;
        }
        for (const OldPiece& piece : pieces) {
            done = done && (piece.savedAt < 0 || piece.newAt < 0 ||
                            copyBytes(record, shape.payloadAt + piece.savedAt, descriptor,
                                      piece.newAt, piece.length));
        }
        stopPoint(step++, g_appendFault.stopAt);
        done = done && ftruncate(descriptor, newSize) == 0;
        stopPoint(step++, g_appendFault.stopAt);
        done = done && fsync(descriptor) == 0;
        stopPoint(step++, g_appendFault.stopAt);
        if (!done) {
            restored = undoRewrite(descriptor, record, shape);
        }
    }
    restored = done || (restored && fsync(descriptor) == 0);
    const Splice spliced =
        spliceOutcome(done, dropRecord(globalPath, recordPath, recordFile, !restored));
    // The file was synced before its record went: a failed close loses nothing.
    file.close();
    if (spliced != Splice::Done) {
        return spliced;
    }
    // The summary follows the file: its parts hashed from the new end, every block moved.
    off_t removedBefore[2] = {0, 0};
    const off_t points[2] = {shape.listEnd, shape.containerEnd};
    for (int point = 0; point < 2; ++point) {
        for (int block = 0; block < 2; ++block) {
            if (shape.cutFrom[block] >= 0 && shape.cutTo[block] <= points[point]) {
                removedBefore[point] += shape.cutTo[block] - shape.cutFrom[block];
            }
        }
    }
    const off_t containerEnd =
        shape.containerEnd - removedBefore[1] + shape.listLength + shape.containerLength;
    const off_t listEnd = index.itemListName.empty()
                              ? containerEnd
                              : shape.listEnd - removedBefore[0] + shape.listLength;
    // Each piece of the new end lies in one part of the file.
    ContentHash now[3];
    off_t at = shape.from;
    for (const RewritePiece& piece : rewritePieces(shape)) {
        ContentHash hash;
        if (piece.old) {
            hash = hashBetween(bounds, segments, piece.at, piece.at + piece.length);
        } else {
            hash.add(items.data() + piece.at, static_cast<std::size_t>(piece.length));
        }
        now[at < listEnd ? 0 : at < containerEnd ? 1 : 2].add(hash);
        at += piece.length;
    }
    index.parts[0] = shape.prefix;
    index.parts[0].add(now[0]);
    index.parts[1] = now[1];
    index.parts[2] = now[2];
    index.listEnd = listEnd;
    index.containerEnd = containerEnd;
    moveBlocks(index, shape);
    return Splice::Done;
}

void setAppendFaultForTesting(const AppendFault& fault)
{
    g_appendFault = fault;
}

void finishInterruptedAppend(const std::string& globalPath)
{
    finishRewrite(globalPath);
    finishRecord(globalPath, shiftPath(globalPath), true);
    finishRecord(globalPath, undoPath(globalPath), false);
}
