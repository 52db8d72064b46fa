// Cases of the file utilities that hold for the Linux and the Windows build alike, shared by both
// test programs.
#ifndef GOALCOV_TESTS_FILEUTIL_FILEUTIL_CASES_H
#define GOALCOV_TESTS_FILEUTIL_FILEUTIL_CASES_H

#include "FileUtil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// normalizePath, normalizePathCopy and the small text helpers.
inline void expectNormalizePathCases()
{
    struct Case
    {
        const char* path;
        const char* separator;
        const char* expected;
    } cases[] = {
        {"C:\\a\\b", "", "C:/a/b"},  {"", "", ""},
        {"a//b/", "", "a//b/"},      {"mixed\\a/b\\", "/", "mixed/a/b/"},
        {"a/b\\c", "\\", "a\\b\\c"}, {"a/b\\c", ";", "a;b;c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizePath(c.path, c.separator), c.expected) << c.path;
    }
    char* copy = normalizePathCopy("x\\y", "");
    EXPECT_STREQ(copy, "x/y");
    std::free(copy);
    EXPECT_EQ(defaultSeparator(), "/");
    EXPECT_EQ(duplicateOrNull(nullptr), nullptr);
    char* dup = duplicateOrNull("abc");
    EXPECT_STREQ(dup, "abc");
    std::free(dup);
}

inline void expectSplitCases()
{
    struct Case
    {
        const char* input;
        const char* separator;
        const char* result;
        const char* rest;
    };
    const Case lastCases[] = {
        {"/work/src/file.c", "/", "file.c", "/work/src"},
        {"/file.c", "/", "file.c", ""},
        {"file.c", "/", "file.c", ""},
        {"/work/src/", "/", "", "/work/src"},
        {"QEV_G12 3 4", " ", "4", "QEV_G12 3"},
        {"C:/work/file.c", "/", "file.c", "C:/work"},
    };
    for (const Case& c : lastCases) {
        std::string input = c.input;
        EXPECT_EQ(splitLastComponent(input, c.separator), c.result) << c.input;
        EXPECT_EQ(input, c.rest) << c.input;
    }
    const Case firstCases[] = {
        {"a;b;c", ";", "a", "b;c"}, {"abc", ";", "abc", ""}, {";b", ";", "", "b"},
        {"a::b", "::", "a", "b"},   {"abc", "", "", "abc"},
    };
    for (const Case& c : firstCases) {
        std::string input = c.input;
        EXPECT_EQ(splitFirstToken(input, c.separator), c.result) << c.input;
        EXPECT_EQ(input, c.rest) << c.input;
    }
}

// Folders createDirectories makes below an existing root, as given and as the caller's string
// reads afterwards (normalised, without its trailing "/").
struct CreateDirectoriesCase
{
    const char* below;
    const char* after;
};
inline std::vector<CreateDirectoriesCase> createDirectoriesCases()
{
    return {
        {"x/y/z/", "x/y/z"},
        {"x\\y", "x/y"},
        {"a\\b\\c\\", "a/b/c"},
        {"x//y/w", "x//y/w"},
    };
}

// Contents copyTextFile must copy byte for byte over a longer file: line ends of both kinds and a
// long last line without one.
inline std::vector<std::string> copyTextFileContents()
{
    std::string longText;
    for (int i = 0; i < 3000; ++i) {
        longText += "line " + std::to_string(i) + (i % 7 == 0 ? "\r\n" : "\n");
    }
    longText += std::string(2500, 'x');
    return {longText, "", std::string("zero\0byte\r\n", 11)};
}

// readWholeFile in folder (a "/" path), its files written byte for byte by write: every byte
// back, over several read blocks too, and on a file that is missing or a folder false with errno
// set and no text left from before.
inline void expectReadWholeFileCases(
    const std::string& folder,
    const std::function<void(const std::string& path, const std::string& text)>& write)
{
    std::string blocks;
    for (int i = 0; i < 3 * 64 * 1024 + 7; ++i) {
        blocks += static_cast<char>(i % 251);
    }
    const char bytes[] = "zero\0byte\r\nctrl-Z \x1a end\r";
    const std::string contents[] = {"", "x", std::string(bytes, sizeof bytes - 1), blocks};
    for (const std::string& content : contents) {
        write(folder + "/file", content);
        std::string text = "left over";
        EXPECT_TRUE(readWholeFile(folder + "/file", text)) << content.size();
        EXPECT_EQ(text, content) << content.size();
    }
    for (const std::string& path : {folder + "/missing", folder + "/missing/file", folder}) {
        std::string text = "left over";
        errno = 0;
        EXPECT_FALSE(readWholeFile(path, text)) << path;
        EXPECT_NE(errno, 0) << path;
        EXPECT_EQ(text, "") << path;
    }
}

#endif
