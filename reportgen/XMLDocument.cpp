#include "XMLDocument.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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

bool XMLDocument::writeFlushed(const std::string& tempPath) {
    xmlChar* memory = nullptr;
    int size = 0;
    xmlDocDumpFormatMemory(document_, &memory, &size, 1);
    if (!memory) {
        lastError_ = "the document could not be written";
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(memory), static_cast<size_t>(size));
    // The marker is the first comment of the report: nothing before it holds comments.
    const std::string marker = std::string("<!--") + flushMarkerText + "-->";
    const size_t at = text.find(marker);
    const size_t lineStart = at == std::string_view::npos ? 0 : text.rfind('\n', at) + 1;
    const size_t lineEnd = at == std::string_view::npos ? 0 : text.find('\n', at) + 1;
    bool written = false;
    if (at != std::string_view::npos && lineEnd != 0) {
        FILE* file = std::fopen(tempPath.c_str(), "w");
        if (file) {
            std::fwrite(text.data(), 1, lineStart, file);
            std::fwrite(flushedText_.data(), 1, flushedText_.size(), file);
            std::fwrite(text.data() + lineEnd, 1, text.size() - lineEnd, file);
            written = !std::ferror(file);
            written = std::fclose(file) == 0 && written;
        }
        if (!written)
            lastError_ = errno ? std::strerror(errno) : "the document could not be written";
    } else {
        lastError_ = "the document could not be written";
    }
    xmlFree(memory);
    return written;
}

bool XMLDocument::save(const std::string& path) {
    lastError_.clear();
    const size_t slash = path.find_last_of('/');
    std::string tempPath =
        (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".report.XXXXXX";
    std::vector<char> pattern(tempPath.begin(), tempPath.end());
    pattern.push_back('\0');
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        lastError_ = std::strerror(errno);
        return false;
    }
    tempPath = pattern.data();
    // mkstemp makes the file private; give it the mode a plain create would.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);

    errno = 0;
    bool written;
    if (flushMarker_) {
        written = writeFlushed(tempPath);
    } else {
        written = xmlSaveFormatFile(tempPath.c_str(), document_, 1) >= 0;
        if (!written)
            lastError_ = errno ? std::strerror(errno) : "the document could not be written";
    }
    if (!written) {
        unlink(tempPath.c_str());
        return false;
    }
    if (std::rename(tempPath.c_str(), path.c_str()) != 0) {
        lastError_ = std::strerror(errno);
        unlink(tempPath.c_str());
        return false;
    }
    return true;
}
