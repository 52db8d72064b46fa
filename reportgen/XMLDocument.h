// The report document: a libxml2 document with version "1.0", its root and an indented save.
#ifndef REPORTGEN_XML_DOCUMENT_H
#define REPORTGEN_XML_DOCUMENT_H

#include <memory>
#include <string>

#include <libxml/tree.h>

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

    // Takes a finished element out of the tree and keeps its indented text instead, so that a
    // big report does not hold every element in memory at once. save() writes the text where
    // the element stood, byte for byte as if it had stayed. Every flushed element must be the
    // last child of one and the same parent, and nothing else may be added to that parent later.
    // The element and its descendants are freed: their wrappers must not be used any more.
    void flushElement(XMLNode& element);

    // Writes the document indented. It goes to a temporary file beside the target first and
    // replaces the target only when the whole document was written, so a failed save leaves an
    // existing file as it was; a symbolic link at path stays and its target is replaced, with the
    // mode it had. Where no temporary file can be made beside an existing report, the finished
    // text overwrites it in place. Returns false on any failure; lastError() then says why.
    bool save(const std::string& path);
    const std::string& lastError() const { return lastError_; }

    xmlDocPtr xmlDocument() const { return document_; }

private:
    // The document with the flushed elements in place of their marker.
    bool writeFlushed(FILE* file);

    std::unique_ptr<XMLNode> root_;
    xmlDocPtr document_;
    xmlNodePtr flushMarker_ = nullptr;  // comment standing in for the flushed elements
    std::string flushedText_;
    std::string lastError_;
};

#endif
