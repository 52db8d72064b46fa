/*
 * Holds the stream road's merged documents as text written while the first folder is read, and a
 * later folder's captured elements that may be appended to them. StreamedDocument writes through
 * one main writer, marks places at element ends, gives each place its own writer for appended
 * children, and save splices those children in by offset. spillTo works only before the first
 * markPlace, markPlace comes right before its element's endElement, and save comes after every
 * append. CapturedTree reuses its element slots from one capture to the next, edits attributes in
 * place, and writes the tree back with the namespace declarations a deep copy would add.
 */
#include "MergedStreams.h"

#include "FileIO.h"
#include "SaxElementCopy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// libxml2 hands out names as xmlChar pointers; this reads them as char for std::string.
const char* text(const xmlChar* value)
{
    return reinterpret_cast<const char*>(value);
}

// libxml2's indentation stops growing at this depth.
constexpr int kMaxIndentLevels = 30;

} // namespace

StreamedDocument::StreamedDocument() : encoding_(xmlNewDoc(BAD_CAST "1.0")), writer_(encoding_, 0)
{
    writer_.setTextOutput(&text_);
    // The declaration is written raw, with no encoding, so the text starts as the tree road's
    // saved file does.
    writer_.raw("<?xml version=\"1.0\"?>\n");
}

StreamedDocument::~StreamedDocument()
{
    // The destructor body runs before members are destroyed, so the place writers made with
    // encoding_ must go before xmlFreeDoc frees it.
    places_.clear();
    xmlFreeDoc(encoding_);
}

void StreamedDocument::spillTo(std::unique_ptr<FileReplacement> replacement)
{
    // A spill is refused once a place exists, because save finds each place's text at offset minus
    // spilled_ and so needs every offset at or past spilled_; a refused replacement is dropped.
    if (replacement->file() == nullptr || !places_.empty()) {
        return;
    }
    writer_.flush();
    if (std::fwrite(text_.data(), 1, text_.size(), replacement->file()) != text_.size()) {
        // A short write is only recorded here; save reports it as a failure.
        spillFailed_ = true;
    }
    // spilled_ keeps offsets counted from the document's start even after the held text is
    // cleared.
    spilled_ = writer_.written();
    text_.clear();
    text_.shrink_to_fit();
    spill_ = std::move(replacement);
    writer_.setOutput(spill_->file());
}

int StreamedDocument::markPlace(std::string_view name, int depth, bool hasChildren)
{
    // The first place after a spill moves the main writer back onto text_, so that everything from
    // this place on can still be spliced.
    if (spill_ != nullptr && places_.empty()) {
        // Elements may be appended from here on: the rest is held.
        if (!writer_.flush()) {
            spillFailed_ = true;
        }
        spilled_ = writer_.written();
        writer_.setTextOutput(&text_);
    }
    // The offset is the number of bytes written before this element's closing text.
    places_.push_back(Place{writer_.written(), std::string(name), depth, hasChildren, {}, nullptr});
    return static_cast<int>(places_.size()) - 1;
}

XmlStreamWriter& StreamedDocument::placeWriter(int place)
{
    Place& at = places_[static_cast<std::size_t>(place)];
    if (!at.writer) {
        // Starting at depth + 1 indents the appended elements as children of the place's element.
        at.writer = std::make_unique<XmlStreamWriter>(encoding_, at.depth + 1);
        at.writer->setTextOutput(&at.appended);
    }
    return *at.writer;
}

std::size_t StreamedDocument::size() const
{
    // Counts the spilled bytes as well as the held text and every place's appended text.
    std::size_t total = spilled_ + text_.size();
    for (const Place& place : places_) {
        total += place.appended.size();
    }
    return total;
}

bool StreamedDocument::save(FILE* file)
{
    if (!writer_.flush() || spillFailed_) {
        return false;
    }
    std::vector<const Place*> order;
    for (Place& place : places_) {
        if (place.writer) {
            place.writer->flush();
        }
        order.push_back(&place);
    }
    // A stable sort keeps places with equal offsets in the order they were marked.
    std::stable_sort(order.begin(), order.end(),
                     [](const Place* a, const Place* b) { return a->offset < b->offset; });
    // Offsets count from the document's start; text_ holds it from spilled_ on.
    const auto held = [this](std::size_t offset) { return text_.data() + (offset - spilled_); };
    std::size_t written = spilled_;
    for (std::size_t i = 0; i < order.size();) {
        // Places at one offset are one element's end: their elements in the order of the places.
        const Place& first = *order[i];
        std::size_t end = i;
        bool appended = false;
        // Places sharing one offset form a single group, and their appended texts are written one
        // after another.
        for (; end < order.size() && order[end]->offset == first.offset; ++end) {
            appended = appended || !order[end]->appended.empty();
        }
        // A group with nothing appended writes nothing here; its text goes out with the next
        // slice.
        if (appended) {
            if (writeAll(file, held(written), first.offset - written) != 0) {
                return false;
            }
            written = first.offset;
            if (!first.hasChildren) {
                // "/>" and the line end give way to the children and an end tag.
                written += 3;
                if (writeAll(file, ">\n", 2) != 0) {
                    return false;
                }
            }
            for (std::size_t k = i; k < end; ++k) {
                if (writeAll(file, order[k]->appended.data(), order[k]->appended.size()) != 0) {
                    return false;
                }
            }
            if (!first.hasChildren) {
                const std::string endTag =
                    std::string(
                        2 * static_cast<std::size_t>(std::min(first.depth, kMaxIndentLevels)),
                        ' ') +
                    "</" + first.name + ">\n";
                if (writeAll(file, endTag.data(), endTag.size()) != 0) {
                    return false;
                }
            }
        }
        i = end;
    }
    // The held text from the last spliced offset to the end.
    return writeAll(file, held(written), spilled_ + text_.size() - written) == 0;
}

bool CapturedTree::add(const SaxElement& element, int parent, int& index)
{
    if (element.uri != nullptr && !isPlainNamespaceName(element.uri)) {
        return false;
    }
    // A slot is added only when every existing slot is in use; cleared trees reuse theirs.
    if (static_cast<std::size_t>(used_) == elements_.size()) {
        elements_.emplace_back();
    }
    index = used_++;
    Element& made = elements_[static_cast<std::size_t>(index)];
    made.local.assign(text(element.local));
    made.hasPrefix = element.prefix != nullptr;
    made.prefix.assign(made.hasPrefix ? text(element.prefix) : "");
    made.hasUri = element.uri != nullptr;
    made.uri.assign(made.hasUri ? text(element.uri) : "");
    made.parent = parent;
    made.children.clear();
    made.declarations.resize(static_cast<std::size_t>(element.namespaceCount));
    for (int i = 0; i < element.namespaceCount; ++i) {
        // libxml2 gives namespace declarations as prefix and URI pairs.
        const xmlChar* prefix = element.namespaces[2 * i];
        const xmlChar* uri = element.namespaces[2 * i + 1];
        if (!isCopiedDeclaration(prefix, uri)) {
            return false;
        }
        Namespace& declared = made.declarations[static_cast<std::size_t>(i)];
        declared.hasPrefix = prefix != nullptr;
        declared.prefix.assign(prefix != nullptr ? text(prefix) : "");
        declared.uri.assign(text(uri));
    }
    made.attributes.resize(static_cast<std::size_t>(element.attributeCount));
    for (int i = 0; i < element.attributeCount; ++i) {
        // Each libxml2 SAX2 attribute is five pointers: local name, prefix, URI, value start and
        // value end. A prefix is rejected, and the value is taken as a range because it is not
        // terminated.
        const xmlChar* const* entry = element.attributes + 5 * i;
        if (entry[1] != nullptr) {
            return false;
        }
        Attribute& attribute = made.attributes[static_cast<std::size_t>(i)];
        attribute.name.assign(text(entry[0]));
        attribute.value.assign(text(entry[3]), static_cast<std::size_t>(entry[4] - entry[3]));
    }
    if (parent >= 0) {
        (*this)[parent].children.push_back(index);
    }
    return true;
}

const std::string& CapturedTree::attribute(int element, const char* name, bool* present) const
{
    // The same static empty string is returned for every absent attribute.
    static const std::string none;
    for (const Attribute& attribute : (*this)[element].attributes) {
        if (attribute.name == name) {
            if (present != nullptr) {
                *present = true;
            }
            return attribute.value;
        }
    }
    if (present != nullptr) {
        *present = false;
    }
    return none;
}

void CapturedTree::setAttribute(int element, const char* name, const std::string& value)
{
    for (Attribute& attribute : (*this)[element].attributes) {
        if (attribute.name == name) {
            attribute.value = value;
            return;
        }
    }
    (*this)[element].attributes.push_back(Attribute{name, value});
}

void CapturedTree::writeCopy(XmlStreamWriter& writer) const
{
    // As a deep copy for another document finds the namespace of each element, in document
    // order: declared on the element or above it within the copy, or else newly declared on the
    // copy's first element.
    std::vector<Namespace> added;
    // Only the prefix is compared, through Namespace's operator==. An element whose prefix is
    // declared neither on itself, on an ancestor inside the tree, nor already in added gets its
    // namespace appended once.
    for (int i = 0; i < used_; ++i) {
        const Element& user = (*this)[i];
        if (!user.hasUri) {
            continue;
        }
        Namespace wanted;
        wanted.hasPrefix = user.hasPrefix;
        wanted.prefix = user.prefix;
        bool known = std::find(added.begin(), added.end(), wanted) != added.end();
        for (int at = i; !known && at >= 0; at = (*this)[at].parent) {
            const std::vector<Namespace>& declared = (*this)[at].declarations;
            known = std::find(declared.begin(), declared.end(), wanted) != declared.end();
        }
        if (!known) {
            wanted.uri = user.uri;
            added.push_back(std::move(wanted));
        }
    }
    writeElement(writer, 0, added);
}

void CapturedTree::writeElement(XmlStreamWriter& writer, int element,
                                const std::vector<Namespace>& added) const
{
    const Element& at = (*this)[element];
    writer.startElement(at.hasPrefix ? at.prefix + ":" + at.local : at.local);
    // Only element 0 writes added, after its own declarations.
    for (const std::vector<Namespace>* list : {&at.declarations, element == 0 ? &added : nullptr}) {
        for (std::size_t i = 0; list != nullptr && i < list->size(); ++i) {
            const Namespace& declared = (*list)[i];
            writer.attribute(declared.hasPrefix ? "xmlns:" + declared.prefix : std::string("xmlns"),
                             declared.uri);
        }
    }
    for (const Attribute& attribute : at.attributes) {
        writer.attribute(attribute.name, attribute.value);
    }
    static const std::vector<Namespace> none;
    for (int child : at.children) {
        // Children get an empty list, so the added declarations appear only on element 0.
        writeElement(writer, child, none);
    }
    writer.endElement();
}
