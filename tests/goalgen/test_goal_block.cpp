// The goal block appended to the goal C file, byte for byte: the single form, the chunked form
// with its report and transfer functions, and the names written into the generated code.
#include "goal_definition.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

// Writes the goal block into an anonymous temporary file with E as the evaluation function and D
// as the dump function, and returns its text. The goals are first up to next - 1, so next - first
// of them are declared, and lines are the transfer lines to place.
std::string block(int first, int next, const char* lines, const char* dump_file = "cov.txt")
{
    FILE* stream = std::tmpfile();
    gd_write_goal_block(stream, first, next, "E", "D", dump_file, lines);
    return testsupport::takeStreamText(stream);
}

std::string declarations(int first, int next)
{
    // The header is always written. Then comes one zero-initialised counter per goal in [first,
    // next). When first == next, only the header and the closing blank line remain.
    std::string text = "\n\n/* ---------------------------------- */\n"
                       "/* Declaration of new goal variables. */\n"
                       "/* ---------------------------------- */\n\n";
    for (int g = first; g < next; g++)
        text += "QEV_UINT32 QEV_G" + std::to_string(g) + " = 0;\n";
    return text + "\n";
}

// The dump function's prototype as the generated code declares it. Its four parameters match the
// calls in marker and report: file name, goal name, count and test case number.
const std::string extern_line = "extern void D(const char*, const char*, unsigned int, int);\n";
// The dummy-goal call with count 0. It opens the single-form evaluation function and each chunked
// report function in the expected texts below.
const std::string marker = "  D(\"cov.txt\", \"QEV_dummyG0\", 0, tcase_number);\n";

// Goal g is reported only while its counter is above zero. The counter is then reset to 0, so an
// evaluation for a later test case writes only what was reached since.
std::string report(int g)
{
    std::string n = std::to_string(g);
    return "  if (QEV_G" + n + " > 0) {\n    D(\"cov.txt\", \"QEV_G" + n + "\", QEV_G" + n +
           ", tcase_number); QEV_G" + n + " = 0; }\n";
}

// Builds count distinct lines T0, T1 and so on, each ending in a line break, so the tests can
// trace how they are spread over transfer functions.
std::string transfer_lines(int count)
{
    std::string lines;
    for (int i = 0; i < count; i++)
        lines += "  T" + std::to_string(i) + ";\n";
    return lines;
}

// The text of the generated function name, from its opening line to its closing brace.
std::string function_text(const std::string& text, const std::string& name)
{
    // The head includes the parameter list, so asking for E never matches E_0 or E_gd_0.
    std::string head = "void " + name + "(int tcase_number) {\n";
    size_t start = text.find(head);
    if (start == std::string::npos)
        return "";
    // The first "\n}" after the head ends the function. For a transfer function this is the brace
    // of its "};".
    size_t end = text.find("\n}", start);
    return text.substr(start, end + 2 - start);
}

int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    // Each new search starts one character after the last match, so overlapping matches are
    // counted too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// With no lines, E holds only the marker and an empty line. With lines, the lines come first, then
// a blank line, then one report per goal.
TEST(GoalBlock, SingleFormTexts)
{
    struct
    {
        const char* name;
        int first, next;
        const char* lines;
        std::string expected;
    } cases[] = {
        {"no item", 5, 5, nullptr,
         declarations(5, 5) + extern_line + "void E(int tcase_number) {\n" + marker + "\n}\n\n"},
        {"two goals", 1, 3, "  A;\n  B;\n",
         declarations(1, 3) + extern_line + "void E(int tcase_number) {\n" + marker +
             "  A;\n  B;\n\n" + report(1) + report(2) + "}\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(block(c.first, c.next, c.lines), c.expected);
    }
}

// The single line A is padded with 99 empty lines to fill E_gd_0. E calls that transfer function
// before the report function E_0.
TEST(GoalBlock, ChunkedFormTexts)
{
    // A later unit whose first goal number is already past 100, and an empty one.
    EXPECT_EQ(block(150, 153, "  A;\n"),
              declarations(150, 153) + extern_line + "void E_0(int tcase_number) {\n" + marker +
                  report(150) + report(151) + report(152) + "}\n\n" +
                  "void E_gd_0(int tcase_number) {\n  A;\n" + std::string(99, '\n') + "};\n\n" +
                  "void E(int tcase_number) {\n  E_gd_0(tcase_number);\n\n" +
                  "  E_0(tcase_number);\n}\n\n");
    // Nothing to report and nothing to transfer: no E_ function is written, and E holds no marker.
    // A null and an empty line text give the same block.
    EXPECT_EQ(block(200, 200, nullptr),
              declarations(200, 200) + extern_line + "void E(int tcase_number) {\n\n}\n\n");
    EXPECT_EQ(block(200, 200, ""),
              declarations(200, 200) + extern_line + "void E(int tcase_number) {\n\n}\n\n");
}

// Single form up to next 100, chunked from 101 on. Chunks start at first and take 100 goals each,
// the last takes the rest. Example: first 50, next 301 gives 50-149, 150-249 and 250-300.
TEST(GoalBlock, FormAndReportFunctionsFollowTheNextGoalNumber)
{
    struct
    {
        int first, next;
        std::vector<std::pair<int, int>> reports; // first and last goal of each report function
    } cases[] = {
        {1, 100, {}},
        {1, 101, {{1, 100}}},
        {1, 102, {{1, 100}, {101, 101}}},
        {50, 301, {{50, 149}, {150, 249}, {250, 300}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        std::string text = block(c.first, c.next, "  A;\n");
        // Both forms declare every goal exactly once.
        EXPECT_EQ(occurrences(text, "QEV_UINT32 QEV_G"), c.next - c.first);
        if (c.reports.empty()) {
            EXPECT_EQ(occurrences(text, "void E_"), 0);
            // In the single form, E itself reports all next - first goals.
            EXPECT_EQ(occurrences(function_text(text, "E"), "if (QEV_G"), c.next - c.first);
            continue;
        }
        std::string eval = function_text(text, "E");
        for (size_t i = 0; i < c.reports.size(); i++) {
            std::string name = "E_" + std::to_string(i);
            std::string body = function_text(text, name);
            int first = c.reports[i].first, last = c.reports[i].second;
            // The function must begin with head, marker and the report of its first goal; a find
            // position of 0 proves nothing comes before them.
            EXPECT_EQ(body.find("void " + name + "(int tcase_number) {\n" + marker + report(first)),
                      0u)
                << name;
            EXPECT_NE(body.find(report(last) + "}"), std::string::npos) << name;
            EXPECT_EQ(occurrences(body, "if (QEV_G"), last - first + 1) << name;
            EXPECT_NE(eval.find("  " + name + "(tcase_number);\n"), std::string::npos);
        }
        // One past the expected count, no report function may exist.
        EXPECT_EQ(function_text(text, "E_" + std::to_string(c.reports.size())), "");
        // every transfer function runs before the first report function
        EXPECT_LT(eval.find("E_gd_0(tcase_number)"), eval.find("E_0(tcase_number)"));
    }
}

TEST(GoalBlock, LastReportFunctionEndsAtTheLargestGoalNumber)
{
    // The chunk after the last one would start beyond the largest int.
    std::string text = block(INT_MAX - 150, INT_MAX, nullptr);
    // The goals are INT_MAX - 150 to INT_MAX - 1. E_0 takes the first 100 and E_1 the last 50,
    // ending at INT_MAX - 1.
    EXPECT_EQ(occurrences(text, "QEV_UINT32 QEV_G"), 150);
    EXPECT_EQ(occurrences(function_text(text, "E_1"), "if (QEV_G"), 50);
    EXPECT_NE(function_text(text, "E_1").find(report(INT_MAX - 1) + "}"), std::string::npos);
    EXPECT_EQ(function_text(text, "E_2"), "");
    // Without lines there is no transfer function, so E only calls the two report functions in
    // order.
    EXPECT_EQ(function_text(text, "E"),
              "void E(int tcase_number) {\n\n  E_0(tcase_number);\n  E_1(tcase_number);\n}");
}

TEST(GoalBlock, TransferFunctionsHoldExactlyHundredLines)
{
    struct
    {
        int lines;
        int functions;
    } cases[] = {{1, 1}, {100, 1}, {101, 2}, {200, 2}, {250, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        std::string lines = transfer_lines(c.lines);
        // Next 120 keeps the chunked form, which is the form that writes transfer functions.
        std::string text = block(1, 120, lines.c_str());
        std::string all;
        for (int j = 0; j < c.functions; j++) {
            std::string name = "E_gd_" + std::to_string(j);
            std::string head = "void " + name + "(int tcase_number) {\n";
            size_t start = text.find(head);
            ASSERT_NE(start, std::string::npos) << name;
            // Each transfer body ends just before "};" followed by a blank line.
            size_t end = text.find("};\n\n", start);
            std::string body = text.substr(start + head.size(), end - start - head.size());
            // Every transfer function holds exactly 100 line breaks, padding included.
            EXPECT_EQ(occurrences(body, "\n"), 100) << name;
            all += body;
        }
        EXPECT_EQ(text.find("void E_gd_" + std::to_string(c.functions) + "("), std::string::npos);
        // The bodies joined give the input lines followed by empty lines up to a multiple of 100.
        // Example: 250 lines give three functions and 50 padding line breaks.
        EXPECT_EQ(all, lines + std::string(100 * c.functions - c.lines, '\n'));
        std::string eval = function_text(text, "E");
        // E calls each transfer function once.
        EXPECT_EQ(occurrences(eval, "_gd_"), c.functions);
    }
}

TEST(GoalBlock, DumpFileNameIsEscapedForTheStringLiteral)
{
    struct
    {
        const char* name;
        const char* literal;
    } cases[] = {
        {"coverage.txt", "coverage.txt"},
        {"C:\\tmp\\cov.txt", "C:\\\\tmp\\\\cov.txt"},
        {"say \"hi\".txt", "say \\\"hi\\\".txt"},
        {"line\nbreak1", "line\\012break1"},
        {"what?"
         "?/.txt",
         "what?\\?/.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The escaped copy is heap memory that the caller releases with std::free.
        char* escaped = gd_c_string_escape(c.name);
        EXPECT_STREQ(escaped, c.literal);
        std::free(escaped);
        std::string text = block(1, 2, nullptr, c.name);
        // The escaped name must appear both in the dummy-goal call and in the report of goal 1.
        EXPECT_NE(text.find("  D(\"" + std::string(c.literal) + "\", \"QEV_dummyG0\""),
                  std::string::npos);
        EXPECT_NE(text.find("D(\"" + std::string(c.literal) + "\", \"QEV_G1\""), std::string::npos);
    }
}

// A letter or underscore must come first, then only letters, digits and underscores. Empty text, a
// leading digit, punctuation, spaces, non-ASCII bytes and a null pointer are rejected.
TEST(GoalBlock, CIdentifiers)
{
    for (const char* name : {"eval_unit", "_x", "A1", "Z_9_"})
        EXPECT_TRUE(gd_is_c_identifier(name)) << name;
    for (const char* name : {"", "1abc", "a-b", "a b", "a.b", "x;y", "f()", "\xc3\xa4"})
        EXPECT_FALSE(gd_is_c_identifier(name)) << name;
    EXPECT_FALSE(gd_is_c_identifier(nullptr));
}

} // namespace
