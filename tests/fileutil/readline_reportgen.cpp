// reportgen's build of readLine: larger pieces and the line end cut off.
#include "FileUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

TEST(ReportgenReadLine, DropsLineEnd)
{
    struct Case {
        std::string content;
        std::vector<std::pair<int, std::string>> calls;
    };
    const std::string longLine(450, 'L');
    const Case cases[] = {
        {"QEV_G1 2 3\r\nQEV_G4 5 6\n", {{1, "QEV_G1 2 3"}, {1, "QEV_G4 5 6"}, {0, ""}}},
        {"ab\r\ncd", {{1, "ab"}, {0, "cd"}}},
        {"a\rjunk\nb\n", {{1, "a"}, {1, "b"}, {0, ""}}},
        {"\n", {{1, ""}, {0, ""}}},
        {longLine + "\nx\n", {{1, longLine}, {1, "x"}, {0, ""}}},
        // A carriage return at the end of a 199-byte piece: its line feed comes as an empty line.
        {std::string(198, 'c') + "\r\nnext\n", {{1, std::string(198, 'c')}, {1, ""}, {1, "next"}, {0, ""}}},
    };
    for (const Case& c : cases) {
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
