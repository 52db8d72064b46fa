// goalgen reads the code annotation as a stream, and as a tree when the file holds what only the
// tree reads exactly (a document type declaration among them). Over a table of annotations both
// reads must give the same three outputs, byte for byte, and the databank, written without a
// tree of its items, must be what libxml2's indented writer makes of it.
#include "support_goalgen.h"
#include "test_files.h"
#include "test_process.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <string>
#include <vector>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// One annotation of the table; its name labels failures through SCOPED_TRACE.
struct AnnotationCase
{
    const char* name;
    std::string root_attributes; // beside the declaration of ca
    std::string body;            // the items below TestCases
};

// Builds one item: the kind element holds an Info with functions and then inside, and after
// follows the Info within the kind element. An empty functions string gives an Info without any
// tlFunction, e.g. item("Div", "uid=\"TC2\"", "") yields <ca:Div><ca:Info
// uid="TC2"></ca:Info></ca:Div>.
std::string item(const std::string& kind, const std::string& info_attributes,
                 const std::string& functions = "<ca:tlFunction name=\"step\"/>",
                 const std::string& kind_attributes = "", const std::string& inside = "",
                 const std::string& after = "")
{
    return "<ca:" + kind + kind_attributes + "><ca:Info " + info_attributes + ">" + functions +
           inside + "</ca:Info>" + after + "</ca:" + kind + ">\n";
}

// One item of each of the eight kinds. The RelOp carries an unprefixed tlBlock and the DC an empty
// function name. The STM has statements both directly after Info and nested inside an unrelated
// element x.
const std::string all_kinds =
    item("RelOp", "uid=\"TC1\" srcFile=\"u.c\" lineNr=\"3\" expr=\"x &lt; 1\" obsName=\"o1\"",
         "<ca:tlFunction name=\"step\"/>", " relation=\"&lt;\"",
         "<tlBlock kind=\"function\" path=\"step\"/>") +
    item("Div", "uid=\"TC2\" obsName=\"o2\"", "<ca:tlFunction name=\"init\"/>",
         " surround_uid=\"TC1\"") +
    item("Cast", "uid=\"TC3\" obsName=\"o3\"", "<ca:tlFunction name=\"step\"/>",
         " srcTypeName=\"uint8\" destTypeName=\"int8\"") +
    item("DC", "uid=\"TC4\" obsName=\"o4\"", "<ca:tlFunction name=\"\"/>") +
    item("CC", "uid=\"TC5\" obsName=\"o5\"", "<ca:tlFunction name=\"step\"/>",
         " surround_uid=\"TC4\"") +
    item("STM", "uid=\"TC6\" obsName=\"o6\"", "<ca:tlFunction name=\"step\"/>", "", "",
         "<ca:Statement/><x><ca:Statement/></x>") +
    item("FC", "uid=\"TC7\" obsName=\"o7\"", "<ca:tlFunction name=\"init\"/>") +
    item("SC", "uid=\"TC8\" obsName=\"o8\"", "<ca:tlFunction name=\"step\"/>");

// The repeated-uid case adds second and third occurrences of TC2, a TC1 with two init functions,
// an Info without tlFunction, and uids with a leading zero or a doubled prefix. The last case has
// no items at all.
const std::vector<AnnotationCase> cases = {
    {"every kind", "", all_kinds},
    {"repeated uids and their sharing", "",
     all_kinds + item("Div", "uid=\"TC2\" obsName=\"p2\"") +
         item("Div", "uid=\"TC2\" obsName=\"q2\"", "") +
         item("RelOp", "uid=\"TC1\" obsName=\"p1\"",
              "<ca:tlFunction name=\"init\"/><ca:tlFunction name=\"init\"/>") +
         item("Div", "uid=\"TC02\" obsName=\"r2\"") + item("Div", "uid=\"TCTC9\" obsName=\"r9\"") +
         item("Div", "uid=\"TC9\" obsName=\"s9\"", "<ca:tlFunction name=\"init\"/>")},
    {"attributes in other namespaces", " xmlns:x=\"urn:x\"",
     item("Div", "x:uid=\"TC50\" uid=\"TC1\" obsName=\"o\" x:expr=\"first\" expr=\"second\"",
          "<ca:tlFunction x:name=\"init\"/><ca:tlFunction name=\"step\" x:name=\"q\"/>") +
         item("Cast", "uid=\"TC2\" obsName=\"o\"", "<ca:tlFunction name=\"step\"/>",
              " x:srcTypeName=\"int8\" destTypeName=\"uint8\"",
              "<x:tlBlock kind=\"a\"/><tlBlock x:kind=\"b\"/>")},
    {"escapes and text beyond ASCII", "",
     item("Div",
          "uid=\"TC1\" obsName=\"o\" expr=\"\xC3\xA9 \xE4\xB8\xAD &quot;q&quot; &amp; &gt; &#9; "
          "&#10; &#13; a\tb\"",
          "<ca:tlFunction name=\"step\"/>", " surround_uid=\"&lt;&amp;&gt;\"",
          "<tlBlock kind=\"&#xE9;\" path=\"a/b&amp;c\"/>")},
    {"nested items and statements", "",
     "<ca:STM><ca:Info uid=\"TC1\" obsName=\"o\"><ca:tlFunction "
     "name=\"step\"/><ca:Statement/></ca:Info>"
     "<ca:STM><ca:Info uid=\"TC2\" obsName=\"p\"><ca:tlFunction "
     "name=\"step\"/></ca:Info><ca:Statement/></ca:STM>"
     "<ca:Info uid=\"TC3\" obsName=\"q\"><ca:tlFunction name=\"init\"/></ca:Info></ca:STM>\n"
     "<ca:Div><x><ca:Info uid=\"TC4\" obsName=\"o\"><ca:tlFunction "
     "name=\"step\"/></ca:Info></x></ca:Div>\n"
     "<ca:Div><ca:Info uid=\"TC5\" obsName=\"o\"><x><ca:tlFunction "
     "name=\"step\"/></x><![CDATA[t]]><!-- c -->"
     "<tlBlock/></ca:Info></ca:Div>\n"},
    {"kind elements under other prefixes", " xmlns:z=\"urn:x-goalcov:coverage\"",
     "<z:Div><z:Info uid=\"TC1\" obsName=\"o\"><ca:tlFunction name=\"step\"/></z:Info></z:Div>\n"
     "<ca:Div xmlns:ca=\"urn:other\"><ca:Info uid=\"TC2\" obsName=\"o\"><ca:tlFunction "
     "name=\"step\"/></ca:Info></ca:Div>\n"},
    {"no items", "", ""},
};

// Shared by every case: int8 is defined twice, the second time without upper, and one
// TypeDefinition has no attributes.
const std::string types =
    "<Definitions><ca:TypeDefinition name=\"uint8\" lower=\"0\" upper=\"255\"/>"
    "<ca:TypeDefinition name=\"int8\" lower=\"-128\" upper=\"127\"/><ca:TypeDefinition "
    "name=\"int8\" lower=\"5\"/>"
    "<ca:TypeDefinition/></Definitions>\n";

// The DOCTYPE is the only difference between the two reads of one case; root_attributes land right
// after the declaration of ca.
std::string annotation(const AnnotationCase& c, bool with_document_type)
{
    return std::string("<?xml version=\"1.0\"?>\n") +
           (with_document_type ? "<!DOCTYPE ca:CodeAnnotation>\n" : "") +
           "<ca:CodeAnnotation xmlns:ca=\"urn:x-goalcov:coverage\"" + c.root_attributes + ">\n" +
           types + "<TestCases>\n" + c.body + "</TestCases></ca:CodeAnnotation>\n";
}

// Covers a parent with an empty stepFct and a child reference, a subsystem without id and one
// without stepFct; step and init are the two step functions.
const std::string model =
    "<?xml version=\"1.0\"?>\n"
    "<ma:ModelAnalysis xmlns:ma=\"urn:x-goalcov:coverage/CodeGeneration\">"
    "<ma:Subsystem id=\"ss1\" stepFct=\"\"><ma:Children><ma:SubsystemRef refID=\"ss2\"/>"
    "</ma:Children></ma:Subsystem>"
    "<ma:Subsystem id=\"ss2\" stepFct=\"step\"/><ma:Subsystem stepFct=\"init\"/>"
    "<ma:Subsystem id=\"ss4\"/></ma:ModelAnalysis>\n";

// What one run leaves: exit status, its error text, and the three output files.
struct Outputs
{
    int status;
    std::string err, info, databank, code;
};

// Writes the annotation to name.xml and runs goalgen with first goal 3. The info, databank and
// code outputs go to name.8, name.9 and name.10, so runs sharing one TempDir keep apart; the
// returned fields follow that order.
Outputs run_goalgen(const TempDir& dir, const std::string& name, const std::string& annotation_text)
{
    std::string folder = dir / name;
    writeFile(folder + ".xml", annotation_text);
    std::vector<std::string> args = goalgen_test::goalgen_arguments(
        folder, folder + ".xml", dir / "model.xml", "3", dir / "code.c");
    for (int i = 8; i <= 10; i++)
        args[i] = folder + "." + std::to_string(i);
    testsupport::ProcessResult result = testsupport::runProcess(args);
    return {result.status, result.err, readFile(folder + ".8"), readFile(folder + ".9"),
            readFile(folder + ".10")};
}

// Reparses the text with blank text nodes dropped and writes it back with libxml2's indentation,
// so a databank already in that form comes back unchanged. Unparsable text yields a marker string
// instead.
std::string libxml2_indented(const std::string& text)
{
    xmlDocPtr doc =
        xmlReadMemory(text.data(), (int)text.size(), "databank.xml", nullptr, XML_PARSE_NOBLANKS);
    if (!doc)
        return "<unparsable>";
    xmlChar* dumped = nullptr;
    int size = 0;
    // Format 1 asks for indentation, and it can re-indent because NOBLANKS removed the old
    // whitespace nodes.
    xmlDocDumpFormatMemory(doc, &dumped, &size, 1);
    std::string result((const char*)dumped, (size_t)size);
    // Both the dump buffer and the document belong to libxml2 and are freed only after result has
    // copied the bytes.
    xmlFree(dumped);
    xmlFreeDoc(doc);
    return result;
}

TEST(AnnotationReads, StreamAndTreeGiveTheSameBytes)
{
    TempDir dir("goalgen_reads_");
    writeFile(dir / "model.xml", model);
    writeFile(dir / "code.c", "int x;\n");
    // Stream and tree runs get names with the case index, so no run reads another's files.
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(cases[i].name);
        Outputs stream =
            run_goalgen(dir, "stream" + std::to_string(i), annotation(cases[i], false));
        Outputs tree = run_goalgen(dir, "tree" + std::to_string(i), annotation(cases[i], true));
        // ASSERT returns from the whole test, so a failing run leaves the remaining cases
        // unchecked.
        ASSERT_EQ(stream.status, 0) << stream.err;
        ASSERT_EQ(tree.status, 0) << tree.err;
        EXPECT_EQ(stream.info, tree.info);
        EXPECT_EQ(stream.databank, tree.databank);
        EXPECT_EQ(stream.code, tree.code);
        // goalgen writes the databank without a tree, yet it must already be in libxml2's indented
        // form.
        EXPECT_EQ(stream.databank, libxml2_indented(stream.databank));
    }
}

// What the stream is not sure to read as the tree does sends the file to the tree, which prints
// libxml2's messages once; the outputs are those of the same annotation without it.
TEST(AnnotationReads, UnsureFilesAreReadAsTrees)
{
    TempDir dir("goalgen_unsure_");
    writeFile(dir / "model.xml", model);
    writeFile(dir / "code.c", "int x;\n");
    const AnnotationCase plain = {"plain", "", all_kinds};
    // Reference outputs from the same items with nothing unsure in the file.
    const Outputs expected = run_goalgen(dir, "plain", annotation(plain, false));
    ASSERT_EQ(expected.status, 0) << expected.err;
    // goalgen's own lines about its run, with the names of the unsure run's files
    std::string quiet = expected.err;
    // Every "/plain." (7 characters) becomes "/unsure.". Searching on from the start of the
    // replacement works because "/unsure." contains no "/plain.".
    for (size_t at = quiet.find("/plain."); at != std::string::npos; at = quiet.find("/plain.", at))
        quiet.replace(at, 7, "/unsure.");
    const struct Row
    {
        const char* name;
        std::string root_attributes;
        std::string body;
        const char* message; // printed once, or empty
        // Goes into the XML declaration; 1.5 draws the version warning.
        const char* version;
    } rows[] = {
        {"a processing instruction", "", "<?keep this?>\n" + all_kinds, "", "1.0"},
        {"an element of an undeclared prefix", "", "<q:other/>\n" + all_kinds, "Namespace prefix q",
         "1.0"},
        {"an attribute of an undeclared prefix", "", "<other q:a=\"1\"/>\n" + all_kinds,
         "Namespace prefix q", "1.0"},
        {"a namespace that is no URI", " xmlns:w=\"a b\"", all_kinds, "is not a valid URI", "1.0"},
        {"a warning", "", all_kinds, "Unsupported version", "1.5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AnnotationCase unsure = {row.name, row.root_attributes, row.body};
        std::string text = annotation(unsure, false);
        // The first "1.0" in the text is the XML declaration's, so a row with version 1.0 leaves
        // the text as it was.
        text.replace(text.find("1.0"), 3, row.version);
        // Every row reuses the name unsure and overwrites the previous row's files.
        const Outputs outputs = run_goalgen(dir, "unsure", text);
        ASSERT_EQ(outputs.status, 0) << outputs.err;
        EXPECT_EQ(outputs.info, expected.info);
        EXPECT_EQ(outputs.databank, expected.databank);
        EXPECT_EQ(outputs.code, expected.code);
        const std::string message = row.message;
        if (message.empty()) {
            // With no message, the error text must equal the plain run's after the renaming, line
            // for line.
            EXPECT_EQ(outputs.err, quiet);
        } else {
            const size_t first = outputs.err.find(message);
            EXPECT_NE(first, std::string::npos) << outputs.err;
            // Searching again from just past the first hit checks that the message is printed
            // exactly once.
            EXPECT_EQ(outputs.err.find(message, first + 1), std::string::npos) << outputs.err;
        }
    }
}

} // namespace
