#include "GlobalFileIndex.h"

#include "FileRanges.h"
#include "PipelineXml.h"

#include "FileDescriptor.h"
#include "FileUtil.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pipeline;

namespace {

// Version 2 added the report copy names of the annotated units, version 3 the splice offsets and
// the hashes of the file's parts, version 4 the check line, version 5 the units' source files,
// version 6 the units' blocks. A line of a key an older build does not know (the blocks' hashes)
// is skipped by it, so those lines came without a new version.
const char* const kIndexHeader = "goalcov-index 6";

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

std::string identityOf(const struct stat& info)
{
    std::ostringstream text;
    text << "file " << info.st_size << ' ' << info.st_mtim.tv_sec << ' ' << info.st_mtim.tv_nsec
         << ' ' << info.st_ino;
    return text.str();
}

std::string fileIdentity(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? identityOf(info) : std::string();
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

// True when the file holds the very bytes that the hashed index describes.
bool holdsDescribedBytes(const std::string& globalPath, const GlobalFileIndex& index)
{
    const FileDescriptor file(open(globalPath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info;
    ContentHash found[3];
    const off_t bounds[2] = {index.listEnd, index.containerEnd};
    const std::uint64_t described =
        index.parts[0].length + index.parts[1].length + index.parts[2].length;
    return file.isOpen() && fstat(file.get(), &info) == 0 &&
           static_cast<std::uint64_t>(info.st_size) == described &&
           hashParts(file.get(), info.st_size, bounds, found) && found[0] == index.parts[0] &&
           found[1] == index.parts[1] && found[2] == index.parts[2];
}

} // namespace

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

bool readGlobalFileIndex(const std::string& globalPath, GlobalFileIndex& index)
{
    // A summary read short fails its check line; one that cannot be read (a folder in its
    // place) counts as none.
    std::string text;
    if (!readWholeFile(indexPath(globalPath), text) || text.empty() || text.back() != '\n') {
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
    // A unit's source lines follow its report copy name, the hashes of its blocks its blocks.
    std::string unit;
    UnitBlocks* lastBlocks = nullptr;
    while (std::getline(in, line)) {
        const std::string::size_type blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        const std::string value =
            blank == std::string::npos ? std::string() : line.substr(blank + 1);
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
            unit = value;
        } else if (key == "source") {
            read.unitSources[unit].insert(value);
        } else if (key == "complete") {
            read.blocksComplete = value == "1";
        } else if (key == "block") {
            lastBlocks = nullptr;
            long long bounds[4] = {-1, -1, -1, -1};
            UnitBlocks blocks;
            fields >> bounds[0] >> bounds[1] >> bounds[2] >> bounds[3] >> blocks.lowUid >>
                blocks.highUid >> blocks.count;
            std::string name;
            if (fields && fields.get() == ' ' && std::getline(fields, name) && !name.empty()) {
                for (int block = 0; block < 2; ++block) {
                    blocks.from[block] = static_cast<off_t>(bounds[2 * block]);
                    blocks.to[block] = static_cast<off_t>(bounds[2 * block + 1]);
                }
                lastBlocks = &(read.unitBlocks[name] = blocks);
            }
        } else if (key == "blockhash" && lastBlocks != nullptr) {
            UnitBlocks hashed = *lastBlocks;
            for (ContentHash& hash : hashed.hash) {
                fields >> hash.length >> std::hex >> hash.value[0] >> hash.value[1] >> std::dec;
            }
            if (fields) {
                *lastBlocks = hashed;
            }
            lastBlocks = nullptr;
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
        if (!holdsDescribedBytes(globalPath, read)) {
            return false;
        }
        writeGlobalFileIndex(globalPath, read);
    }
    index = read;
    return true;
}

void removeGlobalFileIndex(const std::string& globalPath)
{
    // Only a file: a folder in the summary's place is not ours to remove.
    unlink(indexPath(globalPath).c_str());
}

void writeGlobalFileIndex(const std::string& globalPath, const GlobalFileIndex& index)
{
    GlobalFileIndex written = index;
    std::string identity;
    {
        const FileDescriptor file(open(globalPath.c_str(), O_RDONLY | O_CLOEXEC));
        const int descriptor = file.get();
        struct stat info;
        if (file.isOpen() && fstat(descriptor, &info) == 0) {
            identity = identityOf(info);
            if (!written.hashed) {
                off_t bounds[2] = {info.st_size, info.st_size};
                // A file that does not end the way its tree says takes the full merge.
                written.appendable =
                    written.appendable &&
                    findEndTags(descriptor, info.st_size, written, bounds[0], bounds[1]);
                written.listEnd = bounds[0];
                written.containerEnd = bounds[1];
                written.hashed = hashParts(descriptor, info.st_size, bounds, written.parts);
            }
        }
    }
    bool representable = !identity.empty() && written.hashed;
    for (const std::set<std::string>* names : {&written.typeNames, &written.unitReports}) {
        for (const std::string& name : *names) {
            representable = representable && name.find_first_of("\r\n") == std::string::npos;
        }
    }
    for (const auto& unit : written.unitSources) {
        representable = representable && written.unitReports.count(unit.first) != 0;
        for (const std::string& source : unit.second) {
            representable = representable && source.find_first_of("\r\n") == std::string::npos;
        }
    }
    std::ostringstream out;
    out << kIndexHeader << '\n' << identity << '\n';
    out << "max " << written.maxNumber << '\n';
    out << "appendable " << (written.appendable ? 1 : 0) << '\n';
    out << "complete " << (written.blocksComplete ? 1 : 0) << '\n';
    out << "root " << written.rootName << '\n';
    out << "container " << written.containerName << '\n';
    out << "items " << written.itemListName << '\n';
    for (const std::string& name : written.typeNames) {
        out << "type " << name << '\n';
    }
    for (const std::string& name : written.unitReports) {
        out << "unit " << name << '\n';
        const auto sources = written.unitSources.find(name);
        if (sources != written.unitSources.end()) {
            for (const std::string& source : sources->second) {
                out << "source " << source << '\n';
            }
        }
    }
    for (const auto& unit : written.unitBlocks) {
        const UnitBlocks& blocks = unit.second;
        out << "block " << static_cast<long long>(blocks.from[0]) << ' '
            << static_cast<long long>(blocks.to[0]) << ' ' << static_cast<long long>(blocks.from[1])
            << ' ' << static_cast<long long>(blocks.to[1]) << ' ' << blocks.lowUid << ' '
            << blocks.highUid << ' ' << blocks.count << ' ' << unit.first << '\n';
        if (blocks.hashKnown(0) || blocks.hashKnown(1)) {
            out << "blockhash";
            for (const ContentHash& hash : blocks.hash) {
                out << ' ' << hash.length << std::hex << ' ' << hash.value[0] << ' '
                    << hash.value[1] << std::dec;
            }
            out << '\n';
        }
        representable = representable && unit.first.find_first_of("\r\n") == std::string::npos;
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
