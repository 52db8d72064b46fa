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

// Attribute texts longer than this are escaped a piece of about this size at a time.
constexpr size_t escapePiece = size_t{64} << 10;

// The length of the UTF-8 sequence at text[at] when it is well formed and names a character XML
// allows (libxml2 then takes it whole, reading nothing behind it); 0 otherwise.
size_t characterLength(std::string_view text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return 1;
    size_t length = 4;
    uint32_t value = lead & 0x07u;
    uint32_t least = 0x10000;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        least = 0x800;
    } else if (lead < 0xF0 || lead > 0xF4) {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (next & 0x3Fu);
    }
    const bool allowed = value >= least && value <= 0x10FFFF &&
                         (value < 0xD800 || value > 0xDFFF) && value != 0xFFFE && value != 0xFFFF;
    return allowed ? length : 0;
}

// Where the piece of text that starts at start ends: at least escapePiece bytes on (or at the
// text's end), where libxml2 escaping the piece alone gives the bytes it gives for the whole text.
// That holds behind a well-formed character reached through well-formed ones from start, and
// behind three ASCII bytes, past every byte a malformed sequence before them makes it read.
size_t pieceEnd(std::string_view text, size_t start)
{
    bool aligned = true;
    size_t asciiRun = 0;
    size_t at = start;
    while (at < text.size() && !(aligned && at - start >= escapePiece)) {
        const size_t length = aligned ? characterLength(text, at) : 0;
        if (length > 0) {
            at += length;
            continue;
        }
        asciiRun = static_cast<unsigned char>(text[at]) < 0x80 ? asciiRun + 1 : 0;
        aligned = asciiRun == 3;
        ++at;
    }
    return at;
}

} // namespace

XmlStreamWriter::XmlStreamWriter(xmlDocPtr document, int level) : document_(document), level_(level)
{
    buffer_.reset(new char[capacity_]);
}

void XmlStreamWriter::putLong(const char* data, size_t size)
{
    flush();
    if (size <= capacity_) {
        std::memcpy(buffer_.get(), data, size);
        used_ = size;
        return;
    }
    // Straight to the output: a buffer grown to the text would hold it a second time.
    hand(data, size);
}

void XmlStreamWriter::hand(const char* data, size_t size)
{
    if (output_ && !failed_ && size > 0 && std::fwrite(data, 1, size, output_) != size) {
        failed_ = true;
        failedErrno_ = errno;
    }
    if (textOutput_ && !failed_)
        textOutput_->append(data, size);
    handed_ += size;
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
    escaped(std::string_view(text), true);
    put('"');
}

void XmlStreamWriter::attribute(std::string_view name, std::string_view text)
{
    put(' ');
    put(name);
    put("=\"", 2);
    escaped(text.substr(0, text.find('\0')), false);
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

void XmlStreamWriter::escaped(std::string_view text, bool terminated)
{
    if (text.size() <= escapePiece) {
        escapedPiece(text, terminated);
        return;
    }
    // A long text a piece at a time, so that it is never held again, escaped or not.
    for (size_t start = 0; start < text.size();) {
        const size_t end = pieceEnd(text, start);
        escapedPiece(text.substr(start, end - start), terminated && end == text.size());
        start = end;
    }
}

void XmlStreamWriter::escapedPiece(std::string_view text, bool terminated)
{
    bool plain = true;
    for (char c : text)
        plain = plain && !needsEscape(static_cast<unsigned char>(c));
    if (plain) {
        put(text);
        return;
    }
    // Markup, control and non-ASCII bytes: libxml2's own escaping, so that character references
    // and the handling of text that is not UTF-8 stay exactly its own.
    const char* zeroEnded = text.data();
    if (!terminated) {
        piece_.assign(text);
        zeroEnded = piece_.c_str();
    }
    if (!escapes_) {
        escapes_.reset(xmlBufferCreate());
        // libxml2 grows a buffer by a few bytes at a time unless told to double it; where realloc
        // cannot grow in place, a long text with many references is copied again at each step.
        xmlBufferSetAllocationScheme(escapes_.get(), XML_BUFFER_ALLOC_DOUBLEIT);
    }
    xmlBufferEmpty(escapes_.get());
    xmlAttrSerializeTxtContent(escapes_.get(), document_, nullptr,
                               reinterpret_cast<const xmlChar*>(zeroEnded));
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
    hand(buffer_.get(), used_);
    used_ = 0;
    return !failed_;
}
