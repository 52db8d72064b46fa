#include "GlobalFileIndex.h"

#include "PipelineXml.h"

#include "ErrorPrint.h"

#include <goalcov/xml_namespaces.h>

#include "FileUtil.h"

#include <libxml/xmlsave.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pipeline;

namespace {

// Version 2 added the report copy names of the annotated units, version 3 the splice offsets and
// the hashes of the file's parts, version 4 the check line.
const char* const kIndexHeader = "goalcov-index 4";

std::string indexPath(const std::string& globalPath)
{
    return globalPath + ".idx";
}

// The summary's last line: the hash of every byte before it, so that a summary changed by hand or
// cut short counts as none and the file is read instead.
std::string checkLine(const std::string& text)
{
    ContentHash hash;
    hash.add(text.data(), text.size());
    std::ostringstream line;
    line << "check " << std::hex << hash.value[0] << ' ' << hash.value[1] << '\n';
    return line.str();
}

std::string qualifiedName(xmlNodePtr node)
{
    std::string name = reinterpret_cast<const char*>(node->name);
    if (node->ns != nullptr && node->ns->prefix != nullptr) {
        return reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
    }
    return name;
}

std::string identityOf(const struct stat& info)
{
    std::ostringstream text;
    text << "file " << info.st_size << ' ' << info.st_mtim.tv_sec << ' ' << info.st_mtim.tv_nsec << ' '
         << info.st_ino;
    return text.str();
}

std::string fileIdentity(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? identityOf(info) : std::string();
}

// True when every TypeDefinition of the unit's Definitions elements is known already, so the
// in-memory merge would add none (and the Definitions near the top of the file stay as they are).
bool typesKnown(xmlNodePtr unitRoot, const GlobalFileIndex& index)
{
    for (xmlNodePtr child = firstElement(unitRoot); child != nullptr; child = nextElement(child)) {
        if (!isElementNamed(child, "Definitions")) {
            continue;
        }
        for (xmlNodePtr type = firstElement(child); type != nullptr; type = nextElement(type)) {
            if (isElementNamed(type, "TypeDefinition") && index.typeNames.count(attributeOrEmpty(type, "name")) == 0) {
                return false;
            }
        }
    }
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Strips blanks before end, then expects tag to end there; returns the tag's start or npos.
std::size_t endTagBefore(const std::string& text, std::size_t end, const std::string& tag)
{
    while (end > 0 && isBlank(text[end - 1])) {
        --end;
    }
    if (end < tag.size() || text.compare(end - tag.size(), tag.size(), tag) != 0) {
        return std::string::npos;
    }
    return end - tag.size();
}

std::int32_t highestInfoUid(xmlNodePtr kind, std::int32_t counter)
{
    for (xmlNodePtr info = firstElement(kind); info != nullptr; info = nextElement(info)) {
        std::string uid;
        if (isElementNamed(info, "Info") && readAttribute(info, "uid", uid) && uid.size() > 2) {
            counter = std::max(counter, numberAfterPrefix(uid));
        }
    }
    return counter;
}

// The highest "ss" number of the databank's Subsystem elements below node, node included.
std::int32_t highestSubsystem(xmlNodePtr node, std::int32_t counter)
{
    std::vector<xmlNodePtr> pending(1, node);
    while (!pending.empty()) {
        xmlNodePtr current = pending.back();
        pending.pop_back();
        if (current->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (isElementNamed(current, "Subsystem") && current->ns != nullptr &&
            std::strcmp(reinterpret_cast<const char*>(current->ns->href), AnalysisDatabankNamespaceUri) == 0) {
            std::string id;
            if (readAttribute(current, "id", id)) {
                counter = std::max(counter, numberAfterPrefix(id));
            }
        }
        for (xmlNodePtr child = current->children; child != nullptr; child = child->next) {
            pending.push_back(child);
        }
    }
    return counter;
}

bool holdsElementNamed(xmlNodePtr node, const char* name)
{
    std::vector<xmlNodePtr> pending(1, node);
    while (!pending.empty()) {
        xmlNodePtr current = pending.back();
        pending.pop_back();
        if (isElementNamed(current, name)) {
            return true;
        }
        for (xmlNodePtr child = current->children; child != nullptr; child = child->next) {
            pending.push_back(child);
        }
    }
    return false;
}

int countChildrenNamed(xmlNodePtr parent, const char* name)
{
    int count = 0;
    for (xmlNodePtr child = firstElement(parent); child != nullptr; child = nextElement(child)) {
        count += isElementNamed(child, name) ? 1 : 0;
    }
    return count;
}

xmlNodePtr lastElement(xmlNodePtr parent)
{
    xmlNodePtr last = nullptr;
    for (xmlNodePtr child = firstElement(parent); child != nullptr; child = nextElement(child)) {
        last = child;
    }
    return last;
}

// True when node holds a text child: libxml2 then writes everything below it unindented, the
// way a file that was parsed with its blanks is saved again.
bool holdsText(xmlNodePtr node)
{
    for (xmlNodePtr child = node != nullptr ? node->children : nullptr; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE) {
            return true;
        }
    }
    return false;
}

// Appends node as the in-memory merge writes it into a parsed global file: copied into a document
// without encoding (its namespaces declared on the copy, non-ASCII written as character
// references) and saved unindented.
bool appendAsMerged(std::string& text, xmlNodePtr node)
{
    XmlDocPtr scratch(xmlNewDoc(BAD_CAST "1.0"));
    xmlNodePtr copy = scratch ? xmlDocCopyNode(node, scratch.get(), 1) : nullptr;
    xmlBufferPtr buffer = copy != nullptr ? xmlBufferCreate() : nullptr;
    xmlSaveCtxtPtr save = buffer != nullptr ? xmlSaveToBuffer(buffer, nullptr, 0) : nullptr;
    bool done = false;
    if (save != nullptr) {
        done = xmlSaveTree(save, copy) >= 0;
        done = xmlSaveClose(save) >= 0 && done;
        if (done) {
            text.append(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                        static_cast<std::size_t>(xmlBufferLength(buffer)));
        }
    }
    if (buffer != nullptr) {
        xmlBufferFree(buffer);
    }
    xmlFreeNode(copy);
    return done;
}

bool readAt(int descriptor, off_t from, std::size_t length, std::string& text)
{
    text.assign(length, '\0');
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(descriptor, &text[done], length - done, from + static_cast<off_t>(done));
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAt(int descriptor, off_t at, const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put =
            pwrite(descriptor, data + done, size - done, at + static_cast<off_t>(done));
        if (put <= 0) {
            if (put < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

const std::size_t kBlockSize = 1 << 20;

// Copies length bytes between two files in the kernel where it can, through a buffer otherwise.
// False when a read or write fails (a full disk, a file cut short); the bytes written so far stay.
bool copyBytes(int from, off_t fromAt, int to, off_t toAt, off_t length)
{
    bool inKernel = true;
    std::vector<char> buffer;
    while (length > 0) {
        const std::size_t step = static_cast<std::size_t>(std::min<off_t>(length, 1 << 30));
        ssize_t copied = -1;
        if (inKernel) {
            loff_t in = fromAt;
            loff_t out = toAt;
            copied = copy_file_range(from, &in, to, &out, step, 0);
            if (copied < 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                inKernel = false;
                continue;
            }
            if (copied < 0 && errno == EINTR) {
                continue;
            }
        } else {
            buffer.resize(kBlockSize);
            const std::size_t size = std::min(step, buffer.size());
            copied = pread(from, buffer.data(), size, fromAt);
            if (copied < 0 && errno == EINTR) {
                continue;
            }
            if (copied > 0 && !writeAt(to, toAt, buffer.data(), static_cast<std::size_t>(copied))) {
                return false;
            }
        }
        if (copied <= 0) {
            return false;
        }
        fromAt += copied;
        toAt += copied;
        length -= copied;
    }
    return true;
}

// The offsets of the end tags that new data goes before, found from the end of the file: the
// item list's (the container's when index names no item list) and the container's, which must
// close the root. False when the file does not end that way.
bool findEndTags(int descriptor, off_t size, const GlobalFileIndex& index, off_t& listEnd,
                 off_t& containerEnd)
{
    const std::string rootTag = "</" + index.rootName + ">";
    const std::string containerTag = "</" + index.containerName + ">";
    const std::string listTag = "</" + index.itemListName + ">";
    const off_t start = std::max<off_t>(0, size - (1 << 16));
    std::string tail;
    if (!readAt(descriptor, start, static_cast<std::size_t>(size - start), tail)) {
        return false;
    }
    const std::size_t rootAt = endTagBefore(tail, tail.size(), rootTag);
    const std::size_t containerAt =
        rootAt == std::string::npos ? rootAt : endTagBefore(tail, rootAt, containerTag);
    if (containerAt == std::string::npos) {
        return false;
    }
    containerEnd = start + static_cast<off_t>(containerAt);
    if (index.itemListName.empty()) {
        listEnd = containerEnd;
        return true;
    }
    // A databank's item list closes before the subsystems of later units: read back block by
    // block, each overlapping the one after by less than a tag, until its end tag shows.
    for (off_t stop = containerEnd; stop >= static_cast<off_t>(listTag.size());) {
        const off_t from = std::max<off_t>(0, stop - static_cast<off_t>(kBlockSize));
        std::string block;
        if (!readAt(descriptor, from, static_cast<std::size_t>(stop - from), block)) {
            return false;
        }
        const std::size_t at = block.rfind(listTag);
        if (at != std::string::npos) {
            listEnd = from + static_cast<off_t>(at);
            return true;
        }
        if (from == 0) {
            break;
        }
        stop = from + static_cast<off_t>(listTag.size()) - 1;
    }
    return false;
}

// True when the end tags stand where index says: the item list's end tag at listEnd, and from
// containerEnd on only the container's and the root's end tags with blanks.
bool endTagsInPlace(int descriptor, off_t size, const GlobalFileIndex& index)
{
    const std::string rootTag = "</" + index.rootName + ">";
    const std::string containerTag = "</" + index.containerName + ">";
    const std::string listTag =
        index.itemListName.empty() ? containerTag : "</" + index.itemListName + ">";
    const off_t listEnd = index.listEnd;
    const off_t containerEnd = index.containerEnd;
    if (listEnd < 0 || listEnd > containerEnd || containerEnd >= size ||
        size - containerEnd > (1 << 16) ||
        (index.itemListName.empty() && listEnd != containerEnd)) {
        return false;
    }
    std::string tail;
    std::string list;
    if (!readAt(descriptor, containerEnd, static_cast<std::size_t>(size - containerEnd), tail) ||
        !readAt(descriptor, listEnd,
                std::min<std::size_t>(listTag.size(), static_cast<std::size_t>(size - listEnd)),
                list)) {
        return false;
    }
    const std::size_t rootAt = endTagBefore(tail, tail.size(), rootTag);
    return rootAt != std::string::npos && endTagBefore(tail, rootAt, containerTag) == 0 &&
           list == listTag;
}

// Hashes the parts of the file that index divides it into, in one pass; false when the file
// cannot be read or is not as long as the parts.
bool hashParts(int descriptor, off_t size, const off_t bounds[2], ContentHash parts[3])
{
    std::vector<char> buffer(kBlockSize);
    const off_t ends[3] = {bounds[0], bounds[1], size};
    off_t at = 0;
    for (int part = 0; part < 3; ++part) {
        parts[part] = ContentHash();
        while (at < ends[part]) {
            const std::size_t size =
                static_cast<std::size_t>(std::min<off_t>(ends[part] - at, kBlockSize));
            const ssize_t got = pread(descriptor, buffer.data(), size, at);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            parts[part].add(buffer.data(), static_cast<std::size_t>(got));
            at += got;
        }
    }
    return true;
}

// The records of an in-place append under way, beside the global file: globalPath + ".undo" holds
// the old bytes from the item list's end tag on, copied back after a stop; globalPath + ".shift"
// the progress of moving the bytes between the end tags inside the file, and the old bytes from
// the container's end tag on. Either names the state of the file it belongs to: the hashes of the
// old file's parts and the bytes the append puts in, so that it is applied only to a file the
// append can have left, and then gives the old file back to the byte.
std::string undoPath(const std::string& globalPath)
{
    return globalPath + ".undo";
}

std::string shiftPath(const std::string& globalPath)
{
    return globalPath + ".shift";
}

// Version 2 added what ties a record to its file.
const char* const kUndoHeader = "goalcov-undo 2\n";
const char* const kShiftHeader = "goalcov-shift 2\n";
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
         << ' ' << static_cast<long long>(record.containerLength) << '\n';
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
// byte. A record of another file, or of this file before other units were added, does not match.
bool recordMatchesFile(int descriptor, int record, const AppendRecord& shape)
{
    struct stat info;
    std::string recorded;
    std::string listItems;
    std::string containerItems;
    const off_t recordedLength = shape.size - shape.oldFrom();
    const off_t listAt = shape.payloadAt + recordedLength;
    if (fstat(descriptor, &info) != 0 || info.st_size < shape.listEnd ||
        info.st_size > std::max(shape.size, shape.newSize()) ||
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

// Writes the record of an append about to start: its head, the old bytes from record.oldFrom()
// on and the new bytes. The atomic replacement makes it whole or not at all, synced with its
// folder, before the file is touched. -1 when it cannot be made, else its descriptor, open for
// reading and writing.
int makeRecord(const std::string& recordPath, int descriptor, const AppendRecord& record,
               const std::string& listItems, const std::string& containerItems)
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
    const int opened = recorded ? open(recordPath.c_str(), O_RDWR | O_CLOEXEC) : -1;
    if (recorded && opened < 0) {
        std::remove(recordPath.c_str());
    }
    return opened;
}

// Ends the record of an append that is over. The callers sync the file first, so that after a
// power loss a record is there whenever the file may be torn. A record that must stay (the file
// could not be put back) is said so; the next run tries again.
void dropRecord(const std::string& globalPath, const std::string& recordPath, int record, bool keep)
{
    close(record);
    if (keep) {
        printError("Failed to restore the end of file " + globalPath + " after a failed write");
    } else {
        std::remove(recordPath.c_str());
    }
}

// The record of an append about to start, for index's file of size bytes.
AppendRecord recordFor(const GlobalFileIndex& index, off_t size, bool shift,
                       const std::string& listItems, const std::string& containerItems)
{
    AppendRecord record;
    record.shift = shift;
    record.listEnd = index.listEnd;
    record.containerEnd = index.containerEnd;
    record.size = size;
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
bool spliceThroughRecord(const std::string& globalPath, int descriptor, off_t size,
                         const GlobalFileIndex& index, const std::string& listItems,
                         const std::string& containerItems)
{
    const AppendRecord shape = recordFor(index, size, false, listItems, containerItems);
    const int record =
        makeRecord(undoPath(globalPath), descriptor, shape, listItems, containerItems);
    if (record < 0) {
        return false;
    }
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
    dropRecord(globalPath, undoPath(globalPath), record, !restored);
    return done;
}

// Splices by moving the bytes between the end tags inside the file under a shift record; the old
// end goes to the record and is written back behind containerItems.
bool spliceByShift(const std::string& globalPath, int descriptor, off_t size,
                   const GlobalFileIndex& index, const std::string& listItems,
                   const std::string& containerItems)
{
    AppendRecord shift = recordFor(index, size, true, listItems, containerItems);
    const int record =
        makeRecord(shiftPath(globalPath), descriptor, shift, listItems, containerItems);
    if (record < 0) {
        return false;
    }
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
    dropRecord(globalPath, shiftPath(globalPath), record, !restored);
    return done;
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
    const int record = open(recordPath.c_str(), O_RDWR | O_CLOEXEC);
    if (record < 0) {
        return;
    }
    const int descriptor = open(globalPath.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) {
        close(record);
        printError("Failed to restore the end of file " + globalPath +
                   " after an interrupted write");
        return;
    }
    AppendRecord shape;
    shape.shift = shift;
    const bool matches =
        readRecordHead(record, shape) && recordMatchesFile(descriptor, record, shape);
    bool restored = false;
    if (matches) {
        restored = shift ? undoShift(descriptor, record, shape)
                         : restoreTail(descriptor, shape.listEnd, record, shape.payloadAt,
                                       shape.size - shape.listEnd);
        restored = restored && fsync(descriptor) == 0;
    }
    restored = close(descriptor) == 0 && restored;
    close(record);
    // The summary may describe a file the record was about: the next unit reads the file itself.
    removeGlobalFileIndex(globalPath);
    if (!matches) {
        setRecordAside(recordPath, globalPath);
    } else if (restored) {
        std::remove(recordPath.c_str());
    } else {
        printError("Failed to restore the end of file " + globalPath +
                   " after an interrupted write");
    }
}

// Splices new elements into the global file in place, with the bytes the in-memory merge writes:
// listItems right before the item list's end tag (when index names one), containerItems right
// before the end tag of the container that closes the root. The bytes between the end tags move
// inside the file when the list is long enough to move them in few chunks, through an undo record
// otherwise. The space is reserved before anything is overwritten, so a full disk fails first;
// should a write fail all the same, the old file is put back. On success index follows the file;
// false, file unchanged, when the end tags do not stand where index says or the write fails.
bool spliceBeforeEndTags(const std::string& globalPath, GlobalFileIndex& index,
                         const std::string& listItems, const std::string& containerItems)
{
    const int descriptor = open(globalPath.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat info;
    bool done = false;
    // The records name the old file by the hashes of its parts: they must describe it.
    const std::uint64_t described =
        index.parts[0].length + index.parts[1].length + index.parts[2].length;
    if (index.hashed && fstat(descriptor, &info) == 0 &&
        described == static_cast<std::uint64_t>(info.st_size) &&
        endTagsInPlace(descriptor, info.st_size, index)) {
        const off_t middle = index.containerEnd - index.listEnd;
        const off_t list = static_cast<off_t>(listItems.size());
        done = list * g_appendFault.maxMoves >= middle
                   ? spliceByShift(globalPath, descriptor, info.st_size, index, listItems,
                                   containerItems)
                   : spliceThroughRecord(globalPath, descriptor, info.st_size, index, listItems,
                                         containerItems);
    }
    done = close(descriptor) == 0 && done;
    if (done) {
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
    return done;
}

}  // namespace

void collectTypeNames(xmlNodePtr definitions, std::set<std::string>& names)
{
    for (xmlNodePtr type = firstElement(definitions); type != nullptr; type = nextElement(type)) {
        if (isElementNamed(type, "TypeDefinition")) {
            names.insert(attributeOrEmpty(type, "name"));
        }
    }
}

void collectReportNames(xmlNodePtr kind, std::set<std::string>& names)
{
    for (xmlNodePtr info = firstElement(kind); info != nullptr; info = nextElement(info)) {
        if (!isElementNamed(info, "Info")) {
            continue;
        }
        for (xmlNodePtr position = firstElement(info); position != nullptr; position = nextElement(position)) {
            std::string name;
            if (isElementNamed(position, "Position") && readAttribute(position, "srcFile", name)) {
                names.insert(name);
            }
        }
    }
}

void removeElement(xmlNodePtr element)
{
    xmlNodePtr before = element->prev;
    if (before != nullptr && xmlIsBlankNode(before)) {
        xmlUnlinkNode(before);
        xmlFreeNode(before);
    }
    xmlUnlinkNode(element);
    xmlFreeNode(element);
}

bool readGlobalFileIndex(const std::string& globalPath, GlobalFileIndex& index)
{
    // A summary read short fails its check line.
    std::ifstream file(indexPath(globalPath), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    if (!file.is_open() || text.empty() || text.back() != '\n') {
        return false;
    }
    const std::string::size_type checkAt = text.rfind('\n', text.size() - 2);
    const std::string body = text.substr(0, checkAt == std::string::npos ? 0 : checkAt + 1);
    if (text.compare(body.size(), std::string::npos, checkLine(body)) != 0) {
        return false;
    }
    std::istringstream in(body);
    std::string line;
    std::string identity;
    if (!std::getline(in, line) || line != kIndexHeader || !std::getline(in, identity)) {
        return false;
    }
    GlobalFileIndex read;
    int parts = 0;
    bool partsRead = true;
    while (std::getline(in, line)) {
        const std::string::size_type blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        const std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        std::istringstream fields(value);
        if (key == "max") {
            read.maxNumber = readDecimal(value.c_str());
        } else if (key == "appendable") {
            read.appendable = value == "1";
        } else if (key == "root") {
            read.rootName = value;
        } else if (key == "container") {
            read.containerName = value;
        } else if (key == "items") {
            read.itemListName = value;
        } else if (key == "type") {
            read.typeNames.insert(value);
        } else if (key == "unit") {
            read.unitReports.insert(value);
        } else if (key == "splice") {
            long long listEnd = -1;
            long long containerEnd = -1;
            fields >> listEnd >> containerEnd;
            read.listEnd = static_cast<off_t>(listEnd);
            read.containerEnd = static_cast<off_t>(containerEnd);
        } else if (key == "part") {
            ContentHash part;
            fields >> part.length >> std::hex >> part.value[0] >> part.value[1];
            partsRead = partsRead && fields && parts < 3;
            if (partsRead) {
                read.parts[parts++] = part;
            }
        }
    }
    const std::uint64_t beforeEnd = read.parts[0].length + read.parts[1].length;
    std::istringstream identityFields(identity);
    std::string word;
    long long describedSize = -1;
    identityFields >> word >> describedSize;
    read.hashed = partsRead && parts == 3 &&
                  read.listEnd == static_cast<off_t>(read.parts[0].length) &&
                  read.containerEnd == static_cast<off_t>(beforeEnd) &&
                  static_cast<std::uint64_t>(describedSize) == beforeEnd + read.parts[2].length;
    const std::string current = fileIdentity(globalPath);
    if (!read.hashed || current.empty()) {
        return false;
    }
    if (current != identity) {
        // Same bytes under a new identity (a copied or restored temp folder): the summary holds.
        const int descriptor = open(globalPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            return false;
        }
        struct stat info;
        ContentHash found[3];
        const off_t bounds[2] = {read.listEnd, read.containerEnd};
        const bool same =
            fstat(descriptor, &info) == 0 &&
            static_cast<std::uint64_t>(info.st_size) == beforeEnd + read.parts[2].length &&
            hashParts(descriptor, info.st_size, bounds, found) && found[0] == read.parts[0] &&
            found[1] == read.parts[1] && found[2] == read.parts[2];
        close(descriptor);
        if (!same) {
            return false;
        }
        writeGlobalFileIndex(globalPath, read);
    }
    index = read;
    return true;
}

void removeGlobalFileIndex(const std::string& globalPath)
{
    std::remove(indexPath(globalPath).c_str());
}

void writeGlobalFileIndex(const std::string& globalPath, const GlobalFileIndex& index)
{
    GlobalFileIndex written = index;
    std::string identity;
    const int descriptor = open(globalPath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (descriptor >= 0 && fstat(descriptor, &info) == 0) {
        identity = identityOf(info);
        if (!written.hashed) {
            off_t bounds[2] = {info.st_size, info.st_size};
            // A file that does not end the way its tree says takes the full merge.
            written.appendable = written.appendable && findEndTags(descriptor, info.st_size,
                                                                   written, bounds[0], bounds[1]);
            written.listEnd = bounds[0];
            written.containerEnd = bounds[1];
            written.hashed = hashParts(descriptor, info.st_size, bounds, written.parts);
        }
    }
    if (descriptor >= 0) {
        close(descriptor);
    }
    bool representable = !identity.empty() && written.hashed;
    for (const std::set<std::string>* names : {&written.typeNames, &written.unitReports}) {
        for (const std::string& name : *names) {
            representable = representable && name.find_first_of("\r\n") == std::string::npos;
        }
    }
    std::ostringstream out;
    out << kIndexHeader << '\n' << identity << '\n';
    out << "max " << written.maxNumber << '\n';
    out << "appendable " << (written.appendable ? 1 : 0) << '\n';
    out << "root " << written.rootName << '\n';
    out << "container " << written.containerName << '\n';
    out << "items " << written.itemListName << '\n';
    for (const std::string& name : written.typeNames) {
        out << "type " << name << '\n';
    }
    for (const std::string& name : written.unitReports) {
        out << "unit " << name << '\n';
    }
    out << "splice " << static_cast<long long>(written.listEnd) << ' '
        << static_cast<long long>(written.containerEnd) << '\n';
    for (const ContentHash& part : written.parts) {
        out << "part " << part.length << std::hex << ' ' << part.value[0] << ' ' << part.value[1]
            << std::dec << '\n';
    }
    std::string text = out.str();
    text += checkLine(text);
    // A summary that cannot be written whole is no summary: the next unit parses the file.
    if (!representable || !replaceFileQuietly(indexPath(globalPath), [&text](FILE* file) {
            return std::fwrite(text.data(), 1, text.size(), file) == text.size();
        })) {
        removeGlobalFileIndex(globalPath);
    }
}

GlobalFileIndex indexAnnotation(xmlDocPtr document)
{
    GlobalFileIndex index;
    xmlNodePtr root = xmlDocGetRootElement(document);
    if (root == nullptr) {
        return index;
    }
    index.rootName = qualifiedName(root);
    for (xmlNodePtr child = firstElement(root); child != nullptr; child = nextElement(child)) {
        if (isElementNamed(child, "TestCases")) {
            for (xmlNodePtr kind = firstElement(child); kind != nullptr; kind = nextElement(kind)) {
                index.maxNumber = highestInfoUid(kind, index.maxNumber);
                collectReportNames(kind, index.unitReports);
            }
        }
    }
    xmlNodePtr definitions = firstChildNamed(root, "Definitions");
    collectTypeNames(definitions, index.typeNames);
    xmlNodePtr last = lastElement(root);
    // An empty list is saved self-closed, without the end tag that new items go before.
    index.appendable = definitions != nullptr && isElementNamed(last, "TestCases") && last->children != nullptr &&
                       countChildrenNamed(root, "TestCases") == 1 && holdsText(root) && holdsText(last);
    if (index.appendable) {
        index.containerName = qualifiedName(last);
    }
    return index;
}

GlobalFileIndex indexDatabank(xmlDocPtr document)
{
    GlobalFileIndex index;
    xmlNodePtr root = xmlDocGetRootElement(document);
    if (root == nullptr) {
        return index;
    }
    index.rootName = qualifiedName(root);
    index.maxNumber = highestSubsystem(root, 0);
    xmlNodePtr definitions = firstChildNamed(root, "Definitions");
    collectTypeNames(definitions, index.typeNames);
    xmlNodePtr data = lastElement(root);
    if (definitions == nullptr || !isElementNamed(data, "Data") || countChildrenNamed(root, "Data") != 1 ||
        countChildrenNamed(data, "TestCases") != 1) {
        return index;
    }
    xmlNodePtr items = firstChildNamed(data, "TestCases");
    if (items->children == nullptr || !holdsText(root) || !holdsText(data) || !holdsText(items)) {
        return index;
    }
    for (xmlNodePtr after = nextElement(items); after != nullptr; after = nextElement(after)) {
        if (holdsElementNamed(after, "TestCases")) {
            return index;
        }
    }
    index.appendable = true;
    index.containerName = qualifiedName(data);
    index.itemListName = qualifiedName(items);
    return index;
}

bool appendAnnotationInPlace(const std::string& globalPath, GlobalFileIndex& index, xmlDocPtr unit)
{
    xmlNodePtr unitRoot = xmlDocGetRootElement(unit);
    if (!index.appendable || unitRoot == nullptr || !typesKnown(unitRoot, index)) {
        return false;
    }
    std::string items;
    std::int32_t highest = index.maxNumber;
    std::set<std::string> reports = index.unitReports;
    for (xmlNodePtr child = firstElement(unitRoot); child != nullptr; child = nextElement(child)) {
        if (!isElementNamed(child, "TestCases")) {
            continue;
        }
        for (xmlNodePtr kind = firstElement(child); kind != nullptr; kind = nextElement(kind)) {
            if (!appendAsMerged(items, kind)) {
                return false;
            }
            highest = highestInfoUid(kind, highest);
            collectReportNames(kind, reports);
        }
    }
    if (!spliceBeforeEndTags(globalPath, index, std::string(), items)) {
        return false;
    }
    index.maxNumber = highest;
    index.unitReports.swap(reports);
    return true;
}

bool appendDatabankInPlace(const std::string& globalPath, GlobalFileIndex& index, xmlDocPtr unit)
{
    xmlNodePtr unitRoot = xmlDocGetRootElement(unit);
    if (!index.appendable || unitRoot == nullptr || !typesKnown(unitRoot, index)) {
        return false;
    }
    std::string items;
    std::string subsystems;
    std::int32_t highest = index.maxNumber;
    for (xmlNodePtr child = firstElement(unitRoot); child != nullptr; child = nextElement(child)) {
        if (!isElementNamed(child, "Data")) {
            continue;
        }
        for (xmlNodePtr part = firstElement(child); part != nullptr; part = nextElement(part)) {
            if (isElementNamed(part, "Subsystem")) {
                // The item list must stay the last TestCases of the file for the next splice.
                if (holdsElementNamed(part, "TestCases") || !appendAsMerged(subsystems, part)) {
                    return false;
                }
                highest = highestSubsystem(part, highest);
            } else if (isElementNamed(part, "TestCases")) {
                for (xmlNodePtr item = firstElement(part); item != nullptr; item = nextElement(item)) {
                    if (!appendAsMerged(items, item)) {
                        return false;
                    }
                    highest = highestSubsystem(item, highest);
                }
            }
        }
    }
    if (!spliceBeforeEndTags(globalPath, index, items, subsystems)) {
        return false;
    }
    index.maxNumber = highest;
    return true;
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
