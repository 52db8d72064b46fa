// Saving the databank: goalgen writes its documents itself, and the bytes must be those of
// libxml2's indented writer, for the documents it writes itself and for those it hands over.
#include "goal_definition_internal.h"
#include "support_goalgen.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstdio>
#include <string>

#include "test_files.h"
#include "test_process.h"

using namespace goalgen_test;

namespace {

// Saves through goalgen's own writer into an anonymous temporary stream and returns the text it
// holds; a nonzero status from gd_save_document fails the test, yet the text is still returned for
// the comparison.
std::string saved(xmlDocPtr doc)
{
    FILE* stream = std::tmpfile();
    EXPECT_EQ(gd_save_document(stream, doc), 0);
    return testsupport::takeStreamText(stream);
}

// The reference bytes: xmlDocFormatDump with formatting on returns the number of bytes written, or
// -1 on failure, hence the check against 0.
std::string libxml2_saved(xmlDocPtr doc)
{
    FILE* stream = std::tmpfile();
    EXPECT_GE(xmlDocFormatDump(stream, doc, 1), 0);
    return testsupport::takeStreamText(stream);
}

// XML_PARSE_NOBLANKS drops whitespace-only text between elements, so both writers choose the
// indentation themselves; the other two flags keep parse diagnostics quiet. Malformed input yields
// null, which both callers assert against.
xmlDocPtr parse(const std::string& xml)
{
    return xmlReadMemory(xml.data(), (int)xml.size(), "case.xml", nullptr,
                         XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

// Nests depth elements, each inside the previous; close is prepended each round so the end tags
// come out innermost first, e.g. depth 2 gives <e0 n="0"><e1 n="1"><leaf/></e1></e0>.
std::string nested(int depth)
{
    std::string open, close;
    for (int i = 0; i < depth; i++) {
        open += "<e" + std::to_string(i) + " n=\"" + std::to_string(i) + "\">";
        close = "</e" + std::to_string(i) + ">" + close;
    }
    return open + "<leaf/>" + close;
}

TEST(SaveDocument, SameBytesAsLibxml2)
{
    // Three namespace declarations on the root, a prefixed attribute, and children in both the
    // prefixed and the default namespace.
    const std::string rich =
        "<a:r xmlns:a=\"urn:a\" xmlns=\"urn:d\" xmlns:b=\"urn:b\"><a:x k=\"1\" b:p=\"2\"/>"
        "<y><z/><a:z/></y><w/></a:r>";
    struct
    {
        const char* name;
        std::string xml;
    } cases[] = {
        {"root only", "<r/>"},
        {"prefixes, default namespace, prefixed attribute", rich},
        {"escapes", "<r v=\"&lt;&gt;&amp;&quot;'&#9;&#10;&#13;x\" e=\"\" s=\" a  b \"/>"},
        {"beyond ASCII", "<r v=\"\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e a&lt;\xc3\xa9\" "
                         "w=\"x\xc3\xa9\"><c \xc3\xa9=\"1\"/></r>"},
        {"indentation stops at 30 levels", "<r>" + nested(34) + "</r>"},
        // handed to libxml2's writer
        {"text", "<r><x>t</x><y/></r>"},
        {"comment and processing instruction", "<r><!--c--><x/><?p d?></r>"},
        {"CDATA", "<r><x><![CDATA[a<b]]></x></r>"},
        {"encoding declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r v=\"\xe9\"/>"},
        {"standalone", "<?xml version=\"1.0\" standalone=\"yes\"?><r/>"},
        {"document type", "<!DOCTYPE r [<!ENTITY e \"x\">]><r v=\"a&e;b\"/>"},
        {"quote in a namespace", "<r xmlns:q='urn:\"q\"'><q:x/></r>"},
        {"comment beside the root", "<!--c--><r/>"},
    };
    // Each case is parsed once and the same tree goes to both writers, so a difference can only
    // come from saving; the trace names the failing case. In the indentation case, nested(34)
    // inside r gives 36 element levels, past the depth the name speaks of.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xmlDocPtr doc = parse(c.xml);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(saved(doc), libxml2_saved(doc));
        xmlFreeDoc(doc);
    }
}

TEST(SaveDocument, AddedAttributesAreOrdinaryAttributes)
{
    // Values up to 15 bytes are kept inside the text node; the document must save, read,
    // replace and free them like any other.
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, BAD_CAST "r", nullptr);
    xmlDocSetRootElement(doc, root);
    // Sizes are 0, 1, 7, 15, 16 and 40 bytes, straddling the 15-byte limit, and the last value
    // holds characters the writer must escape.
    const std::string values[] = {"",
                                  "1",
                                  "seven77",
                                  std::string(15, 'f'),
                                  std::string(16, 's'),
                                  "a<b & \"c\"\n" + std::string(30, 'l')};
    int n = 0;
    for (const std::string& value : values) {
        SCOPED_TRACE(value.size());
        xmlNodePtr element = xmlNewChild(root, nullptr, BAD_CAST "e", nullptr);
        // Names run v0 to v5, one attribute on each new element e.
        std::string name = "v" + std::to_string(n++);
        gd_add_attr(element, name.c_str(), value.c_str());
        xmlChar* read = xmlGetProp(element, BAD_CAST name.c_str());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(std::string((const char*)read), value);
        xmlFree(read);
        EXPECT_STREQ(gd_attr_text_NC(element, name.c_str()), value.c_str());
    }
    EXPECT_EQ(saved(doc), libxml2_saved(doc));
    // Each element carries exactly one attribute, so properties->name is the one added above;
    // xmlSetProp then replaces its value through libxml2 itself.
    for (xmlNodePtr element = root->children; element; element = element->next)
        xmlSetProp(element, element->properties->name, BAD_CAST "replaced");
    EXPECT_EQ(saved(doc), libxml2_saved(doc));
    // The first child holds v0; a name never added reads back as null.
    EXPECT_STREQ(gd_attr_text_NC(root->children, "v0"), "replaced");
    EXPECT_EQ(gd_attr_text_NC(root->children, "absent"), nullptr);
    xmlFreeDoc(doc);
}

TEST(SaveDocument, NumbersAreWrittenAsPrintfDoes)
{
    for (int number : {0, 7, -7, 10, -10, 123456789, INT_MAX, INT_MIN}) {
        // digits fits the longest result, INT_MIN's eleven characters, plus the terminator.
        char expected[16], digits[12];
        std::snprintf(expected, sizeof expected, "%d", number);
        // The return value is the count of characters written, e.g. 3 for -10.
        EXPECT_EQ(gd_int_text(digits, number), std::string(expected).size());
        EXPECT_STREQ(digits, expected);
    }
}

TEST(SaveDocument, UnitDatabankIsLibxml2sIndentedForm)
{
    // The whole run: reading the saved databank back and writing it with libxml2 gives the same
    // bytes (the unit has escaped attribute values and shared items).
    testsupport::TempDir dir;
    testsupport::ProcessResult run =
        testsupport::runProcess(goalgen_arguments(dir.path(), test_data("cases/unit/AnnoInfo.xml"),
                                                  test_data("cases/unit/ModelAnalysis.xml"), "1",
                                                  test_data("cases/unit/AnnotatedCode.c")),
                                {"", dir.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string text = testsupport::readFile(dir.file("AnaDBDesc.xml"));
    // Parsing without blanks and dumping again reproduces the file only if goalgen already wrote
    // it in libxml2's indented form.
    xmlDocPtr doc = parse(text);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(libxml2_saved(doc), text);
    xmlFreeDoc(doc);
}

} // namespace
