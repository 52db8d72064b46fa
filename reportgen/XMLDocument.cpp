#include "XMLDocument.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "XMLNode.h"

XMLDocument::XMLDocument() : document_(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"))) {}

XMLDocument::~XMLDocument() {
    xmlFreeDoc(document_);
}

void XMLDocument::setRoot(std::unique_ptr<XMLNode> node) {
    root_ = std::move(node);
    xmlDocSetRootElement(document_, root_->xmlNode());
}

bool XMLDocument::save(const std::string& path) {
    lastError_.clear();
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string tempPath = (slash == std::string::npos ? std::string() : folder) + ".report.XXXXXX";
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
    if (xmlSaveFormatFile(tempPath.c_str(), document_, 1) < 0) {
        lastError_ = errno ? std::strerror(errno) : "the document could not be written";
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
