// Cases of the file utilities that hold for the Linux and the Windows build alike, shared by both
// test programs.
#ifndef GOALCOV_TESTS_FILEUTIL_FILEUTIL_CASES_H
#define GOALCOV_TESTS_FILEUTIL_FILEUTIL_CASES_H

#include "FileUtil.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// normalizePath, normalizePathCopy and the small text helpers.
inline void expectNormalizePathCases()
{
    struct Case
    {
        const char* path;
        const char* separator;
        const char* expected;
    } cases[] = {
        {"C:\\a\\b", "", "C:/a/b"},  {"", "", ""},
        {"a//b/", "", "a//b/"},      {"mixed\\a/b\\", "/", "mixed/a/b/"},
        {"a/b\\c", "\\", "a\\b\\c"}, {"a/b\\c", ";", "a;b;c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizePath(c.path, c.separator), c.expected) << c.path;
    }
    char* copy = normalizePathCopy("x\\y", "");
    EXPECT_STREQ(copy, "x/y");
    std::free(copy);
    EXPECT_EQ(defaultSeparator(), "/");
    EXPECT_EQ(duplicateOrNull(nullptr), nullptr);
    char* dup = duplicateOrNull("abc");
    EXPECT_STREQ(dup, "abc");
    std::free(dup);
}

inline void expectSplitCases()
{
    struct Case
    {
        const char* input;
        const char* separator;
        const char* result;
        const char* rest;
    };
    const Case lastCases[] = {
        {"/work/src/file.c", "/", "file.c", "/work/src"},
        {"/file.c", "/", "file.c", ""},
        {"file.c", "/", "file.c", ""},
        {"/work/src/", "/", "", "/work/src"},
        {"QEV_G12 3 4", " ", "4", "QEV_G12 3"},
        {"C:/work/file.c", "/", "file.c", "C:/work"},
    };
    for (const Case& c : lastCases) {
        std::string input = c.input;
        EXPECT_EQ(splitLastComponent(input, c.separator), c.result) << c.input;
        EXPECT_EQ(input, c.rest) << c.input;
    }
    const Case firstCases[] = {
        {"a;b;c", ";", "a", "b;c"}, {"abc", ";", "abc", ""}, {";b", ";", "", "b"},
        {"a::b", "::", "a", "b"},   {"abc", "", "", "abc"},
    };
    for (const Case& c : firstCases) {
        std::string input = c.input;
        EXPECT_EQ(splitFirstToken(input, c.separator), c.result) << c.input;
        EXPECT_EQ(input, c.rest) << c.input;
    }
}

// Folders createDirectories makes below an existing root, as given and as the caller's string
// reads afterwards (normalised, without its trailing "/").
struct CreateDirectoriesCase
{
    const char* below;
    const char* after;
};
inline std::vector<CreateDirectoriesCase> createDirectoriesCases()
{
    return {
        {"x/y/z/", "x/y/z"},
        {"x\\y", "x/y"},
        {"a\\b\\c\\", "a/b/c"},
        {"x//y/w", "x//y/w"},
    };
}

// Contents copyTextFile must copy byte for byte over a longer file: line ends of both kinds and a
// long last line without one.
inline std::vector<std::string> copyTextFileContents()
{
    std::string longText;
    for (int i = 0; i < 3000; ++i) {
        longText += "line " + std::to_string(i) + (i % 7 == 0 ? "\r\n" : "\n");
    }
    longText += std::string(2500, 'x');
    return {longText, "", std::string("zero\0byte\r\n", 11)};
}

// readWholeFile in folder (a "/" path), its files written byte for byte by write: every byte
// back, over several read blocks too, and on a file that is missing or a folder false with errno
// set and no text left from before.
inline void expectReadWholeFileCases(
    const std::string& folder,
    const std::function<void(const std::string& path, const std::string& text)>& write)
{
    std::string blocks;
    for (int i = 0; i < 3 * 64 * 1024 + 7; ++i) {
        blocks += static_cast<char>(i % 251);
    }
    const char bytes[] = "zero\0byte\r\nctrl-Z \x1a end\r";
    const std::string contents[] = {"", "x", std::string(bytes, sizeof bytes - 1), blocks};
    for (const std::string& content : contents) {
        write(folder + "/file", content);
        std::string text = "left over";
        EXPECT_TRUE(readWholeFile(folder + "/file", text)) << content.size();
        EXPECT_EQ(text, content) << content.size();
    }
    for (const std::string& path : {folder + "/missing", folder + "/missing/file", folder}) {
        std::string text = "left over";
        errno = 0;
        EXPECT_FALSE(readWholeFile(path, text)) << path;
        EXPECT_NE(errno, 0) << path;
        EXPECT_EQ(text, "") << path;
    }
}

// The value of attribute name of element, "<none>" when it has none.
inline std::string attributeText(xmlNodePtr element, const char* name)
{
    xmlChar* value = xmlGetProp(element, BAD_CAST name);
    std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "<none>";
    xmlFree(value);
    return text;
}

// The attribute setters with ASCII values, which every code page spells alike; a missing value
// leaves the attribute as it was.
inline void expectAttributeSetterCases()
{
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr element = xmlNewDocNode(doc, nullptr, BAD_CAST "E", nullptr);
    xmlDocSetRootElement(doc, element);
    auto attribute = [&](const char* name) { return attributeText(element, name); };
    EXPECT_EQ(setAttributeFromCString(element, "a", "one"), 1);
    EXPECT_EQ(setAttributeFromCString(element, "a", nullptr), 0);
    EXPECT_EQ(attribute("a"), "one");
    const std::string two = "two & <more>";
    EXPECT_EQ(setAttribute(element, "a", two), 1);
    EXPECT_EQ(attribute("a"), two);
    EXPECT_EQ(setAttributeFromCString(element, "b", nullptr), 0);
    EXPECT_EQ(attribute("b"), "<none>");
    EXPECT_EQ(setBoolAttribute(element, "t", true), 1);
    EXPECT_EQ(setBoolAttribute(element, "f", false), 1);
    EXPECT_EQ(setUnsignedAttribute(element, "n", 4294967295u), 1);
    EXPECT_EQ(attribute("t"), "true");
    EXPECT_EQ(attribute("f"), "false");
    EXPECT_EQ(attribute("n"), "4294967295");
    xmlFreeDoc(doc);
}

// saveNodeAsDocument in folder (a "/" path): part of a tree, its last element and its root are
// each saved as a document of their own, the caller's tree staying whole; an existing file is
// replaced, a missing folder fails; a free-standing element stays the caller's. fullDevice, when
// not empty, opens but takes no write: the save must fail there.
inline void expectSaveNodeAsDocumentCases(const std::string& folder, const std::string& fullDevice)
{
    const char* source = "<?xml version=\"1.0\"?>\n"
                         "<Root><A id=\"1\"><B>text</B></A><C/></Root>\n";
    xmlDocPtr doc =
        xmlReadMemory(source, static_cast<int>(std::strlen(source)), "in.xml", nullptr, 0);
    ASSERT_NE(doc, nullptr);
    auto serialize = [](xmlDocPtr d) {
        xmlChar* text = nullptr;
        int size = 0;
        xmlDocDumpMemory(d, &text, &size);
        std::string result(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
        xmlFree(text);
        return result;
    };
    auto contentOf = [&folder](const char* name) {
        std::string text;
        EXPECT_TRUE(readWholeFile(folder + "/" + name, text)) << name;
        return text;
    };
    const std::string before = serialize(doc);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    xmlNodePtr middle = root->children; // A, before C

    EXPECT_EQ(saveNodeAsDocument(middle, (folder + "/part.xml").c_str()), 1);
    EXPECT_EQ(contentOf("part.xml"),
              "<?xml version=\"1.0\"?>\n<A id=\"1\">\n  <B>text</B>\n</A>\n");
    EXPECT_EQ(serialize(doc), before);
    EXPECT_EQ(middle->doc, doc);

    EXPECT_EQ(saveNodeAsDocument(root->children->next, (folder + "/last.xml").c_str()), 1);
    EXPECT_EQ(serialize(doc), before);

    // Over the file saved before: replaced whole.
    EXPECT_EQ(saveNodeAsDocument(root, (folder + "/part.xml").c_str()), 1);
    EXPECT_EQ(xmlDocGetRootElement(doc), root);
    EXPECT_EQ(serialize(doc), before);
    EXPECT_EQ(contentOf("part.xml"), "<?xml version=\"1.0\"?>\n<Root>\n  <A id=\"1\">\n    "
                                     "<B>text</B>\n  </A>\n  <C/>\n</Root>\n");

    EXPECT_EQ(saveNodeAsDocument(root, (folder + "/nofolder/x.xml").c_str()), 0);
    EXPECT_EQ(serialize(doc), before);
    if (!fullDevice.empty()) {
        EXPECT_EQ(saveNodeAsDocument(root, fullDevice.c_str()), 0);
        EXPECT_EQ(serialize(doc), before);
    }
    xmlFreeDoc(doc);

    xmlNodePtr loose = xmlNewNode(nullptr, BAD_CAST "Loose");
    EXPECT_EQ(saveNodeAsDocument(loose, (folder + "/loose.xml").c_str()), 1);
    EXPECT_EQ(loose->doc, nullptr);
    EXPECT_EQ(loose->parent, nullptr);
    xmlFreeNode(loose);
    EXPECT_EQ(contentOf("loose.xml"), "<?xml version=\"1.0\"?>\n<Loose/>\n");
}

#endif
