// The analysis report copied from SAX events, its links filled in while the file is written.
#include "report_stream.h"

#include "not_instrumented.h"
#include "srchtml_common.h"
#include "tree_links.h"

#include "FileIO.h"
#include "SaxElementCopy.h"
#include "XmlElements.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <sys/stat.h>

namespace srchtml {

namespace {

bool isXml(const xmlChar* prefix)
{
    return prefix && xmlStrEqual(prefix, BAD_CAST "xml");
}

// A stream that appends to text, for the writer (which buffers itself); null when none can be made.
// No exception leaves it: the stdio functions around it are C.
FILE* openAppending(std::string& text)
{
    cookie_io_functions_t appendText = {};
    appendText.write = [](void* cookie, const char* data, std::size_t size) -> ssize_t {
        try {
            static_cast<std::string*>(cookie)->append(data, size);
        } catch (const std::bad_alloc&) {
            return -1; // a failed write, seen by the writer
        }
        return static_cast<ssize_t>(size);
    };
    FILE* stream = fopencookie(&text, "w", appendText);
    if (stream)
        setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

} // namespace

// The container open at depth, made known to its parent when it first holds an item: containers
// without items add nothing to the marks.
std::size_t ReportStream::container(std::size_t depth)
{
    Frame& frame = open_[depth];
    if (frame.index == none) {
        const std::size_t parent = container(depth - 1);
        frame.index = containers_.size();
        containers_.emplace_back();
        containers_[parent].push_back(Entry{false, frame.index});
    }
    return frame.index;
}

std::size_t ReportStream::mark()
{
    return writer_.written();
}

// item: the test case whose link goes into this tag, or none.
bool ReportStream::writeStartTag(const SaxElement& element, std::size_t item)
{
    if (!startElementCopy(writer_, element, name_))
        return false;
    bool linked = false;
    for (int i = 0; i < element.attributeCount; ++i) {
        const xmlChar* const* attribute = element.attributes + 5 * i;
        const xmlChar* local = attribute[0];
        const xmlChar* prefix = attribute[1];
        // xml:space changes which blanks the tree keeps
        if (isXml(prefix) && xmlStrEqual(local, BAD_CAST "space"))
            return false;
        const std::string_view name = qualifiedName(prefix, local, name_);
        const std::string_view value(reinterpret_cast<const char*>(attribute[3]),
                                     static_cast<std::size_t>(attribute[4] - attribute[3]));
        // an existing link is replaced in its place, as xmlSetProp does
        if (item != none && !prefix && xmlStrEqual(local, BAD_CAST "sourceLink")) {
            const std::size_t offset = mark();
            writer_.attribute(name, value);
            holes_.push_back(Hole{offset, item, offset, mark()});
            linked = true;
            continue;
        }
        writer_.attribute(name, value);
    }
    if (item != none && !linked)
        holes_.push_back(Hole{mark(), item, mark(), mark()});
    return true;
}

bool ReportStream::startElement(const SaxElement& element)
{
    if (open_.empty()) {
        if (sawRoot_ || (element.version && !xmlStrEqual(element.version, BAD_CAST "1.0")) ||
            element.standalone >= 0)
            return false;
        sawRoot_ = true;
        writer_.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        rootPrefix_ = element.prefix ? reinterpret_cast<const char*>(element.prefix) : "";
        containers_.emplace_back();
        open_.push_back(Frame{Kind::container, 0, true, false});
        return writeStartTag(element, none);
    }
    open_.back().hasChild = true;
    const Frame parent = open_.back();
    if (parent.kind == Kind::container) {
        if (!startsWith(reinterpret_cast<const char*>(element.local), "Testcase")) {
            open_.push_back(Frame{Kind::container, none, false, false});
            return writeStartTag(element, none);
        }
        Item item;
        std::string_view uid;
        if (element.attribute("uid", uid))
            item.uid.assign(uid.data(), uid.size());
        const std::size_t index = items_.size();
        items_.push_back(std::move(item));
        containers_[container(open_.size() - 1)].push_back(Entry{true, index});
        open_.push_back(Frame{Kind::testcase, index, false, false});
        return writeStartTag(element, index);
    }
    if (parent.kind == Kind::testcase && xmlStrEqual(element.local, BAD_CAST "Property")) {
        Item& item = items_[parent.index];
        ++item.total;
        std::string_view status;
        if (element.attribute("status", status) && isHandled(status))
            ++item.handled;
    }
    open_.push_back(Frame{Kind::inside, 0, false, false});
    return writeStartTag(element, none);
}

bool ReportStream::endElement()
{
    if (open_.empty())
        return false;
    if (!open_.back().root) // the root stays open for the not-instrumented functions
        writer_.endElement();
    open_.pop_back();
    return true;
}

// Blanks the tree road drops are no node; any other text is one, which this copy leaves to the
// tree road.
bool ReportStream::characters(std::string_view text, const xmlChar* next)
{
    return !open_.empty() && isDroppedBlank(text, next, open_.back().hasChild);
}

bool ReportStream::copy(const std::string& path)
{
    struct stat info;
    // the copy is about as long as the report
    if (stat(path.c_str(), &info) == 0 && info.st_size > 0)
        bytes_.reserve(static_cast<std::size_t>(info.st_size) +
                       static_cast<std::size_t>(info.st_size) / 16);
    output_ = openAppending(bytes_);
    if (!output_)
        return false;
    writer_.setOutput(output_);
    if (readSaxDocument(path, *this) && sawRoot_)
        return true;
    // the tree road needs the room
    std::string().swap(bytes_);
    std::vector<Item>().swap(items_);
    std::vector<Hole>().swap(holes_);
    std::vector<std::vector<Entry>>().swap(containers_);
    return false;
}

void ReportStream::link(const PlaceMap& places)
{
    for (Item& item : items_) {
        auto place = item.uid.empty() ? places.end() : places.find(item.uid);
        item.place = place == places.end() ? nullptr : &place->second;
    }
}

void ReportStream::gatherMarks(std::map<std::string, LineMarks>& marks,
                               std::map<std::string, std::string>& titles) const
{
    std::vector<std::size_t> pending = {0};
    while (!pending.empty()) {
        const std::size_t current = pending.back();
        pending.pop_back();
        for (const Entry& entry : containers_[current]) {
            if (!entry.item) {
                pending.push_back(entry.index);
                continue;
            }
            const Item& item = items_[entry.index];
            if (item.place)
                addItem(*item.place, item.handled, item.total, marks, titles);
        }
    }
}

void ReportStream::startWriting(const std::string& outputPath)
{
    const bool copied = writer_.flush() && bytes_.size() == mark();
    // The links, escaped by the same writer, go to a text of their own.
    FILE* linkOutput = openAppending(linkBytes_);
    writer_.setOutput(linkOutput);
    const std::size_t start = mark();
    links_.resize(holes_.size());
    for (std::size_t i = 0; i < holes_.size(); ++i) {
        const Item& item = items_[holes_[i].item];
        if (!item.place)
            continue;
        link_.clear();
        appendSourceLink(link_, folderName_, *item.place);
        links_[i].first = mark() - start;
        writer_.attribute("sourceLink", link_);
        links_[i].second = mark() - start;
    }
    const bool linksWritten = linkOutput && writer_.flush() && linkBytes_.size() == mark() - start;
    writer_.setOutput(nullptr);
    if (linkOutput)
        std::fclose(linkOutput);
    if (!copied || !linksWritten) {
        writeFailure_ = ENOMEM;
        return;
    }
    replacement_ = std::make_unique<FileReplacement>(outputPath, ReplaceFallback::WriteInPlace);
    FILE* file = replacement_->file();
    if (!file)
        return;
    // Large pieces: a test case's piece is short.
    setvbuf(file, fileBuffer_.get(), _IOFBF, fileBufferSize);
    writing_ = std::thread([this, file] {
        std::size_t written = 0;
        for (std::size_t i = 0; i < holes_.size() && writeFailure_ == 0; ++i) {
            const Hole& hole = holes_[i];
            const bool linked = items_[hole.item].place != nullptr;
            writeFailure_ = writeAll(file, bytes_.data() + written, hole.offset - written);
            if (linked && writeFailure_ == 0)
                writeFailure_ = writeAll(file, linkBytes_.data() + links_[i].first,
                                         links_[i].second - links_[i].first);
            written = linked ? hole.end : hole.offset;
        }
        if (writeFailure_ == 0)
            writeFailure_ = writeAll(file, bytes_.data() + written, bytes_.size() - written);
    });
}

bool ReportStream::finish(xmlDoc* notInstrumented, std::string& reason)
{
    if (writing_.joinable())
        writing_.join();
    // The end of the report: the not-instrumented functions and the root's end tag.
    std::string tail;
    FILE* tailOutput = openAppending(tail);
    writer_.setOutput(tailOutput);
    const std::size_t start = mark();
    const std::string prefix = rootPrefix_.empty() ? "" : rootPrefix_ + ":";
    writer_.startElement(prefix + "NotInstrumentedFunctions");
    for (xmlNode* entity : notAnnotatedEntities(notInstrumented)) {
        writer_.startElement(prefix + "Function");
        for (const char* name : functionAttributes)
            writer_.attribute(name, attributeOrDefault(entity, name));
        writer_.endElement();
    }
    writer_.endElement();
    writer_.endElement();
    const bool tailWritten = tailOutput && writer_.flush() && tail.size() == mark() - start;
    writer_.setOutput(nullptr);
    if (tailOutput)
        std::fclose(tailOutput);
    if (writeFailure_ == 0 && !tailWritten)
        writeFailure_ = ENOMEM;
    if (writeFailure_ != 0) {
        reason = std::strerror(writeFailure_);
        return false;
    }
    if (!replacement_->file()) {
        reason = replacement_->error();
        return false;
    }
    const int failure = writeAll(replacement_->file(), tail.data(), tail.size());
    if (failure != 0) {
        reason = std::strerror(failure);
        return false;
    }
    if (!replacement_->commit()) {
        reason = replacement_->error();
        return false;
    }
    return true;
}

} // namespace srchtml
