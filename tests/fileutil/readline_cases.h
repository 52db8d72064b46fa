// readLine over a table of file contents, shared by the two builds of the file utilities.
#ifndef GOALCOV_TESTS_FILEUTIL_READLINE_CASES_H
#define GOALCOV_TESTS_FILEUTIL_READLINE_CASES_H

#include "FileUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct ReadLineCase
{
    std::string content;
    std::vector<std::pair<int, std::string>> calls; // result and line of each call in turn
};

// Reads each content from a file, call by call; a missing stream reads nothing and leaves the
// line as it was.
inline void expectReadLineCalls(const std::vector<ReadLineCase>& cases)
{
    for (const ReadLineCase& c : cases) {
        FILE* in = std::tmpfile();
        ASSERT_NE(in, nullptr);
        std::fwrite(c.content.data(), 1, c.content.size(), in);
        std::rewind(in);
        std::string line = "previous";
        for (size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(readLine(in, line), c.calls[i].first) << "call " << i << " of " << c.content;
            EXPECT_EQ(line, c.calls[i].second) << "call " << i << " of " << c.content;
        }
        std::fclose(in);
    }
    std::string untouched = "keep";
    EXPECT_EQ(readLine(nullptr, untouched), 0);
    EXPECT_EQ(untouched, "keep");
}

// annotool's build: every line keeps its line end.
inline std::vector<ReadLineCase> keepLineEndCases()
{
    const std::string longLine = std::string(250, 'L') + "\n";
    const std::string crAtPieceEnd = std::string(98, 'c') + "\r\n";
    return {
        {std::string("ab\r\ncd"), {{1, "ab\r\n"}, {0, "cd"}}},
        {"one\ntwo\n", {{1, "one\n"}, {1, "two\n"}, {0, ""}}},
        {"", {{0, ""}}},
        {"\n\n", {{1, "\n"}, {1, "\n"}, {0, ""}}},
        {"a\rb\n", {{1, "a\rb\n"}, {0, ""}}},
        {longLine + "x\n", {{1, longLine}, {1, "x\n"}, {0, ""}}},
        // The carriage return fills the piece: the line feed arrives as a line of its own.
        {crAtPieceEnd, {{1, std::string(98, 'c') + "\r"}, {1, "\n"}, {0, ""}}},
    };
}

#endif
