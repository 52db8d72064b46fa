#include "XMLDocument.h"

#include <cstdio>
#include <string_view>

#include <FileUtil.h>

#include "XMLNode.h"

namespace {

const char flushMarkerText[] = "reportgen:flushed-elements";

struct BufferFree {
    void operator()(xmlBufferPtr buffer) const { xmlBufferFree(buffer); }
};

}  // namespace

XMLDocument::XMLDocument() : document_(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"))) {}

XMLDocument::~XMLDocument() {
    xmlFreeDoc(document_);
}

void XMLDocument::setRoot(std::unique_ptr<XMLNode> node) {
    root_ = std::move(node);
    xmlDocSetRootElement(document_, root_->xmlNode());
}

void XMLDocument::flushElement(XMLNode& element) {
    xmlNodePtr node = element.xmlNode();
    if (!flushMarker_) {
        flushMarker_ = xmlNewDocComment(document_, reinterpret_cast<const xmlChar*>(flushMarkerText));
        xmlAddPrevSibling(node, flushMarker_);
    }
    int level = 0;
    for (xmlNodePtr up = node->parent; up && up->type == XML_ELEMENT_NODE; up = up->parent)
        ++level;
    std::unique_ptr<xmlBuffer, BufferFree> buffer(xmlBufferCreate());
    xmlNodeDump(buffer.get(), document_, node, level, 1);
    flushedText_.append(static_cast<size_t>(level) * 2, ' ');
    flushedText_.append(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                        static_cast<size_t>(xmlBufferLength(buffer.get())));
    flushedText_.push_back('\n');
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

bool XMLDocument::writeFlushed(FILE* file) {
    xmlChar* memory = nullptr;
    int size = 0;
    xmlDocDumpFormatMemory(document_, &memory, &size, 1);
    if (!memory)
        return false;
    const std::string_view text(reinterpret_cast<const char*>(memory), static_cast<size_t>(size));
    // The marker is the first comment of the report: nothing before it holds comments.
    const std::string marker = std::string("<!--") + flushMarkerText + "-->";
    const size_t at = text.find(marker);
    const size_t lineStart = at == std::string_view::npos ? 0 : text.rfind('\n', at) + 1;
    const size_t lineEnd = at == std::string_view::npos ? 0 : text.find('\n', at) + 1;
    bool written = false;
    if (at != std::string_view::npos && lineEnd != 0) {
        std::fwrite(text.data(), 1, lineStart, file);
        std::fwrite(flushedText_.data(), 1, flushedText_.size(), file);
        std::fwrite(text.data() + lineEnd, 1, text.size() - lineEnd, file);
        written = !std::ferror(file);
    }
    xmlFree(memory);
    return written;
}

bool XMLDocument::save(const std::string& path) {
    lastError_.clear();
    // Where no temporary file can be made beside the report (a writable report in a read-only
    // folder), the finished text overwrites the old report in place.
    return replaceFile(
        path,
        [this](FILE* file) {
            if (flushMarker_)
                return writeFlushed(file);
            return xmlDocFormatDump(file, document_, 1) >= 0;
        },
        ReplaceFallback::WriteInPlace, lastError_);
}
