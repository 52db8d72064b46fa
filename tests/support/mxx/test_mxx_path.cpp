// Path spellings: conversions, basename, opening through a converted path, environment detection.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mxx_path.h"
#include "test_files.h"
#include "test_text.h"

namespace {

using Conversion = char* (*)(const char*);

// One row of the table: the function's name for messages, the function itself, its input and the
// spelling it must return.
struct ConversionCase
{
    const char* function;
    Conversion convert;
    const char* input;
    const char* expected;
};

using testsupport::take;

// Lets gtest print a case as function("input") when a parameterized test fails.
std::ostream& operator<<(std::ostream& out, const ConversionCase& c)
{
    return out << c.function << "(\"" << c.input << "\")";
}

class PathConversion : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P(PathConversion, GivesExpectedSpelling)
{
    const ConversionCase& c = GetParam();
    EXPECT_EQ(take(c.convert(c.input)), c.expected);
}

// #fn gives the printed name and fn itself gives the function pointer, so the two always agree.
#define CASE(fn, in, out)                                                                          \
    ConversionCase                                                                                 \
    {                                                                                              \
#fn, fn, in, out                                                                           \
    }

// Each group fixes one function's rules. to_posix maps a drive to /cygdrive/<lowercase letter>
// even before plain text (c:foo gives /cygdrive/cfoo). to_cygwin does this only for a bare drive
// or one followed by a separator, and collapses separator runs after a leading pair.
// cygdrive_to_native lowercases the drive letter and otherwise just turns slashes into
// backslashes. to_native gives c:foo for /cygdrive/cfoo and empty for /cygdrive/. basename skips
// trailing separators and also stops at a colon.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathConversion,
    ::testing::Values(
        CASE(mxx_path_to_posix, "C:\\Program Files\\x.c", "/cygdrive/c/Program Files/x.c"),
        CASE(mxx_path_to_posix, "d:", "/cygdrive/d"), CASE(mxx_path_to_posix, "C:", "/cygdrive/c"),
        CASE(mxx_path_to_posix, "c:foo", "/cygdrive/cfoo"),
        CASE(mxx_path_to_posix, "/home/u/a.c", "/home/u/a.c"),
        CASE(mxx_path_to_posix, "dir\\sub\\f", "dir/sub/f"),
        CASE(mxx_path_to_posix, "a//b", "a//b"), CASE(mxx_path_to_posix, "x", "x"),
        CASE(mxx_path_to_posix, "", ""),

        CASE(mxx_path_to_posix_dir, "C:\\dir\\", "/cygdrive/c/dir"),
        CASE(mxx_path_to_posix_dir, "/", ""), CASE(mxx_path_to_posix_dir, "a//b/", "a/b"),
        CASE(mxx_path_to_posix_dir, "\\\\server\\\\share\\", "//server/share"),
        CASE(mxx_path_to_posix_dir, "", ""),

        CASE(mxx_path_to_cygwin, "C:\\dir\\file", "/cygdrive/c/dir/file"),
        CASE(mxx_path_to_cygwin, "C:", "/cygdrive/c"), CASE(mxx_path_to_cygwin, "c:file", "c:file"),
        CASE(mxx_path_to_cygwin, "1:\\x", "1:/x"),
        CASE(mxx_path_to_cygwin, "\\\\server\\share", "//server/share"),
        CASE(mxx_path_to_cygwin, "//a///b\\\\\\c", "//a/b/c"), CASE(mxx_path_to_cygwin, "", ""),

        CASE(mxx_path_cygdrive_to_native, "/cygdrive/c", "c:\\"),
        CASE(mxx_path_cygdrive_to_native, "/cygdrive/c/", "c:\\"),
        CASE(mxx_path_cygdrive_to_native, "/cygdrive/C/x/y", "c:\\x\\y"),
        CASE(mxx_path_cygdrive_to_native, "/cygdrive/cfoo", "\\cygdrive\\cfoo"),
        CASE(mxx_path_cygdrive_to_native, "/cygdrive/", "\\cygdrive\\"),
        CASE(mxx_path_cygdrive_to_native, "/usr/lib", "\\usr\\lib"),
        CASE(mxx_path_cygdrive_to_native, "", ""),

        CASE(mxx_path_to_native, "/cygdrive/c/a/b", "c:\\a\\b"),
        CASE(mxx_path_to_native, "/cygdrive/C/a", "c:\\a"),
        CASE(mxx_path_to_native, "/cygdrive/cfoo", "c:foo"),
        CASE(mxx_path_to_native, "/cygdrive/", ""),
        CASE(mxx_path_to_native, "/usr/lib", "\\usr\\lib"), CASE(mxx_path_to_native, "", ""),

        CASE(mxx_path_to_mixed, "/cygdrive/c/a\\b", "c:/a/b"),
        CASE(mxx_path_to_mixed, "/cygdrive/1/a", "1:/a"), CASE(mxx_path_to_mixed, "a\\b", "a/b"),
        CASE(mxx_path_to_mixed, "", ""),

        CASE(mxx_path_slashes, "a\\b\\\\c/d", "a/b//c/d"), CASE(mxx_path_slashes, "", ""),

        CASE(mxx_path_basename, "C:\\dir\\file.c", "file.c"),
        CASE(mxx_path_basename, "dir/sub/", "sub"), CASE(mxx_path_basename, "a:b", "b"),
        CASE(mxx_path_basename, "/", ""), CASE(mxx_path_basename, "x", "x"),
        CASE(mxx_path_basename, "C:", ""), CASE(mxx_path_basename, "C:\\", ""),
        CASE(mxx_path_basename, "//x//", "x"), CASE(mxx_path_basename, "", "")));

#undef CASE

// Every conversion accepts null and returns null. The in-place helpers accept null and just
// return.
TEST(PathConversion, NullPathGivesNull)
{
    const Conversion all[] = {
        mxx_path_to_posix,  mxx_path_to_posix_dir, mxx_path_to_cygwin, mxx_path_cygdrive_to_native,
        mxx_path_to_native, mxx_path_to_mixed,     mxx_path_slashes,   mxx_path_basename,
        mxx_path_to_shell};
    for (Conversion convert : all) {
        EXPECT_EQ(convert(nullptr), nullptr);
    }
    EXPECT_EQ(mxx_path_fopen(nullptr, "r"), nullptr);
    mxx_path_slashes_in_place(nullptr);
    mxx_path_collapse_in_place(nullptr);
}

TEST(PathInPlace, CollapseKeepsLeadingPairOnly)
{
    // Each run of slashes or backslashes shrinks to its first character, except that a leading
    // pair is kept. So /// becomes //, and in a\/b/ the run starts with a backslash and becomes a
    // backslash.
    const struct
    {
        const char* input;
        const char* expected;
    } cases[] = {
        {"//a///b\\\\\\c", "//a/b\\c"},
        {"a//b", "a/b"},
        {"/\\/x", "/\\x"},
        {"///", "//"},
        {"a\\/b/", "a\\b/"},
        {"/", "/"},
        {"", ""},
        {"abc", "abc"},
    };
    for (const auto& c : cases) {
        std::string buffer = c.input;
        mxx_path_collapse_in_place(buffer.data());
        EXPECT_STREQ(buffer.c_str(), c.expected) << c.input;
    }
    // The in-place slash conversion turns every backslash into a slash without collapsing runs.
    char slashes[] = "a\\b\\";
    mxx_path_slashes_in_place(slashes);
    EXPECT_STREQ(slashes, "a/b/");
}

// Each \dir adds 4 characters, so the input is 4002 characters long. The whole of it must come
// back converted.
TEST(PathConversion, LongPathsAreConvertedWhole)
{
    std::string windows = "C:";
    std::string posix = "/cygdrive/c";
    for (int i = 0; i < 1000; ++i) {
        windows += "\\dir";
        posix += "/dir";
    }
    EXPECT_EQ(take(mxx_path_to_posix(windows.c_str())), posix);
    EXPECT_EQ(take(mxx_path_to_cygwin(windows.c_str())), posix);
}

class PathFopen : public ::testing::Test
{
protected:
    void TearDown() override { ASSERT_TRUE(testsupport::removeTree(dir_)); }
    // folder_ is declared before dir_, so it exists when dir_ is initialized from its path.
    testsupport::TempDir folder_{"mxx_path_"};
    std::string dir_ = folder_.path();
};

TEST_F(PathFopen, OpensThroughBackslashSpelling)
{
    testsupport::writeFile(dir_ + "/f.txt", "line\r\n");
    // Only the last separator is a backslash, so the open succeeds only if mxx_path_fopen converts
    // it.
    std::string windows = dir_ + "\\f.txt";
    FILE* stream = mxx_path_fopen(windows.c_str(), "r");
    ASSERT_NE(stream, nullptr);
    char buffer[16] = {};
    // Binary mode: the carriage return is delivered as is.
    ASSERT_EQ(fread(buffer, 1, sizeof buffer - 1, stream), 6u);
    EXPECT_STREQ(buffer, "line\r\n");
    fclose(stream);
}

TEST_F(PathFopen, WritesWithModeThatAlreadyHoldsB)
{
    std::string path = dir_ + "/out.bin";
    // A mode that already holds b and one without it must both work. The second open appends after
    // the first write.
    FILE* stream = mxx_path_fopen(path.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    fputs("x\n", stream);
    fclose(stream);
    stream = mxx_path_fopen(path.c_str(), "a+");
    ASSERT_NE(stream, nullptr);
    fputs("y\n", stream);
    fclose(stream);
    EXPECT_EQ(testsupport::readFile(path), "x\ny\n");
}

TEST_F(PathFopen, MissingFileKeepsSystemError)
{
    std::string path = dir_ + "/no/such/file";
    errno = 0;
    // A failed open leaves errno as the system set it: ENOENT for a missing folder, and EISDIR
    // when a folder is opened for writing.
    EXPECT_EQ(mxx_path_fopen(path.c_str(), "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(mxx_path_fopen(dir_.c_str(), "w"), nullptr);
    EXPECT_EQ(errno, EISDIR);
}

// Sets or unsets environment variables for one test and restores them afterwards.
class ScopedEnv
{
public:
    // Records the earlier value, or that there was none, before changing it. A name set twice is
    // recorded twice.
    void set(const char* name, const char* value)
    {
        const char* old = getenv(name);
        saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
        if (value == nullptr) {
            unsetenv(name);
        } else {
            setenv(name, value, 1);
        }
    }
    // Restores in reverse order, so a name set several times ends at its value from before the
    // first set.
    ~ScopedEnv()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->was_set) {
                setenv(it->name.c_str(), it->value.c_str(), 1);
            } else {
                unsetenv(it->name.c_str());
            }
        }
    }

private:
    struct Saved
    {
        std::string name;
        bool was_set;
        std::string value;
    };
    std::vector<Saved> saved_;
};

TEST(PathEnvironment, DetectsShellAndConvertsForIt)
{
    // OSTYPE exactly msys gives MSYS, whatever TERM is, and drives are written /C/x/y. msys2 is
    // not MSYS: there TERM=cygwin gives Cygwin with /cygdrive/C/x/y. Unlike to_posix, the drive
    // letter keeps its case. Neither variable set gives NO_TERM, and other values give OTHER; both
    // leave the path as given.
    const struct
    {
        const char* ostype;
        const char* term;
        int kind;
        const char* shell_path; // mxx_path_to_shell("C:\\x\\y")
    } cases[] = {
        {"msys", "cygwin", MXX_PATH_ENV_MSYS, "/C/x/y"},
        {"msys", nullptr, MXX_PATH_ENV_MSYS, "/C/x/y"},
        {"msys2", "cygwin", MXX_PATH_ENV_CYGWIN, "/cygdrive/C/x/y"},
        {nullptr, "cygwin", MXX_PATH_ENV_CYGWIN, "/cygdrive/C/x/y"},
        {nullptr, nullptr, MXX_PATH_ENV_NO_TERM, "C:\\x\\y"},
        {"linux-gnu", "xterm", MXX_PATH_ENV_OTHER, "C:\\x\\y"},
    };
    for (const auto& c : cases) {
        // A fresh ScopedEnv per row restores OSTYPE and TERM before the next row sets them.
        ScopedEnv env;
        env.set("OSTYPE", c.ostype);
        env.set("TERM", c.term);
        SCOPED_TRACE(std::string("OSTYPE=") + (c.ostype ? c.ostype : "<unset>") +
                     " TERM=" + (c.term ? c.term : "<unset>"));
        EXPECT_EQ(mxx_path_environment(), c.kind);
        EXPECT_EQ(take(mxx_path_to_shell("C:\\x\\y")), c.shell_path);
        EXPECT_EQ(take(mxx_path_to_shell("")), "");
    }
}

// In Cygwin mode a path without a drive only has its backslashes turned into slashes. In MSYS mode
// a bare d: becomes /d.
TEST(PathEnvironment, ShellFormOfPathsWithoutDrive)
{
    ScopedEnv env;
    env.set("OSTYPE", nullptr);
    env.set("TERM", "cygwin");
    EXPECT_EQ(take(mxx_path_to_shell("a\\b")), "a/b");
    env.set("OSTYPE", "msys");
    EXPECT_EQ(take(mxx_path_to_shell("d:")), "/d");
    EXPECT_EQ(take(mxx_path_to_shell("/usr\\lib")), "/usr/lib");
}

TEST(RunIdentity, ProcessHostAndUser)
{
    EXPECT_EQ(mxx_getpid(), static_cast<int>(getpid()));
    // The last byte stays zero because gethostname need not terminate a name it truncates.
    char expected_host[256] = {};
    ASSERT_EQ(gethostname(expected_host, sizeof expected_host - 1), 0);
    EXPECT_EQ(take(mxx_hostname()), expected_host);

    ScopedEnv env;
    env.set("USER", "tester");
    EXPECT_EQ(take(mxx_username()), "tester");
    // With USER unset, mxx_username gives null.
    env.set("USER", nullptr);
    EXPECT_EQ(mxx_username(), nullptr);
}

} // namespace
