// The report document: a libxml2 document with version "1.0", its root and an indented save;
// the big part of its content can be streamed to the file instead of being held as a tree.
#ifndef GOALCOV_REPORTGEN_XMLDOCUMENT_H
#define GOALCOV_REPORTGEN_XMLDOCUMENT_H

#include <memory>
#include <string>

#include <libxml/tree.h>

#include <FileUtil.h>

#include "XmlStreamWriter.h"

class XMLNode;

class XMLDocument {
public:
    XMLDocument();
    virtual ~XMLDocument();
    XMLDocument(const XMLDocument&) = delete;
    XMLDocument& operator=(const XMLDocument&) = delete;

    // Makes the node's element the document element; the document keeps the wrapper.
    void setRoot(std::unique_ptr<XMLNode> node);
    XMLNode* getRoot() const { return root_.get(); }

    // Where save() will write, when known before the content is complete: what is written
    // through stream() then goes straight into the file that will replace the target. Without it,
    // streamed text gathers in an anonymous temporary file.
    void openStream(const std::string& path);
    // Writes elements of the root that stand before the root's children in the tree, in order,
    // as text at once; the document's head goes out on first use. The root must be set and must
    // not change afterwards; children added to the tree still follow the streamed ones.
    XmlStreamWriter& stream();

    // Writes the document indented. It goes to a temporary file beside the target first and
    // replaces the target only when the whole document was written, so a failed save leaves an
    // existing file as it was; a symbolic link at path stays and its target is replaced, with the
    // mode it had. Where no temporary file can be made beside an existing report, the finished
    // text overwrites it in place. Returns false on any failure; lastError() then says why.
    bool save(const std::string& path);
    const std::string& lastError() const { return lastError_; }
    // Drops what was streamed; an opened target stays as it was.
    void discard();

    xmlDocPtr xmlDocument() const { return document_; }

private:
    // The indented text of the document with a marker as the root's first child, cut into the
    // text before and after the marker's line. False when libxml2 gives no text.
    bool splitAtMarker(std::string& head, std::string& tail);
    bool finishStream(FILE* file);

    std::unique_ptr<XMLNode> root_;
    xmlDocPtr document_;
    std::string streamPath_;
    std::unique_ptr<FileReplacement> replacement_;
    FILE* staging_ = nullptr; // the anonymous temporary file, without a known path
    std::unique_ptr<XmlStreamWriter> stream_;
    std::string lastError_;
};

#endif
