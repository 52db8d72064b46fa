// readLine over a table of file contents, shared by the two builds of the file utilities.
#ifndef TESTS_FILEUTIL_READLINE_CASES_H
#define TESTS_FILEUTIL_READLINE_CASES_H

#include "FileUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct ReadLineCase {
    std::string content;
    std::vector<std::pair<int, std::string>> calls;  // result and line of each call in turn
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

#endif
