#include "XmlStreamWriter.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace {

// libxml2's indentation stops growing at this depth.
constexpr size_t maxIndentLevels = 30;

bool needsEscape(unsigned char c)
{
    return c < 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '&';
}

// Enough blanks for the deepest indentation.
const std::string_view spaces = "                                                            ";

} // namespace

XmlStreamWriter::XmlStreamWriter(xmlDocPtr document, int level) : document_(document), level_(level)
{
    buffer_.reset(new char[capacity_]);
}

void XmlStreamWriter::makeRoom(size_t size)
{
    flush();
    if (size > capacity_) {
        capacity_ = size;
        buffer_.reset(new char[capacity_]);
    }
}

void XmlStreamWriter::indent(size_t depth)
{
    put(spaces.substr(0, 2 * std::min(depth, maxIndentLevels)));
}

void XmlStreamWriter::closeStartTag()
{
    if (!open_.empty() && !open_.back().hasChildren) {
        put(">\n", 2);
        open_.back().hasChildren = true;
    }
}

void XmlStreamWriter::startElement(std::string_view name)
{
    closeStartTag();
    indent(static_cast<size_t>(level_) + open_.size());
    put('<');
    put(name);
    open_.push_back(Open{openNames_.size(), false});
    openNames_.append(name);
}

void XmlStreamWriter::attribute(std::string_view name, const std::string& text)
{
    attribute(name, text.c_str());
}

void XmlStreamWriter::attribute(std::string_view name, const char* text)
{
    put(' ');
    put(name);
    put("=\"", 2);
    escaped(text);
    put('"');
}

void XmlStreamWriter::attribute(std::string_view name, std::string_view text)
{
    for (char c : text) {
        if (needsEscape(static_cast<unsigned char>(c))) {
            // a zero byte ends the text as well: the C string road knows both
            attribute(name, std::string(text).c_str());
            return;
        }
    }
    put(' ');
    put(name);
    put("=\"", 2);
    put(text);
    put('"');
}

void XmlStreamWriter::attribute(std::string_view name, int64_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    put(' ');
    put(name);
    put("=\"", 2);
    put(digits, static_cast<size_t>(end - digits));
    put('"');
}

void XmlStreamWriter::escaped(const char* text)
{
    const char* end = text;
    bool plain = true;
    for (; *end; ++end)
        plain = plain && !needsEscape(static_cast<unsigned char>(*end));
    if (plain) {
        put(text, static_cast<size_t>(end - text));
        return;
    }
    // Markup, control and non-ASCII bytes: libxml2's own escaping, so that character references
    // and the handling of text that is not UTF-8 stay exactly its own.
    if (!escapes_)
        escapes_.reset(xmlBufferCreate());
    xmlBufferEmpty(escapes_.get());
    xmlAttrSerializeTxtContent(escapes_.get(), document_, nullptr,
                               reinterpret_cast<const xmlChar*>(text));
    put(reinterpret_cast<const char*>(xmlBufferContent(escapes_.get())),
        static_cast<size_t>(xmlBufferLength(escapes_.get())));
}

void XmlStreamWriter::endElement()
{
    if (open_.empty())
        return;
    if (!open_.back().hasChildren) {
        put("/>\n", 3);
    } else {
        indent(static_cast<size_t>(level_) + open_.size() - 1);
        put("</", 2);
        put(std::string_view(openNames_).substr(open_.back().nameStart));
        put(">\n", 2);
    }
    openNames_.resize(open_.back().nameStart);
    open_.pop_back();
}

void XmlStreamWriter::raw(std::string_view text)
{
    closeStartTag();
    put(text);
}

bool XmlStreamWriter::flush()
{
    if (output_ && !failed_ && used_ > 0 &&
        std::fwrite(buffer_.get(), 1, used_, output_) != used_) {
        failed_ = true;
        failedErrno_ = errno;
    }
    if (textOutput_ && !failed_)
        textOutput_->append(buffer_.get(), used_);
    handed_ += used_;
    used_ = 0;
    return !failed_;
}
