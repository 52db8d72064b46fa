// The two attribute readers of PipelineXml: they differ only in an attribute the element does not
// carry but the document's DTD gives a default (the target configuration settings read that
// default, the -codecov files read such an attribute as present and empty).
#include "PipelineXml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <libxml/parser.h>

#include "FileUtil.h"

namespace {

const char* const kDocument =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE Settings [\n"
    "<!ATTLIST Environment cpu CDATA \"x86\">\n"
    "]>\n"
    "<Settings><Environment name=\"MSVC\" empty=\"\" ns:prefixed=\"p\" xmlns:ns=\"urn:n\"/>"
    "</Settings>\n";

TEST(PipelineXmlAttributes, ReadersDifferOnlyInDeclaredDefaults)
{
    const XmlDocPtr document(
        xmlReadMemory(kDocument, static_cast<int>(std::strlen(kDocument)), "s.xml", nullptr, 0));
    ASSERT_TRUE(document);
    xmlNodePtr environment = firstElement(xmlDocGetRootElement(document.get()));
    ASSERT_TRUE(isElementNamed(environment, "Environment"));

    struct Case
    {
        const char* name;
        bool present;
        const char* value;            // readAttribute
        const char* valueWithDefault; // readAttributeWithDefault
    } cases[] = {
        {"name", true, "MSVC", "MSVC"}, {"empty", true, "", ""},    {"prefixed", true, "p", "p"},
        {"cpu", true, "", "x86"},       {"missing", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string value = "old";
        EXPECT_EQ(readAttribute(environment, c.name, value), c.present) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        value = "old";
        EXPECT_EQ(readAttributeWithDefault(environment, c.name, value), c.present) << c.name;
        EXPECT_EQ(value, c.valueWithDefault) << c.name;
    }
}

} // namespace
