// The pieces of the merge on the stream road: a merged document kept as the text its save writes,
// and the small trees of a later folder's elements that the merge may append to it.
#ifndef GOALCOV_ANNOTOOL_MERGE_MERGEDSTREAMS_H
#define GOALCOV_ANNOTOOL_MERGE_MERGEDSTREAMS_H

#include "FileReplacement.h"
#include "KeptData.h"
#include "XmlSaxReader.h"
#include "XmlStreamWriter.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

// The first folder's document as the tree road saves it (indented, version 1.0, no encoding),
// written while it is read, with the places at the ends of elements where later folders' elements
// are appended.
class StreamedDocument
{
public:
    StreamedDocument();
    ~StreamedDocument();
    StreamedDocument(const StreamedDocument&) = delete;
    StreamedDocument& operator=(const StreamedDocument&) = delete;

    // Writes the document's text.
    XmlStreamWriter& writer() { return writer_; }
    // Makes room for about that much text at once, rather than step by step.
    void reserve(std::size_t bytes)
    {
        if (spill_ == nullptr) {
            text_.reserve(bytes);
        }
    }
    // From now on the text before the first place goes straight into the file of replacement,
    // so that only the text from that place on is held here.
    void spillTo(std::unique_ptr<FileReplacement> replacement);
    // The replacement the beginning went to, null when none; save() writes the rest into its
    // file.
    std::unique_ptr<FileReplacement> takeSpill() { return std::move(spill_); }
    // Called right before writer().endElement() for the element of that name at depth (the
    // root at 0), which already holds children or not: the place where elements appended to it
    // go. Its number.
    int markPlace(std::string_view name, int depth, bool hasChildren);
    // Writes the elements appended at place, as children of its element.
    XmlStreamWriter& placeWriter(int place);
    // Writes the whole document to file, or after a spill the rest of it to the spill's file.
    // False when a write fails, this one or one into the spill's file.
    bool save(FILE* file);
    // The bytes held.
    std::size_t size() const;

private:
    struct Place
    {
        std::size_t offset;
        std::string name;
        int depth;
        bool hasChildren;
        std::string appended;
        std::unique_ptr<XmlStreamWriter> writer;
    };

    xmlDocPtr encoding_; // no encoding: characters beyond ASCII are written as references
    std::string text_;   // the text from spilled_ on
    std::unique_ptr<FileReplacement> spill_;
    std::size_t spilled_ = 0;
    bool spillFailed_ = false;
    XmlStreamWriter writer_;
    std::vector<Place> places_;
};

// An element of a later folder with its descendants, held while the merge decides on it. Element
// 0 is the element itself; the others follow in document order.
class CapturedTree
{
public:
    struct Attribute
    {
        std::string name;
        std::string value;
    };
    struct Namespace
    {
        bool hasPrefix = false;
        std::string prefix;
        std::string uri;
        bool operator==(const Namespace& other) const
        {
            return hasPrefix == other.hasPrefix && prefix == other.prefix;
        }
    };
    struct Element
    {
        std::string local;
        std::string prefix;
        std::string uri;
        bool hasPrefix = false;
        bool hasUri = false;
        int parent = -1;
        std::vector<int> children;
        std::vector<Attribute> attributes;
        std::vector<Namespace> declarations; // in declaration order
    };

    void clear() { used_ = 0; }
    bool empty() const { return used_ == 0; }
    // Adds an element as the last child of the open element parent (-1 for the first one). False
    // for what a copy on the tree road would not give back as it is: prefixed attributes, a
    // namespace name that is not plain, the prefix xml.
    bool add(const SaxElement& element, int parent, int& index);
    int size() const { return used_; }
    Element& operator[](int index) { return elements_[static_cast<std::size_t>(index)]; }
    const Element& operator[](int index) const
    {
        return elements_[static_cast<std::size_t>(index)];
    }

    // The element children of element whose local name is local.
    template <typename Visit> void forChildren(int element, const char* local, Visit visit)
    {
        for (int child : (*this)[element].children) {
            if ((*this)[child].local == local) {
                visit(child);
            }
        }
    }
    // The attribute's text, "" when absent; present tells which.
    const std::string& attribute(int element, const char* name, bool* present = nullptr) const;
    // Replaces the attribute's text, or appends the attribute when element has none of that name.
    void setAttribute(int element, const char* name, const std::string& value);

    // Writes the tree as a copy of its elements into another document writes it: the namespaces
    // its elements use and that are not declared inside it are declared on the first element,
    // after its own declarations.
    void writeCopy(XmlStreamWriter& writer) const;

private:
    void writeElement(XmlStreamWriter& writer, int element,
                      const std::vector<Namespace>& added) const;

    std::vector<Element> elements_; // reused from capture to capture
    int used_ = 0;
};

// The first folder's meta information and report copies, copied into temporary files of D while
// the merge goes on, and put in place first when the merged files are written.
struct PreparedInputs
{
    FileReplacementBatch batch{FileReplacementBatch::Placing::AtFinish};
    bool metaInfos = false; // the meta information is in the batch
    std::size_t copies = 0; // how many of the recorded report copies, from the first on
    std::string messages;   // the copies' messages, printed when they are put in place
    bool metaInfosFailed = false;
    bool copyFailed = false; // a copy could not be written: none after it was made
    // The same copies into the new kept set.
    std::unique_ptr<KeptCopies> kept;
};

// What the stream road keeps of the merged documents: their text, and the places where later
// folders' elements go.
struct MergedStreams
{
    // Null until the first folder's copies are under way.
    std::unique_ptr<PreparedInputs> inputs;
    StreamedDocument databank;
    StreamedDocument annoInfo;
    StreamedDocument notInstrumented;
    int subsystemsPlace = -1; // the first Data of the databank
    int itemsPlace = -1;      // its first TestCases
    int annoItemsPlace = -1;  // the first TestCases of the annotation info
    int entitiesPlace = -1;   // the first not-annotated entity list, -1 without one
    int rootPlace = -1;       // the end of the not-annotated entities' root
};

#endif
