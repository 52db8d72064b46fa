// mxx strings: growing formatted strings, commands, search and replacement.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cctype>
#include <string>

#include "mxx_string.h"
#include "util.h"
#include "test_text.h"

namespace {

using testsupport::take;

TEST(MxxStrings, StrdupPrintfFormatsAnyLength)
{
    EXPECT_EQ(take(mxx_strdup_printf("QEV_G%d", 17)), "QEV_G17");
    EXPECT_EQ(take(mxx_strdup_printf("%s", "")), "");
    // The 300 characters plus the 5 must come back whole.
    std::string long_text(300, 'q');
    EXPECT_EQ(take(mxx_strdup_printf("%s%d", long_text.c_str(), 5)), long_text + "5");
}

TEST(MxxStrings, StrcatPrintfAppends)
{
    // A null first argument starts a new string.
    EXPECT_EQ(take(mxx_strcat_printf(nullptr, "%s=%d", "a", 1)), "a=1");

    // An empty string is not the result and stays the caller's.
    char* empty = static_cast<char*>(util_malloc(1));
    empty[0] = '\0';
    char* result = mxx_strcat_printf(empty, "x%s", "y");
    EXPECT_NE(result, empty);
    EXPECT_EQ(take(result), "xy");
    util_free(empty);

    char* key = mxx_strdup_printf("%s", "id");
    // key is replaced by each returned string in turn. An empty argument still adds its |
    // separator, giving the double bar.
    for (const char* argument : {"first", "", "third"}) {
        key = mxx_strcat_printf(key, "|%s", argument);
    }
    std::string tail(500, 'z');
    key = mxx_strcat_printf(key, "%s", tail.c_str());
    EXPECT_EQ(take(key), "id|first||third" + tail);
}

TEST(MxxStrings, SystemPrintfReturnsStatus)
{
    // The result is the raw wait status, so WIFEXITED and WEXITSTATUS decode it. exit 3 gives 3.
    int status = mxx_system_printf("exit %d", 3);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(mxx_system_printf("%s", "true"), 0);
}

TEST(MxxStrings, StrrstrFindsLastOverlappingHit)
{
    // The hit is the last start position, overlaps allowed: aa is found at 1 in aaa. An empty
    // pattern gives the end of the string, position 3 for abc. A pattern longer than the string
    // gives none.
    const struct
    {
        const char* string;
        const char* pattern;
        long position; // -1: none
    } cases[] = {
        {"aaa", "aa", 1}, {"abcabc", "abc", 3}, {"abc", "d", -1},  {"", "a", -1},
        {"abc", "", 3},   {"a/b/c", "/", 3},    {"aba", "aba", 0}, {"ab", "abc", -1},
    };
    for (const auto& c : cases) {
        const char* hit = mxx_strrstr(c.string, c.pattern);
        long position = hit == nullptr ? -1 : hit - c.string;
        EXPECT_EQ(position, c.position) << c.string << " / " << c.pattern;
    }
    // A null string or a null pattern gives null.
    EXPECT_EQ(mxx_strrstr(nullptr, "a"), nullptr);
    EXPECT_EQ(mxx_strrstr("a", nullptr), nullptr);
}

TEST(MxxStrings, ReplaceAllNonOverlappingLeftToRight)
{
    // Scanning resumes after each replaced hit. So aaa with aa gives ba, and xx with replacement
    // xx gives xxxx instead of repeating. An empty pattern leaves the string unchanged.
    const struct
    {
        const char* string;
        const char* pattern;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"TC12", "TC", "", "12"},        {"TC12", "", "x", "TC12"},  {"aaa", "aa", "b", "ba"},
        {"a.b.c", ".", "::", "a::b::c"}, {"abc", "x", "y", "abc"},   {"", "a", "b", ""},
        {"xx", "x", "xx", "xxxx"},       {"TCTC1TC", "TC", "", "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(take(mxx_str_replace_all(c.string, c.pattern, c.replacement)), c.expected)
            << c.string << " / " << c.pattern << " / " << c.replacement;
    }
}

TEST(MxxStrings, ToupperAndTimeStamp)
{
    // Every letter is uppercased, while digits, dots, # and spaces stay as they are.
    EXPECT_EQ(take(mxx_str_toupper("1.#inf nan-Inf")), "1.#INF NAN-INF");
    EXPECT_EQ(take(mxx_str_toupper("")), "");

    std::string stamp = take(mxx_time_stamp());
    ASSERT_EQ(stamp.size(), 14u); // HHMMSSYYYYmmdd
    for (char c : stamp) {
        EXPECT_TRUE(isdigit(static_cast<unsigned char>(c))) << stamp;
    }
    // In HHMMSSYYYYmmdd, characters 6 to 9 are the year and 0 to 1 the hour.
    int year = std::stoi(stamp.substr(6, 4));
    EXPECT_GE(year, 2020);
    EXPECT_LT(std::stoi(stamp.substr(0, 2)), 24);
}

} // namespace
