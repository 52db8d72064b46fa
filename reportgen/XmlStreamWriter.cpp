/*
 * Builds indented XML text in a memory buffer and writes it to an output stream. A stack holds
 * each open element's name and whether its start tag has been closed. A start tag stays open for
 * attributes until a child, raw text or endElement closes it, and endElement picks "/>" when
 * nothing went inside. Attribute text goes to libxml2's escaping only when some byte needs it.
 * Once failed_ is set, flush writes nothing and returns false.
 */
#include "XmlStreamWriter.h"

#include <charconv>
#include <cstring>
#include <memory>

namespace {

// libxml2's indentation stops growing at this depth.
constexpr size_t maxIndentLevels = 30;

bool needsEscape(unsigned char c)
{
    // Control bytes, non-ASCII bytes, the double quote and markup characters need escaping; every
    // other byte is copied as it is.
    return c < 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '&';
}

struct BufferFree
{
    void operator()(xmlBufferPtr buffer) const { xmlBufferFree(buffer); }
};

} // namespace

XmlStreamWriter::XmlStreamWriter(xmlDocPtr document, int level) : document_(document), level_(level)
{
    buffer_.reserve(spillSize + 4096);
}

void XmlStreamWriter::indent(size_t depth)
{
    // Two spaces per level, capped at 30 levels, so depth 40 still gives 60 spaces.
    buffer_.append(2 * std::min(depth, maxIndentLevels), ' ');
}

void XmlStreamWriter::closeStartTag()
{
    // Only the first child writes ">\n"; setting hasChildren keeps later children from writing it
    // again.
    if (!open_.empty() && !open_.back().hasChildren) {
        buffer_.append(">\n");
        open_.back().hasChildren = true;
    }
}

void XmlStreamWriter::startElement(std::string_view name)
{
    closeStartTag();
    // level_ is the base depth, and each element already open adds one level.
    indent(static_cast<size_t>(level_) + open_.size());
    buffer_.push_back('<');
    buffer_.append(name);
    open_.push_back(Open{std::string(name), false});
}

void XmlStreamWriter::attribute(std::string_view name, const std::string& text)
{
    attribute(name, text.c_str());
}

void XmlStreamWriter::attribute(std::string_view name, const char* text)
{
    buffer_.push_back(' ');
    buffer_.append(name);
    buffer_.append("=\"");
    escaped(text);
    buffer_.push_back('"');
}

void XmlStreamWriter::attribute(std::string_view name, int64_t value)
{
    // 24 bytes hold any int64_t, whose longest form, with a minus sign, has 20 characters.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    buffer_.push_back(' ');
    buffer_.append(name);
    buffer_.append("=\"");
    buffer_.append(digits, static_cast<size_t>(end - digits));
    buffer_.push_back('"');
}

void XmlStreamWriter::escaped(const char* text)
{
    const char* end = text;
    bool plain = true;
    // A single scan finds the terminator and whether any byte needs escaping.
    for (; *end; ++end)
        plain = plain && !needsEscape(static_cast<unsigned char>(*end));
    if (plain) {
        buffer_.append(text, static_cast<size_t>(end - text));
        return;
    }
    // Markup, control and non-ASCII bytes: libxml2's own escaping, so that character references
    // and the handling of text that is not UTF-8 stay exactly its own.
    std::unique_ptr<xmlBuffer, BufferFree> escapedText(xmlBufferCreate());
    xmlAttrSerializeTxtContent(escapedText.get(), document_, nullptr,
                               reinterpret_cast<const xmlChar*>(text));
    buffer_.append(reinterpret_cast<const char*>(xmlBufferContent(escapedText.get())),
                   static_cast<size_t>(xmlBufferLength(escapedText.get())));
}

void XmlStreamWriter::endElement()
{
    // Called with no element open, it writes nothing.
    if (open_.empty())
        return;
    if (!open_.back().hasChildren) {
        buffer_.append("/>\n");
    } else {
        // open_ still counts this element, so subtracting one lines the closing tag up with its
        // start tag.
        indent(static_cast<size_t>(level_) + open_.size() - 1);
        buffer_.append("</");
        buffer_.append(open_.back().name);
        buffer_.append(">\n");
    }
    open_.pop_back();
    spill();
}

void XmlStreamWriter::raw(std::string_view text)
{
    closeStartTag();
    buffer_.append(text);
    spill();
}

bool XmlStreamWriter::flush()
{
    if (output_ && !failed_ && !buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), output_) != buffer_.size())
        failed_ = true;
    // The buffer is emptied even when nothing was written, so that text is dropped.
    buffer_.clear();
    return !failed_;
}
