/*
 * Tests the mxx_xml layer over libxml2 trees: XPath queries from a document or a node,
 * printf-style expression building that keeps pasted values inside their quoted literal, number
 * conversion of attributes, child and sibling lookup by local name, comment lookup, and file and
 * DTD parsing. Each test parses or builds a small document, calls the layer, and checks results
 * through describe and take, which free the returned lists and strings. Query calls that return
 * lists give an empty list rather than null when nothing matches, so callers always free the
 * result.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "mxx_kvmap.h"
#include "mxx_xml.h"
#include "test_files.h"
#include "xml_test_util.h"

#include <libxml/valid.h>

namespace {

using Names = std::vector<std::string>;

// Shared document: both prefixes are declared on the root, and Info 4 sits under an element of the
// other namespace, so a descendant query must still reach it.
const char* const kAnnotation =
    "<ca:CodeAnnotation xmlns:ca='urn:ca' xmlns:ma='urn:ma'>"
    "<ca:DC><ca:Info id='1'/><ca:Info id='2'><ca:Info id='3'/></ca:Info></ca:DC>"
    "<ma:Other><ca:Info id='4'/></ma:Other>"
    "</ca:CodeAnnotation>";

TEST(MxxXmlQuery, PrefixesResolveOnlyFromTheRootElement)
{
    DocPtr doc = parse_xml(kAnnotation);
    // Prefix ca resolves from the root's declarations; matches come in document order, the nested
    // Info 3 and Info 4 under ma:Other included.
    EXPECT_EQ(describe(mxx_xml_doc_query(doc.get(), "//ca:Info")),
              (Names{"ca:Info@1", "ca:Info@2", "ca:Info@3", "ca:Info@4"}));

    DocPtr lower =
        parse_xml("<root xmlns:ma='urn:ma'><x xmlns:ca='urn:ca'><ca:Info id='1'/></x></root>");
    // Here ca is declared only on x, below the root, so the query finds nothing but still returns
    // a list that must be freed.
    list_header* none = mxx_xml_doc_query(lower.get(), "//ca:Info");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(list_length(none), 0);
    list_free(none);
}

TEST(MxxXmlQuery, RelativeQueriesStartAtTheGivenNode)
{
    DocPtr doc = parse_xml("<ad:DB xmlns:ad='urn:ad'>"
                           "<ad:Item id='a'><ad:Info id='i1'/><ad:Info id='i2'/><ad:X><ad:Info "
                           "id='deep'/></ad:X></ad:Item>"
                           "<ad:Item id='b'><ad:Info id='i3'/></ad:Item>"
                           "<ad:Item id='c'/>"
                           "</ad:DB>");
    // Returns the first match or null, as in the empty-document case further down.
    xmlNodePtr item = mxx_xml_doc_query_first(doc.get(), "//ad:Item[@id='a']");
    ASSERT_NE(item, nullptr);
    // The child step stops at direct children, so the Info nested in ad:X is left out.
    EXPECT_EQ(describe(mxx_xml_query(item, "./ad:Info")), (Names{"ad:Info@i1", "ad:Info@i2"}));
    // Item a is the parent of two Info elements yet appears once; Item c has no Info and is
    // absent.
    EXPECT_EQ(describe(mxx_xml_query(xmlDocGetRootElement(doc.get()), ".//ad:Info/..")),
              (Names{"ad:Item@a", "ad:X", "ad:Item@b"}));
    // absolute expressions start from the document whatever the context node
    EXPECT_EQ(describe(mxx_xml_query(item, "/ad:DB/ad:Item[last()]")), (Names{"ad:Item@c"}));
}

TEST(MxxXmlQuery, BadExpressionsGiveEmptyLists)
{
    DocPtr doc = parse_xml(kAnnotation);
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    // Unknown prefix, broken syntax, a number result and a string result each give an empty list.
    // A value pasted by %s outside any quotes stays part of the expression.
    for (const char* expr : {"//zz:Info", "//ca:Info[", "count(//ca:Info)", "'text'"})
        EXPECT_TRUE(describe(mxx_xml_query(root, "%s", expr)).empty()) << expr;
    // A null context node gives an empty list.
    EXPECT_TRUE(describe(mxx_xml_query(NULL, "//ca:Info")).empty());
    // A document without a root element matches nothing.
    xmlDocPtr empty = xmlNewDoc((const xmlChar*)"1.0");
    EXPECT_TRUE(describe(mxx_xml_doc_query(empty, "//*")).empty());
    EXPECT_EQ(mxx_xml_doc_query_first(empty, "//*"), nullptr);
    xmlFreeDoc(empty);
}

TEST(MxxXmlQuery, FirstNodeTextAndAttributeForms)
{
    DocPtr doc = parse_xml("<r><a n='x' v='12'>one<b>two</b></a><a n='y'/></r>");
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    // Text of the first match includes its descendants: "one" plus "two".
    EXPECT_EQ(take(mxx_xml_query_text(root, "//a")), "onetwo");
    EXPECT_EQ(take(mxx_xml_query_text(root, "//none")), "(null)");
    // The trailing arguments fill the format, so the path becomes //a[2].
    EXPECT_EQ(take(mxx_xml_query_attr(root, "n", "//a[%d]", 2)), "y");
    EXPECT_EQ(take(mxx_xml_query_attr(root, "v", "//a[%d]", 2)), "(null)");
    EXPECT_EQ(take(mxx_xml_query_attr(root, "n", "//none")), "(null)");
    EXPECT_EQ(mxx_xml_query_attr_int(root, "v", "//a"), 12);
    // A missing attribute reads as 0.
    EXPECT_EQ(mxx_xml_query_attr_int(root, "v", "//a[2]"), 0);
    EXPECT_EQ(mxx_xml_query_first(root, "//none"), nullptr);
}

TEST(MxxXmlQuery, NumberConversionsOfAttributes)
{
    // 2^32 + 1: the int and long query forms keep the low 32 bits, the getter keeps all
    DocPtr doc = parse_xml("<r><e big='4294967297' neg='-7' oct='017' real='1.5e1' d='2.5' "
                           "nan='NaN' u='18446744073709551615'/></r>");
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    xmlNodePtr e = mxx_xml_first_child(root, "e");
    EXPECT_EQ(mxx_xml_query_attr_int(root, "big", "//e"), 1);
    EXPECT_EQ(mxx_xml_query_attr_long(root, "big", "//e"), 1);
    EXPECT_EQ(mxx_xml_get_attr_long(e, "big"), INT64_C(4294967297));
    EXPECT_EQ(mxx_xml_query_attr_long(root, "neg", "//e"), -7);
    EXPECT_EQ(mxx_xml_query_attr_ulong(root, "u", "//e"), UINT64_MAX);
    // Octal "017" and float notation "1.5e1" both convert to 15.
    EXPECT_EQ(mxx_xml_query_attr_number(root, "oct", "//e"), 15);
    EXPECT_EQ(mxx_xml_query_attr_number(root, "real", "//e"), 15);
    EXPECT_DOUBLE_EQ(mxx_xml_query_attr_double(root, "d", "//e"), 2.5);
    EXPECT_EQ(mxx_xml_query_attr_number(root, "none", "//e"), 0);
    EXPECT_DOUBLE_EQ(mxx_xml_query_attr_double(root, "none", "//e"), 0.0);

    EXPECT_EQ(mxx_xml_get_attr_int(e, "neg"), -7);
    // The _or forms return the default only when the attribute is absent; "NaN" below parses to
    // NaN instead.
    EXPECT_EQ(mxx_xml_get_attr_int_or(e, "none", 42), 42);
    EXPECT_EQ(mxx_xml_get_attr_long_or(e, "none", -3), -3);
    EXPECT_EQ(mxx_xml_get_attr_ulong(e, "u"), UINT64_MAX);
    EXPECT_EQ(mxx_xml_get_attr_ulong_or(e, "none", 9u), 9u);
    EXPECT_DOUBLE_EQ(mxx_xml_get_attr_double(e, "d"), 2.5);
    EXPECT_DOUBLE_EQ(mxx_xml_get_attr_double_or(e, "none", 1.25), 1.25);
    EXPECT_TRUE(std::isnan(mxx_xml_get_attr_double(e, "nan")));
    EXPECT_EQ(mxx_xml_get_attr_number(e, "oct"), 15);
    // a null element has no attributes
    EXPECT_EQ(take(mxx_xml_get_attr(NULL, "d")), "(null)");
    EXPECT_EQ(mxx_xml_get_attr_int_or(NULL, "d", 5), 5);
}

// Values pasted into a quoted literal select exactly the element holding them.
TEST(MxxXmlQuery, QuotesInsideFormattedLiteralsStayText)
{
    // Each name holds a quote kind that could end a literal, one adds a condition if pasted raw;
    // each must still select only its own item.
    const char* names[] = {"plain",        "it's", "say \"hi\"", "both ' and \"",
                           "x' or '1'='1", "'",    "\""};
    // Built through the API so attribute values hold raw quotes; ids run 0 to 6 in names order.
    xmlDocPtr doc = xmlNewDoc((const xmlChar*)"1.0");
    xmlNodePtr root = xmlNewDocNode(doc, NULL, (const xmlChar*)"r", NULL);
    xmlDocSetRootElement(doc, root);
    int i = 0;
    for (const char* n : names) {
        xmlNodePtr item = xmlNewChild(root, NULL, (const xmlChar*)"item", NULL);
        xmlSetProp(item, (const xmlChar*)"name", (const xmlChar*)n);
        xmlSetProp(item, (const xmlChar*)"id", (const xmlChar*)std::to_string(i++).c_str());
    }
    i = 0;
    for (const char* n : names) {
        std::string id = std::to_string(i++);
        EXPECT_EQ(describe(mxx_xml_query(root, "item[@name='%s']", n)), (Names{"item@" + id})) << n;
        EXPECT_EQ(describe(mxx_xml_query(root, "item[@name=\"%s\"]", n)), (Names{"item@" + id}))
            << n;
        EXPECT_EQ(take(mxx_xml_query_attr(root, "id", "//item[@name='%s']", n)), id) << n;
    }
    // text of the format around the value belongs to the same literal
    EXPECT_EQ(describe(mxx_xml_query(root, "item[@name='say %s']", "\"hi\"")), (Names{"item@2"}));
    // A %c conversion inside the literal gives "it's", matching item 1.
    EXPECT_EQ(describe(mxx_xml_query(root, "item[@name='it%cs']", '\'')), (Names{"item@1"}));
    xmlFreeDoc(doc);
}

// Forwards its variable arguments as a va_list; va_end runs before take frees the returned string.
std::string format_xpath(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    char* s = mxx_xml_format_xpath(format, ap);
    va_end(ap);
    return take(s);
}

TEST(MxxXmlQuery, ExpressionFormatting)
{
    EXPECT_EQ(format_xpath("//a[@n=%d]/%s", 7, "b"), "//a[@n=7]/b");
    EXPECT_EQ(format_xpath("//a[@n='%s']", "v"), "//a[@n='v']");
    // A value with an apostrophe moves the literal into double quotes, and the reverse on the next
    // line.
    EXPECT_EQ(format_xpath("//a[@n='%s']", "it's"), "//a[@n=\"it's\"]");
    EXPECT_EQ(format_xpath("//a[@n=\"%s\"]", "a\"b"), "//a[@n='a\"b']");
    // With both quote kinds the literal becomes concat(), split at each apostrophe: 'a', "'",
    // 'b"c'.
    EXPECT_EQ(format_xpath("//a[@n='%s']", "a'b\"c"), "//a[@n=concat('a',\"'\",'b\"c')]");
    EXPECT_EQ(format_xpath("//a[@n='%s']", "'\""), "//a[@n=concat(\"'\",'\"')]");
    // conversions before, inside and after the literal keep their arguments apart
    EXPECT_EQ(
        format_xpath("%s[@n='%*d|%.2f|%ld|%%|%s'][%u]", "//a", 4, 5, 1.5, 123456789012L, "q'", 3u),
        "//a[@n=\"   5|1.50|123456789012|%|q'\"][3]");
    // An empty value keeps the original quotes.
    EXPECT_EQ(format_xpath("//a[@n='%s']", ""), "//a[@n='']");
}

TEST(MxxXmlQuery, ChildrenAndSiblingsByLocalName)
{
    DocPtr doc =
        parse_xml("<ma:S xmlns:ma='urn:ma' xmlns:zz='urn:zz'>"
                  "<ma:Interface/> <ma:Children id='1'/><zz:Children id='2'/><!--c--><Parents/>"
                  "</ma:S>");
    xmlNodePtr s = xmlDocGetRootElement(doc.get());
    // The prefix in the wanted name is ignored; only the local name is compared.
    xmlNodePtr c1 = mxx_xml_first_child(s, "ad:Children");
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(c1, mxx_xml_first_child(s, "Children"));
    EXPECT_EQ(take(mxx_xml_get_attr(c1, "id")), "1");
    EXPECT_EQ(take(mxx_xml_get_attr(mxx_xml_last_child(s, "Children"), "id")), "2");
    EXPECT_EQ(mxx_xml_first_child(s, "Missing"), nullptr);
    EXPECT_EQ(mxx_xml_first_child(NULL, "Children"), nullptr);

    xmlNodePtr iface = mxx_xml_first_child(s, "Interface");
    // A null name accepts any node, here the blank text node after Interface.
    xmlNodePtr text = mxx_xml_next_sibling(iface, NULL);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->type, XML_TEXT_NODE);
    // Skips the blank text node to reach the first Children.
    EXPECT_EQ(mxx_xml_next_sibling(iface, "x:Children"), c1);
    // Walking back from Parents skips the comment and stops at zz:Children.
    EXPECT_EQ(mxx_xml_prev_sibling(mxx_xml_last_child(s, "Parents"), "Children"),
              mxx_xml_last_child(s, "Children"));
    EXPECT_EQ(mxx_xml_prev_sibling(iface, NULL), nullptr);
    // every kind of child node takes part: comments are named "comment"
    EXPECT_EQ(describe(mxx_xml_children(s, "comment")), (Names{"comment"}));
    // Children in both namespaces match by local name.
    EXPECT_EQ(describe(mxx_xml_children(s, "Children")), (Names{"ma:Children@1", "zz:Children@2"}));
    EXPECT_TRUE(describe(mxx_xml_children_or_empty(NULL, "Children")).empty());
    EXPECT_EQ(mxx_xml_parent(c1), s);
}

TEST(MxxXmlQuery, ChildrenMappedThroughAKeyValueMap)
{
    DocPtr doc =
        parse_xml("<r><Ref uid='a'/><Ref/><Ref uid='zz'/><Other uid='b'/><Ref uid='b'/></r>");
    // Keys are compared by content through strcmp, not by pointer.
    mxx_kvmap_t* map = mxx_kvmap_create();
    mxx_kvmap_set_compare(
        map, [](const void* a, const void* b) { return strcmp((const char*)a, (const char*)b); },
        COMPARE_INDUCES_ORDER);
    // Static storage keeps the values valid while the map and list hold their pointers.
    static char va[] = "A", vb[] = "B";
    mxx_kvmap_put(map, (void*)"a", va);
    mxx_kvmap_put(map, (void*)"b", vb);
    // Yields the mapped value of each Ref whose uid is a key: the Ref without uid, uid zz and the
    // Other element are skipped, giving A then B in document order.
    list_header* mapped =
        mxx_xml_children_mapped(xmlDocGetRootElement(doc.get()), "Ref", "uid", map);
    std::vector<std::string> values;
    for (list_iterator* it = list_first(mapped); it; it = it_next_FI(it))
        values.push_back((const char*)it_value_NC(it));
    list_free(mapped);
    EXPECT_EQ(values, (std::vector<std::string>{"A", "B"}));
    // A null parent gives an empty list, not null.
    list_header* none = mxx_xml_children_mapped(NULL, "Ref", "uid", map);
    EXPECT_EQ(list_length(none), 0);
    list_free(none);
    mxx_kvmap_free(map);
}

TEST(MxxXmlQuery, CommentsInFrontOfANode)
{
    struct Case
    {
        const char* xml;
        const char* expected;
    };
    // Comments directly before e are joined with a newline; one blank is trimmed at each end, so "
    // two  " keeps one. An element in between stops the search.
    const Case cases[] = {
        {"<r><!-- a -->\n  <!--b--><e/></r>", "a\nb"},
        {"<r><!--  two  --><e/></r>", " two "},
        {"<r><!--old--><x/><!--new--><e/></r>", "new"},
        {"<r><!--c--><x/><e/></r>", "(null)"},
        {"<r><e/></r>", "(null)"},
    };
    for (const Case& c : cases) {
        DocPtr doc = parse_xml(c.xml);
        xmlNodePtr e = mxx_xml_last_child(xmlDocGetRootElement(doc.get()), "e");
        EXPECT_EQ(take(mxx_xml_comment_before(e)), c.expected) << c.xml;
    }
    EXPECT_EQ(mxx_xml_comment_before(NULL), nullptr);
}

TEST(MxxXmlQuery, NodeTextAndName)
{
    DocPtr doc = parse_xml("<p:r xmlns:p='urn:p'>a<b>b</b></p:r>");
    xmlNodePtr r = xmlDocGetRootElement(doc.get());
    // Text joins descendants, "a" and "b"; the name omits the prefix.
    EXPECT_EQ(take(mxx_xml_node_text(r)), "ab");
    EXPECT_EQ(take(mxx_xml_node_name(r)), "r");
    EXPECT_EQ(mxx_xml_node_text(NULL), nullptr);
    EXPECT_EQ(mxx_xml_node_name(NULL), nullptr);
}

TEST(MxxXmlQuery, ParseFileConvertsThePath)
{
    testsupport::TempDir dir("mxx_xml_");
    std::string sub = dir / "sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    std::string path = sub + "/in.xml";
    FILE* f = fopen(path.c_str(), "w");
    fputs("<root a='1'/>", f);
    fclose(f);

    // Backslashes are accepted as separators: this path opens sub/in.xml.
    std::string windows_style = dir.path() + "\\sub\\in.xml";
    xmlDocPtr doc = mxx_xml_parse_file(windows_style.c_str());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(mxx_xml_get_attr_int(xmlDocGetRootElement(doc), "a"), 1);
    xmlFreeDoc(doc);
    // A missing file or a null path gives null.
    EXPECT_EQ(mxx_xml_parse_file((sub + "/missing.xml").c_str()), nullptr);
    EXPECT_EQ(mxx_xml_parse_file(NULL), nullptr);

    std::string dtd_path = sub + "/in.dtd";
    f = fopen(dtd_path.c_str(), "w");
    fputs("<!ELEMENT root EMPTY>\n<!ATTLIST root a CDATA #IMPLIED>\n", f);
    fclose(f);
    // DTD paths are converted the same way.
    xmlDtdPtr dtd = mxx_xml_parse_dtd((dir.path() + "\\sub\\in.dtd").c_str());
    ASSERT_NE(dtd, nullptr);
    EXPECT_NE(xmlGetDtdElementDesc(dtd, (const xmlChar*)"root"), nullptr);
    xmlFreeDtd(dtd);
    EXPECT_EQ(mxx_xml_parse_dtd((sub + "/missing.dtd").c_str()), nullptr);
}

} // namespace
