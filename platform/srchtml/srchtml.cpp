// srchtml stand-in: renders the report copies of the sources as HTML pages with line
// anchors and coverage marks, and writes the analysis report again with a link from
// every coverage item to its line (CovReportWithLinks.xml), ready for the style sheet.
//
// Command line: annotation info, analysis report, not-instrumented info, temp folder,
// status file, source page folder, report with links, then four display words that this
// stand-in accepts and ignores.
//
// Ends with 0 and status="ok" with the number of pages in the status file; with 1 and
// status="failed" with the reason when an input cannot be read or an output cannot be written.
// A report copy that is gone only costs its page, with a warning.
#include "FileUtil.h"
#include "SaxElementCopy.h"
#include "XmlSaxReader.h"
#include "XmlStreamWriter.h"
#include "frontend_common.h"

#include <libxml/xmlreader.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace {

struct ItemPlace
{
    std::string copyName; // report copy, relative to the temp folder
    int line = 0;
    int endLine = 0; // a statement block's last line, else 0
    std::string userFile;
};

// The goals of a statement block that spans several lines.
struct BlockMark
{
    int first = 0, last = 0;
    int handled = 0, total = 0;
};

// Per report copy and line: whether its goals were all, partly or not reached.
struct LineMarks
{
    std::map<int, std::pair<int, int>> goals; // line -> (handled, total)
    std::vector<BlockMark> blocks;
};

// "" for a line without goals: nothing was there to reach.
const char* markClass(int handled, int total)
{
    if (total == 0)
        return "";
    return handled == total ? "full" : handled > 0 ? "partial" : "none";
}

// A line's own goals decide its mark; a line without any takes the innermost statement block
// around it (the innermost per line is found once for the page), so an unreached statement
// shows on its own line.
const char* lineClass(const LineMarks& marks, const std::vector<const BlockMark*>& innermost,
                      int line)
{
    auto own = marks.goals.find(line);
    if (own != marks.goals.end() && own->second.second > 0)
        return markClass(own->second.first, own->second.second);
    const BlockMark* inner = innermost[static_cast<std::size_t>(line)];
    return inner ? markClass(inner->handled, inner->total) : "";
}

// Per line 1..lines: the innermost block with goals around it; of equal blocks the first one.
std::vector<const BlockMark*> innermostBlocks(const LineMarks& marks, int lines)
{
    std::vector<const BlockMark*> innermost(static_cast<std::size_t>(lines) + 1, nullptr);
    for (const BlockMark& block : marks.blocks) {
        if (block.total == 0)
            continue;
        for (int line = std::max(block.first, 1); line <= std::min(block.last, lines); ++line) {
            const BlockMark*& inner = innermost[static_cast<std::size_t>(line)];
            if (!inner || block.first > inner->first ||
                (block.first == inner->first && block.last < inner->last)) {
                inner = &block;
            }
        }
    }
    return innermost;
}

bool isElement(xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Info uid -> where its report copy shows it.
using PlaceMap = std::unordered_map<std::string, ItemPlace>;

// The places of the code annotation, gathered element by element: only Info and Position matter.
// The first Position child of an Info gives the place. Where a uid repeats, the winner is the
// one a walk that takes an element's own Info children in order and then its other children
// from the last one back meets first: that is the container whose end tag comes last.
class PlaceCollector
{
public:
    // An element opens; attribute(name) gives the text of its first attribute of that local name
    // in any namespace, "" when absent.
    template <class Attribute> void startElement(const char* local, Attribute attribute)
    {
        sawRoot_ = true;
        Frame frame{Kind::inside, 0};
        const Kind parent = open_.empty() ? Kind::container : open_.back().kind;
        if (open_.empty() || (parent == Kind::container && std::strcmp(local, "Info") != 0)) {
            frame = {Kind::container, closedAt_.size()};
            closedAt_.push_back(0);
        } else if (parent == Kind::container) {
            Candidate candidate;
            candidate.uid = attribute("uid");
            candidate.place.line = std::atoi(attribute("lineNr").c_str());
            candidate.place.userFile = attribute("srcFile");
            candidate.container = open_.back().index;
            frame = {Kind::info, candidates_.size()};
            candidates_.push_back(std::move(candidate));
        } else if (parent == Kind::info) {
            Candidate& candidate = candidates_[open_.back().index];
            if (!candidate.positioned && std::strcmp(local, "Position") == 0) {
                candidate.positioned = true;
                candidate.place.copyName = attribute("srcFile");
                candidate.place.endLine = std::atoi(attribute("endLineNr").c_str());
            }
        }
        open_.push_back(frame);
    }
    void endElement()
    {
        if (open_.empty())
            return;
        if (open_.back().kind == Kind::container)
            closedAt_[open_.back().index] = closedCount_++;
        open_.pop_back();
    }
    bool sawRoot() const { return sawRoot_; }
    // The winners, once every element has ended.
    void finish(PlaceMap& places)
    {
        std::vector<std::size_t> order(candidates_.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return closedAt_[candidates_[a].container] > closedAt_[candidates_[b].container];
        });
        places.reserve(candidates_.size());
        for (std::size_t i : order) {
            Candidate& candidate = candidates_[i];
            if (!candidate.positioned || candidate.uid.empty() || candidate.place.copyName.empty())
                continue;
            places.emplace(std::move(candidate.uid), std::move(candidate.place));
        }
    }

private:
    struct Candidate
    {
        std::string uid;
        ItemPlace place;
        std::size_t container = 0;
        bool positioned = false;
    };
    enum class Kind { container, info, inside };
    struct Frame
    {
        Kind kind;
        std::size_t index; // container number, or candidate number for an Info
    };
    std::vector<Candidate> candidates_;
    std::vector<std::size_t> closedAt_; // per container: its rank among closed containers
    std::vector<Frame> open_;
    std::size_t closedCount_ = 0;
    bool sawRoot_ = false;
};

// The annotation read from SAX events: a large project's annotation is bigger than its report.
class PlaceEvents : public SaxContent
{
public:
    bool startElement(const SaxElement& element) override
    {
        collector_.startElement(
            reinterpret_cast<const char*>(element.local), [&element](const char* name) {
                std::string_view value;
                return element.attribute(name, value) ? std::string(value) : std::string();
            });
        return true;
    }
    bool endElement() override
    {
        collector_.endElement();
        return true;
    }
    bool characters(std::string_view, const xmlChar*) override { return true; }
    bool otherNode() override { return true; }
    PlaceCollector& collector() { return collector_; }

private:
    PlaceCollector collector_;
};

// readPlaces without a reader: false when that road is not sure to give what the reader gives
// (its messages included), and places is left as it was.
bool readPlacesFast(const std::string& path, PlaceMap& places)
{
    PlaceEvents events;
    if (!readSaxDocument(path, events) || !events.collector().sawRoot())
        return false;
    events.collector().finish(places);
    return true;
}

// The places read with a text reader, the road for any annotation readPlacesFast leaves. The
// parser's messages are left to reportAnnotationMessages: reported tells whether there are any,
// text keeps the input for them.
bool readPlaces(const std::string& path, PlaceMap& places, std::string& reason, std::string& text,
                bool& reported)
{
    reported = false;
    if (!readWholeFile(path, text)) {
        reason = std::strerror(errno);
        return false;
    }
    xmlTextReaderPtr reader =
        xmlReaderForMemory(text.data(), static_cast<int>(text.size()), path.c_str(), nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    if (!reader) {
        reason = "not well-formed XML";
        return false;
    }
    // The reader's own messages differ from the parser's: note them, and let the parser print
    // its usual ones afterwards.
    xmlTextReaderSetErrorHandler(
        reader,
        [](void* flag, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {
            *static_cast<bool*>(flag) = true;
        },
        &reported);
    PlaceCollector collector;
    int status = 0;
    while ((status = xmlTextReaderRead(reader)) == 1) {
        const int type = xmlTextReaderNodeType(reader);
        if (type == XML_READER_TYPE_END_ELEMENT) {
            collector.endElement();
            continue;
        }
        if (type != XML_READER_TYPE_ELEMENT)
            continue;
        xmlNode* node = xmlTextReaderCurrentNode(reader);
        if (!node)
            continue;
        collector.startElement(reinterpret_cast<const char*>(node->name), [node](const char* name) {
            return frontend::attribute(node, name);
        });
        if (xmlTextReaderIsEmptyElement(reader))
            collector.endElement();
    }
    xmlFreeTextReader(reader);
    if (status != 0) {
        reason = "not well-formed XML";
        return false;
    }
    if (!collector.sawRoot()) {
        reason = "no root element";
        return false;
    }
    collector.finish(places);
    return true;
}

// The annotation's parser messages, parsed again for them only.
void reportAnnotationMessages(const std::string& path, const std::string& text, bool reported)
{
    if (reported) {
        frontend::DocPtr doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), path.c_str(),
                                           nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS));
    }
}

std::string pageName(const std::string& copyName)
{
    std::string name;
    for (char c : copyName)
        name += (c == '/' || c == '\\') ? '_' : c;
    return name + ".html";
}

// Appends text with the HTML markup characters escaped.
void appendEscapedHtml(std::string& out, std::string_view text)
{
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        default:
            continue;
        }
        out.append(text.data() + plain, i - plain);
        out.append(entity);
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
}

void appendNumber(std::string& out, int number)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

bool isHandled(std::string_view status)
{
    return status == "reached" || status == "unreachable" || status == "unreachable(inf)";
}

// The page replaces the old one only once it is whole; false with the reason otherwise.
bool writeSourcePage(const std::string& path, const std::string& title, const std::string& source,
                     const LineMarks& marks, std::string& reason)
{
    std::string html;
    // about the source and the markup of its lines
    html.reserve(source.size() + source.size() / 2 + 1024);
    html += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n<title>";
    appendEscapedHtml(html, title);
    html += "</title>\n";
    html +=
        "<style>body{font-family:monospace}table{border-collapse:collapse}td{padding:0 "
        "6px;white-space:pre}"
        "td.n{color:#888;text-align:right}tr.full{background:#d8f5d0}tr.partial{background:#fbeec0}"
        "tr.none{background:#f8d0d0}</style>\n</head>\n<body>\n";
    html += "<h1>";
    appendEscapedHtml(html, title);
    html += "</h1>\n<table>\n";
    int lines = 0;
    for (std::size_t at = 0; at < source.size(); ++lines) {
        const std::size_t end = source.find('\n', at);
        at = end == std::string::npos ? source.size() : end + 1;
    }
    const std::vector<const BlockMark*> innermost = innermostBlocks(marks, lines);
    int line = 1;
    std::size_t start = 0;
    while (start < source.size()) {
        std::size_t end = source.find('\n', start);
        if (end == std::string::npos)
            end = source.size();
        std::string_view text(source.data() + start, end - start);
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        const char* cls = lineClass(marks, innermost, line);
        html += "<tr id=\"L";
        appendNumber(html, line);
        html += '"';
        if (*cls) {
            html += " class=\"";
            html += cls;
            html += '"';
        }
        html += "><td class=\"n\">";
        appendNumber(html, line);
        html += "</td><td>";
        appendEscapedHtml(html, text);
        html += "</td></tr>\n";
        start = end + 1;
        ++line;
    }
    html += "</table>\n</body>\n</html>\n";
    return replaceFile(
        path,
        [&html](FILE* file) {
            return std::fwrite(html.data(), 1, html.size(), file) == html.size();
        },
        ReplaceFallback::WriteInPlace, reason, ReplaceSync::Unsynced);
}

// The attributes a not-instrumented function keeps in the report, in their order.
constexpr const char* functionAttributes[] = {"kind", "functionname", "filename", "line"};

// The NotAnnotatedEntity elements of the not-instrumented info, in document order.
std::vector<xmlNode*> notAnnotatedEntities(xmlDoc* doc)
{
    std::vector<xmlNode*> entities;
    std::vector<xmlNode*> pending = {xmlDocGetRootElement(doc)};
    while (!pending.empty()) {
        xmlNode* current = pending.back();
        pending.pop_back();
        if (!current)
            continue;
        for (xmlNode* child = current->last; child; child = child->prev) {
            if (child->type == XML_ELEMENT_NODE)
                pending.push_back(child);
        }
        if (isElement(current, "NotAnnotatedEntity"))
            entities.push_back(current);
    }
    return entities;
}

// The not-instrumented functions, appended to the report for the style sheet.
void appendNotInstrumented(xmlDoc* report, xmlDoc* notInstrumented)
{
    xmlNode* root = xmlDocGetRootElement(report);
    if (!root)
        return;
    xmlNode* list = xmlNewChild(root, root->ns, BAD_CAST "NotInstrumentedFunctions", nullptr);
    for (xmlNode* entity : notAnnotatedEntities(notInstrumented)) {
        xmlNode* entry = xmlNewChild(list, root->ns, BAD_CAST "Function", nullptr);
        for (const char* name : functionAttributes)
            xmlNewProp(entry, BAD_CAST name, BAD_CAST frontend::attribute(entity, name).c_str());
    }
}

// Where a linked item goes: its mark on its line and, for a block, on the lines it spans.
void addItem(const ItemPlace& where, int handled, int total,
             std::map<std::string, LineMarks>& marks, std::map<std::string, std::string>& titles)
{
    titles[where.copyName] = where.userFile;
    LineMarks& copyMarks = marks[where.copyName];
    auto& counts = copyMarks.goals[where.line];
    counts.first += handled;
    counts.second += total;
    if (where.endLine > where.line)
        copyMarks.blocks.push_back(BlockMark{where.line, where.endLine, handled, total});
}

// The link from an item to its line: folder/page#Lline, appended to link.
void appendSourceLink(std::string& link, const std::string& folderName, const ItemPlace& where)
{
    link += folderName;
    link += '/';
    for (char c : where.copyName)
        link += (c == '/' || c == '\\') ? '_' : c;
    link += ".html#L";
    appendNumber(link, where.line);
}

std::string sourceLink(const std::string& folderName, const ItemPlace& where)
{
    std::string link;
    appendSourceLink(link, folderName, where);
    return link;
}

// The report read as a tree: every test case linked in place, its marks gathered.
void linkTree(xmlDoc* report, const PlaceMap& places, const std::string& folderName,
              std::map<std::string, LineMarks>& marks, std::map<std::string, std::string>& titles)
{
    std::vector<xmlNode*> pending = {xmlDocGetRootElement(report)};
    while (!pending.empty()) {
        xmlNode* current = pending.back();
        pending.pop_back();
        for (xmlNode* child = current->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            if (!startsWith(reinterpret_cast<const char*>(child->name), "Testcase")) {
                pending.push_back(child);
                continue;
            }
            auto place = places.find(frontend::attribute(child, "uid"));
            if (place == places.end())
                continue;
            const ItemPlace& where = place->second;
            xmlSetProp(child, BAD_CAST "sourceLink",
                       BAD_CAST sourceLink(folderName, where).c_str());
            int handled = 0, total = 0;
            for (xmlNode* goal = child->children; goal; goal = goal->next) {
                if (!isElement(goal, "Property"))
                    continue;
                ++total;
                if (isHandled(frontend::attribute(goal, "status")))
                    ++handled;
            }
            addItem(where, handled, total, marks, titles);
        }
    }
}

// Sources with items but none in the report still get their page, titled by the item with the
// smallest uid.
void addUnlinkedTitles(const PlaceMap& places, std::map<std::string, std::string>& titles)
{
    std::unordered_map<std::string_view, const PlaceMap::value_type*> first;
    for (const PlaceMap::value_type& entry : places) {
        auto known = first.emplace(entry.second.copyName, &entry);
        if (!known.second && entry.first < known.first->second->first)
            known.first->second = &entry;
    }
    for (const auto& entry : first)
        titles.emplace(entry.second->second.copyName, entry.second->second.userFile);
}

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

bool isXml(const xmlChar* prefix)
{
    return prefix && xmlStrEqual(prefix, BAD_CAST "xml");
}

// The container open at depth, made known to its parent when it first holds an item: containers
// without items add nothing to the marks.
std::size_t ReportStream::container(std::size_t depth)
{
    Frame& frame = open_[depth];
    if (frame.index == none) {
        const std::size_t parent = container(depth - 1);
        frame.index = containers_.size();
        containers_.emplace_back();
        containers_[parent].push_back(Entry{false, frame.index});
    }
    return frame.index;
}

std::size_t ReportStream::mark()
{
    return writer_.written();
}

// item: the test case whose link goes into this tag, or none.
bool ReportStream::writeStartTag(const SaxElement& element, std::size_t item)
{
    if (!startElementCopy(writer_, element, name_))
        return false;
    bool linked = false;
    for (int i = 0; i < element.attributeCount; ++i) {
        const xmlChar* const* attribute = element.attributes + 5 * i;
        const xmlChar* local = attribute[0];
        const xmlChar* prefix = attribute[1];
        // xml:space changes which blanks the tree keeps
        if (isXml(prefix) && xmlStrEqual(local, BAD_CAST "space"))
            return false;
        const std::string_view name = qualifiedName(prefix, local, name_);
        const std::string_view value(reinterpret_cast<const char*>(attribute[3]),
                                     static_cast<std::size_t>(attribute[4] - attribute[3]));
        // an existing link is replaced in its place, as xmlSetProp does
        if (item != none && !prefix && xmlStrEqual(local, BAD_CAST "sourceLink")) {
            const std::size_t offset = mark();
            writer_.attribute(name, value);
            holes_.push_back(Hole{offset, item, offset, mark()});
            linked = true;
            continue;
        }
        writer_.attribute(name, value);
    }
    if (item != none && !linked)
        holes_.push_back(Hole{mark(), item, mark(), mark()});
    return true;
}

bool ReportStream::startElement(const SaxElement& element)
{
    if (open_.empty()) {
        if (sawRoot_ || (element.version && !xmlStrEqual(element.version, BAD_CAST "1.0")) ||
            element.standalone >= 0)
            return false;
        sawRoot_ = true;
        writer_.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        rootPrefix_ = element.prefix ? reinterpret_cast<const char*>(element.prefix) : "";
        containers_.emplace_back();
        open_.push_back(Frame{Kind::container, 0, true, false});
        return writeStartTag(element, none);
    }
    open_.back().hasChild = true;
    const Frame parent = open_.back();
    if (parent.kind == Kind::container) {
        if (!startsWith(reinterpret_cast<const char*>(element.local), "Testcase")) {
            open_.push_back(Frame{Kind::container, none, false, false});
            return writeStartTag(element, none);
        }
        Item item;
        std::string_view uid;
        if (element.attribute("uid", uid))
            item.uid.assign(uid.data(), uid.size());
        const std::size_t index = items_.size();
        items_.push_back(std::move(item));
        containers_[container(open_.size() - 1)].push_back(Entry{true, index});
        open_.push_back(Frame{Kind::testcase, index, false, false});
        return writeStartTag(element, index);
    }
    if (parent.kind == Kind::testcase && xmlStrEqual(element.local, BAD_CAST "Property")) {
        Item& item = items_[parent.index];
        ++item.total;
        std::string_view status;
        if (element.attribute("status", status) && isHandled(status))
            ++item.handled;
    }
    open_.push_back(Frame{Kind::inside, 0, false, false});
    return writeStartTag(element, none);
}

bool ReportStream::endElement()
{
    if (open_.empty())
        return false;
    if (!open_.back().root) // the root stays open for the not-instrumented functions
        writer_.endElement();
    open_.pop_back();
    return true;
}

// Blanks the tree road drops are no node; any other text is one, which this copy leaves to the
// tree road.
bool ReportStream::characters(std::string_view text, const xmlChar* next)
{
    return !open_.empty() && isDroppedBlank(text, next, open_.back().hasChild);
}

// A stream that appends to text, for the writer (which buffers itself); null when none can be made.
// No exception leaves it: the stdio functions around it are C.
FILE* openAppending(std::string& text)
{
    cookie_io_functions_t appendText = {};
    appendText.write = [](void* cookie, const char* data, std::size_t size) -> ssize_t {
        try {
            static_cast<std::string*>(cookie)->append(data, size);
        } catch (const std::bad_alloc&) {
            return -1; // a failed write, seen by the writer
        }
        return static_cast<ssize_t>(size);
    };
    FILE* stream = fopencookie(&text, "w", appendText);
    if (stream)
        setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

bool ReportStream::copy(const std::string& path)
{
    struct stat info;
    // the copy is about as long as the report
    if (stat(path.c_str(), &info) == 0 && info.st_size > 0)
        bytes_.reserve(static_cast<std::size_t>(info.st_size) +
                       static_cast<std::size_t>(info.st_size) / 16);
    output_ = openAppending(bytes_);
    if (!output_)
        return false;
    writer_.setOutput(output_);
    if (readSaxDocument(path, *this) && sawRoot_)
        return true;
    // the tree road needs the room
    std::string().swap(bytes_);
    std::vector<Item>().swap(items_);
    std::vector<Hole>().swap(holes_);
    std::vector<std::vector<Entry>>().swap(containers_);
    return false;
}

void ReportStream::link(const PlaceMap& places)
{
    for (Item& item : items_) {
        auto place = item.uid.empty() ? places.end() : places.find(item.uid);
        item.place = place == places.end() ? nullptr : &place->second;
    }
}

void ReportStream::gatherMarks(std::map<std::string, LineMarks>& marks,
                               std::map<std::string, std::string>& titles) const
{
    std::vector<std::size_t> pending = {0};
    while (!pending.empty()) {
        const std::size_t current = pending.back();
        pending.pop_back();
        for (const Entry& entry : containers_[current]) {
            if (!entry.item) {
                pending.push_back(entry.index);
                continue;
            }
            const Item& item = items_[entry.index];
            if (item.place)
                addItem(*item.place, item.handled, item.total, marks, titles);
        }
    }
}

void ReportStream::startWriting(const std::string& outputPath)
{
    const bool copied = writer_.flush() && bytes_.size() == mark();
    // The links, escaped by the same writer, go to a text of their own.
    FILE* linkOutput = openAppending(linkBytes_);
    writer_.setOutput(linkOutput);
    const std::size_t start = mark();
    links_.resize(holes_.size());
    for (std::size_t i = 0; i < holes_.size(); ++i) {
        const Item& item = items_[holes_[i].item];
        if (!item.place)
            continue;
        link_.clear();
        appendSourceLink(link_, folderName_, *item.place);
        links_[i].first = mark() - start;
        writer_.attribute("sourceLink", link_);
        links_[i].second = mark() - start;
    }
    const bool linksWritten = linkOutput && writer_.flush() && linkBytes_.size() == mark() - start;
    writer_.setOutput(nullptr);
    if (linkOutput)
        std::fclose(linkOutput);
    if (!copied || !linksWritten) {
        writeFailure_ = ENOMEM;
        return;
    }
    replacement_ = std::make_unique<FileReplacement>(outputPath, ReplaceFallback::WriteInPlace);
    FILE* file = replacement_->file();
    if (!file)
        return;
    // Large pieces: a test case's piece is short.
    setvbuf(file, fileBuffer_.get(), _IOFBF, fileBufferSize);
    writing_ = std::thread([this, file] {
        std::size_t written = 0;
        for (std::size_t i = 0; i < holes_.size() && writeFailure_ == 0; ++i) {
            const Hole& hole = holes_[i];
            const bool linked = items_[hole.item].place != nullptr;
            writeFailure_ = writeAll(file, bytes_.data() + written, hole.offset - written);
            if (linked && writeFailure_ == 0)
                writeFailure_ = writeAll(file, linkBytes_.data() + links_[i].first,
                                         links_[i].second - links_[i].first);
            written = linked ? hole.end : hole.offset;
        }
        if (writeFailure_ == 0)
            writeFailure_ = writeAll(file, bytes_.data() + written, bytes_.size() - written);
    });
}

bool ReportStream::finish(xmlDoc* notInstrumented, std::string& reason)
{
    if (writing_.joinable())
        writing_.join();
    // The end of the report: the not-instrumented functions and the root's end tag.
    std::string tail;
    FILE* tailOutput = openAppending(tail);
    writer_.setOutput(tailOutput);
    const std::size_t start = mark();
    const std::string prefix = rootPrefix_.empty() ? "" : rootPrefix_ + ":";
    writer_.startElement(prefix + "NotInstrumentedFunctions");
    for (xmlNode* entity : notAnnotatedEntities(notInstrumented)) {
        writer_.startElement(prefix + "Function");
        for (const char* name : functionAttributes)
            writer_.attribute(name, frontend::attribute(entity, name));
        writer_.endElement();
    }
    writer_.endElement();
    writer_.endElement();
    const bool tailWritten = tailOutput && writer_.flush() && tail.size() == mark() - start;
    writer_.setOutput(nullptr);
    if (tailOutput)
        std::fclose(tailOutput);
    if (writeFailure_ == 0 && !tailWritten)
        writeFailure_ = ENOMEM;
    if (writeFailure_ != 0) {
        reason = std::strerror(writeFailure_);
        return false;
    }
    if (!replacement_->file()) {
        reason = replacement_->error();
        return false;
    }
    const int failure = writeAll(replacement_->file(), tail.data(), tail.size());
    if (failure != 0) {
        reason = std::strerror(failure);
        return false;
    }
    if (!replacement_->commit()) {
        reason = replacement_->error();
        return false;
    }
    return true;
}

// Ends a failed run: the reason on standard error and in the status file, so that whoever
// looks at the report finds out why it is not complete.
int failRun(const std::string& statusPath, const std::string& reason)
{
    frontend::fail("srchtml", reason);
    frontend::DocPtr status = frontend::newDocument("SourceHtmlStatus");
    xmlNode* root = xmlDocGetRootElement(status.get());
    xmlNewProp(root, BAD_CAST "status", BAD_CAST "failed");
    xmlNewProp(root, BAD_CAST "reason", BAD_CAST reason.c_str());
    if (!frontend::saveDocument(status.get(), statusPath))
        frontend::fail("srchtml", frontend::systemFailure("cannot write", statusPath, errno));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 8) {
        std::fprintf(
            stderr,
            "usage: srchtml <annotation info> <report> <not-instrumented info> <temp folder> "
            "<status file> <source folder> <report with links> [display words]\n");
        return 1;
    }
    const std::string annoPath = argv[1], reportPath = argv[2], notInstrumentedPath = argv[3];
    const std::string tempFolder = argv[4], statusPath = argv[5], sourceFolder = argv[6];
    const std::string outputPath = argv[7];

    std::string reason = "no root element";
    std::string folderName = sourceFolder;
    while (!folderName.empty() && folderName.back() == '/')
        folderName.pop_back();
    folderName = folderName.substr(folderName.find_last_of('/') + 1);

    // The annotation is read while the report is copied; its messages stay after the report's.
    xmlInitParser();
    PlaceMap places;
    std::string annoText;
    bool annoReported = false;
    std::string annoReason;
    bool placesRead = false;
    std::thread annotation([&] {
        placesRead = readPlacesFast(annoPath, places) ||
                     readPlaces(annoPath, places, annoReason, annoText, annoReported);
        if (!placesRead)
            places.clear();
    });

    // A report is copied as a stream; one that the copy does not write exactly goes through a tree.
    ReportStream stream(folderName);
    const bool streamed = stream.copy(reportPath);
    annotation.join();
    frontend::DocPtr report;
    if (!streamed) {
        report = frontend::readXmlFile(reportPath, reason);
        if (!report || !xmlDocGetRootElement(report.get()))
            return failRun(statusPath,
                           "cannot read the analysis report " + reportPath + ": " + reason);
    }
    reportAnnotationMessages(annoPath, annoText, annoReported);
    // Without its places the report would lose every source link and page.
    if (!placesRead)
        return failRun(statusPath,
                       "cannot read the annotation info " + annoPath + ": " + annoReason);

    // Link every test case to its line and gather the line marks of each report copy.
    std::map<std::string, LineMarks> marks;
    std::map<std::string, std::string> titles;
    if (streamed) {
        stream.link(places);
        stream.gatherMarks(marks, titles);
        stream.startWriting(outputPath);
    } else {
        linkTree(report.get(), places, folderName, marks, titles);
    }
    addUnlinkedTitles(places, titles);

    int pages = 0;
    for (const auto& entry : titles) {
        std::string source;
        const std::string copyPath = tempFolder + "/" + entry.first;
        if (!readWholeFile(copyPath, source)) {
            const int error = errno;
            const std::string failure =
                frontend::systemFailure("cannot read report copy", copyPath, error);
            // A unit whose copy is gone still has its links; a copy that is there must be read.
            if (error != ENOENT && error != ENOTDIR)
                return failRun(statusPath, failure);
            std::fprintf(stderr, "srchtml: warning: %s\n", failure.c_str());
            continue;
        }
        const std::string page = sourceFolder + "/" + pageName(entry.first);
        std::string failure;
        if (!writeSourcePage(page, entry.second.empty() ? entry.first : entry.second, source,
                             marks[entry.first], failure))
            return failRun(statusPath, "cannot write " + page + ": " + failure);
        ++pages;
    }

    // Read only now: its messages come after those of the source pages.
    std::string unread = "no root element";
    frontend::DocPtr notInstrumented = frontend::readXmlFile(notInstrumentedPath, unread);
    if (!notInstrumented || !xmlDocGetRootElement(notInstrumented.get()))
        return failRun(statusPath, "cannot read the not-instrumented info " + notInstrumentedPath +
                                       ": " + unread);
    if (streamed) {
        std::string failure;
        if (!stream.finish(notInstrumented.get(), failure))
            return failRun(statusPath, "cannot write " + outputPath + ": " + failure);
    } else {
        appendNotInstrumented(report.get(), notInstrumented.get());
        // Replaced only once whole, as the streamed copy is.
        std::string failure;
        if (!replaceFile(
                outputPath,
                [&report](FILE* file) { return frontend::saveDocument(report.get(), file); },
                ReplaceFallback::WriteInPlace, failure))
            return failRun(statusPath, "cannot write " + outputPath + ": " + failure);
    }
    frontend::DocPtr status = frontend::newDocument("SourceHtmlStatus");
    xmlNewProp(xmlDocGetRootElement(status.get()), BAD_CAST "status", BAD_CAST "ok");
    xmlNewProp(xmlDocGetRootElement(status.get()), BAD_CAST "sourcePages",
               BAD_CAST std::to_string(pages).c_str());
    if (!frontend::saveDocument(status.get(), statusPath)) {
        return frontend::fail("srchtml",
                              frontend::systemFailure("cannot write", statusPath, errno));
    }
    std::printf("srchtml: %d source pages written to %s\n", pages, sourceFolder.c_str());
    return 0;
}
