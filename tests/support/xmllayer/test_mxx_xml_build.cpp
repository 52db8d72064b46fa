/*
 * Checks how the mxx_xml layer builds libxml2 trees while keeping namespace declarations in one
 * place. A prefixed name resolves against the declarations in scope. A prefix that nothing
 * declares gets a placeholder declaration with URI "x" on the new element. Attaching or replacing
 * a subtree rebinds its elements and attributes to a matching declaration on the root, dropping
 * the subtree's own. Other tests cover the printf-style attribute setters and their xmlns rule,
 * text replacement, copying a tree under a new prefix, and sibling and named-position insertion.
 * new_databank supplies the root, and declaring_elements counts declarations to show none are
 * duplicated.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "mxx_xml.h"
#include "xml_test_util.h"

namespace {

// The dumps show this URI on the root, which tells it apart from the placeholder "x".
const char* const kUri = "urn:x-test:AnalysisDatabank";

// A document whose root ad:DB declares ad with kUri, built through the layer.
xmlDocPtr new_databank()
{
    xmlDocPtr doc = xmlNewDoc((const xmlChar*)"1.0");
    // Made before xmlns:ad is set, the root first carries a placeholder, which the set_attr call
    // then replaces.
    xmlNodePtr root = mxx_xml_new_doc_node(doc, NULL, "ad:DB", NULL);
    mxx_xml_set_attr(root, "xmlns:ad", "%s", kUri);
    xmlDocSetRootElement(doc, root);
    return doc;
}

// Every element below node (node included) that declares a namespace itself.
int declaring_elements(xmlNodePtr node)
{
    // A node counts once if it holds any nsDef, however many declarations that is. Non-element
    // nodes never count.
    int n = node->type == XML_ELEMENT_NODE && node->nsDef ? 1 : 0;
    for (xmlNodePtr c = node->children; c; c = c->next)
        n += declaring_elements(c);
    return n;
}

TEST(MxxXmlBuild, RootDeclarationIsSharedByPrefixedChildren)
{
    xmlDocPtr doc = xmlNewDoc((const xmlChar*)"1.0");
    xmlNodePtr root = mxx_xml_new_doc_node(doc, NULL, "ad:AnalysisDatabank", NULL);
    // Before the root declares ad, the layer gives it a placeholder declaration with URI "x".
    EXPECT_EQ(dump(root), "<ad:AnalysisDatabank xmlns:ad=\"x\"/>");
    // Setting xmlns:ad on the element holding the declaration replaces the placeholder URI instead
    // of adding a second declaration.
    mxx_xml_set_attr(root, "xmlns:ad", "%s", kUri);
    xmlDocSetRootElement(doc, root);
    xmlNodePtr data = mxx_xml_new_child(root, NULL, "ad:Data", NULL);
    // The text is stored as content, so "<" and ">" come out escaped.
    xmlNodePtr item = mxx_xml_new_child(data, NULL, "ad:Item", "t<1>");
    // An unprefixed name gets no namespace.
    mxx_xml_new_child(item, NULL, "Plain", NULL);
    EXPECT_EQ(dump(root), std::string("<ad:AnalysisDatabank xmlns:ad=\"") + kUri +
                              "\"><ad:Data><ad:Item>t&lt;1&gt;<Plain/></ad:Item></ad:Data>"
                              "</ad:AnalysisDatabank>");
    // Pointer equality shows the child reuses the root's declaration object.
    EXPECT_EQ(item->ns, root->nsDef);
    xmlFreeDoc(doc);
}

TEST(MxxXmlBuild, UnknownPrefixGetsAPlaceholderDeclaration)
{
    xmlDocPtr doc = new_databank();
    xmlNodePtr root = xmlDocGetRootElement(doc);
    xmlNodePtr inner = mxx_xml_new_child(root, NULL, "zz:Inner", NULL);
    mxx_xml_new_child(inner, NULL, "zz:Leaf", NULL);
    // zz:Leaf finds Inner's placeholder and ad:Leaf finds the root's, so neither declares
    // anything.
    mxx_xml_new_child(inner, NULL, "ad:Leaf", NULL);
    EXPECT_EQ(dump(inner), "<zz:Inner xmlns:zz=\"x\"><zz:Leaf/><ad:Leaf/></zz:Inner>");
    // an explicit namespace keeps the name as given
    xmlNodePtr raw = mxx_xml_new_child(root, root->nsDef, "Raw", NULL);
    EXPECT_EQ(dump(raw), "<ad:Raw/>");
    // Without a parent there is no scope, so the prefix gets the placeholder on the node itself.
    xmlNodePtr free_node = mxx_xml_new_node(NULL, "p:Free");
    EXPECT_EQ(dump(free_node), "<p:Free xmlns:p=\"x\"/>");
    xmlFreeNode(free_node);
    xmlNodePtr unprefixed = mxx_xml_new_node(NULL, "Free");
    EXPECT_EQ(dump(unprefixed), "<Free/>");
    xmlFreeNode(unprefixed);
    xmlFreeDoc(doc);
}

TEST(MxxXmlBuild, ReplacedSubtreeJoinsTheRootDeclaration)
{
    // The second pass puts a comment before the root, so the root element is not the document's
    // first child.
    for (bool comment_first : {false, true}) {
        xmlDocPtr doc = new_databank();
        xmlNodePtr root = xmlDocGetRootElement(doc);
        if (comment_first)
            xmlAddPrevSibling(root, xmlNewDocComment(doc, (const xmlChar*)"generated"));
        xmlNodePtr ss = mxx_xml_new_child(root, NULL, "ad:SubSystem", NULL);
        xmlNodePtr old = mxx_xml_new_child(ss, NULL, "ad:TestCases", NULL);
        mxx_xml_new_child(old, NULL, "ad:Item", NULL);

        // Built detached, refs carries its own placeholder for ad until it is placed.
        xmlNodePtr refs = mxx_xml_new_node(NULL, "ad:TestCaseRefs");
        for (const char* uid : {"TC1", "TC2"}) {
            xmlNodePtr ref = mxx_xml_new_child(refs, NULL, "ad:TestCaseRef", NULL);
            mxx_xml_set_attr(ref, "uid", "%s", uid);
        }
        // The replaced node comes back detached, and the caller frees it.
        EXPECT_EQ(mxx_xml_replace_node(old, refs), old);
        EXPECT_EQ(old->parent, nullptr);
        xmlFreeNode(old);

        // A single declaring element means refs' placeholder was dropped when refs joined the
        // tree.
        EXPECT_EQ(declaring_elements(root), 1) << comment_first;
        EXPECT_EQ(dump(ss), "<ad:SubSystem><ad:TestCaseRefs><ad:TestCaseRef uid=\"TC1\"/>"
                            "<ad:TestCaseRef uid=\"TC2\"/></ad:TestCaseRefs></ad:SubSystem>")
            << comment_first;
        for (xmlNodePtr r = refs->children; r; r = r->next)
            EXPECT_EQ(r->ns, root->nsDef);
        xmlFreeDoc(doc);
    }
}

TEST(MxxXmlBuild, ReconciliationMovesNamespacedAttributesToo)
{
    xmlDocPtr doc = new_databank();
    xmlNodePtr root = xmlDocGetRootElement(doc);
    // The source declares ad with "x" and prefixes both elements and attributes.
    DocPtr src = parse_xml(
        "<ad:X xmlns:ad='x' ad:a='1'><ad:Y ad:b='2'/><other:Z xmlns:other='urn:o'/></ad:X>");
    xmlNodePtr copy = xmlDocCopyNode(xmlDocGetRootElement(src.get()), doc, 1);
    // The deep copy belongs to doc, so the source can be freed before the copy is attached.
    src.reset();
    mxx_xml_add_child(root, copy);
    EXPECT_EQ(dump(copy),
              "<ad:X ad:a=\"1\"><ad:Y ad:b=\"2\"/><ad:Z xmlns:other=\"urn:o\"/></ad:X>");
    // Attributes are rebound too, not only elements.
    EXPECT_EQ(copy->properties->ns, root->nsDef);
    xmlFreeDoc(doc);
}

TEST(MxxXmlBuild, SubtreeWithAPrefixUnknownToTheScopeKeepsItsDeclaration)
{
    xmlDocPtr doc = new_databank();
    xmlNodePtr root = xmlDocGetRootElement(doc);
    xmlNodePtr node = mxx_xml_new_node(NULL, "q:Top");
    mxx_xml_new_child(node, NULL, "q:Sub", NULL);
    // No declaration of q is in scope at the root, so the subtree keeps its placeholder.
    mxx_xml_add_child(root, node);
    EXPECT_EQ(dump(node), "<q:Top xmlns:q=\"x\"><q:Sub/></q:Top>");
    xmlFreeDoc(doc);
}

TEST(MxxXmlBuild, NamespaceAttributeRuleAndAttributeSetters)
{
    xmlDocPtr doc = new_databank();
    xmlNodePtr root = xmlDocGetRootElement(doc);
    xmlNodePtr e = mxx_xml_new_child(root, NULL, "ad:E", NULL);

    mxx_xml_set_attr(e, "xmlns:foo", "%s", "urn:foo"); // e does not declare foo: nothing
    EXPECT_EQ(dump(e), "<ad:E/>");
    mxx_xml_set_attr(e, "xmlns:ad", "%s", "urn:other"); // declared on the root, not on e
    EXPECT_EQ(dump(root).find("urn:other"), std::string::npos);

    // Overwriting "first" later keeps it in its original place, ahead of "second".
    mxx_xml_set_attr(e, "first", "%d-%s", 1, "a");
    mxx_xml_set_attr(e, "second", "%s", "b");
    mxx_xml_set_attr(e, "first", "%s", "again");
    // A NULL format sets nothing.
    mxx_xml_set_attr(e, "ignored", NULL);
    // "100%" arrives as an argument, so its percent sign is kept.
    mxx_xml_set_attr_string(e, "str", "%s", "100%");
    // The raw form stores the value as given, here the literal "%d", and returns non-null. For an
    // xmlns: name it stores nothing and returns nullptr.
    EXPECT_NE(mxx_xml_set_attr_raw(e, "raw", "%d"), nullptr);
    EXPECT_EQ(mxx_xml_set_attr_raw(e, "xmlns:none", "v"), nullptr);
    // The separator "," joins to "1,2". A NULL separator appends directly, giving "1,23". A NULL
    // format leaves the value as it was.
    mxx_xml_append_attr(e, "list", ",", "%d", 1);
    mxx_xml_append_attr(e, "list", ",", "%d", 2);
    mxx_xml_append_attr(e, "list", NULL, "%d", 3);
    mxx_xml_append_attr(e, "list", ",", NULL);
    // Each width is checked at its extreme: INT_MIN, INT64_MIN and UINT64_MAX must print in full.
    mxx_xml_set_attr_int(e, "i", -2147483647 - 1);
    mxx_xml_set_attr_long(e, "l", INT64_MIN);
    mxx_xml_set_attr_ulong(e, "u", UINT64_MAX);
    mxx_xml_set_attr_int_text(e, "t", -5);
    EXPECT_EQ(dump(e), "<ad:E first=\"again\" second=\"b\" str=\"100%\" raw=\"%d\" list=\"1,23\" "
                       "i=\"-2147483648\" l=\"-9223372036854775808\" u=\"18446744073709551615\" "
                       "t=\"-5\"/>");

    mxx_xml_set_attr_double(e, "d", 2.5);
    EXPECT_DOUBLE_EQ(mxx_xml_get_attr_double(e, "d"), 2.5);
    // Negative infinity is stored as "-Inf".
    mxx_xml_set_attr_double(e, "d", -1.0 / 0.0);
    EXPECT_EQ(take(mxx_xml_get_attr(e, "d")), "-Inf");

    xmlNodePtr target = mxx_xml_new_child(root, NULL, "ad:T", NULL);
    // A missing source attribute copies nothing, and renaming a missing attribute does nothing, so
    // only "renamed" remains.
    mxx_xml_copy_attr(e, "second", target, "copied");
    mxx_xml_copy_attr(e, "missing", target, "nothing");
    mxx_xml_rename_attr(target, "copied", "renamed");
    mxx_xml_rename_attr(target, "missing", "x");
    EXPECT_EQ(dump(target), "<ad:T renamed=\"b\"/>");
    // Removal returns 0 when the attribute existed and -1 once it is gone.
    EXPECT_EQ(mxx_xml_remove_attr(target, "renamed"), 0);
    EXPECT_EQ(mxx_xml_remove_attr(target, "renamed"), -1);
    xmlFreeDoc(doc);
}

TEST(MxxXmlBuild, NamespaceRuleReplacesAnOwnDeclaration)
{
    xmlNodePtr n = mxx_xml_new_node(NULL, "ad:Top");
    mxx_xml_set_attr(n, "xmlns:ad", "%s", kUri);
    EXPECT_EQ(dump(n), std::string("<ad:Top xmlns:ad=\"") + kUri + "\"/>");
    // On the node's own declaration the xmlns rule replaces the URI. Appending "/more" with no
    // separator therefore leaves "/more" alone.
    mxx_xml_append_attr(n, "xmlns:ad", NULL, "%s", "/more");
    EXPECT_EQ(dump(n), std::string("<ad:Top xmlns:ad=\"/more\"/>"));
    xmlFreeNode(n);
}

TEST(MxxXmlBuild, SetTextEscapesAndReplacesContent)
{
    xmlDocPtr doc = new_databank();
    xmlNodePtr root = xmlDocGetRootElement(doc);
    xmlNodePtr e = mxx_xml_new_child(root, NULL, "ad:E", "old");
    mxx_xml_new_child(e, NULL, "ad:Child", NULL);
    // The formatted text replaces all children, the child element included. "&amp;" passed as an
    // argument is kept literally, not decoded.
    mxx_xml_set_text(e, "%s & %d < %s", "a", 1, "&amp;");
    EXPECT_EQ(take(mxx_xml_node_text(e)), "a & 1 < &amp;");
    EXPECT_EQ(e->children, e->last); // the child element is gone
    // A NULL format leaves the content as it was.
    mxx_xml_set_text(e, NULL);
    EXPECT_EQ(take(mxx_xml_node_text(e)), "a & 1 < &amp;");
    xmlFreeDoc(doc);
}

TEST(MxxXmlBuild, CopyTreeKeepsStructureAndAttributesUnderTheNewPrefix)
{
    DocPtr src = parse_xml("<ma:Children xmlns:ma='urn:ma' xmlns:o='urn:o'>text"
                           "<ma:SubsystemRef refID='ss2' o:extra='e'>inner</ma:SubsystemRef>"
                           "<!--note--><Plain a='1'/></ma:Children>");
    xmlDocPtr doc = new_databank();
    xmlNodePtr root = xmlDocGetRootElement(doc);
    // Copying renames every element under "ad", drops text nodes and turns the comment into an
    // ad:comment element. Attribute prefixes are stripped, so o:extra becomes extra.
    xmlNodePtr copy = mxx_xml_copy_tree(xmlDocGetRootElement(src.get()), root, "ad");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dump(copy), "<ad:Children><ad:SubsystemRef refID=\"ss2\" extra=\"e\"/>"
                          "<ad:comment/><ad:Plain a=\"1\"/></ad:Children>");
    // Attached under root, the copy reuses the root's declaration.
    EXPECT_EQ(declaring_elements(root), 1);

    // without a parent: free-standing, the prefix declared with the placeholder URI
    xmlNodePtr loose = mxx_xml_copy_tree(xmlDocGetRootElement(src.get()), NULL, "ad");
    EXPECT_EQ(dump(loose),
              "<ad:Children xmlns:ad=\"x\"><ad:SubsystemRef refID=\"ss2\" extra=\"e\"/>"
              "<ad:comment/><ad:Plain a=\"1\"/></ad:Children>");
    xmlFreeNode(loose);

    // without a prefix: local names only
    xmlNodePtr bare = mxx_xml_copy_tree(xmlDocGetRootElement(src.get()), NULL, NULL);
    EXPECT_EQ(dump(bare), "<Children><SubsystemRef refID=\"ss2\" extra=\"e\"/><comment/>"
                          "<Plain a=\"1\"/></Children>");
    xmlFreeNode(bare);

    // A NULL source or a non-element source gives nullptr.
    EXPECT_EQ(mxx_xml_copy_tree(NULL, root, "ad"), nullptr);
    xmlNodePtr text = xmlDocGetRootElement(src.get())->children;
    ASSERT_EQ(text->type, XML_TEXT_NODE);
    EXPECT_EQ(mxx_xml_copy_tree(text, root, "ad"), nullptr);
    xmlFreeDoc(doc);
}

// Collects local names, without prefixes, in document order.
std::vector<std::string> child_names(xmlNodePtr parent)
{
    std::vector<std::string> out;
    for (xmlNodePtr c = parent->children; c; c = c->next)
        out.push_back((const char*)c->name);
    return out;
}

TEST(MxxXmlBuild, SiblingsAndInsertionPlaces)
{
    using Names = std::vector<std::string>;
    xmlDocPtr doc = new_databank();
    xmlNodePtr root = xmlDocGetRootElement(doc);
    xmlNodePtr a = mxx_xml_new_child(root, NULL, "ad:A", NULL);
    // The new sibling is bound to the root's declaration.
    xmlNodePtr after_a = mxx_xml_new_sibling_after(a, NULL, "ad:AfterA", NULL);
    // Added directly through libxml2 and unprefixed, as a fixed last child for the insertions
    // below.
    xmlAddChild(root, xmlNewDocNode(doc, NULL, (const xmlChar*)"Further", NULL));
    EXPECT_EQ(child_names(root), (Names{"A", "AfterA", "Further"}));
    EXPECT_EQ(after_a->ns, root->nsDef);

    mxx_xml_new_sibling_before(a, NULL, "ad:First", NULL);
    mxx_xml_new_sibling_after(a, NULL, "ad:Mid", NULL);
    EXPECT_EQ(child_names(root), (Names{"First", "A", "Mid", "AfterA", "Further"}));

    // The arguments name the child to follow, then the child to precede. When both exist, the one
    // to precede decides, so B1 lands just before Further, not just after A.
    mxx_xml_insert_child(root, "A", "Further", NULL, "ad:B1", NULL); // before wins
    // When the child to precede is missing, the node follows "Mid".
    mxx_xml_insert_child(root, "Mid", "Missing", NULL, "ad:B2", NULL);
    mxx_xml_insert_child(root, "Further", NULL, NULL, "ad:B3", NULL); // behind the last child
    // With neither child found, or both names NULL, the node goes to the end.
    mxx_xml_insert_child(root, "Missing", "Missing", NULL, "ad:B4", NULL);
    mxx_xml_insert_child(root, NULL, NULL, NULL, "ad:B5", NULL);
    EXPECT_EQ(child_names(root),
              (Names{"First", "A", "Mid", "B2", "AfterA", "B1", "Further", "B3", "B4", "B5"}));
    // None of the inserted nodes declared a namespace.
    EXPECT_EQ(declaring_elements(root), 1);

    // Removing a leaves nine children; a NULL node is ignored.
    mxx_xml_remove_node(a);
    mxx_xml_remove_node(NULL);
    EXPECT_EQ(child_names(root).size(), 9u);
    xmlFreeDoc(doc);
}

} // namespace
