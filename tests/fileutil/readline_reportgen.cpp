// reportgen's build of readLine: larger pieces and the line end cut off.
#include "readline_cases.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

TEST(ReportgenReadLine, DropsLineEnd)
{
    const std::string longLine(450, 'L');
    expectReadLineCalls({
        {"QEV_G1 2 3\r\nQEV_G4 5 6\n", {{1, "QEV_G1 2 3"}, {1, "QEV_G4 5 6"}, {0, ""}}},
        {"ab\r\ncd", {{1, "ab"}, {0, "cd"}}},
        {"a\rjunk\nb\n", {{1, "a"}, {1, "b"}, {0, ""}}},
        {"\n", {{1, ""}, {0, ""}}},
        {longLine + "\nx\n", {{1, longLine}, {1, "x"}, {0, ""}}},
        // A carriage return at the end of a 199-byte piece: its line feed comes as an empty line.
        {std::string(198, 'c') + "\r\nnext\n",
         {{1, std::string(198, 'c')}, {1, ""}, {1, "next"}, {0, ""}}},
    });
}

// Zero bytes are part of their line and end nothing; the line ends where the bytes read end.
TEST(ReportgenReadLine, ZeroBytesStayInTheirLine)
{
    using namespace std::string_literals;
    const std::string zeros(450, '\0');
    expectReadLineCalls({
        {"QEV_G1 2 3\0\0\0\nQEV_G4 5 6\n"s, {{1, "QEV_G1 2 3\0\0\0"s}, {1, "QEV_G4 5 6"}, {0, ""}}},
        {zeros + "\nQEV_G4 5 6\n", {{1, zeros}, {1, "QEV_G4 5 6"}, {0, ""}}},
        {"\0\nx\n"s, {{1, "\0"s}, {1, "x"}, {0, ""}}},
        {"\0\r\nx\n"s, {{1, "\0"s}, {1, "x"}, {0, ""}}},
        // Pieces that end in zeros, at and around the piece size.
        {std::string(197, 'a') + "\0\0\nx\n"s,
         {{1, std::string(197, 'a') + "\0\0"s}, {1, "x"}, {0, ""}}},
        {std::string(198, 'a') + "\0\nx\n"s,
         {{1, std::string(198, 'a') + "\0"s}, {1, "x"}, {0, ""}}},
        {std::string(199, '\0') + "\n", {{1, std::string(199, '\0')}, {0, ""}}},
        // An unterminated last line with zeros is still not delivered.
        {"a\nb\0c"s, {{1, "a"}, {0, "b\0c"s}}},
        {"\0"s, {{0, "\0"s}}},
    });
}

namespace {

// Every line readLine delivers in a loop, as the block reader must give them too.
std::vector<std::string> readLineRecords(const std::string& content)
{
    FILE* in = std::tmpfile();
    std::fwrite(content.data(), 1, content.size(), in);
    std::rewind(in);
    std::vector<std::string> lines;
    std::string line;
    while (readLine(in, line)) {
        lines.push_back(line);
    }
    std::fclose(in);
    return lines;
}

// The texts of all lines, an unterminated last one included.
std::vector<std::string> lineTexts(const std::string& content)
{
    FILE* in = std::tmpfile();
    std::fwrite(content.data(), 1, content.size(), in);
    std::rewind(in);
    std::vector<std::string> lines;
    std::string line;
    while (readLine(in, line) || !line.empty()) {
        lines.push_back(line);
        line.clear();
    }
    std::fclose(in);
    return lines;
}

using LongLine = LineBlockReader::LongLine;
using Judge = std::function<LongLine(std::string_view)>;

std::vector<std::string> blockRecords(const std::string& content, size_t blockSize,
                                      const Judge& judge = nullptr)
{
    FILE* in = std::tmpfile();
    std::fwrite(content.data(), 1, content.size(), in);
    std::rewind(in);
    LineBlockReader reader(in, blockSize);
    if (judge) {
        reader.judgeLongLines(judge);
    }
    std::vector<std::string> lines;
    std::vector<std::string_view> block;
    while (reader.nextLines(block)) {
        for (std::string_view line : block) {
            lines.emplace_back(line);
        }
    }
    std::fclose(in);
    return lines;
}

} // namespace

// The block reader over a table of contents and over random ones made of the bytes that matter
// (line ends, zero bytes, blanks) with lines around the piece size, in blocks of many sizes.
TEST(ReportgenLineBlockReader, GivesTheLinesOfReadLine)
{
    using namespace std::string_literals;
    std::vector<std::string> contents = {
        "",
        "QEV_G1 2 3\r\nQEV_G4 5 6\n",
        "ab\r\ncd",
        "ab\rcd",
        "a\rjunk\nb\n",
        "\n\n\r\r\n",
        std::string(198, 'c') + "\r\nnext\n",
        std::string(199, 'c') + "\r\nnext\n",
        std::string(450, 'L') + "\nx\n",
        std::string(300, 'r') + "\r" + std::string(300, 'q') + "\nz\n",
        std::string(500, 'e') + "\rtail",
        "QEV_G1 2 3\0\0\0\nQEV_G4 5 6\n"s,
        "a\nb\0c"s,
        std::string(199, '\0') + "\n",
    };
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    const char alphabet[] = {'a', ' ', '\n', '\r', '\0', 'x'};
    for (int round = 0; round < 300; ++round) {
        std::string content;
        const size_t length = next() % 1200;
        for (size_t i = 0; i < length; ++i) {
            // Mostly ordinary bytes, so that long lines and pieces occur.
            content.push_back(next() % 8 == 0 ? alphabet[next() % sizeof alphabet] : 'a');
        }
        contents.push_back(content);
    }
    for (const std::string& content : contents) {
        const std::vector<std::string> expected = readLineRecords(content);
        for (size_t blockSize : {size_t{1}, size_t{7}, size_t{199}, size_t{200}, size_t{4096}}) {
            EXPECT_EQ(blockRecords(content, blockSize), expected)
                << "block " << blockSize << " of " << testing::PrintToString(content);
        }
    }
    std::vector<std::string_view> none;
    LineBlockReader nothing(nullptr);
    EXPECT_FALSE(nothing.nextLines(none));
}

namespace {

// What a reader of the lines makes of them, as the judge below foresees it: a line that starts
// with x means nothing, and a line means only what stands before its first c.
std::vector<std::string> meaningOf(const std::vector<std::string>& lines)
{
    std::vector<std::string> meant;
    for (const std::string& line : lines) {
        if (line.empty() || line[0] != 'x') {
            meant.push_back(line.substr(0, line.find('c')));
        }
    }
    return meant;
}

LongLine judgeByMeaning(std::string_view text)
{
    if (!text.empty() && text[0] == 'x') {
        return {LongLine::PassOver, 0};
    }
    const size_t cut = text.find('c');
    return cut == std::string_view::npos ? LongLine{} : LongLine{LongLine::Cut, cut};
}

} // namespace

// Long lines cut or passed over leave the other lines as readLine gives them: over random
// contents with line ends, zero bytes and lines around the piece size, in blocks of many sizes.
// The judge sees only text of the line, before its line end.
TEST(ReportgenLineBlockReader, LongLinesCutOrPassedOverLeaveTheOtherLines)
{
    using namespace std::string_literals;
    std::vector<std::string> contents = {
        "a\n" + std::string(450, 'x') + "\nb\n",
        "a\n" + std::string(450, 'x') + "\rjunk\nb\n",
        "a\n" + std::string(198, 'x') + "\r" + std::string(300, 'q') + "\nb\n",
        "a\n" + std::string(450, 'x') + "\r" + std::string(10, 'q') + "\nb\n",
        "a\n" + std::string(450, 'x') + "\r",
        "a\n" + std::string(450, 'x'),
        "ab c" + std::string(450, 'q') + "\nd\n",
        "ab c" + std::string(450, 'q'),
        std::string(300, 'x') + "\0\0"s + std::string(300, 'x') + "\n\nz\n",
    };
    uint32_t state = 4711;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    const char alphabet[] = {'a', ' ', '\n', '\r', '\0', 'x', 'c'};
    for (int round = 0; round < 400; ++round) {
        std::string content;
        const size_t length = next() % 1500;
        for (size_t i = 0; i < length; ++i) {
            content.push_back(next() % 16 == 0 ? alphabet[next() % sizeof alphabet] : 'a');
        }
        contents.push_back(content);
    }
    for (const std::string& content : contents) {
        const std::vector<std::string> expected = readLineRecords(content);
        const std::vector<std::string> texts = lineTexts(content);
        std::vector<std::string> judged;
        const Judge judge = [&judged](std::string_view text) {
            judged.emplace_back(text);
            return judgeByMeaning(text);
        };
        for (size_t blockSize : {size_t{1}, size_t{7}, size_t{199}, size_t{200}, size_t{4096}}) {
            judged.clear();
            EXPECT_EQ(meaningOf(blockRecords(content, blockSize, judge)), meaningOf(expected))
                << "block " << blockSize << " of " << testing::PrintToString(content);
            for (const std::string& text : judged) {
                EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                        [&text](const std::string& line) {
                                            return line.compare(0, text.size(), text) == 0;
                                        }))
                    << "judged " << testing::PrintToString(text) << " of "
                    << testing::PrintToString(content);
            }
        }
    }
}

// A line passed over is judged once, when it fills the first block, and then read on to its end
// block by block; the lines around it come as they are.
TEST(ReportgenLineBlockReader, PassesOverALongLineInOneBlock)
{
    const size_t block = 4096;
    const std::string junk(3 << 20, 'x');
    // After a carriage return, the rest of its piece belongs to the long line.
    const std::string after(200, 'a');
    for (const std::string& end : {std::string("\n"), std::string("\r"), std::string("\r\n")}) {
        std::vector<size_t> judged;
        const Judge judge = [&judged](std::string_view text) {
            judged.push_back(text.size());
            return judgeByMeaning(text);
        };
        const std::string content = "before\n" + junk + end + after + "\nlast\n";
        const std::vector<std::string> records = blockRecords(content, block, judge);
        EXPECT_EQ(records, meaningOf(readLineRecords(content)));
        EXPECT_EQ(records.size(), 3u);
        EXPECT_EQ(judged, std::vector<size_t>{block});
        judged.clear();
        EXPECT_EQ(blockRecords("before\n" + junk, block, judge),
                  std::vector<std::string>{"before"});
        EXPECT_EQ(judged, std::vector<size_t>{block});
    }
    // A long line that is kept comes whole.
    const std::string kept(3 << 20, 'k');
    EXPECT_EQ(blockRecords("before\n" + kept + "\nafter\n", block, judgeByMeaning),
              (std::vector<std::string>{"before", kept, "after"}));
}
