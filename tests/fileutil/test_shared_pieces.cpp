// The small pieces that annotool, reportgen and the stand-ins share instead of each writing its
// own: reading a whole file, copying a stream, and the elements an XPath expression selects.
#include "FileRanges.h"
#include "FileUtil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <libxml/parser.h>

#include "fileutil_cases.h"
#include "test_files.h"

namespace {

using testsupport::TempDir;

TEST(ReadWholeFile, EveryByteOrFalseWithErrno)
{
    TempDir dir;
    // The shared cases are written through the lambda given here.
    expectReadWholeFileCases(dir.path(), [](const std::string& path, const std::string& text) {
        testsupport::writeFile(path, text);
    });
    std::string text;
    // errno is cleared so that the check sees the value readWholeFile left.
    errno = 0;
    EXPECT_FALSE(readWholeFile(dir / "missing", text));
    EXPECT_EQ(errno, ENOENT);
    // A directory cannot be read as a file, so the call fails with EISDIR.
    EXPECT_FALSE(readWholeFile(dir.path(), text));
    EXPECT_EQ(errno, EISDIR);
}

TEST(WriteAllDescriptor, EveryByteOrTheErrnoOfTheFailure)
{
    TempDir dir;
    const std::string path = dir / "written";
    // The text is 3 << 20 = 3,145,728 bytes, with one newline inside it.
    std::string text(3 << 20, 'x');
    text[12345] = '\n';
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    EXPECT_EQ(writeAll(file, text.data(), text.size()), 0);
    // A zero-length write counts as success.
    EXPECT_EQ(writeAll(file, text.data(), 0), 0);
    close(file);
    std::string back;
    ASSERT_TRUE(readWholeFile(path, back));
    EXPECT_EQ(back, text);

    const int readOnly = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    // writeAll returns the errno of the failed write, here from a descriptor opened read-only.
    EXPECT_EQ(writeAll(readOnly, "a", 1), EBADF);
    close(readOnly);
    // /dev/full refuses every write with ENOSPC. The check is skipped where the device is missing.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full >= 0) {
        EXPECT_EQ(writeAll(full, text.data(), text.size()), ENOSPC);
        close(full);
    }
}

// Ranges written, read, copied and hashed at offsets, across more than one block.
TEST(FileRanges, ReadWriteCopyAndHashAtOffsets)
{
    TempDir dir;
    const int file = open((dir / "ranges").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int copy = open((dir / "copy").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_GE(copy, 0);
    // The text is one block plus 100 bytes. "middle" covers kBlockSize-3 up to kBlockSize+3, so it
    // crosses the block boundary.
    std::string text(kBlockSize + 100, 'a');
    text.replace(kBlockSize - 3, 6, "middle");
    const off_t size = static_cast<off_t>(text.size());
    ASSERT_TRUE(writeAt(file, 0, text.data(), text.size()));
    ASSERT_TRUE(writeAt(file, 7, "XY", 2));
    // The expected text is patched to match the bytes just overwritten at offset 7.
    text.replace(7, 2, "XY");
    std::string back;
    EXPECT_TRUE(readAt(file, 5, 6, back));
    EXPECT_EQ(back, text.substr(5, 6));
    // Only two bytes remain from size-2, so a three-byte read must fail rather than return fewer
    // bytes.
    EXPECT_FALSE(readAt(file, size - 2, 3, back)) << "the file ends first";

    // All bytes after the first are copied to offset 4 of the second file.
    ASSERT_TRUE(copyBytes(file, 1, copy, 4, size - 1));
    EXPECT_TRUE(readAt(copy, 4, text.size() - 1, back));
    EXPECT_EQ(back, text.substr(1));

    // The two bounds split the file into [0,10), [10,kBlockSize) and [kBlockSize,size).
    const off_t bounds[2] = {10, static_cast<off_t>(kBlockSize)};
    ContentHash parts[3];
    ASSERT_TRUE(hashParts(file, size, bounds, parts));
    const std::size_t ends[3] = {10, kBlockSize, text.size()};
    std::size_t at = 0;
    for (int part = 0; part < 3; ++part) {
        ContentHash expected;
        // Each expected hash is built over the same byte range of the text.
        expected.add(text.data() + at, ends[part] - at);
        EXPECT_TRUE(parts[part] == expected) << part;
        at = ends[part];
    }
    // A size one past the end makes the last part run beyond the file.
    EXPECT_FALSE(hashParts(file, size + 1, bounds, parts)) << "shorter than the parts";
    close(copy);
    close(file);
}

// A stream holding text, read from offset on.
FilePtr streamWith(const std::string& text, long offset)
{
    FilePtr stream(std::tmpfile());
    EXPECT_TRUE(stream);
    EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), stream.get()), text.size());
    // Seeking here makes copyStream start at the offset instead of the start.
    EXPECT_EQ(std::fseek(stream.get(), offset, SEEK_SET), 0);
    return stream;
}

TEST(CopyStream, CopiesTheRestOfTheStream)
{
    std::string large;
    // The text is 2*64*1024+3 = 131,075 bytes, cycling through values 0 to 252, NUL included. It
    // spans more than two 64 KiB blocks.
    for (int i = 0; i < 2 * 64 * 1024 + 3; ++i) {
        large += static_cast<char>(i % 253);
    }
    const struct
    {
        std::string text;
        long offset;
    } cases[] = {{"", 0}, {std::string("a\0b\r\n", 5), 0}, {"skipped:rest", 8}, {large, 0}};
    for (const auto& c : cases) {
        FilePtr in = streamWith(c.text, c.offset);
        FilePtr out(std::tmpfile());
        ASSERT_TRUE(out);
        EXPECT_EQ(copyStream(in.get(), out.get()), StreamCopy::Done) << c.text.size();
        EXPECT_EQ(testsupport::takeStreamText(out.release()), c.text.substr(c.offset))
            << c.text.size();
    }
}

TEST(CopyStream, StopsAtTheFirstRefusedBlockAndSeesAReadError)
{
    FilePtr in = streamWith(std::string(3 * 64 * 1024, 'x'), 0);
    int blocks = 0;
    EXPECT_EQ(copyStreamWith(in.get(),
                             [&blocks](const char*, size_t size) {
                                 EXPECT_EQ(size, 64u * 1024);
                                 // The callback accepts the first block (blocks becomes 1) and
                                 // refuses the second (blocks becomes 2). The third block is never
                                 // offered.
                                 return ++blocks < 2;
                             }),
              StreamCopy::WriteFailed);
    EXPECT_EQ(blocks, 2);

    FilePtr full(std::fopen("/dev/full", "w"));
    ASSERT_TRUE(full);
    in = streamWith(std::string(100, 'x'), 0);
    // Without a buffer, the refused write surfaces during the copy rather than at a later flush.
    std::setvbuf(full.get(), nullptr, _IONBF, 0);
    EXPECT_EQ(copyStream(in.get(), full.get()), StreamCopy::WriteFailed);

    // A stream open only for writing cannot be read.
    TempDir dir;
    FilePtr writeOnly(std::fopen((dir / "w").c_str(), "w"));
    ASSERT_TRUE(writeOnly);
    FilePtr out(std::tmpfile());
    // A stream opened only for writing gives ReadFailed, not Done on an empty read.
    EXPECT_EQ(copyStream(writeOnly.get(), out.get()), StreamCopy::ReadFailed);
}

const char* const kUri = "urn:goalcov:test";

XmlDocPtr parse(const std::string& text)
{
    return XmlDocPtr(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), "t.xml", nullptr, 0));
}

// Elements without an id attribute appear as "?".
std::vector<std::string> idsOf(const std::vector<xmlNodePtr>& elements)
{
    std::vector<std::string> ids;
    for (xmlNodePtr element : elements) {
        xmlChar* id = xmlGetProp(element, BAD_CAST "id");
        ids.push_back(id != nullptr ? reinterpret_cast<const char*>(id) : "?");
        xmlFree(id);
    }
    return ids;
}

TEST(XPathQuery, ElementsInDocumentOrderOnly)
{
    // The other element is outside the namespace, and the first t:a holds a nested t:a and some
    // text.
    const XmlDocPtr document = parse(std::string("<t:r xmlns:t=\"") + kUri +
                                     "\"><t:a id=\"1\"><t:a id=\"2\"/>text</t:a>"
                                     "<other id=\"3\"/><t:a id=\"4\"/></t:r>");
    ASSERT_TRUE(document);
    XPathQuery query(document.get());
    ASSERT_TRUE(query.valid());
    // Prefix p is bound to the document's namespace URI, so p:a matches t:a even though the
    // prefixes differ.
    ASSERT_TRUE(query.bindPrefix("p", kUri));
    const struct
    {
        const char* expression;
        std::vector<std::string> ids;
    } cases[] = {
        {"//p:a", {"1", "2", "4"}},
        {"//p:a[@id='4'] | //p:a[@id='1']", {"1", "4"}},
        // Attributes, text and a number select no element.
        {"//@id | //text() | //other", {"3"}},
        {"count(//p:a)", {}},
        {"//p:missing", {}},
    };
    for (const auto& c : cases) {
        // The list starts with one null entry. The expected ids show selectElements replaces the
        // list rather than appending to it.
        std::vector<xmlNodePtr> elements(1, nullptr);
        EXPECT_TRUE(query.selectElements(c.expression, elements)) << c.expression;
        EXPECT_EQ(idsOf(elements), c.ids) << c.expression;
        EXPECT_EQ(idsOf(query.elements(c.expression)), c.ids) << c.expression;
    }
    // The one-call form binds its own prefix, here q, to the URI before evaluating.
    EXPECT_EQ(idsOf(selectXPathElements(document.get(), "q", kUri, "//q:a[@id='2']")),
              std::vector<std::string>{"2"});
}

TEST(XPathQuery, FailuresSelectNothing)
{
    const XmlDocPtr document = parse(std::string("<t:r xmlns:t=\"") + kUri + "\"><t:a/></t:r>");
    ASSERT_TRUE(document);
    XPathQuery query(document.get());
    // An empty prefix cannot be bound.
    EXPECT_FALSE(query.bindPrefix("", kUri));
    testing::internal::CaptureStderr();
    std::vector<xmlNodePtr> elements(1, nullptr);
    // An unbound prefix and a broken expression cannot be evaluated.
    EXPECT_FALSE(query.selectElements("//p:a", elements));
    // A failed evaluation leaves the list empty, clearing the null entry put there beforehand.
    EXPECT_TRUE(elements.empty());
    EXPECT_FALSE(query.selectElements("//[", elements));
    EXPECT_TRUE(query.elements("//[").empty());
    EXPECT_TRUE(selectXPathElements(document.get(), "", kUri, "//p:a").empty());
    // The failures write their reasons to standard error.
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

} // namespace
