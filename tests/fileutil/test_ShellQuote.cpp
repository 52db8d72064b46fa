// Quoting of values in generated shell scripts.
#include "FileUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "test_files.h"

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Each case lists a text and its expected form in three quotings: inside double quotes, inside
// single quotes, and inside single quotes that sit within a double-quoted sh -c argument. The
// double form escapes ", $ and `. A backslash is doubled only before one of those, before another
// backslash, before a newline or at the end. For example, a\\b becomes a\\\b: the first backslash
// precedes a backslash, the second precedes b.
TEST(ShellQuote, Forms)
{
    struct Case
    {
        const char* text;
        const char* inDouble;
        const char* inSingle;
        const char* singleInDouble;
    } cases[] = {
        {"/home/user/project/tmp", "/home/user/project/tmp", "/home/user/project/tmp",
         "/home/user/project/tmp"},
        {"C:/Program Files/x-1.2_a", "C:/Program Files/x-1.2_a", "C:/Program Files/x-1.2_a",
         "C:/Program Files/x-1.2_a"},
        {"", "", "", ""},
        {"a\"b", "a\\\"b", "a\"b", "a\\\"b"},
        {"$(id)`id`", "\\$(id)\\`id\\`", "$(id)`id`", "\\$(id)\\`id\\`"},
        // A backslash stays single unless the shell would read it as an escape.
        {"back\\slash", "back\\slash", "back\\slash", "back\\slash"},
        {"C:\\Program Files\\VC\\vcvarsall.bat", "C:\\Program Files\\VC\\vcvarsall.bat",
         "C:\\Program Files\\VC\\vcvarsall.bat", "C:\\Program Files\\VC\\vcvarsall.bat"},
        {"dir\\", "dir\\\\", "dir\\", "dir\\\\"},
        {"a\\$b\\`c\\\"d", "a\\\\\\$b\\\\\\`c\\\\\\\"d", "a\\$b\\`c\\\"d",
         "a\\\\\\$b\\\\\\`c\\\\\\\"d"},
        {"a\\\\b", "a\\\\\\b", "a\\\\b", "a\\\\\\b"},
        {"a\\\nb", "a\\\\\nb", "a\\\nb", "a\\\\\nb"},
        {"it's", "it's", "it'\\''s", "it'\\''s"},
    };
    // The nested form applies both quotings, so a " or $ is escaped there too, and a ' becomes
    // '\'' there as in the single form.
    for (const Case& c : cases) {
        // The raw text is streamed after each check so a failing case names itself.
        EXPECT_EQ(shellQuoteDouble(c.text), c.inDouble) << c.text;
        EXPECT_EQ(shellQuoteSingle(c.text), c.inSingle) << c.text;
        EXPECT_EQ(shellQuoteSingleInDouble(c.text), c.singleInDouble) << c.text;
    }
}

// The two word helpers add the surrounding quotes to the matching quoting. The redirect helpers
// send both output streams to one file, and the Joined variant leaves no space after 1>.
TEST(ShellQuote, Words)
{
    EXPECT_EQ(shellWord("C:\\VC\\x.bat"), "\"C:\\VC\\x.bat\"");
    EXPECT_EQ(shellWordInDouble("it's"), "'it'\\''s'");
    // The $ in the file name is escaped, so the shell does not expand $x.
    EXPECT_EQ(shellRedirectBoth("/t/o $x.txt"), " 1> \"/t/o \\$x.txt\" 2>&1");
    EXPECT_EQ(shellRedirectBothJoined("/t/o.txt"), " 1>\"/t/o.txt\" 2>&1");
    EXPECT_EQ(shellRedirectBothInDouble("/t/it's.txt"), " 1> '/t/it'\\''s.txt' 2>&1");
}

// Text made only of letters, digits and the punctuation shown stays bare. Anything else is wrapped
// in double quotes.
TEST(ShellQuote, WordWhereNeeded)
{
    EXPECT_EQ(shellWordWhereNeeded("/opt/x_1.2/inc-lude,a:b=c+d@e%f"),
              "/opt/x_1.2/inc-lude,a:b=c+d@e%f");
    // Empty text stays empty rather than becoming "".
    EXPECT_EQ(shellWordWhereNeeded(""), "");
    EXPECT_EQ(shellWordWhereNeeded("a;b"), "\"a;b\"");
    // A leading ~ would be tilde-expanded if left bare.
    EXPECT_EQ(shellWordWhereNeeded("~x"), "\"~x\"");
    EXPECT_TRUE(isShellLiteral("gcc-12"));
    EXPECT_FALSE(isShellLiteral("$CC"));
    // The length argument keeps the embedded NUL, which a plain C string would cut off.
    EXPECT_FALSE(isShellLiteral(std::string("a\0b", 3)));
}

// The folder part is the user's: escaped unless they quoted it themselves, and then only the
// missing closing quote is added.
TEST(ShellQuote, CommandWord)
{
    // A folder with an unclosed opening quote gets its closing quote after the command. A folder
    // already closed is left alone. The command is copied as given, so a quote in it ends the
    // word.
    struct Case
    {
        const char* folder;
        const char* command;
        const char* word;
    } cases[] = {
        {"/opt/arm cc/bin/", "armcc", "\"/opt/arm cc/bin/armcc\""},
        {"/o/$x `y` \"q\"/", "cc", "\"/o/\\$x \\`y\\` \\\"q\\\"/cc\""},
        {"", "cc", "\"cc\""},
        {"\"/opt/ghs/", "ccarm", "\"/opt/ghs/ccarm\""},
        {"\"/opt/ghs\"/", "ccarm", "\"/opt/ghs\"/ccarm"},
        {"/opt/", "cc\" -v", "\"/opt/cc\" -v"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quotedCommandWord(c.folder, c.command), c.word) << c.folder << c.command;
    }
}

// Whatever a value holds, the shell must hand exactly those bytes to the command, in a plain
// script line and inside sh -c "...".
TEST(ShellQuote, ShellReadsTheValueBack)
{
    // The values put backslashes before each character that double quotes treat specially, and at
    // the end.
    const TempDir dir("shellquote_");
    const char* const values[] = {
        "plain",
        "C:\\Program Files\\VC\\vcvarsall.bat",
        "end\\",
        "two\\\\",
        "\\$HOME",
        "\\`id\\`",
        "q\\\"q",
        "line\\\nbreak",
        "it's \"x\" $(id) `id` ${HOME} \\n",
        "\\'\\",
    };
    for (const char* value : values) {
        // The same script path is rewritten for every value.
        const std::string script = dir / "read.sh";
        // printf '%s' prints its argument byte for byte, so each output file must equal the value
        // exactly.
        writeFile(script, "#!/bin/sh\nprintf '%s' " + shellWord(value) +
                              shellRedirectBoth(dir / "plain.txt") + "\nsh -c \"printf '%s' " +
                              shellWordInDouble(value) +
                              shellRedirectBothInDouble(dir / "nested.txt") + "\"\n");
        ASSERT_EQ(runScript(script), 0) << value;
        EXPECT_EQ(readFile(dir / "plain.txt"), value);
        EXPECT_EQ(readFile(dir / "nested.txt"), value);
    }
}

// A base folder named by a user can hold anything; a script that uses it must still only do what
// it says: every value arrives intact and nothing inside it is executed.
TEST(ShellQuote, HostileFolderNameRunsNothing)
{
    // The folder name holds quotes, command substitutions, a parameter expansion and backslashes,
    // including a trailing one.
    const TempDir dir("shellquote_");
    const std::string root = dir.path();
    // The payloads name relative files: whatever would run them, they would land in root or base.
    const std::string base =
        root +
        "/base \"q\" it's $(touch pwned1) `touch pwned2` ${HOME} \\n \\$(touch pwned3) \\\" end\\";
    ASSERT_TRUE(std::filesystem::create_directory(base));
    writeFile(base + "/data.txt", "payload\n");
    const std::string script = base + "/tmp.sh";
    // The folder is used three ways: as a cd target in double quotes, as cat and redirect paths in
    // single quotes, and in single quotes inside sh -c "...".
    writeFile(script, "#!/bin/sh\n"
                      "cd \"" +
                          shellQuoteDouble(base) +
                          "\" || exit 1\n"
                          "pwd > \"" +
                          shellQuoteDouble(root) +
                          "/pwd.txt\"\n"
                          "cat '" +
                          shellQuoteSingle(base + "/data.txt") + "' > '" +
                          shellQuoteSingle(root + "/single.txt") +
                          "'\n"
                          "sh -c \"cat '" +
                          shellQuoteSingleInDouble(base + "/data.txt") + "' > '" +
                          shellQuoteSingleInDouble(root + "/nested.txt") + "'\"\n");
    // The script runs from root, so any payload that did run would create its file in root or,
    // after the cd, in base.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(root.c_str()), 0);
    EXPECT_EQ(runScript(script), 0);
    ASSERT_EQ(chdir(cwd), 0);
    // pwd printing base proves the cd received the whole name.
    EXPECT_EQ(readFile(root + "/pwd.txt"), base + "\n");
    EXPECT_EQ(readFile(root + "/single.txt"), "payload\n");
    EXPECT_EQ(readFile(root + "/nested.txt"), "payload\n");
    // Neither folder may hold a file made by any of the three touch payloads.
    for (const char* name : {"/pwned1", "/pwned2", "/pwned3"}) {
        EXPECT_FALSE(fileExists(root + name)) << name;
        EXPECT_FALSE(fileExists(base + name)) << name;
    }
}
