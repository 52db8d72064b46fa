// Quoting of values in generated shell scripts.
#include "FileUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "test_files.h"

using testsupport::fileExists;
using testsupport::readFile;

TEST(ShellQuote, Forms)
{
    struct Case {
        const char* text;
        const char* inDouble;
        const char* inSingle;
        const char* singleInDouble;
    } cases[] = {
        {"/home/user/project/tmp", "/home/user/project/tmp", "/home/user/project/tmp", "/home/user/project/tmp"},
        {"C:/Program Files/x-1.2_a", "C:/Program Files/x-1.2_a", "C:/Program Files/x-1.2_a",
         "C:/Program Files/x-1.2_a"},
        {"", "", "", ""},
        {"a\"b", "a\\\"b", "a\"b", "a\\\"b"},
        {"$(id)`id`", "\\$(id)\\`id\\`", "$(id)`id`", "\\$(id)\\`id\\`"},
        {"back\\slash", "back\\\\slash", "back\\slash", "back\\\\slash"},
        {"it's", "it's", "it'\\''s", "it'\\\\''s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shellQuoteDouble(c.text), c.inDouble) << c.text;
        EXPECT_EQ(shellQuoteSingle(c.text), c.inSingle) << c.text;
        EXPECT_EQ(shellQuoteSingleInDouble(c.text), c.singleInDouble) << c.text;
    }
}

// A base folder named by a user can hold anything; a script that uses it must still only do what
// it says: every value arrives intact and nothing inside it is executed.
TEST(ShellQuote, HostileFolderNameRunsNothing)
{
    char pattern[] = "/tmp/shellquote_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    // The payloads name relative files: whatever would run them, they would land in root or base.
    const std::string base = root + "/base \"q\" it's $(touch pwned1) `touch pwned2` ${HOME} \\n end";
    ASSERT_EQ(mkdir(base.c_str(), 0777), 0);
    {
        std::ofstream(base + "/data.txt") << "payload\n";
    }
    const std::string script = base + "/tmp.sh";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\n"
            << "cd \"" << shellQuoteDouble(base) << "\" || exit 1\n"
            << "pwd > \"" << shellQuoteDouble(root) << "/pwd.txt\"\n"
            << "cat '" << shellQuoteSingle(base + "/data.txt") << "' > '" << shellQuoteSingle(root + "/single.txt")
            << "'\n"
            << "sh -c \"cat '" << shellQuoteSingleInDouble(base + "/data.txt") << "' > '"
            << shellQuoteSingleInDouble(root + "/nested.txt") << "'\"\n";
    }
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(root.c_str()), 0);
    EXPECT_EQ(runScript(script), 0);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(readFile(root + "/pwd.txt"), base + "\n");
    EXPECT_EQ(readFile(root + "/single.txt"), "payload\n");
    EXPECT_EQ(readFile(root + "/nested.txt"), "payload\n");
    for (const char* name : {"/pwned1", "/pwned2"}) {
        EXPECT_FALSE(fileExists(root + name)) << name;
        EXPECT_FALSE(fileExists(base + name)) << name;
    }

    const std::string cleanup = "rm -rf '" + shellQuoteSingle(root) + "'";
    EXPECT_EQ(std::system(cleanup.c_str()), 0);
}
