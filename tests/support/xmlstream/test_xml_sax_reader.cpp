#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "XmlSaxReader.h"
#include "test_files.h"

namespace {

// Writes each event down as text; refuses or throws at the start tag named stopAt.
class Recorder : public SaxContent
{
public:
    enum class Stop { Never, Refuse, Throw };
    Recorder(Stop stop = Stop::Never, std::string stopAt = {})
        : stop(stop), stopAt(std::move(stopAt))
    {
    }

    bool startElement(const SaxElement& element) override
    {
        const std::string local = reinterpret_cast<const char*>(element.local);
        if (local == stopAt && stop == Stop::Throw)
            throw std::runtime_error("content failure");
        events += "<" + local;
        if (element.uri)
            events += std::string("{") + reinterpret_cast<const char*>(element.uri) + "}";
        std::string_view value;
        if (element.attribute("x", value))
            events += " x=" + std::string(value);
        events += ">";
        return local != stopAt || stop != Stop::Refuse;
    }
    bool endElement() override
    {
        events += "/";
        return true;
    }
    bool characters(std::string_view text, const xmlChar*) override
    {
        events += "'" + std::string(text) + "'";
        return true;
    }
    bool otherNode() override
    {
        events += "#";
        return true;
    }
    bool readsText() const override { return text; }

    std::string events;
    bool text = true;

private:
    Stop stop;
    std::string stopAt;
};

struct Outcome
{
    bool complete;
    std::string events;
    std::string printed;
};

Outcome readAt(const std::string& path, Recorder&& recorder = Recorder())
{
    testing::internal::CaptureStderr();
    const bool complete = readSaxDocument(path, recorder);
    const std::string printed = testing::internal::GetCapturedStderr();
    return Outcome{complete, recorder.events, printed};
}

Outcome readText(const std::string& text, Recorder&& recorder = Recorder())
{
    testsupport::TempDir dir;
    const std::string path = dir.file("in.xml");
    testsupport::writeFile(path, text);
    return readAt(path, std::move(recorder));
}

} // namespace

// What the reading delivers: decoded values, the first attribute of a local name in any
// namespace, text, comments and CDATA; any encoding the declaration or a byte order mark gives.
TEST(XmlSaxReader, DeliversEventsOfPlainDocuments)
{
    const struct Row
    {
        std::string xml;
        std::string events;
    } rows[] = {
        {"<a x=\"&lt;&#46;&#x41;\">t<b/><!--c--><![CDATA[d]]></a>", "<a x=<.A>'t'<b>/##/"},
        {"<?xml version=\"1.0\"?>\n<a xmlns=\"urn:u\" xmlns:p=\"urn:p\" p:x=\"1\" x=\"2\"/>",
         "<a{urn:u} x=1>/"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a x=\"\xe4\"/>", "<a x=\xc3\xa4>/"},
        {std::string("\xff\xfe<\0a\0 \0x\0=\0\"\0\xe4\0\"\0/\0>\0", 22), "<a x=\xc3\xa4>/"},
    };
    for (const Row& row : rows) {
        const Outcome outcome = readText(row.xml);
        EXPECT_TRUE(outcome.complete) << row.xml;
        EXPECT_EQ(outcome.events, row.events) << row.xml;
        EXPECT_EQ(outcome.printed, "") << row.xml;
    }
}

// Anything the reading is not sure of, and anything that does not parse, gives up silently; no
// event reaches the content after a message.
TEST(XmlSaxReader, GivesUpSilently)
{
    const struct Row
    {
        std::string xml;
        std::string events;
    } rows[] = {
        {"", ""},
        {" \n", ""},
        {"<a>", "<a>"},
        {"<a/><b/>", "<a>/"},
        {"<a></b>", "<a>"},
        {"<!DOCTYPE a><a/>", ""},
        {"<!DOCTYPE a [<!ENTITY e \"v\">]><a>&e;</a>", ""},
        {"<!DOCTYPE a [<!ATTLIST a x CDATA \"d\">]><a/>", ""},
        {"<?pi text?><a/>", ""},
        {"<a><p:b/></a>", "<a>"},
        {"<a><b p:x=\"1\"/></a>", "<a>"},
        {"<a xmlns:p=\"\"><b/></a>", ""},
        {"<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><a/>", ""},
        {"<a>\xff</a>", "<a>"},
        {std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xb3\x49\x54\xa8\xb0\x55\x32\x54"
                     "\xd2\xb7\xe3\x02\x00\x6d\x6a\x3d\x0d\x0b\x00\x00\x00",
                     31),
         ""},
    };
    for (const Row& row : rows) {
        const Outcome outcome = readText(row.xml);
        EXPECT_FALSE(outcome.complete) << row.xml;
        EXPECT_EQ(outcome.events, row.events) << row.xml;
        EXPECT_EQ(outcome.printed, "") << row.xml;
    }
}

TEST(XmlSaxReader, FolderAndMissingFileGiveUpSilently)
{
    testsupport::TempDir dir;
    for (const std::string& path : {dir.path(), dir.file("missing.xml")}) {
        const Outcome outcome = readAt(path);
        EXPECT_FALSE(outcome.complete) << path;
        EXPECT_EQ(outcome.events, "") << path;
        EXPECT_EQ(outcome.printed, "") << path;
    }
}

// Content that refuses an event or throws ends the reading there, in the middle of a large
// document as at its start.
TEST(XmlSaxReader, ContentEndsTheReading)
{
    std::string large = "<a>";
    std::string items;
    for (int i = 0; i < 100000; ++i) {
        large += "<b x=\"" + std::to_string(i) + "\"/>";
        items += "<b x=" + std::to_string(i) + ">/";
    }
    large += "<c/><b/></a>";
    const struct Row
    {
        Recorder::Stop stop;
        std::string stopAt;
        std::string events;
    } rows[] = {
        {Recorder::Stop::Refuse, "a", "<a>"},
        {Recorder::Stop::Throw, "a", ""},
        {Recorder::Stop::Refuse, "c", "<a>" + items + "<c>"},
        {Recorder::Stop::Throw, "c", "<a>" + items},
    };
    for (const Row& row : rows) {
        const Outcome outcome = readText(large, Recorder(row.stop, row.stopAt));
        EXPECT_FALSE(outcome.complete) << row.stopAt;
        EXPECT_TRUE(outcome.events == row.events) << row.stopAt;
        EXPECT_EQ(outcome.printed, "") << row.stopAt;
    }
}

// A document larger than the parser's lookup limit (10 MB without the huge option) is read to its
// end, as the tree road reads it.
TEST(XmlSaxReader, ReadsDocumentsBeyondTheLookupLimit)
{
    std::string large = "<a>";
    const int count = 600000;
    for (int i = 0; i < count; ++i)
        large += "<b x=\"" + std::to_string(i) + "\">t</b>\n";
    large += "</a>";
    ASSERT_GT(large.size(), 11u * 1000 * 1000);
    const Outcome outcome = readText(large);
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(outcome.printed, "");
    const std::string last = "<b x=599999>'t'/'\n'/";
    ASSERT_GT(outcome.events.size(), last.size());
    EXPECT_EQ(outcome.events.substr(outcome.events.size() - last.size()), last);
}

// Content that reads no text gets none, blanks or not, and the document still reads through.
TEST(XmlSaxReader, ContentWithoutTextGetsNone)
{
    Recorder recorder;
    recorder.text = false;
    const Outcome outcome = readText("<a>t&#46;<b/>\n <!--c--></a>", std::move(recorder));
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(outcome.events, "<a><b>/#/");
    EXPECT_EQ(outcome.printed, "");
}

// An attribute outside any namespace is found past same-named ones in a namespace, and only
// there; an unprefixed attribute stays outside the default namespace.
TEST(XmlSaxReader, FindsAttributesWithoutNamespace)
{
    class Plain : public SaxContent
    {
    public:
        bool startElement(const SaxElement& element) override
        {
            std::string_view value = "-";
            const bool found = element.attributeWithoutNamespace("x", value);
            events += "<" + std::string(reinterpret_cast<const char*>(element.local)) +
                      (found ? " x=" : " ") + std::string(value) + ">";
            return true;
        }
        bool endElement() override { return true; }
        bool characters(std::string_view, const xmlChar*) override { return true; }
        bool otherNode() override { return true; }
        bool readsText() const override { return false; }
        std::string events;
    };
    const struct Row
    {
        std::string xml;
        std::string events;
    } rows[] = {
        {"<a xmlns:p=\"urn:p\" p:x=\"1\" x=\"&lt;2\"/>", "<a x=<2>"},
        {"<a xmlns:p=\"urn:p\" p:x=\"1\"><b x=\"\"/></a>", "<a -><b x=>"},
        {"<a xmlns=\"urn:d\" x=\"3\"/>", "<a x=3>"},
        {"<a y=\"1\"/>", "<a ->"},
    };
    for (const Row& row : rows) {
        testsupport::TempDir dir;
        const std::string path = dir.file("in.xml");
        testsupport::writeFile(path, row.xml);
        Plain plain;
        EXPECT_TRUE(readSaxDocument(path, plain)) << row.xml;
        EXPECT_EQ(plain.events, row.events) << row.xml;
    }
}

// Blanks the blank-dropping tree parser leaves out, by what follows them.
TEST(XmlSaxReader, DroppedBlanksAreThoseBetweenTags)
{
    const struct Row
    {
        const char* text;
        const char* next;
        bool openHasChild;
        bool dropped;
    } rows[] = {
        {"\n  ", "<b/>", false, true},   {" \t", "</a>", true, true},
        {" ", "</a>", false, false}, // the only content of its element: a text node
        {"  ", "\r\n<b/>", false, true}, {" x ", "<b/>", true, false},
        {"", "<b/>", false, true},       {"\n", "&amp;", true, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(
            isDroppedBlank(row.text, reinterpret_cast<const xmlChar*>(row.next), row.openHasChild),
            row.dropped)
            << '"' << row.text << "\" before " << row.next;
    }
    EXPECT_FALSE(isDroppedBlank(" ", nullptr, true));
}
