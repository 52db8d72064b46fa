// The places of the coverage items, read from the code annotation as a stream or, where that
// road is not sure, with a text reader.
#include "places.h"

#include "FileIO.h"
#include "XmlElements.h"
#include "XmlSaxReader.h"
#include "frontend_common.h"

#include <libxml/xmlreader.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace srchtml {

namespace {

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

} // namespace

bool readPlacesFast(const std::string& path, PlaceMap& places)
{
    PlaceEvents events;
    if (!readSaxDocument(path, events) || !events.collector().sawRoot())
        return false;
    events.collector().finish(places);
    return true;
}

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
        collector.startElement(reinterpret_cast<const char*>(node->name),
                               [node](const char* name) { return attributeOrDefault(node, name); });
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

void reportAnnotationMessages(const std::string& path, const std::string& text, bool reported)
{
    if (reported) {
        frontend::DocPtr doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), path.c_str(),
                                           nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS));
    }
}

} // namespace srchtml
