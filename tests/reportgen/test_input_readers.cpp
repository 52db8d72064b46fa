// The test-case mapping and coverage dump readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <FileUtil.h>

#include "Counting.h"
#include "CoverageInputReaders.h"

namespace {

// Applies the lines in order to one fresh map, as the mapping reader does, so a later line with an
// already mapped key replaces that key's name.
TestcaseNameMap mappingOf(const std::vector<std::string>& lines)
{
    TestcaseNameMap names;
    for (const std::string& line : lines)
        applyMappingLine(line, names);
    return names;
}

// Sets the pairs directly, without line parsing, so a test can map keys that no TESTCASE line
// would produce, such as a key with a blank.
TestcaseNameMap namesOf(const std::vector<std::pair<std::string, std::string>>& entries)
{
    TestcaseNameMap names;
    for (const auto& [key, name] : entries)
        names.set(key, name);
    return names;
}

// Records refer to the mapping's names: the mapping lives as long as the test program.
const TestcaseNameMap alphaBeta = namesOf({{"7", "alpha"}, {"8", "beta"}});

// Feeds every line to one CoverageLineReader over a fresh map. The default mapping sends key "7"
// to alpha and "8" to beta. A caller that passes its own mapping keeps it in scope while the
// result is checked.
GoalCoverageMap dumpOf(const std::vector<std::string>& lines,
                       const TestcaseNameMap& names = alphaBeta)
{
    GoalCoverageMap coverages;
    CoverageLineReader reader{names, coverages};
    for (const std::string& line : lines)
        reader.apply(line);
    return coverages;
}

// Throws rather than returning null, so a missing goal fails the test through the exception
// instead of being dereferenced.
const GoalCoverage& recordOf(const GoalCoverageMap& coverages, const std::string& goal)
{
    const GoalCoverage* record = coverages.find(goal);
    if (!record)
        throw std::runtime_error("no record of " + goal);
    return *record;
}

// Reads the bytes through a real stream, as the program does.
template <typename Reader> void readBytes(const std::string& bytes, Reader reader)
{
    FILE* stream = std::tmpfile();
    // ASSERT_NE returns only from readBytes, so the reader is not called on a null stream.
    ASSERT_NE(stream, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    // Rewinds so the reader starts at the first written byte instead of at the end of the file.
    std::rewind(stream);
    reader(stream);
    std::fclose(stream);
}

} // namespace

// Each row is read into its own map. A line adds a key only when it starts exactly with "TESTCASE"
// and one blank, then a name, a blank and a key. Words after the key are dropped, and two blanks
// give an empty name.
TEST(ReportgenTestcaseMapping, LineRules)
{
    struct Row
    {
        const char* line;
        const char* key; // nullptr: the line adds nothing
        const char* name;
    } rows[] = {
        {"TESTCASE alpha 7", "7", "alpha"},
        {"TESTCASE alpha 7 extra", "7", "alpha"},
        {"TESTCASE  7", "7", ""}, // two blanks: empty name
        {"TESTCASE alpha", nullptr, nullptr},
        {"TESTCASE alpha ", nullptr, nullptr},
        {"testcase alpha 7", nullptr, nullptr},
        {" TESTCASE alpha 7", nullptr, nullptr},
        {"TESTCASE ", nullptr, nullptr},
        {"TESTCASEalpha 7", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        const TestcaseNameMap names = mappingOf({row.line});
        if (!row.key) {
            EXPECT_TRUE(names.empty()) << row.line;
            continue;
        }
        // ASSERT, not EXPECT, so a missing key stops the test before find's null result is
        // dereferenced.
        ASSERT_EQ(names.size(), 1u) << row.line;
        ASSERT_NE(names.find(row.key), nullptr) << row.line;
        EXPECT_EQ(*names.find(row.key), row.name) << row.line;
    }
}

TEST(ReportgenTestcaseMapping, LaterLineWithSameKeyWins)
{
    // Both lines use key "7", so the second name replaces the first and the map still holds one
    // entry.
    const TestcaseNameMap names = mappingOf({"TESTCASE alpha 7", "TESTCASE gamma 7"});
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(*names.find("7"), "gamma");
}

// A line is goal, count and key, separated by single blanks. With no count the hits are 1, and an
// empty count gives 0. A count reads like atoi into 64 bits: "x" gives 0, "12abc" gives 12, and
// too many digits give the int64 maximum. The key is everything after the count, so "7 x" maps to
// no name. Even the empty line makes a record, named "", with one hit.
TEST(ReportgenCoverageDump, LineRules)
{
    struct Row
    {
        const char* line;
        const char* goal;
        int64_t hits;
        const char* firstName; // "" when no test-case name is added
    } rows[] = {
        {"QEV_G5 3 7", "QEV_G5", 3, "alpha"},
        {"QEV_G5", "QEV_G5", 1, ""},
        {"QEV_G5 4", "QEV_G5", 4, ""},
        {"QEV_G5 ", "QEV_G5", 0, ""},
        {"QEV_G5 3 7 x", "QEV_G5", 3, ""}, // key "7 x" is not mapped
        {"QEV_G5 3 9", "QEV_G5", 3, ""},
        {"QEV_G5 x 7", "QEV_G5", 0, "alpha"},
        {"QEV_G5 -2 7", "QEV_G5", -2, "alpha"},
        {"QEV_G5  7", "QEV_G5", 0, "alpha"}, // empty count, key "7"
        {"", "", 1, ""},
        {"QEV_G5 12abc 8", "QEV_G5", 12, "beta"},
        {"QEV_G5 99999999999999999999999 8", "QEV_G5", std::numeric_limits<int64_t>::max(), "beta"},
    };
    for (const Row& row : rows) {
        const GoalCoverageMap coverages = dumpOf({row.line});
        // Every row, the empty line included, must produce exactly one record.
        ASSERT_EQ(coverages.size(), 1u) << row.line;
        const GoalCoverage& record = recordOf(coverages, row.goal);
        EXPECT_EQ(record.hitCount(), row.hits) << row.line;
        // A record without a name compares as "", so rows with no mapped key need no separate
        // branch.
        EXPECT_EQ(record.hasTestcaseName() ? record.firstTestcaseName() : "",
                  std::string(row.firstName))
            << row.line;
    }
}

TEST(ReportgenCoverageDump, KeyIsEverythingAfterTheCount)
{
    // The key after the count keeps its blank, so "7 8" must be mapped as a whole to find its
    // name.
    const TestcaseNameMap names = namesOf({{"7 8", "spaced"}});
    const GoalCoverageMap spaced = dumpOf({"QEV_G5 1 7 8"}, names);
    EXPECT_EQ(recordOf(spaced, "QEV_G5").firstTestcaseName(), "spaced");
}

TEST(ReportgenCoverageDump, LinesOfOneGoalSumAndKeepTheFirstNameInByteOrder)
{
    // QEV_G5 sums 3 + 2 + 4 = 9. Its first name is alpha although beta's line came first, because
    // names are kept in byte order.
    const GoalCoverageMap coverages =
        dumpOf({"QEV_G5 3 8", "QEV_G5 2 7", "QEV_G6 1 8", "QEV_G5 4 8"});
    EXPECT_EQ(coverages.size(), 2u);
    EXPECT_EQ(recordOf(coverages, "QEV_G5").hitCount(), 9);
    EXPECT_EQ(recordOf(coverages, "QEV_G5").firstTestcaseName(), "alpha");
    EXPECT_EQ(recordOf(coverages, "QEV_G6").firstTestcaseName(), "beta");

    const int64_t max = std::numeric_limits<int64_t>::max();
    // 9223372036854775000 + 9000 passes the int64 maximum (…807), so the sum stops there and does
    // not wrap. The negative case stops at the minimum the same way.
    const GoalCoverageMap big = dumpOf({"QEV_G1 9223372036854775000", "QEV_G1 9000"});
    EXPECT_EQ(recordOf(big, "QEV_G1").hitCount(), max);
    const GoalCoverageMap low = dumpOf({"QEV_G1 -9223372036854775000", "QEV_G1 -9000"});
    EXPECT_EQ(recordOf(low, "QEV_G1").hitCount(), std::numeric_limits<int64_t>::min());
}

// Traces: CRLF lines read like LF lines, 2 + 3 = 5. An unterminated last line is dropped, leaving
// 2. The empty line adds record "" and QEV_G1 gets 2 + 1 = 3. A 5000-digit goal name and a line of
// non-text bytes each make a second record without touching QEV_G1's count.
TEST(ReportgenCoverageDump, ReadsStreamsWithAnyLineEnd)
{
    using namespace std::string_literals;
    struct Row
    {
        std::string bytes;
        int64_t hits; // of QEV_G1
        size_t records;
    } rows[] = {
        {"QEV_G1 2 7\nQEV_G1 3 7\n", 5, 1},
        {"QEV_G1 2 7\r\nQEV_G1 3 7\r\n", 5, 1},
        {"QEV_G1 2 7\nQEV_G1 3 7", 2, 1},   // an unterminated last line is not read
        {"QEV_G1 2 7\n\nQEV_G1 1\n", 3, 2}, // the empty line makes its own record
        {"QEV_G1 2 7\nQEV_G" + std::string(5000, '9') + " 4 7\n", 2, 2},
        {"QEV_G1 2 7\n\x01\xff\xfe QEV 7\nQEV_G1 1 7\n", 3, 2},
        // Zero bytes, as a crashed test application leaves them, spoil only their own line.
        {"QEV_G1 2 7\0\0\0\nQEV_G1 3 7\n"s, 5, 1},
        {"QEV_G1 2 7\n" + std::string(4096, '\0') + "\nQEV_G1 3 7\n", 5, 2},
        // Keys that change, repeat and are not mapped.
        {"QEV_G1 1 9\nQEV_G1 1 9\nQEV_G1 1 7\nQEV_G2 1 9\nQEV_G1 1 7\n", 4, 2},
        // A carriage return ends the line's piece; the rest of a short line goes with it.
        {"QEV_G1 2 7\r junk 8\nQEV_G1 1 7\n", 3, 1},
        {"QEV_G1 2 7\nQEV_G1 1 9" + std::string(250, 'x') + "\rQEV_G1 4 7\n", 3, 1},
    };
    // Each row starts from an empty map.
    for (const Row& row : rows) {
        GoalCoverageMap coverages;
        readBytes(row.bytes, [&](FILE* stream) { readCoverageDump(stream, alphaBeta, coverages); });
        EXPECT_EQ(coverages.size(), row.records);
        EXPECT_EQ(recordOf(coverages, "QEV_G1").hitCount(), row.hits);
        EXPECT_EQ(recordOf(coverages, "QEV_G1").firstTestcaseName(), "alpha");
    }
    GoalCoverageMap none;
    // A null stream reads nothing and leaves the map empty.
    readCoverageDump(nullptr, alphaBeta, none);
    EXPECT_TRUE(none.empty());
}

TEST(ReportgenTestcaseMapping, ReadsStreamsWithCarriageReturns)
{
    TestcaseNameMap names;
    // The CR before each LF is dropped, so the keys are "7" and "8", not "7\r". The unterminated
    // third line is not read, so "9" stays unmapped.
    readBytes("TESTCASE alpha 7\r\nTESTCASE beta 8\r\nTESTCASE gamma 9",
              [&](FILE* stream) { readTestcaseMapping(stream, names); });
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(*names.find("7"), "alpha");
    EXPECT_EQ(*names.find("8"), "beta");
    EXPECT_EQ(names.find("9"), nullptr);
}

// A hundred thousand keys force the table to grow many times, and each key must still find its own
// value afterwards.
TEST(ReportgenFlatStringMap, KeepsEveryKeyApartThroughGrowth)
{
    FlatStringMap<int> map;
    const int keys = 100000;
    for (int i = 0; i < keys; ++i)
        map.findOrInsert("QEV_G" + std::to_string(i), i) += 0;
    // Keys are compared by length and bytes: the empty key, a key holding a zero byte and a key
    // longer than 32 bytes are all distinct entries.
    map.findOrInsert(std::string_view("", 0), -1);
    map.findOrInsert(std::string_view("a\0b", 3), -2);
    map.findOrInsert(std::string(40, 'x'), -3);
    EXPECT_EQ(map.size(), size_t(keys) + 3);
    // Samples every 997th key instead of checking all hundred thousand.
    for (int i = 0; i < keys; i += 997)
        ASSERT_NE(map.find("QEV_G" + std::to_string(i)), nullptr);
    EXPECT_EQ(*map.find("QEV_G99999"), 99999);
    EXPECT_EQ(*map.find(std::string_view("", 0)), -1);
    EXPECT_EQ(*map.find(std::string_view("a\0b", 3)), -2);
    // "a" is a prefix of "a\0b" but a different key, so it is not found.
    EXPECT_EQ(map.find(std::string_view("a", 1)), nullptr);
    EXPECT_EQ(*map.find(std::string(40, 'x')), -3);
    EXPECT_EQ(map.find("QEV_G100000"), nullptr);
    // An existing key is found, not inserted again.
    map.findOrInsert("QEV_G5", 77) = 5;
    EXPECT_EQ(*map.find("QEV_G5"), 5);
    size_t visited = 0;
    // forEach must visit each stored entry once, so the visit count equals size().
    map.forEach([&](const std::string&, int) { ++visited; });
    EXPECT_EQ(visited, map.size());
}

// Leading whitespace is skipped, then one optional sign, then digits up to the first non-digit. A
// second sign or a blank after the sign gives 0. Values past the int64 range stop at its maximum
// or minimum.
TEST(ReportgenDecimalPrefix, ReadsLikeAtoiIn64Bits)
{
    const int64_t max = std::numeric_limits<int64_t>::max();
    const int64_t min = std::numeric_limits<int64_t>::min();
    struct Row
    {
        const char* text;
        int64_t value;
    } rows[] = {{"", 0},
                {"x", 0},
                {"42", 42},
                {" \t+42z", 42},
                {"-7", -7},
                {"--7", 0},
                {"- 7", 0},
                {"3000000000", 3000000000LL},
                {"9223372036854775807", max},
                {"9223372036854775808", max},
                {"-9223372036854775808", min},
                {"-99999999999999999999", min}};
    for (const Row& row : rows)
        EXPECT_EQ(parseDecimalPrefix(row.text), row.value) << '"' << row.text << '"';
}

namespace {

// Every line readLine gives, one by one: what the block readers must amount to.
std::vector<std::string> linesOf(const std::string& bytes)
{
    std::vector<std::string> lines;
    readBytes(bytes, [&](FILE* stream) {
        std::string line;
        // readLine returns false at the end of the stream. The lines it gives here are the
        // reference that the block readers must match.
        while (readLine(stream, line))
            lines.push_back(line);
    });
    return lines;
}

// Prefills placeholder records for the two goals that the known-goals mode keeps. QEV_G2 is there
// so a longer name that starts like a goal is not taken for one.
GoalCoverageMap goalsQevG1AndG2()
{
    GoalCoverageMap coverages;
    for (const char* goal : {"QEV_G1", "QEV_G2"})
        coverages.findOrInsert(goal, GoalCoverage::placeholder());
    return coverages;
}

// Sizes are compared first, then each expected record by name flag, hit count and first name. Goal
// names are cut to 20 bytes in messages because a goal name here can exceed a megabyte.
void expectSameRecords(const GoalCoverageMap& actual, const GoalCoverageMap& expected,
                       const std::string& what)
{
    EXPECT_EQ(actual.size(), expected.size()) << what;
    expected.forEach([&](const std::string& goal, const GoalCoverage& record) {
        const GoalCoverage* found = actual.find(goal);
        // This ASSERT leaves only the lambda, skipping the rest of this record's checks and moving
        // on to the next record.
        ASSERT_NE(found, nullptr) << goal.substr(0, 20) << ' ' << what;
        EXPECT_EQ(found->named(), record.named()) << goal.substr(0, 20) << ' ' << what;
        EXPECT_EQ(found->hitCount(), record.hitCount()) << goal.substr(0, 20) << ' ' << what;
        EXPECT_EQ(found->firstTestcaseName(), record.firstTestcaseName())
            << goal.substr(0, 20) << ' ' << what;
    });
}

// (1 << 20) + 1000 = 1049576 bytes, so each such line spans many blocks of 7 or 4096 bytes.
const size_t longLength = (1 << 20) + 1000;

} // namespace

// Lines longer than the reader's block: junk and names no goal holds are passed over, a key too
// long for any mapped key is cut off, the lines around them count as ever; the result is that of
// the same lines read one by one, in blocks of any size.
TEST(ReportgenCoverageDump, LongLinesCountAsReadLineGivesThem)
{
    // Traces: junk lines add nothing, so 2 + 3 = 5. "QEV_G1 4 7" followed by junk has key "7jjj…",
    // which no mapped key equals, so it counts 4 and has no name. Unterminated, it counts 0.
    const std::string junk(longLength, 'j');
    struct Row
    {
        std::string bytes;
        int64_t hits;          // of QEV_G1 when the databank's goals are QEV_G1 and QEV_G2
        const char* firstName; // of QEV_G1
    } rows[] = {
        {"QEV_G1 2 7\n" + junk + "\nQEV_G1 3 8\n", 5, "alpha"},
        {"QEV_G1 2 8\n" + junk, 2, "beta"},
        {"QEV_G1 2 8\n" + junk + "\r" + std::string(300, 'k') + "\nQEV_G1 3 7\n", 5, "alpha"},
        // Named like a goal, but longer.
        {"QEV_G1 2 8\nQEV_G1" + junk + " 5 7\nQEV_G1" + junk, 2, "beta"},
        {"QEV_G1 2 8\nQEV_G9 5 7" + junk + "\nQEV_G1 1 8\n", 3, "beta"},
        // A goal's line whose key no mapped key is as long as.
        {"QEV_G1 4 7" + junk + "\n", 4, ""},
        {"QEV_G1 4 7 " + junk + "\nQEV_G1 1 8\n", 5, "beta"},
        {"QEV_G1 4 7" + junk, 0, ""},
        {"QEV_G1 4 7" + junk + "\r", 4, ""},
        // A long count is read whole.
        {"QEV_G1 " + std::string(longLength, '0') + "6 7\n", 6, "alpha"},
        {"QEV_G1 " + std::string(longLength, ' ') + "\n", 0, ""},
    };
    for (const Row& row : rows) {
        // Messages carry only the first 12 bytes and the length, since the rows run past a
        // megabyte.
        const std::string what =
            row.bytes.substr(0, 12) + "... of " + std::to_string(row.bytes.size());
        // Each row is checked twice: with known goals, where only QEV_G1 and QEV_G2 may get
        // records, and with every goal kept.
        for (bool knownGoalsOnly : {true, false}) {
            // The expected records come from reading whole lines one by one through readLine and a
            // CoverageLineReader.
            GoalCoverageMap expected = knownGoalsOnly ? goalsQevG1AndG2() : GoalCoverageMap();
            CoverageLineReader lineReader{alphaBeta, expected, knownGoalsOnly};
            for (const std::string& line : linesOf(row.bytes))
                lineReader.apply(line);
            // The table's hits and names hold for QEV_G1 only in the known-goals mode; with every
            // goal kept, only agreement with the line-by-line result is checked.
            if (knownGoalsOnly) {
                EXPECT_EQ(recordOf(expected, "QEV_G1").hitCount(), row.hits) << what;
                EXPECT_EQ(recordOf(expected, "QEV_G1").firstTestcaseName(), row.firstName) << what;
            }
            // A block of 7 bytes splits even the short lines; 4096 and the default size split only
            // the long ones.
            for (size_t blockSize : {size_t{7}, size_t{4096}, LineBlockReader::defaultBlockSize}) {
                GoalCoverageMap coverages = knownGoalsOnly ? goalsQevG1AndG2() : GoalCoverageMap();
                readBytes(row.bytes, [&](FILE* stream) {
                    readCoverageDump(stream, alphaBeta, coverages, knownGoalsOnly, blockSize);
                });
                expectSameRecords(coverages, expected,
                                  what + " in blocks of " + std::to_string(blockSize) +
                                      (knownGoalsOnly ? ", known goals" : ""));
            }
        }
    }
}

// Long mapping lines: a long name is read whole, what follows the key is not needed, junk is
// passed over; the lines around them are read as ever.
TEST(ReportgenTestcaseMapping, LongLinesMapAsReadLineGivesThem)
{
    const std::string junk(longLength, 'j');
    const std::string longName(longLength, 'n');
    // Traces: keys 7, 8 and 9 map. "TESTCASE" with no blank maps nothing. A CR ends the junk
    // line's piece, so "gamma 11" is lost. Key 12 maps. The unterminated last line with key 13 is
    // not read. That leaves four keys.
    const std::string bytes = "TESTCASE alpha 7\n" + junk + "\nTESTCASE beta 8 " + junk +
                              "\nTESTCASE " + longName + " 9\nTESTCASE" + junk + " 10\n" + junk +
                              "\rTESTCASE gamma 11\nTESTCASE delta 12\nTESTCASE " + longName +
                              " 13";
    TestcaseNameMap expected;
    for (const std::string& line : linesOf(bytes))
        applyMappingLine(line, expected);
    EXPECT_EQ(expected.size(), 4u);
    for (size_t blockSize : {size_t{7}, size_t{4096}, LineBlockReader::defaultBlockSize}) {
        TestcaseNameMap names;
        readBytes(bytes, [&](FILE* stream) { readTestcaseMapping(stream, names, blockSize); });
        EXPECT_EQ(names.size(), expected.size()) << blockSize;
        // For every key, the block reader and the line-by-line reader must agree on presence, and
        // when present on the name.
        for (const char* key : {"7", "8", "9", "10", "11", "12", "13"}) {
            const std::string_view* name = names.find(key);
            const std::string_view* expectedName = expected.find(key);
            ASSERT_EQ(name == nullptr, expectedName == nullptr)
                << key << " in blocks of " << blockSize;
            if (name) {
                EXPECT_TRUE(*name == *expectedName) << key << " in blocks of " << blockSize;
            }
        }
    }
    TestcaseNameMap names;
    // The default block size keeps the megabyte name whole and still drops the junk after "beta
    // 8".
    readBytes(bytes, [&](FILE* stream) { readTestcaseMapping(stream, names); });
    EXPECT_EQ(*names.find("9"), longName);
    EXPECT_EQ(*names.find("8"), "beta");
    EXPECT_EQ(*names.find("12"), "delta");
}
