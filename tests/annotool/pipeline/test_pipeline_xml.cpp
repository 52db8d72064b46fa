// The two attribute readers of PipelineXml: they differ only in an attribute the element does not
// carry but the document's DTD gives a default (the target configuration settings read that
// default, the -codecov files read such an attribute as present and empty). And the walk over a
// databank's items.
#include "PipelineXml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

// Items of every TestCases list, in order, nothing from beside them; Info children only; a false
// visit stops the walk.
TEST(PipelineXmlItems, WalkVisitsItemsOfEveryListAndStopsOnFalse)
{
    using namespace pipeline;
    const char* const text = "<Root><Definitions><TypeDefinition/></Definitions>"
                             "<TestCases><a><Info uid=\"TC7\"/><Position/><Info uid=\"TC3\"/></a>"
                             "<!-- c --><b/></TestCases><Other><c/></Other>"
                             "<TestCases><d><Info uid=\"TC9x\"/></d></TestCases></Root>";
    const XmlDocPtr document(
        xmlReadMemory(text, static_cast<int>(std::strlen(text)), "a.xml", nullptr, 0));
    ASSERT_TRUE(document);
    xmlNodePtr root = xmlDocGetRootElement(document.get());

    std::string names;
    std::int32_t highest = 0;
    EXPECT_TRUE(forEachItem(root, [&](xmlNodePtr item) {
        names += reinterpret_cast<const char*>(item->name);
        forEachInfo(item, [&](xmlNodePtr info) { names += attributeOrEmpty(info, "uid"); });
        highest = highestItemUid(item, highest);
    }));
    EXPECT_EQ(names, "aTC7TC3bdTC9x");
    EXPECT_EQ(highest, 9);

    std::vector<std::string> visited;
    EXPECT_FALSE(forEachItem(root, [&](xmlNodePtr item) {
        visited.emplace_back(reinterpret_cast<const char*>(item->name));
        return visited.size() < 2;
    }));
    EXPECT_EQ(visited, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(forEachItem(nullptr, [](xmlNodePtr) { return false; }));
}

} // namespace
