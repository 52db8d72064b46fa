// reportgen's build of readLine: larger pieces and the line end cut off.
#include "readline_cases.h"

#include <string>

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
        {std::string(198, 'c') + "\r\nnext\n", {{1, std::string(198, 'c')}, {1, ""}, {1, "next"}, {0, ""}}},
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
        {std::string(197, 'a') + "\0\0\nx\n"s, {{1, std::string(197, 'a') + "\0\0"s}, {1, "x"}, {0, ""}}},
        {std::string(198, 'a') + "\0\nx\n"s, {{1, std::string(198, 'a') + "\0"s}, {1, "x"}, {0, ""}}},
        {std::string(199, '\0') + "\n", {{1, std::string(199, '\0')}, {0, ""}}},
        // An unterminated last line with zeros is still not delivered.
        {"a\nb\0c"s, {{1, "a"}, {0, "b\0c"s}}},
        {"\0"s, {{0, "\0"s}}},
    });
}
