// make_predef_macro_table as the GNU probe runs it: read into "sh -c" with "." and a compiler
// wrapper, which leaves the table sorted as "NAME VALUE" lines and nothing else behind.
#include "support_platform.h"

#include <gtest/gtest.h>

#include <string>

using namespace platformtest;

namespace {

// The probe's own command line, so that the maker finds the compiler in the shell's command.
int runMaker(const TempFolder& dir, const std::string& wrapper)
{
    return runShell("sh -c \"(cd '" + dir.path() + "/' && . '" + binDir() +
                    "/make_predef_macro_table' --gcc " + wrapper + ")\"");
}

TEST(MacroTable, TableOfTheCompilersMacros)
{
    TempFolder dir;
    writeFile(dir / "cc_fake.sh",
              "#!/bin/sh\nprintf '#define B 2\\n#define A  one two \\n#define C\\n#define D \\n# 1 "
              "\"x\"\\n'\n",
              true);
    EXPECT_EQ(0, runMaker(dir, "./cc_fake.sh"));
    EXPECT_EQ("A  one two\nB 2\nC\nD\n", readFile(dir / "predef_macros_c.txt"));
    EXPECT_EQ("", readFile(dir / "predef_macros_errors.txt"));
    EXPECT_FALSE(exists(dir / "predef_probe.c"));
    EXPECT_FALSE(exists(dir / "predef_macros_c.txt.tmp"));
}

TEST(MacroTable, FailingCompilerLeavesNoTable)
{
    TempFolder dir;
    writeFile(dir / "predef_macros_c.txt", "OLD 1\n");
    writeFile(dir / "cc_fake.sh", "#!/bin/sh\necho broken >&2\nexit 1\n", true);
    EXPECT_EQ(1, runMaker(dir, "./cc_fake.sh"));
    EXPECT_FALSE(exists(dir / "predef_macros_c.txt"));
    EXPECT_EQ("broken\n", readFile(dir / "predef_macros_errors.txt"));
    EXPECT_FALSE(exists(dir / "predef_probe.c"));
    EXPECT_FALSE(exists(dir / "predef_macros_c.txt.tmp"));
}

} // namespace
