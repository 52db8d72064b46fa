#include "AppendJournal.h"

#include "FileRanges.h"

#include "ErrorPrint.h"
#include "FileDescriptor.h"
#include "FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pipeline;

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
    if (record.shift) {
        const std::string field = head.substr(at, kFieldWidth + 1);
        if (field.size() != static_cast<std::size_t>(kFieldWidth) + 1 || field.back() != '\n' ||
            field.find_first_not_of("0123456789") != static_cast<std::size_t>(kFieldWidth)) {
            return false;
        }
        record.mark = static_cast<off_t>(std::strtoll(field.c_str(), nullptr, 10));
        at += field.size();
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
    const off_t bounds[2] = {shape.listEnd, shape.listEnd};
    if (!(found[1] == shape.parts[1]) || !(found[2] == shape.parts[2]) ||
        !hashParts(descriptor, shape.listEnd, bounds, found) || !(found[0] == shape.parts[0])) {
        return false;
    }
    const std::string added =
        listItems + old.substr(0, middle) + containerItems + old.substr(middle);
    std::string now;
    if (!readAt(descriptor, shape.listEnd, static_cast<std::size_t>(info.st_size - shape.listEnd),
                now)) {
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

// Moves the old bytes one chunk towards target (listEnd: forwards, containerEnd: put back) and
// records the new mark; false when a copy or the record fails. Counts two steps for tests.
bool moveChunk(int descriptor, int record, AppendRecord& shift, off_t target, int& step, int stopAt)
{
    stopPoint(step++, stopAt);
    off_t chunk = shift.listLength;
    if (g_appendFault.chunk > 0) {
        chunk = std::min(chunk, g_appendFault.chunk);
    }
    bool copied;
    off_t mark;
    if (target < shift.mark) {
        chunk = std::min(chunk, shift.mark - target);
        mark = shift.mark - chunk;
        copied = copyBytes(descriptor, mark, descriptor, mark + shift.listLength, chunk);
    } else {
        chunk = std::min(chunk, target - shift.mark);
        mark = shift.mark + chunk;
        copied =
            copyBytes(descriptor, shift.mark + shift.listLength, descriptor, shift.mark, chunk);
    }
    stopPoint(step++, stopAt);
    const std::string field = markField(mark);
    if (!copied || !writeAt(record, kMarkAt, field.data(), field.size())) {
        return false;
    }
    shift.mark = mark;
    return true;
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
    for (int step = 0; shift.mark < shift.containerEnd && shift.listLength > 0;) {
        if (!moveChunk(descriptor, record, shift, shift.containerEnd, step,
                       g_appendFault.stopUndoAt)) {
            return false;
        }
    }
    return writeAt(descriptor, shift.containerEnd, tail.data(), tail.size()) &&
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

// Writes the record of an append about to start: its head, the old bytes from record.oldFrom()
// on and the new bytes. The atomic replacement makes it whole or not at all, synced with its
// folder, before the file is touched. Holds no descriptor when it cannot be made, else the
// record's, open for reading and writing. A record that failed may still have been renamed into
// place (its folder's sync failed): it must go before the file is written any other way, and
// left says when it could not.
FileDescriptor makeRecord(const std::string& globalPath, const std::string& recordPath,
                          int descriptor, const AppendRecord& record, const std::string& listItems,
                          const std::string& containerItems, bool& left)
{
    const std::string head = recordHead(record);
    const off_t oldLength = record.size - record.oldFrom();
    const bool recorded = replaceFileQuietly(recordPath, [&](FILE* file) {
        return std::fwrite(head.data(), 1, head.size(), file) == head.size() &&
               std::fflush(file) == 0 &&
               copyBytes(descriptor, record.oldFrom(), fileno(file), record.payloadAt, oldLength) &&
               writeAt(fileno(file), record.payloadAt + oldLength,
                       (listItems + containerItems).data(),
                       listItems.size() + containerItems.size());
    });
    FileDescriptor opened(recorded ? open(recordPath.c_str(), O_RDWR | O_CLOEXEC) : -1);
    left = !opened.isOpen() && !removeRecord(globalPath, recordPath);
    return opened;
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
        while (done && shift.mark > shift.listEnd) {
            done = step != g_appendFault.failAt &&
                   moveChunk(descriptor, record, shift, shift.listEnd, step, g_appendFault.stopAt);
        }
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

// Applies the record at recordPath to the file when it belongs to it (see recordMatchesFile),
// sets it aside otherwise. A no-op without a record.
void finishRecord(const std::string& globalPath, const std::string& recordPath, bool shift)
{
    FileDescriptor record(open(recordPath.c_str(), O_RDWR | O_CLOEXEC));
    if (!record.isOpen()) {
        return;
    }
    FileDescriptor file(open(globalPath.c_str(), O_RDWR | O_CLOEXEC));
    if (!file.isOpen()) {
        printError("Failed to restore the end of file " + globalPath +
                   " after an interrupted write");
        return;
    }
    AppendRecord shape;
    shape.shift = shift;
    const int descriptor = file.get();
    const bool matches =
        readRecordHead(record.get(), shape) && recordMatchesFile(descriptor, record.get(), shape);
    bool restored = false;
    if (matches) {
        restored = shift ? undoShift(descriptor, record.get(), shape)
                         : restoreTail(descriptor, shape.listEnd, record.get(), shape.payloadAt,
                                       shape.size - shape.listEnd);
        restored = restored && fsync(descriptor) == 0;
    }
    restored = file.close() && restored;
    // Closed before it is removed or moved aside.
    record.close();
    // The summary may describe a file the record was about: the next unit reads the file itself.
    removeGlobalFileIndex(globalPath);
    if (!matches) {
        setRecordAside(recordPath, globalPath);
    } else if (restored) {
        removeRecord(globalPath, recordPath);
    } else {
        printError("Failed to restore the end of file " + globalPath +
                   " after an interrupted write");
    }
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

void setAppendFaultForTesting(const AppendFault& fault)
{
    g_appendFault = fault;
}

void finishInterruptedAppend(const std::string& globalPath)
{
    finishRecord(globalPath, shiftPath(globalPath), true);
    finishRecord(globalPath, undoPath(globalPath), false);
}
