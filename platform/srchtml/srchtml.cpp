// srchtml stand-in: renders the report copies of the sources as HTML pages with line
// anchors and coverage marks, and writes the analysis report again with a link from
// every coverage item to its line (CovReportWithLinks.xml), ready for the style sheet.
//
// Command line: annotation info, analysis report, not-instrumented info, temp folder,
// status file, source page folder, report with links, then four display words that this
// stand-in accepts and ignores.
#include "XmlStreamWriter.h"
#include "frontend_common.h"

#include <libxml/xmlreader.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ItemPlace {
  std::string copyName;  // report copy, relative to the temp folder
  int line = 0;
  int endLine = 0;  // a statement block's last line, else 0
  std::string userFile;
};

// The goals of a statement block that spans several lines.
struct BlockMark {
  int first = 0, last = 0;
  int handled = 0, total = 0;
};

// Per report copy and line: whether its goals were all, partly or not reached.
struct LineMarks {
  std::map<int, std::pair<int, int>> goals;  // line -> (handled, total)
  std::vector<BlockMark> blocks;
};

// "" for a line without goals: nothing was there to reach.
std::string markClass(int handled, int total) {
  if (total == 0) return "";
  return handled == total ? "full" : handled > 0 ? "partial" : "none";
}

// A line's own goals decide its mark; a line without any takes the innermost statement block
// around it (the innermost per line is found once for the page), so an unreached statement
// shows on its own line.
std::string lineClass(const LineMarks& marks, const std::vector<const BlockMark*>& innermost,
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

bool isElement(xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

bool startsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Info uid -> where its report copy shows it, read from the code annotation as a stream: the
// annotation of a large project is bigger than the report, and only Info and Position matter.
// The first Position child of an Info gives the place. Where a uid repeats, the winner is the
// one a walk that takes an element's own Info children in order and then its other children
// from the last one back meets first: that is the container whose end tag comes last. The
// parser's messages are left to reportAnnotationMessages: reported tells whether there are any,
// text keeps the input for them.
bool readPlaces(const std::string& path, std::map<std::string, ItemPlace>& places,
                std::string& reason, std::string& text, bool& reported)
{
    reported = false;
    if (!frontend::readTextFile(path, text)) {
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
    std::vector<Candidate> candidates;
    std::vector<std::size_t> closedAt; // per container: its rank among closed containers
    std::vector<Frame> open;
    std::size_t closedCount = 0;
    bool sawRoot = false;
    int status = 0;
    while ((status = xmlTextReaderRead(reader)) == 1) {
        const int type = xmlTextReaderNodeType(reader);
        if (type == XML_READER_TYPE_END_ELEMENT) {
            if (open.empty())
                continue;
            if (open.back().kind == Kind::container)
                closedAt[open.back().index] = closedCount++;
            open.pop_back();
            continue;
        }
        if (type != XML_READER_TYPE_ELEMENT)
            continue;
        xmlNode* node = xmlTextReaderCurrentNode(reader);
        if (!node)
            continue;
        sawRoot = true;
        Frame frame{Kind::inside, 0};
        const Kind parent = open.empty() ? Kind::container : open.back().kind;
        if (open.empty() || (parent == Kind::container && !isElement(node, "Info"))) {
            frame = {Kind::container, closedAt.size()};
            closedAt.push_back(0);
        } else if (parent == Kind::container) {
            Candidate candidate;
            candidate.uid = frontend::attribute(node, "uid");
            candidate.place.line = std::atoi(frontend::attribute(node, "lineNr").c_str());
            candidate.place.userFile = frontend::attribute(node, "srcFile");
            candidate.container = open.back().index;
            frame = {Kind::info, candidates.size()};
            candidates.push_back(std::move(candidate));
        } else if (parent == Kind::info) {
            Candidate& candidate = candidates[open.back().index];
            if (!candidate.positioned && isElement(node, "Position")) {
                candidate.positioned = true;
                candidate.place.copyName = frontend::attribute(node, "srcFile");
                candidate.place.endLine = std::atoi(frontend::attribute(node, "endLineNr").c_str());
            }
        }
        if (xmlTextReaderIsEmptyElement(reader)) {
            if (frame.kind == Kind::container)
                closedAt[frame.index] = closedCount++;
        } else {
            open.push_back(frame);
        }
    }
    xmlFreeTextReader(reader);
    if (status != 0) {
        reason = "not well-formed XML";
        return false;
    }
    if (!sawRoot) {
        reason = "no root element";
        return false;
    }
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return closedAt[candidates[a].container] > closedAt[candidates[b].container];
    });
    for (std::size_t i : order) {
        Candidate& candidate = candidates[i];
        if (!candidate.positioned || candidate.uid.empty() || candidate.place.copyName.empty())
            continue;
        places.emplace(std::move(candidate.uid), std::move(candidate.place));
    }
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

std::string pageName(const std::string& copyName) {
  std::string name;
  for (char c : copyName) name += (c == '/' || c == '\\') ? '_' : c;
  return name + ".html";
}

std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool isHandled(const std::string& status) {
  return status == "reached" || status == "unreachable" || status == "unreachable(inf)";
}

bool writeSourcePage(const std::string& path, const std::string& title, const std::string& source,
                     const LineMarks& marks) {
  std::string html;
  html += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n<title>" + escapeHtml(title) + "</title>\n";
  html += "<style>body{font-family:monospace}table{border-collapse:collapse}td{padding:0 6px;white-space:pre}"
          "td.n{color:#888;text-align:right}tr.full{background:#d8f5d0}tr.partial{background:#fbeec0}"
          "tr.none{background:#f8d0d0}</style>\n</head>\n<body>\n";
  html += "<h1>" + escapeHtml(title) + "</h1>\n<table>\n";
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
    if (end == std::string::npos) end = source.size();
    std::string text = source.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const std::string cls = lineClass(marks, innermost, line);
    html += "<tr id=\"L" + std::to_string(line) + "\"" + (cls.empty() ? "" : " class=\"" + cls + "\"") +
            "><td class=\"n\">" + std::to_string(line) + "</td><td>" + escapeHtml(text) + "</td></tr>\n";
    start = end + 1;
    ++line;
  }
  html += "</table>\n</body>\n</html>\n";
  return frontend::writeTextFile(path, html);
}

// The not-instrumented functions, appended to the report for the style sheet.
void appendNotInstrumented(xmlDoc* report, const std::string& path) {
  frontend::DocPtr doc = frontend::parseXmlFile(path);
  xmlNode* root = xmlDocGetRootElement(report);
  if (!doc || !root) return;
  xmlNode* list = xmlNewChild(root, root->ns, BAD_CAST "NotInstrumentedFunctions", nullptr);
  std::vector<xmlNode*> pending = {xmlDocGetRootElement(doc.get())};
  while (!pending.empty()) {
    xmlNode* current = pending.back();
    pending.pop_back();
    if (!current) continue;
    for (xmlNode* child = current->last; child; child = child->prev) {
      if (child->type != XML_ELEMENT_NODE) continue;
      pending.push_back(child);
    }
    if (isElement(current, "NotAnnotatedEntity")) {
      xmlNode* entry = xmlNewChild(list, root->ns, BAD_CAST "Function", nullptr);
      for (const char* name : {"kind", "functionname", "filename", "line"}) {
        xmlNewProp(entry, BAD_CAST name, BAD_CAST frontend::attribute(current, name).c_str());
      }
    }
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

std::string sourceLink(const std::string& folderName, const ItemPlace& where)
{
    return folderName + "/" + pageName(where.copyName) + "#L" + std::to_string(where.line);
}

// The report read as a tree: every test case linked in place, its marks gathered.
void linkTree(xmlDoc* report, const std::map<std::string, ItemPlace>& places,
              const std::string& folderName, std::map<std::string, LineMarks>& marks,
              std::map<std::string, std::string>& titles)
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

// The report copied as a stream with its links: what the tree road writes, without holding the
// report as a tree. The elements the tree walk visits are kept as a skeleton with their linked
// test cases, so that the marks are gathered in the walk's order afterwards.
class ReportStream
{
public:
    ReportStream() : encoding_(xmlNewDoc(BAD_CAST "1.0")), writer_(encoding_.get(), 0)
    {
        encoding_->encoding = xmlStrdup(BAD_CAST "UTF-8");
    }
    ReportStream(const ReportStream&) = delete;
    ReportStream& operator=(const ReportStream&) = delete;
    ~ReportStream()
    {
        if (output_)
            std::fclose(output_);
        if (fd_ >= 0)
            close(fd_);
    }

    // Copies all but the root's end tag. False, having printed nothing, for a report this copy
    // does not write exactly as the tree road would (not well-formed, text, comments, a document
    // type, parser warnings ...): the tree road then takes it.
    bool copy(const std::string& path, const std::map<std::string, ItemPlace>& places,
              const std::string& folderName);
    void gatherMarks(std::map<std::string, LineMarks>& marks,
                     std::map<std::string, std::string>& titles) const;
    // Appends the not-instrumented functions as the tree road does, closes the root and writes
    // the file; false, with errno set, when it cannot be written.
    bool finish(const std::string& notInstrumentedPath, const std::string& outputPath);

private:
    struct Item
    {
        const ItemPlace* place;
        int handled = 0, total = 0;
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
        std::size_t index; // container or item number
        bool root;
    };
    struct ReaderFree
    {
        void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
    };

    bool startElement(xmlNode* node);
    bool writeStartTag(xmlNode* node, const std::string* link);
    void endElement();

    frontend::DocPtr encoding_; // the encoding the tree is saved in, for attribute escaping
    XmlStreamWriter writer_;
    std::string bytes_; // the copy, written to its file once the source pages are done
    FILE* output_ = nullptr;
    int fd_ = -1; // the report, read by the reader
    std::vector<std::vector<Entry>> containers_;
    std::vector<Item> items_;
    std::vector<Frame> open_;
    std::string rootPrefix_;
    const std::map<std::string, ItemPlace>* places_ = nullptr;
    std::string folderName_;
};

std::string qualifiedName(const xmlNs* ns, const xmlChar* name)
{
    std::string text;
    if (ns && ns->prefix) {
        text = reinterpret_cast<const char*>(ns->prefix);
        text += ':';
    }
    return text + reinterpret_cast<const char*>(name);
}

// A namespace name that the tree save writes quoted as it is, and so the writer does too.
bool plainNamespaceName(const xmlChar* href)
{
    for (const xmlChar* c = href; *c; ++c) {
        if (*c < 0x20 || *c >= 0x7F || *c == '"' || *c == '<' || *c == '>' || *c == '&')
            return false;
    }
    return true;
}

bool ReportStream::writeStartTag(xmlNode* node, const std::string* link)
{
    writer_.startElement(qualifiedName(node->ns, node->name));
    for (xmlNs* ns = node->nsDef; ns; ns = ns->next) {
        if (!ns->href || !plainNamespaceName(ns->href) || xmlStrEqual(ns->prefix, BAD_CAST "xml"))
            return false;
        writer_.attribute(ns->prefix
                              ? "xmlns:" + std::string(reinterpret_cast<const char*>(ns->prefix))
                              : std::string("xmlns"),
                          reinterpret_cast<const char*>(ns->href));
    }
    bool linked = false;
    for (xmlAttr* attr = node->properties; attr; attr = attr->next) {
        const char* value = "";
        if (attr->children) {
            if (attr->children->type != XML_TEXT_NODE || attr->children->next ||
                !attr->children->content)
                return false;
            value = reinterpret_cast<const char*>(attr->children->content);
        }
        // an existing link is replaced in its place, as xmlSetProp does
        if (link && !attr->ns && xmlStrEqual(attr->name, BAD_CAST "sourceLink")) {
            value = link->c_str();
            linked = true;
        }
        writer_.attribute(qualifiedName(attr->ns, attr->name), value);
    }
    if (link && !linked)
        writer_.attribute("sourceLink", *link);
    return true;
}

bool ReportStream::startElement(xmlNode* node)
{
    if (open_.empty()) {
        const xmlDoc* doc = node->doc;
        if (!doc || (doc->version && !xmlStrEqual(doc->version, BAD_CAST "1.0")) ||
            doc->standalone >= 0)
            return false;
        writer_.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        rootPrefix_ =
            node->ns && node->ns->prefix ? reinterpret_cast<const char*>(node->ns->prefix) : "";
        containers_.emplace_back();
        open_.push_back(Frame{Kind::container, 0, true});
        return writeStartTag(node, nullptr);
    }
    const Frame parent = open_.back();
    if (parent.kind == Kind::container) {
        if (!startsWith(reinterpret_cast<const char*>(node->name), "Testcase")) {
            containers_[parent.index].push_back(Entry{false, containers_.size()});
            open_.push_back(Frame{Kind::container, containers_.size(), false});
            containers_.emplace_back();
            return writeStartTag(node, nullptr);
        }
        auto place = places_->find(frontend::attribute(node, "uid"));
        if (place == places_->end()) {
            open_.push_back(Frame{Kind::inside, 0, false});
            return writeStartTag(node, nullptr);
        }
        containers_[parent.index].push_back(Entry{true, items_.size()});
        open_.push_back(Frame{Kind::testcase, items_.size(), false});
        items_.push_back(Item{&place->second});
        const std::string link = sourceLink(folderName_, place->second);
        return writeStartTag(node, &link);
    }
    if (parent.kind == Kind::testcase && isElement(node, "Property")) {
        Item& item = items_[parent.index];
        ++item.total;
        if (isHandled(frontend::attribute(node, "status")))
            ++item.handled;
    }
    open_.push_back(Frame{Kind::inside, 0, false});
    return writeStartTag(node, nullptr);
}

void ReportStream::endElement()
{
    if (open_.empty())
        return;
    if (!open_.back().root) // the root stays open for the not-instrumented functions
        writer_.endElement();
    open_.pop_back();
}

bool ReportStream::copy(const std::string& path, const std::map<std::string, ItemPlace>& places,
                        const std::string& folderName)
{
    places_ = &places;
    folderName_ = folderName;
    struct stat info;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // read straight from the file: no copy of the whole report in memory
    std::unique_ptr<xmlTextReader, ReaderFree> reader(
        xmlReaderForFd(fd, path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS));
    if (!reader || fstat(fd, &info) != 0) {
        close(fd);
        return false;
    }
    // the copy is about as long as the report and its links
    bytes_.reserve(static_cast<std::size_t>(info.st_size) +
                   static_cast<std::size_t>(info.st_size) / 8);
    cookie_io_functions_t appendText = {};
    appendText.write = [](void* cookie, const char* data, std::size_t size) -> ssize_t {
        static_cast<std::string*>(cookie)->append(data, size);
        return static_cast<ssize_t>(size);
    };
    output_ = fopencookie(&bytes_, "w", appendText);
    if (!output_) {
        close(fd);
        return false;
    }
    writer_.setOutput(output_);
    fd_ = fd;
    bool reported = false;
    xmlTextReaderSetErrorHandler(
        reader.get(),
        [](void* flag, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {
            *static_cast<bool*>(flag) = true;
        },
        &reported);
    bool sawRoot = false;
    int status = 0;
    while ((status = xmlTextReaderRead(reader.get())) == 1) {
        const int type = xmlTextReaderNodeType(reader.get());
        if (type == XML_READER_TYPE_END_ELEMENT) {
            endElement();
            continue;
        }
        xmlNode* node = xmlTextReaderCurrentNode(reader.get());
        if (type != XML_READER_TYPE_ELEMENT || !node || (sawRoot && open_.empty()))
            return false;
        sawRoot = true;
        if (!startElement(node))
            return false;
        if (xmlTextReaderIsEmptyElement(reader.get()))
            endElement();
    }
    return status == 0 && !reported && sawRoot && !writer_.failed();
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
            addItem(*item.place, item.handled, item.total, marks, titles);
        }
    }
}

bool ReportStream::finish(const std::string& notInstrumentedPath, const std::string& outputPath)
{
    frontend::DocPtr doc = frontend::parseXmlFile(notInstrumentedPath);
    if (doc) {
        const std::string prefix = rootPrefix_.empty() ? "" : rootPrefix_ + ":";
        writer_.startElement(prefix + "NotInstrumentedFunctions");
        std::vector<xmlNode*> pending = {xmlDocGetRootElement(doc.get())};
        while (!pending.empty()) {
            xmlNode* current = pending.back();
            pending.pop_back();
            if (!current)
                continue;
            for (xmlNode* child = current->last; child; child = child->prev) {
                if (child->type == XML_ELEMENT_NODE)
                    pending.push_back(child);
            }
            if (!isElement(current, "NotAnnotatedEntity"))
                continue;
            writer_.startElement(prefix + "Function");
            for (const char* name : {"kind", "functionname", "filename", "line"})
                writer_.attribute(name, frontend::attribute(current, name));
            writer_.endElement();
        }
        writer_.endElement();
    }
    writer_.endElement();
    const bool flushed = writer_.flush();
    const bool closed = std::fclose(output_) == 0;
    output_ = nullptr;
    if (!flushed || !closed) {
        errno = ENOMEM;
        return false;
    }
    return frontend::writeTextFile(outputPath, bytes_);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr,
                 "usage: srchtml <annotation info> <report> <not-instrumented info> <temp folder> "
                 "<status file> <source folder> <report with links> [display words]\n");
    return 1;
  }
  const std::string annoPath = argv[1], reportPath = argv[2], notInstrumentedPath = argv[3];
  const std::string tempFolder = argv[4], statusPath = argv[5], sourceFolder = argv[6];
  const std::string outputPath = argv[7];

  std::string reason = "no root element";
  // The annotation comes first, as the report's links need it, but its messages stay after the
  // report's.
  std::map<std::string, ItemPlace> places;
  std::string annoText;
  bool annoReported = false;
  std::string annoReason;
  const bool placesRead = readPlaces(annoPath, places, annoReason, annoText, annoReported);
  if (!placesRead) places.clear();

  std::string folderName = sourceFolder;
  while (!folderName.empty() && folderName.back() == '/') folderName.pop_back();
  folderName = folderName.substr(folderName.find_last_of('/') + 1);

  // A report is copied as a stream; one that the copy does not write exactly goes through a tree.
  ReportStream stream;
  const bool streamed = stream.copy(reportPath, places, folderName);
  frontend::DocPtr report;
  if (!streamed) {
    report = frontend::readXmlFile(reportPath, reason);
    if (!report || !xmlDocGetRootElement(report.get())) {
      return frontend::fail("srchtml", "cannot read the analysis report " + reportPath + ": " + reason);
    }
  }
  reportAnnotationMessages(annoPath, annoText, annoReported);
  if (!placesRead) {
    std::fprintf(stderr, "srchtml: warning: cannot read %s (%s), the report gets no source links\n",
                 annoPath.c_str(), annoReason.c_str());
  }

  // Link every test case to its line and gather the line marks of each report copy.
  std::map<std::string, LineMarks> marks;
  std::map<std::string, std::string> titles;
  if (streamed)
    stream.gatherMarks(marks, titles);
  else
    linkTree(report.get(), places, folderName, marks, titles);
  // Sources with items but none in the report still get their page.
  for (const auto& place : places) titles.emplace(place.second.copyName, place.second.userFile);

  int pages = 0;
  for (const auto& entry : titles) {
    std::string source;
    const std::string copyPath = tempFolder + "/" + entry.first;
    if (!frontend::readTextFile(copyPath, source)) {
      const std::string reason = frontend::systemFailure("cannot read report copy", copyPath, errno);
      std::fprintf(stderr, "srchtml: warning: %s\n", reason.c_str());
      continue;
    }
    const std::string page = sourceFolder + "/" + pageName(entry.first);
    if (!writeSourcePage(page, entry.second.empty() ? entry.first : entry.second, source, marks[entry.first])) {
      return frontend::fail("srchtml", frontend::systemFailure("cannot write", page, errno));
    }
    ++pages;
  }

  bool written = false;
  if (streamed) {
    written = stream.finish(notInstrumentedPath, outputPath);
  } else {
    appendNotInstrumented(report.get(), notInstrumentedPath);
    written = frontend::saveDocument(report.get(), outputPath);
  }
  if (!written) {
    return frontend::fail("srchtml", frontend::systemFailure("cannot write", outputPath, errno));
  }
  frontend::DocPtr status = frontend::newDocument("SourceHtmlStatus");
  xmlNewProp(xmlDocGetRootElement(status.get()), BAD_CAST "status", BAD_CAST "ok");
  xmlNewProp(xmlDocGetRootElement(status.get()), BAD_CAST "sourcePages", BAD_CAST std::to_string(pages).c_str());
  if (!frontend::saveDocument(status.get(), statusPath)) {
    return frontend::fail("srchtml", frontend::systemFailure("cannot write", statusPath, errno));
  }
  std::printf("srchtml: %d source pages written to %s\n", pages, sourceFolder.c_str());
  return 0;
}
