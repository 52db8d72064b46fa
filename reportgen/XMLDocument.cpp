/*
 * Builds the report as a libxml2 tree and lets most of the content bypass the tree. stream() dumps
 * the tree once with a marker comment as the root's first child, writes the text before the
 * marker's line, and hands back a writer for the streamed elements. save() dumps the tree again,
 * closes the elements the writer left open and appends the text after the marker. It then either
 * commits the FileReplacement opened for a known path or copies the anonymous temporary file
 * through replaceFile. Without streaming, save writes the tree straight through replaceFile.
 */
#include "XMLDocument.h"

#include <cstdio>
#include <string_view>

#include "XMLNode.h"

namespace {

const char streamMarkerText[] = "reportgen:streamed-elements";

} // namespace

XMLDocument::XMLDocument() : document_(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"))) {}

XMLDocument::~XMLDocument() {
    discard();
    xmlFreeDoc(document_);
}

void XMLDocument::setRoot(std::unique_ptr<XMLNode> node) {
    root_ = std::move(node);
    xmlDocSetRootElement(document_, root_->xmlNode());
}

void XMLDocument::openStream(const std::string& path) {
    streamPath_ = path;
}

bool XMLDocument::splitAtMarker(std::string& head, std::string& tail) {
    xmlNodePtr root = root_->xmlNode();
    xmlNodePtr marker =
        xmlNewDocComment(document_, reinterpret_cast<const xmlChar*>(streamMarkerText));
    // The marker goes before the first child so streamed text lands ahead of every tree child. It
    // is unlinked and freed right after the dump, so the tree itself never keeps it.
    if (root->children)
        xmlAddPrevSibling(root->children, marker);
    else
        xmlAddChild(root, marker);
    xmlChar* memory = nullptr;
    int size = 0;
    xmlDocDumpFormatMemory(document_, &memory, &size, 1);
    xmlUnlinkNode(marker);
    xmlFreeNode(marker);
    if (!memory)
        return false;
    const std::string_view text(reinterpret_cast<const char*>(memory), static_cast<size_t>(size));
    // Nothing before the marker can hold a comment: the declaration and the root's start tag.
    const size_t at = text.find(std::string("<!--") + streamMarkerText + "-->");
    const size_t lineEnd =
        at == std::string_view::npos ? std::string_view::npos : text.find('\n', at);
    bool found = false;
    if (lineEnd != std::string_view::npos) {
        // When the marker is on the first line, rfind gives npos, and adding 1 wraps it to 0, so
        // the head is then empty.
        const size_t lineStart = text.rfind('\n', at) + 1;
        head.assign(text.substr(0, lineStart));
        // The marker's whole line, with its indentation and newline, belongs to neither part.
        tail.assign(text.substr(lineEnd + 1));
        found = true;
    }
    xmlFree(memory);
    return found;
}

XmlStreamWriter& XMLDocument::stream() {
    if (stream_)
        return *stream_;
    stream_ = std::make_unique<XmlStreamWriter>(document_, 1);
    if (!streamPath_.empty()) {
        // Where no temporary file can be made beside an existing report, the text is staged
        // elsewhere and overwrites the old report in place (a writable report in a read-only
        // folder).
        replacement_ =
            std::make_unique<FileReplacement>(streamPath_, ReplaceFallback::WriteInPlace);
        stream_->setOutput(replacement_->file());
    } else {
        staging_ = std::tmpfile();
        stream_->setOutput(staging_);
    }
    std::string head;
    std::string tail;
    // A failed split leaves head empty, so nothing is written ahead of the streamed elements.
    splitAtMarker(head, tail);
    stream_->raw(head);
    return *stream_;
}

bool XMLDocument::finishStream(FILE* file) {
    std::string head;
    std::string tail;
    // Splitting again at the end picks up tree children added while streaming went on.
    if (!splitAtMarker(head, tail))
        return false;
    // The writer's open elements are closed first, because the tail carries the rest of the root's
    // children and the root's end tag.
    while (stream_->openElements() > 0)
        stream_->endElement();
    stream_->raw(tail);
    // A null file fails the save even when the writer flushed.
    return stream_->flush() && file != nullptr;
}

bool XMLDocument::save(const std::string& path) {
    lastError_.clear();
    if (!stream_) {
        // Where no temporary file can be made beside the report (a writable report in a
        // read-only folder), the finished text overwrites the old report in place.
        return replaceFile(
            path, [this](FILE* file) { return xmlDocFormatDump(file, document_, 1) >= 0; },
            ReplaceFallback::WriteInPlace, lastError_);
    }
    if (replacement_) {
        // The streamed text already sits in the replacement file for streamPath_, so it cannot be
        // saved under another path.
        if (path != streamPath_) {
            lastError_ = "the report was written for " + streamPath_;
            discard();
            return false;
        }
        bool done = finishStream(replacement_->file());
        // A replacement with no file is reported first, ahead of write or commit failures.
        if (!replacement_->file())
            lastError_ = replacement_->error();
        else if (!done)
            lastError_ = "the content could not be written";
        else if (!(done = replacement_->commit()))
            lastError_ = replacement_->error();
        replacement_.reset();
        return done;
    }
    if (!finishStream(staging_)) {
        lastError_ =
            staging_ ? "the content could not be written" : "no temporary file could be made";
        discard();
        return false;
    }
    // The lambda rewinds the staging file and copies all of it into the file that replaceFile
    // opens for the target.
    FILE* staging = staging_;
    const bool done = replaceFile(
        path,
        [staging](FILE* file) {
            std::rewind(staging);
            return copyStream(staging, file) == StreamCopy::Done;
        },
        ReplaceFallback::WriteInPlace, lastError_);
    return done;
}

void XMLDocument::discard() {
    replacement_.reset();
    // The writer's output is detached before the staging file is closed, so the writer keeps no
    // pointer to a closed FILE.
    if (stream_)
        stream_->setOutput(nullptr);
    if (staging_) {
        std::fclose(staging_);
        staging_ = nullptr;
    }
}
