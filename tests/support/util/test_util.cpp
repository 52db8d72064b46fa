// util memory, formatting and streams; failures end the process through errorlib, so they are
// checked in death tests whose child starts errorlib first.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wchar.h>

#include <fstream>
#include <string>

#include "errorlib.h"
#include "util.h"
#include "test_files.h"

// A huge request must reach util's failure path instead of the sanitizer's own report.
extern "C" const char* __asan_default_options()
{
    // With this option the sanitizer's allocator returns null for kHuge requests, so util's own
    // null check runs and the death tests see util's message.
    return "allocator_may_return_null=1";
}

namespace {

// Large enough that every request using it fails.
const size_t kHuge = SIZE_MAX / 2;

// Memory whose resizing fails stays reachable here, so leak checks at exit stay quiet.
void* kept = nullptr;

// Death-test children call this first so that util failures are reported through errorlib. The
// arrays are static, so they stay valid after the call returns. The name given here appears in the
// expected message head.
void start_errorlib()
{
    static char name[] = "goalgen";
    static char* argv[] = {name, nullptr};
    errorlib_init(1, argv);
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats through util_vasprintf and checks its returned length against the text it produced. That
// text is freed with util_free before a copy is returned.
std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    char* text = nullptr;
    int length = util_vasprintf(&text, fmt, args);
    va_end(args);
    EXPECT_EQ(length, static_cast<int>(strlen(text)));
    std::string result = text;
    util_free(text);
    return result;
}

TEST(UtilMemory, AllocatesUsableMemory)
{
    char* memory = static_cast<char*>(util_malloc(16));
    // Copies 16 bytes, the terminator included, so the string can still be compared after the
    // block grows.
    memcpy(memory, "0123456789abcde", 16);
    memory = static_cast<char*>(util_realloc(memory, 4096));
    EXPECT_STREQ(memory, "0123456789abcde");
    // Shrinking to 8 keeps only the first 8 bytes and drops the terminator, so the check builds a
    // string of exactly 8.
    memory = static_cast<char*>(util_library_realloc(18, memory, 8));
    EXPECT_EQ(std::string(memory, 8), "01234567");
    util_free(memory);

    // 100 elements of 3 bytes: all 300 must be zero.
    unsigned char* zeroed = static_cast<unsigned char*>(util_calloc(100, 3));
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(zeroed[i], 0) << i;
    }
    // Blocks from the plain allocators are freed with the library form and the other way round.
    util_library_free(18, zeroed);
    util_library_free(18, util_library_malloc(18, 1));
    util_free(util_library_calloc(18, 2, 2));
}

TEST(UtilMemory, ZeroSizesAndNullAreNoFailures)
{
    // A zero size still yields a non-null block, so callers can tell it apart from exhausted
    // memory.
    void* memory = util_malloc(0);
    EXPECT_NE(memory, nullptr);
    memory = util_realloc(memory, 0); // must not be taken for exhausted memory
    EXPECT_NE(memory, nullptr);
    util_free(memory);
    memory = util_calloc(0, 8);
    EXPECT_NE(memory, nullptr);
    util_free(memory);
    util_free(nullptr);
    util_library_free(41, nullptr);
    // A null block makes realloc allocate fresh memory.
    memory = util_realloc(nullptr, 10);
    EXPECT_NE(memory, nullptr);
    util_free(memory);
}

// Every failure exits with code 254 and a message that names the function twice. The library forms
// head the message with a bracketed library name instead of the program name.
TEST(UtilMemoryDeathTest, ExhaustedMemoryEndsWithNotEnoughMemory)
{
    // Head: the library head when there is one, then the error message; the text names the
    // operation twice.
    EXPECT_EXIT((start_errorlib(), util_malloc(kHuge)), ::testing::ExitedWithCode(254),
                "goalgen : error: not enough memory\n    util_malloc: util_malloc\\(\\) failed!");
    EXPECT_EXIT((start_errorlib(), util_calloc(kHuge, 4)), ::testing::ExitedWithCode(254),
                "error: not enough memory\n    util_calloc: util_calloc\\(\\) failed!");
    // The block is stored in kept before the failing resize, so it stays reachable.
    EXPECT_EXIT((start_errorlib(), kept = util_malloc(4), util_realloc(kept, kHuge)),
                ::testing::ExitedWithCode(254),
                "error: not enough memory\n    util_realloc: util_realloc\\(\\) failed!");
    EXPECT_EXIT((start_errorlib(), util_library_malloc(18, kHuge)), ::testing::ExitedWithCode(254),
                "\\[listlib\\] error: not enough memory\n"
                "    util_library_malloc: util_library_malloc\\(\\) failed!");
    EXPECT_EXIT((start_errorlib(), util_library_calloc(41, kHuge, 2)),
                ::testing::ExitedWithCode(254),
                "\\[utilities\\] error: not enough memory\n"
                "    util_library_calloc: util_library_calloc\\(\\) failed!");
    EXPECT_EXIT((start_errorlib(), util_library_realloc(18, nullptr, kHuge)),
                ::testing::ExitedWithCode(254),
                "\\[listlib\\] error: not enough memory\n"
                "    util_library_realloc: util_library_realloc\\(\\) failed!");
}

// Lengths cluster around 100 and 200 and reach 5000, so texts on both sides of the stack buffer
// size are checked.
TEST(UtilFormat, TextsAroundTheStackBufferSize)
{
    for (int length : {0, 1, 98, 99, 100, 101, 199, 200, 5000}) {
        std::string expected(static_cast<size_t>(length), 'x');
        EXPECT_EQ(format("%s", expected.c_str()), expected) << length;
        // The argument list is used twice for long texts: values after the text must survive.
        EXPECT_EQ(format("%s|%d|%s", expected.c_str(), 42, "end"), expected + "|42|end") << length;
    }
    char* text = nullptr;
    // "%05d-%s" with 7 and "a" gives "00007-a", seven characters, which is the return value.
    EXPECT_EQ(util_asprintf(&text, "%05d-%s", 7, "a"), 7);
    EXPECT_STREQ(text, "00007-a");
    util_free(text);
}

TEST(UtilFormatDeathTest, FormattingFailureIsOutputError)
{
    // A wide character that the C locale cannot convert makes the formatting fail.
    static const wchar_t unconvertible[] = {0x20AC, 0};
    // Exit code 244 marks an output error. The message names util_vasprintf although util_asprintf
    // was called.
    EXPECT_EXIT(
        {
            start_errorlib();
            char* text;
            util_asprintf(&text, "%ls", unconvertible);
        },
        ::testing::ExitedWithCode(244),
        "\\[utilities\\] error: output error\n    output error in \"util_vasprintf\"");
}

class UtilStreams : public ::testing::Test
{
protected:
    // Every test must leave its temporary tree removable.
    void TearDown() override { ASSERT_TRUE(testsupport::removeTree(dir_)); }
    testsupport::TempDir folder_{"util_streams_"};
    // Declared after folder_, so folder_ is built first and its path is ready here.
    std::string dir_ = folder_.path();
};

TEST_F(UtilStreams, DashIsStandardInputOrOutput)
{
    // "-" maps to stdin for read modes and to stdout for write, append and "w+", in both the plain
    // and the library form.
    EXPECT_EQ(util_fopen("-", "r"), stdin);
    EXPECT_EQ(util_fopen("-", "rb"), stdin);
    EXPECT_EQ(util_fopen("-", "w"), stdout);
    EXPECT_EQ(util_fopen("-", "a"), stdout);
    EXPECT_EQ(util_library_fopen(18, "-", "r"), stdin);
    EXPECT_EQ(util_library_fopen(18, "-", "w+"), stdout);
}

TEST_F(UtilStreams, StandardOutputAndErrorStayOpen)
{
    // Closing stdout or stderr reports success but leaves the descriptor open, as fcntl and a
    // later write confirm.
    EXPECT_EQ(util_fclose(stdout), 0);
    EXPECT_EQ(util_library_fclose(41, stderr), 0);
    EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1);
    EXPECT_NE(fcntl(STDERR_FILENO, F_GETFD), -1);
    EXPECT_GE(fprintf(stdout, "%s", ""), 0);
}

TEST_F(UtilStreams, StandardInputIsClosedLikeAFile)
{
    // Runs in a child so that closing the real stdin does not affect later tests. _exit reports
    // the result through the exit code without running the child's exit handlers.
    EXPECT_EXIT(
        {
            int result = util_fclose(util_fopen("-", "r"));
            _exit(result == 0 && fcntl(STDIN_FILENO, F_GETFD) == -1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(UtilStreams, OpensConvertedPathsInPlainFormOnly)
{
    // The file holds 5 bytes, one line ending in CRLF.
    std::ofstream(dir_ + "/data.txt") << "a\r\nb\n";
    std::string windows = dir_ + "\\data.txt";

    // The plain form converts the backslash path into the slash path, so this opens the file
    // written above.
    FILE* stream = util_fopen(windows.c_str(), "r");
    char buffer[8] = {};
    // Asking for 7 bytes and getting 5 shows the whole file comes back, CR included.
    ASSERT_EQ(fread(buffer, 1, 7, stream), 5u); // binary: "\r\n" kept
    EXPECT_STREQ(buffer, "a\r\nb\n");
    EXPECT_EQ(util_fclose(stream), 0);

    std::string posix = dir_ + "/data.txt";
    stream = util_library_fopen(41, posix.c_str(), "r");
    EXPECT_EQ(util_library_fclose(41, stream), 0);

    // The library form takes the path unchanged.
    EXPECT_EXIT((start_errorlib(), util_library_fopen(41, windows.c_str(), "r")),
                ::testing::ExitedWithCode(252), "data.txt: No such file or directory");
}

TEST_F(UtilStreams, FailedOpenReportsPathAndSystemError)
{
    std::string missing = dir_ + "/missing.txt";
    std::string quoted = "\"" + missing + "\"";
    // The system error with the path comes first. Then, after anything in between, the error head
    // and the quoted path follow, with exit code 252.
    EXPECT_EXIT((start_errorlib(), util_fopen(missing.c_str(), "r")),
                ::testing::ExitedWithCode(252),
                missing +
                    ": No such file or directory\n.*goalgen : error: failed to open file\n"
                    "    unable to open file " +
                    quoted);
    // Opening a directory for writing fails with "Is a directory" under the library head.
    EXPECT_EXIT((start_errorlib(), util_library_fopen(18, dir_.c_str(), "w")),
                ::testing::ExitedWithCode(252),
                dir_ +
                    ": Is a directory\n.*\\[listlib\\] error: failed to open file\n"
                    "    unable to open file \"" +
                    dir_ + "\"");
}

} // namespace
