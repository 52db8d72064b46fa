// Why here: files too big for a tree are written as a stream by reportgen, srchtml and -merge.
// Writes XML elements as text while they are made, byte for byte as libxml2's indented save
// writes the same elements from a tree: a report too big to hold as a tree goes to its file
// element by element.
#ifndef GOALCOV_SUPPORT_XMLSTREAM_XMLSTREAMWRITER_H
#define GOALCOV_SUPPORT_XMLSTREAM_XMLSTREAMWRITER_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

class XmlStreamWriter
{
public:
    // Elements written first stand at depth level (indented by two blanks per level). Attribute
    // texts are escaped as libxml2 escapes them for document (which must outlive the writer).
    XmlStreamWriter(xmlDocPtr document, int level);
    XmlStreamWriter(const XmlStreamWriter&) = delete;
    XmlStreamWriter& operator=(const XmlStreamWriter&) = delete;

    // Where the text goes; null discards it. Text written before is not repeated.
    void setOutput(FILE* file)
    {
        output_ = file;
        textOutput_ = nullptr;
    }
    // Where the text goes: appended to text.
    void setTextOutput(std::string* text)
    {
        output_ = nullptr;
        textOutput_ = text;
    }

    // Opens an element (name with its prefix) as the next child of the open element.
    void startElement(std::string_view name);
    // An attribute of the element just opened, before any child. The text ends at its first zero
    // byte, as it would in a tree.
    void attribute(std::string_view name, const std::string& text);
    void attribute(std::string_view name, const char* text);
    void attribute(std::string_view name, std::string_view text);
    void attribute(std::string_view name, int64_t value);
    void endElement();
    // Bytes that go out as they are, between elements (a line of libxml2's own output).
    void raw(std::string_view text);

    // Hands everything written so far to the output. False once any write has failed.
    bool flush();
    bool failed() const { return failed_; }
    // How many bytes were written so far, handed to the output or not.
    size_t written() const { return handed_ + used_; }
    // The errno of the first failed write, 0 while none failed.
    int failedErrno() const { return failedErrno_; }
    int openElements() const { return static_cast<int>(open_.size()); }

private:
    void closeStartTag();
    void indent(size_t depth);
    // An attribute text, escaped; terminated when a zero byte follows it.
    void escaped(std::string_view text, bool terminated);
    void escapedPiece(std::string_view text, bool terminated);
    // Appends to the buffer, handing it to the output first when it is full.
    void put(const char* data, size_t size)
    {
        if (size > capacity_ - used_) {
            putLong(data, size);
            return;
        }
        if (size > 0)
            std::memcpy(buffer_.get() + used_, data, size);
        used_ += size;
    }
    void put(std::string_view text) { put(text.data(), text.size()); }
    void put(char c)
    {
        if (used_ == capacity_)
            flush();
        buffer_[used_++] = c;
    }
    // put for what the buffer has no room for: after a flush, into it or, longer than it, straight
    // to the output.
    void putLong(const char* data, size_t size);
    // Gives data to the output (or drops it when there is none).
    void hand(const char* data, size_t size);

    xmlDocPtr document_;
    int level_;
    FILE* output_ = nullptr;
    std::string* textOutput_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    const size_t capacity_ = size_t{1} << 20;
    size_t used_ = 0;
    size_t handed_ = 0; // bytes the buffer gave to the output (or discarded)
    // The names of the open elements stand one after the other in openNames_, so that opening
    // an element costs no allocation.
    struct Open
    {
        size_t nameStart;
        bool hasChildren;
    };
    std::vector<Open> open_;
    std::string openNames_;
    struct BufferFree
    {
        void operator()(xmlBufferPtr buffer) const { xmlBufferFree(buffer); }
    };
    // libxml2's escaping of one attribute text at a time, made once.
    std::unique_ptr<xmlBuffer, BufferFree> escapes_;
    // A piece of a longer text, with the zero byte libxml2 needs behind it.
    std::string piece_;
    bool failed_ = false;
    int failedErrno_ = 0;
};

#endif
