// The analysis report copied as a stream with the links of its test cases (ReportStream).
#ifndef GOALCOV_PLATFORM_SRCHTML_REPORT_STREAM_H
#define GOALCOV_PLATFORM_SRCHTML_REPORT_STREAM_H

#include "pages.h"
#include "places.h"

#include "FileReplacement.h"
#include "XmlSaxReader.h"
#include "XmlStreamWriter.h"
#include "frontend_common.h"

#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace srchtml {

// The report copied from SAX events with its links: what the tree road writes, without holding
// the report as a tree. The copy needs no places while it is made: it keeps a hole where each test
// case's link goes, so that the annotation can be read at the same time, and the holes are
// filled when the file is written. The elements the tree walk visits are kept as a skeleton with
// their test cases, so that the marks are gathered in the walk's order afterwards.
class ReportStream : public SaxContent
{
public:
    explicit ReportStream(const std::string& folderName)
        : encoding_(xmlNewDoc(BAD_CAST "1.0")), writer_(encoding_.get(), 0), folderName_(folderName)
    {
        encoding_->encoding = xmlStrdup(BAD_CAST "UTF-8");
    }
    ReportStream(const ReportStream&) = delete;
    ReportStream& operator=(const ReportStream&) = delete;
    ~ReportStream()
    {
        if (writing_.joinable())
            writing_.join();
        if (output_)
            std::fclose(output_);
    }

    // Copies all but the root's end tag. False, having printed nothing, for a report this copy
    // does not write exactly as the tree road would (not well-formed, text, comments, a document
    // type, parser warnings ...): the tree road then takes it.
    bool copy(const std::string& path);
    // Gives each copied test case its place, where it has one.
    void link(const PlaceMap& places);
    void gatherMarks(std::map<std::string, LineMarks>& marks,
                     std::map<std::string, std::string>& titles) const;
    // Starts writing the copy with its links into a temporary file beside outputPath; the
    // caller goes on meanwhile (no message comes from it), and finish completes the file.
    void startWriting(const std::string& outputPath);
    // Appends the not-instrumented functions as the tree road does, closes the root and puts the
    // file in place; false, with the system's reason and outputPath left as it was, when it
    // cannot be written.
    bool finish(xmlDoc* notInstrumented, std::string& reason);

    bool startElement(const SaxElement& element) override;
    bool endElement() override;
    bool characters(std::string_view text, const xmlChar* next) override;
    bool otherNode() override { return false; }

private:
    struct Item
    {
        std::string uid;
        const ItemPlace* place = nullptr;
        int handled = 0, total = 0;
    };
    // Where a test case's link goes in the copy: the bytes from offset to end are its own link
    // attribute (or none), kept when it has no place.
    struct Hole
    {
        std::size_t offset;
        std::size_t item;
        std::size_t unlinked, end;
    };
    struct Entry
    {
        bool item;
        std::size_t index;
    };
    enum class Kind { container, testcase, inside };
    struct Frame
    {
        Kind kind;
        std::size_t index; // item number, or container number once it holds an item
        bool root;
        bool hasChild;
    };
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    bool writeStartTag(const SaxElement& element, std::size_t item);
    std::size_t container(std::size_t depth);
    // The length of the copy so far.
    std::size_t mark();

    frontend::DocPtr encoding_; // the encoding the tree is saved in, for attribute escaping
    XmlStreamWriter writer_;
    std::string bytes_; // the copy without its links
    FILE* output_ = nullptr;
    std::vector<Hole> holes_;
    std::vector<std::vector<Entry>> containers_;
    std::vector<Item> items_;
    std::vector<Frame> open_;
    bool sawRoot_ = false;
    std::string rootPrefix_;
    std::string folderName_;
    std::string name_, link_; // reused for every element

    // The file being written: the links with where each one stands in linkBytes_.
    std::string linkBytes_;
    std::vector<std::pair<std::size_t, std::size_t>> links_;
    static constexpr std::size_t fileBufferSize = std::size_t{1} << 20;
    std::unique_ptr<char[]> fileBuffer_{new char[fileBufferSize]}; // outlives replacement_
    std::unique_ptr<FileReplacement> replacement_;
    std::thread writing_;
    int writeFailure_ = 0; // errno of the first failure
};

} // namespace srchtml

#endif
