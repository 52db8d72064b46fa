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
