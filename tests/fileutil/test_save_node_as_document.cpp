// saveNodeAsDocument replaces its file in one step: a failed save leaves the old file whole, and
// the saved element is back in its own document before the temporary one is freed.
#include "FileUtil.h"

#include "test_files.h"
#include "test_process.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/globals.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

XmlDocPtr parse(const std::string& text)
{
    return XmlDocPtr(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), "in.xml", nullptr, 0));
}

const char* const kOld = "<?xml version=\"1.0\"?>\n<Old>data of earlier units</Old>\n";

xmlNodePtr g_watched = nullptr;
bool g_pointedAtFreedDocument = false;

// Called by libxml2 for every node it frees, documents included.
void noteFreedNode(xmlNodePtr node)
{
    if (g_watched != nullptr && node->type == XML_DOCUMENT_NODE &&
        g_watched->doc == reinterpret_cast<xmlDocPtr>(node)) {
        g_pointedAtFreedDocument = true;
    }
}

// The element is given back to its own document before the temporary one is freed: libxml2
// releases that look at the old document inside xmlSetTreeDoc would otherwise read freed memory.
TEST(SaveNodeAsDocument, ElementBackInItsDocumentBeforeTheTemporaryOneIsFreed)
{
    TempDir dir;
    XmlDocPtr doc = parse("<Root><A xml:id=\"a1\"><B/></A><C/></Root>");
    ASSERT_TRUE(doc);
    xmlNodePtr a = xmlDocGetRootElement(doc.get())->children;
    g_watched = a;
    const xmlDeregisterNodeFunc previous = xmlDeregisterNodeDefault(noteFreedNode);
    const int saved = saveNodeAsDocument(a, (dir / "a.xml").c_str());
    xmlDeregisterNodeDefault(previous);
    g_watched = nullptr;
    ASSERT_EQ(1, saved);
    EXPECT_FALSE(g_pointedAtFreedDocument);
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<A xml:id=\"a1\">\n  <B/>\n</A>\n",
              readFile(dir / "a.xml"));
    EXPECT_EQ(doc.get(), a->doc);
    EXPECT_EQ(a, xmlDocGetRootElement(doc.get())->children);
}

// A save that cannot be completed (no space, a read-only file) leaves the file as it was and no
// temporary file beside it; a link stays a link.
TEST(SaveNodeAsDocument, FailedSaveKeepsTheOldFile)
{
    TempDir dir;
    XmlDocPtr doc = parse("<New>" + std::string(4000, 'x') + "</New>");
    ASSERT_TRUE(doc);
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    const std::string target = dir / "global.xml";
    writeFile(target, kOld);

    std::string errors;
    EXPECT_EQ(-1, runWithFileSizeLimit(
                      [&]() { return saveNodeAsDocument(root, target.c_str()) == 1 ? 0 : -1; },
                      1000, errors));
    EXPECT_EQ(kOld, readFile(target));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));

    if (geteuid() != 0) {
        ASSERT_EQ(0, chmod(target.c_str(), 0444));
        EXPECT_EQ(0, saveNodeAsDocument(root, target.c_str()));
        EXPECT_EQ(kOld, readFile(target));
        ASSERT_EQ(0, chmod(target.c_str(), 0644));
    }

    const std::string link = dir / "link.xml";
    fs::create_symlink(target, link);
    ASSERT_EQ(0, chmod(target.c_str(), 0640));
    EXPECT_EQ(1, saveNodeAsDocument(root, link.c_str()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(0640u, static_cast<unsigned>(fs::status(target).permissions() & fs::perms::all));
    EXPECT_NE(std::string::npos, readFile(target).find("<New>xxx"));
}

} // namespace
