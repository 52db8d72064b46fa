// DIAB, ARM and GHS probing: the script texts byte for byte, and runs against the fake compilers
// of fakes/ (DIAB behind a fake wrenv), including the listings' edge cases and the failure roads.
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CompileSettings.h"
#include "EmbeddedProbes.h"
#include "FileUtil.h"
#include "ProbeScripts.h"
#include "RunSettings.h"
#include "support_compiler.h"

namespace {

using Words = std::vector<std::string>;

// Folder of the fake compiler scripts; installFake copies them into dir, where the probes start
// them.
const std::string kFakes = std::string(GOALCOV_TEST_DATA_DIR) + "/fakes";

// ---- Script texts ----

struct DiabScriptCase
{
    // include picks the include script over the macro script, and cpp picks dplus.exe and foo.cpp.
    // rtp, together with include, selects the etoa pass for C.
    const char* name;
    bool include;
    bool cpp;
    bool rtp;
    const char* options;
    const char* expected;
};

// The macro script dumps symbols with -Xcpp-dump-symbols, then keeps the #define lines and strips
// "#define " and any slashes after it. The include script runs -# and keeps the word after " -Y"
// on the ctoa line for plain C, or the etoa line for RTP or C++. Probe options are inserted as
// given, so their own blanks double the spacing before the flag.
const DiabScriptCase diabScriptCases[] = {
    {"MacrosC", false, false, false, "",
     R"x(#!/bin/sh
C:\WindRiver\wrenv.exe -p vxworks-6.9 sh -c "(cd '/w/tmp' && touch foo.c && dcc.exe -Xcpp-dump-symbols foo.c 1> '/w/tmp/o1.txt' 2>&1)"
C:\WindRiver\wrenv.exe -p vxworks-6.9 sh -c "(grep -G '#define ' '/w/tmp/o1.txt' | sed 's/^#define \/*//g' 1> '/w/tmp/o2.txt' 2>&1)"
)x"},
    {"MacrosCppWithProbeOptions", false, true, true, " -tPPCE500FS:rtp -Xansi ",
     R"x(#!/bin/sh
C:\WindRiver\wrenv.exe -p vxworks-6.9 sh -c "(cd '/w/tmp' && touch foo.cpp && dplus.exe -tPPCE500FS:rtp -Xansi  -Xcpp-dump-symbols foo.cpp 1> '/w/tmp/o1.txt' 2>&1)"
C:\WindRiver\wrenv.exe -p vxworks-6.9 sh -c "(grep -G '#define ' '/w/tmp/o1.txt' | sed 's/^#define \/*//g' 1> '/w/tmp/o2.txt' 2>&1)"
)x"},
    {"IncludesCKeepsTheCtoaPass", true, false, false, "",
     R"x(#!/bin/sh
C:\WindRiver\wrenv.exe -p vxworks-6.9 sh -c "(cd '/w/tmp' && touch foo.c && dcc.exe -# foo.c 1> '/w/tmp/o1.txt' 2>&1)"
C:\WindRiver\wrenv.exe -p vxworks-6.9 sh -c "(grep -G 'ctoa ' '/w/tmp/o1.txt' | sed 's/ -Y/&\n/;s/.*\n//;s/ /\n&/;s/\n.*//' 1> '/w/tmp/o2.txt' 2>&1)"
)x"},
    {"IncludesCOfAnRtpProjectKeepsTheEtoaPass", true, false, true, " -tPPCE500FS:rtp ",
     R"x(#!/bin/sh
C:\WindRiver\wrenv.exe -p vxworks-6.9 sh -c "(cd '/w/tmp' && touch foo.c && dcc.exe -tPPCE500FS:rtp  -# foo.c 1> '/w/tmp/o1.txt' 2>&1)"
C:\WindRiver\wrenv.exe -p vxworks-6.9 sh -c "(grep -G 'etoa ' '/w/tmp/o1.txt' | sed 's/ -Y/&\n/;s/.*\n//;s/ /\n&/;s/\n.*//' 1> '/w/tmp/o2.txt' 2>&1)"
)x"},
    {"IncludesCppKeepsTheEtoaPass", true, true, false, "",
     R"x(#!/bin/sh
C:\WindRiver\wrenv.exe -p vxworks-6.9 sh -c "(cd '/w/tmp' && touch foo.cpp && dplus.exe -# foo.cpp 1> '/w/tmp/o1.txt' 2>&1)"
C:\WindRiver\wrenv.exe -p vxworks-6.9 sh -c "(grep -G 'etoa ' '/w/tmp/o1.txt' | sed 's/ -Y/&\n/;s/.*\n//;s/ /\n&/;s/\n.*//' 1> '/w/tmp/o2.txt' 2>&1)"
)x"},
};

class DiabScriptTest : public ::testing::TestWithParam<DiabScriptCase>
{
};

TEST_P(DiabScriptTest, Text)
{
    const DiabScriptCase& c = GetParam();
    DiabScriptValues values;
    values.wrenvPath = "C:\\WindRiver\\wrenv.exe";
    values.wrenvPackage = "vxworks-6.9";
    values.tempFolder = "/w/tmp";
    values.compiler = c.cpp ? "dplus.exe" : "dcc.exe";
    values.probeOptions = c.options;
    values.cpp = c.cpp;
    values.rtp = c.rtp;
    // Both builders take two output paths: the raw compiler output, then the filtered file the
    // probe reads.
    const std::string text = c.include
                                 ? buildDiabIncludeScript(values, "/w/tmp/o1.txt", "/w/tmp/o2.txt")
                                 : buildDiabMacroScript(values, "/w/tmp/o1.txt", "/w/tmp/o2.txt");
    EXPECT_EQ(text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Variants, DiabScriptTest, ::testing::ValuesIn(diabScriptCases),
                         [](const ::testing::TestParamInfo<DiabScriptCase>& info) {
                             return std::string(info.param.name);
                         });

struct ArmScriptCase
{
    const char* name;
    const char* tempFolder;
    const char* installFolder;
    const char* compiler;
    const char* options;
    bool cpp;
    bool clang;
    const char* expected;
};

// An install folder has its backslashes turned into slashes and "/bin/" added before the command,
// and the whole path is double-quoted; without a folder the command stays bare. Clang builds use
// -E -dM instead of --list_macros. A folder the user quoted keeps its quotes with /bin/ outside
// them. A command with a closing quote gets a matching opening quote, and a lone opening quote is
// closed.
const ArmScriptCase armScriptCases[] = {
    {"KeilCWithoutFolder", "/w/tmp", "", "armcc.exe", "", false, false,
     R"x(#!/bin/sh
cd "/w/tmp"
echo 'int main() {return 1;}' > foo.c
armcc.exe --list_macros foo.c 1> "/w/tmp/o.txt" 2>&1
)x"},
    {"KeilCWithWindowsFolder", "/w/tmp", "C:\\Keil\\ARM", "armcc.exe", "", false, false,
     R"x(#!/bin/sh
cd "/w/tmp"
echo 'int main() {return 1;}' > foo.c
"C:/Keil/ARM/bin/armcc.exe" --list_macros foo.c 1> "/w/tmp/o.txt" 2>&1
)x"},
    {"ClangCppWithProbeOptions", "/w/tmp", "C:\\Keil_v5\\ARM\\ARMCLANG", "armclang.exe",
     " --target=arm-arm-none-eabi ", true, true,
     R"x(#!/bin/sh
cd "/w/tmp"
echo 'int main() {return 1;}' > foo.cpp
"C:/Keil_v5/ARM/ARMCLANG/bin/armclang.exe" --target=arm-arm-none-eabi  -E -dM foo.cpp 1> "/w/tmp/o.txt" 2>&1
)x"},
    {"IarCpp", "/w/tmp", "", "iccarm.exe", "", true, false,
     R"x(#!/bin/sh
cd "/w/tmp"
echo 'int main() {return 1;}' > foo.cpp
iccarm.exe --list_macros foo.cpp 1> "/w/tmp/o.txt" 2>&1
)x"},
    {"FolderQuotedByTheUser", "/w/tmp", "\"C:\\Keil\\ARM\"", "armcc.exe", "", false, false,
     R"x(#!/bin/sh
cd "/w/tmp"
echo 'int main() {return 1;}' > foo.c
"C:/Keil/ARM"/bin/armcc.exe --list_macros foo.c 1> "/w/tmp/o.txt" 2>&1
)x"},
    {"CommandWithItsOwnClosingQuote", "/w/tmp", "/opt/keil", "armcc\" --cpu=Cortex-M3", "", false,
     false,
     R"x(#!/bin/sh
cd "/w/tmp"
echo 'int main() {return 1;}' > foo.c
"/opt/keil/bin/armcc" --cpu=Cortex-M3 --list_macros foo.c 1> "/w/tmp/o.txt" 2>&1
)x"},
    {"QuotedCommandWithoutFolderIsClosed", "/w/tmp", "", "\"/opt/keil/bin/armcc", "", false, false,
     R"x(#!/bin/sh
cd "/w/tmp"
echo 'int main() {return 1;}' > foo.c
"/opt/keil/bin/armcc" --list_macros foo.c 1> "/w/tmp/o.txt" 2>&1
)x"},
    // Folders stay one word, with nothing in them run by the shell.
    {"ShellCharactersInFolders", "/w/\"t\" $(x)", "/opt/$K`x`", "armcc", "", false, false,
     R"x(#!/bin/sh
cd "/w/\"t\" \$(x)"
echo 'int main() {return 1;}' > foo.c
"/opt/\$K\`x\`/bin/armcc" --list_macros foo.c 1> "/w/\"t\" \$(x)/o.txt" 2>&1
)x"},
};

class ArmScriptTest : public ::testing::TestWithParam<ArmScriptCase>
{
};

TEST_P(ArmScriptTest, Text)
{
    const ArmScriptCase& c = GetParam();
    ArmScriptValues values;
    values.tempFolder = c.tempFolder;
    values.installFolder = c.installFolder;
    values.compiler = c.compiler;
    values.probeOptions = c.options;
    values.cpp = c.cpp;
    values.clang = c.clang;
    // The output path is built from the temp folder, so the ShellCharactersInFolders row also
    // checks the escaping inside the redirect.
    EXPECT_EQ(buildArmMacroScript(values, std::string(c.tempFolder) + "/o.txt"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Variants, ArmScriptTest, ::testing::ValuesIn(armScriptCases),
                         [](const ::testing::TestParamInfo<ArmScriptCase>& info) {
                             return std::string(info.param.name);
                         });

struct GhsScriptCase
{
    const char* name;
    const char* compilerFolder;
    Words includePaths;
    const char* bsp;
    const char* osDir;
    Words defines;
    const char* sourceFile;
    bool cpp;
    const char* expected;
};

// Each include path becomes -I and each define becomes -D, while -bsp and -os_dir appear even when
// empty. The compiler folder is joined with "/" and quoted, so an empty folder gives
// "/cxintppc.exe". C uses -filetype.c and C++ uses -filetype.cc. The backslashed os_dir of the
// first row is quoted, while the plain /opt/int of the third is not.
const GhsScriptCase ghsScriptCases[] = {
    {"CWithTwoFoldersAndADefinition",
     "C:\\ghs\\comp_201754",
     {"/w/base", "/w/base/include"},
     "sim800",
     "C:\\ghs\\int1144",
     {"LIMIT=3"},
     "unit.c",
     false,
     R"x(#!/bin/sh
"C:\ghs\comp_201754/ccintppc.exe" -c -I /w/base -I /w/base/include -bsp sim800 -os_dir "C:\ghs\int1144" -D LIMIT=3 -# -filetype.c unit.c 1> "/w/tmp/o.txt" 2>&1
)x"},
    {"CppWithEmptyFolderAndSettings",
     "",
     {},
     "",
     "",
     {},
     "unit.cpp",
     true,
     R"x(#!/bin/sh
"/cxintppc.exe" -c -bsp  -os_dir  -# -filetype.cc unit.cpp 1> "/w/tmp/o.txt" 2>&1
)x"},
    // Values the shell would split or run are quoted; ordinary ones stay as they are.
    {"ValuesThatNeedQuoting",
     "/opt/ghs $v",
     {"/w/my include", "/w/a'b"},
     "sim 800",
     "/opt/int",
     {"MSG=\"hi $USER\"", "F(x)=x"},
     "my unit.c",
     false,
     R"x(#!/bin/sh
"/opt/ghs \$v/ccintppc.exe" -c -I "/w/my include" -I "/w/a'b" -bsp "sim 800" -os_dir /opt/int -D "MSG=\"hi \$USER\"" -D "F(x)=x" -# -filetype.c "my unit.c" 1> "/w/tmp/o.txt" 2>&1
)x"},
};

class GhsScriptTest : public ::testing::TestWithParam<GhsScriptCase>
{
};

TEST_P(GhsScriptTest, Text)
{
    const GhsScriptCase& c = GetParam();
    GhsScriptValues values;
    values.compilerFolder = c.compilerFolder;
    values.compiler = c.cpp ? "cxintppc.exe" : "ccintppc.exe";
    values.includePaths = c.includePaths;
    values.bsp = c.bsp;
    values.osDir = c.osDir;
    values.defines = c.defines;
    values.sourceFileName = c.sourceFile;
    values.cpp = c.cpp;
    EXPECT_EQ(buildGhsProbeScript(values, "/w/tmp/o.txt"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Variants, GhsScriptTest, ::testing::ValuesIn(ghsScriptCases),
                         [](const ::testing::TestParamInfo<GhsScriptCase>& info) {
                             return std::string(info.param.name);
                         });

// A package holding a blank or ';' is double-quoted, while the tool path is left as given.
TEST(ProbeQuoting, WordsAndDoubleQuotedText)
{
    // The Wind River package is a word of its own; the tool path is a command, kept as given.
    EXPECT_EQ(windRiverPrefix("C:\\WindRiver\\wrenv.exe", "vxworks-6.9"),
              "C:\\WindRiver\\wrenv.exe -p vxworks-6.9 ");
    EXPECT_EQ(windRiverPrefix("/opt/wrenv", "vx 6.9;rm x"), "/opt/wrenv -p \"vx 6.9;rm x\" ");
    // Backslashes stay single unless they would escape what follows them.
    EXPECT_EQ(shellQuoteDouble("C:\\ghs\\comp"), "C:\\ghs\\comp");
    EXPECT_EQ(shellQuoteDouble("\\\\server\\x\\"), "\\\\\\server\\x\\\\");
    // The backslashes before $ and " are doubled and the $, " and ` themselves are escaped, so
    // inside double quotes the shell reads back the original text.
    EXPECT_EQ(shellQuoteDouble("a\\$b\\\"c`"), "a\\\\\\$b\\\\\\\"c\\`");
}

// ---- Runs against the fake compilers ----

class EmbeddedProbeRunTest : public CompilerTest
{
protected:
    // The base folder is dir + "/base folder", with tmp created under it for the probe scripts.
    // FAKE_OUTPUT and FAKE_STATUS are cleared because environment variables are shared by the
    // whole process and reach the fakes through the scripts.
    void SetUp() override
    {
        CompilerTest::SetUp();
        base_ = dir + "/base folder"; // a blank that every script must keep in one word
        setFolders(base_, GOALCOV_BIN_DIR);
        ASSERT_EQ(mkdir(base_.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(temp().c_str(), 0755), 0);
        unsetenv("FAKE_OUTPUT");
        unsetenv("FAKE_STATUS");
    }

    // Clears the fake variables again so a test that failed midway cannot leave them set for the
    // next one.
    void TearDown() override
    {
        unsetenv("FAKE_OUTPUT");
        unsetenv("FAKE_STATUS");
        CompilerTest::TearDown();
    }

    std::string temp() const { return base_ + "/tmp"; }

    // Copies a fake from fakes/ to dir + "/" + where, under the name it is started with.
    std::string installFake(const std::string& fake, const std::string& where)
    {
        // Creates each parent prefix of where in order, so "diab/bin/dcc" makes dir/diab and then
        // dir/diab/bin. mkdir's result is ignored, so folders that already exist are fine.
        for (std::size_t slash = where.find('/'); slash != std::string::npos;
             slash = where.find('/', slash + 1)) {
            mkdir((dir + "/" + where.substr(0, slash)).c_str(), 0755);
        }
        const std::string path = dir + "/" + where;
        writeFile(path, readFile(kFakes + "/" + fake), true);
        return path;
    }

    // The fake prints text in place of its own listing.
    void fakePrints(const std::string& text)
    {
        const std::string path = dir + "/listing.txt";
        writeFile(path, text);
        // The variable passes through the probe scripts to the fake they start; SetUp and TearDown
        // clear it.
        setenv("FAKE_OUTPUT", path.c_str(), 1);
    }

    void useDiab(SourceLanguage language)
    {
        setCompilerKind(COMPILER_DIAB);
        setCompileEnvironment(ENVIRONMENT_VXWORKS);
        setSourceLanguage(language);
        // The wrenv fake and both DIAB drivers live under dir; both drivers are the same dcc fake
        // under two names. The include paths expected later are relative to dir/diab.
        setWrenvPath(installFake("wrenv", "wind/wrenv"));
        setWrenvPackage("vxworks-6.9");
        setCCompiler(installFake("dcc", "diab/bin/dcc"));
        setCppCompiler(installFake("dcc", "diab/bin/dplus"));
    }

    void useArm(CompilerKind kind, bool clang, SourceLanguage language)
    {
        setCompilerKind(kind);
        setCompileEnvironment(ENVIRONMENT_ARM);
        setSourceLanguage(language);
        setClangBasedCompiler(clang);
        // The install folder is dir/arm and the fakes sit in arm/bin, matching the
        // install/bin/command path the ARM script builds. IAR uses iccarm and Keil uses armcc,
        // while armclang is always installed for the Clang cases.
        setCompilerInstallDir(dir + "/arm");
        const std::string command = kind == COMPILER_ARM_IAR ? "iccarm" : "armcc";
        installFake("armcc", "arm/bin/" + command);
        installFake("armcc", "arm/bin/armclang");
        setCCompiler(command);
        setCppCompiler(command);
        setClangCompiler("armclang");
    }

    void useGhs(SourceLanguage language)
    {
        setCompilerKind(COMPILER_GHS);
        setCompileEnvironment(ENVIRONMENT_INTEGRITY);
        setSourceLanguage(language);
        // The GHS fakes sit directly in dir/ghs, matching the folder/compiler path of the GHS
        // script. The source name unit.c is what the script passes to the driver.
        setGhsCompilerDir(dir + "/ghs");
        setGhsOsDir("/opt/int1144");
        setGhsBsp("sim800");
        installFake("ccintppc", "ghs/ccintppc");
        installFake("ccintppc", "ghs/cxintppc");
        setCCompiler("ccintppc");
        setCppCompiler("cxintppc");
        setSourceFileName("unit.c");
    }

    std::string base_;
};

TEST_F(EmbeddedProbeRunTest, DiabMacrosThroughTheWindRiverEnvironment)
{
    useDiab(LANGUAGE_C);
    // The fake's default listing is used here; the expected defines show each "NAME VALUE" line
    // turned into NAME=VALUE.
    ASSERT_TRUE(probeDiabMacros());
    // __STDC__ is the front end's own; a value with blanks keeps them after the "=".
    EXPECT_EQ(getDefines(), (Words{"__DCC__=1", "__VERSION_NUMBER__=5960", "__ppc=1",
                                   "__TARGET_INFO__=\"PPCE500:simple\""}));
    EXPECT_TRUE(fileExists(temp() + "/foo.c"));
}

// The 600-character line arrives in two pieces. The first holds 499 L with no blank, so it stays
// as is. The rest, 101 L followed by " 1", becomes 101 L plus "=1", and its "\r" is gone.
TEST_F(EmbeddedProbeRunTest, DiabMacroLinesEdgeCases)
{
    useDiab(LANGUAGE_CPP);
    fakePrints("#define X 1\n" // single-character name keeps its blank
               "#define AB 2\n"
               "#define A\\ B 3\n"             // first blank after a backslash
               "#define NOVALUE\n"             // no blank at all
               "#define F(a, b) a+b\n"         // only the first blank becomes "="
               "#define __LINE__ 12\n"         // the front end's own
               "#define __STDC_VERSION__1 x\n" // not the own name followed by a blank
               "#define //xy 4\n"              // slashes behind #define go with it
               "int unrelated = 1;\n"
               "#define " +
               std::string(600, 'L') + " 1\r\n");
    ASSERT_TRUE(probeDiabMacros());
    EXPECT_EQ(getDefines(),
              (Words{"X 1", "AB=2", "A\\ B 3", "NOVALUE", "F(a,=b) a+b", "__STDC_VERSION__1=x",
                     "xy=4", std::string(499, 'L'), std::string(101, 'L') + "=1"}));
    EXPECT_TRUE(fileExists(temp() + "/foo.cpp"));
}

TEST_F(EmbeddedProbeRunTest, DiabIncludeFoldersPerPass)
{
    const std::string install = dir + "/diab";
    struct
    {
        SourceLanguage language;
        bool rtp;
    } cases[] = {{LANGUAGE_C, false}, {LANGUAGE_C, true}, {LANGUAGE_CPP, false}};
    for (const auto& c : cases) {
        // Assigning a fresh CompileSettings empties the store between cases, so each case's two
        // system paths are checked alone.
        compileSettings() = CompileSettings();
        useDiab(c.language);
        setVxWorksRtp(c.rtp);
        if (c.rtp) {
            addProbeOption("-tPPCE500FS:rtp");
        }
        // Appending the language and rtp to the assertion names the failing case.
        ASSERT_TRUE(probeDiabIncludePaths()) << c.language << c.rtp;
        EXPECT_EQ(getSystemIncludePaths(),
                  (Words{install + "/include", install + "/include/diab"}));
    }
}

// For plain C only ctoa lines count, so the dcpp line's -Y is ignored. The -Y value is split at
// ':' except after a single drive letter. In "::" the second colon starts the next entry, a
// leading colon is kept, a trailing one adds nothing, and -Y with no value adds nothing.
TEST_F(EmbeddedProbeRunTest, DiabFolderListsWithDriveLettersAndColons)
{
    useDiab(LANGUAGE_C);
    fakePrints("dcpp -YC:\\not\\this foo.c\n"
               "ctoa -X1 -YC:\\WindRiver\\diab\\include:C:\\WindRiver\\vxworks\\h -o x.s\n"
               "ctoa -Y/usr/a:/usr/b\n"
               "ctoa -Y/usr/a::/usr/b\n"
               "ctoa -Y:/lead:D:\\x:\n"
               "ctoa -Y -o x\n");
    ASSERT_TRUE(probeDiabIncludePaths());
    EXPECT_EQ(getSystemIncludePaths(),
              (Words{"C:\\WindRiver\\diab\\include", "C:\\WindRiver\\vxworks\\h", "/usr/a",
                     "/usr/b", "/usr/a", ":/usr/b", ":/lead", "D:\\x"}));
}

// Each mismatch makes the probe return false without a message and without writing its script: an
// environment other than VxWorks, an empty C command, or a non-DIAB kind.
TEST_F(EmbeddedProbeRunTest, DiabOutsideVxWorksOrWithoutCommandWritesNothing)
{
    useDiab(LANGUAGE_C);
    setCompileEnvironment(ENVIRONMENT_LINUX);
    StderrCapture capture;
    EXPECT_FALSE(probeDiabMacros());
    EXPECT_FALSE(probeDiabIncludePaths());
    setCompileEnvironment(ENVIRONMENT_VXWORKS);
    setCCompiler("");
    EXPECT_FALSE(probeDiabMacros());
    setCCompiler("dcc");
    setCompilerKind(COMPILER_GNU);
    EXPECT_FALSE(probeDiabIncludePaths());
    EXPECT_EQ(capture.finish(), "");
    EXPECT_FALSE(fileExists(temp() + "/get_diab_premacros.sh"));
    EXPECT_FALSE(fileExists(temp() + "/get_diab_prepreincl.sh"));
}

// The compiler's status is lost behind the filter of the second command: a compiler that is
// missing, fails or runs outside its environment must still fail the probe.
TEST_F(EmbeddedProbeRunTest, DiabCompilerThatDidNotRunFailsTheProbe)
{
    // Every breakage ends in the same two read failures, naming the filtered .txt files rather
    // than the scripts.
    const std::string macroMessage =
        "Failed to read built in defined macros of DIAB compiler from file " + temp() +
        "/get_diab_premacros.txt\n";
    const std::string includeMessage =
        "Failed to read built in include paths of DIAB compiler from file " + temp() +
        "/get_diab_prepreincl.txt\n";
    const std::function<void()> breakages[] = {
        [this] { setCCompiler(dir + "/missing/dcc"); },
        [] { setenv("FAKE_STATUS", "3", 1); },
        // A prefix that runs the driver outside the Wind River environment.
        [this] {
            writeFile(dir + "/plain", "#!/bin/sh\nshift 2\nexec \"$@\"\n", true);
            setWrenvPath(dir + "/plain");
        },
    };
    for (const auto& breakIt : breakages) {
        // Each round starts from an empty store and a fresh DIAB setup, so the previous breakage's
        // settings do not carry over.
        compileSettings() = CompileSettings();
        useDiab(LANGUAGE_C);
        breakIt();
        StderrCapture capture;
        EXPECT_FALSE(probeDiabMacros());
        EXPECT_FALSE(probeDiabIncludePaths());
        EXPECT_EQ(capture.finish(), macroMessage + includeMessage);
        EXPECT_TRUE(getDefines().empty());
        EXPECT_TRUE(getSystemIncludePaths().empty());
        // Only the second breakage sets FAKE_STATUS; clearing it here keeps it away from the
        // third.
        unsetenv("FAKE_STATUS");
    }
}

// "C:\Keil\ARM" gives "C:/Keil/ARM/include/", with slashes and a trailing slash. An empty install
// folder still returns true but adds nothing. A VxWorks environment or a non-ARM kind returns
// false.
TEST_F(EmbeddedProbeRunTest, ArmIncludeFolderFromTheInstallation)
{
    useArm(COMPILER_ARM_KEIL, false, LANGUAGE_C);
    setCompilerInstallDir("C:\\Keil\\ARM");
    ASSERT_TRUE(addArmIncludePath());
    setCompilerInstallDir("");
    ASSERT_TRUE(addArmIncludePath());
    EXPECT_EQ(getSystemIncludePaths(), (Words{"C:/Keil/ARM/include/"}));

    setCompileEnvironment(ENVIRONMENT_VXWORKS);
    EXPECT_FALSE(addArmIncludePath());
    setCompileEnvironment(ENVIRONMENT_ARM);
    setCompilerKind(COMPILER_GHS);
    EXPECT_FALSE(addArmIncludePath());
}

TEST_F(EmbeddedProbeRunTest, ArmMacrosPerCompiler)
{
    const struct
    {
        CompilerKind kind;
        bool clang;
        SourceLanguage language;
        Words defines;
    } cases[] = {
        // Keil drops the front end's own macros; IAR keeps them; clang-based Keil drops
        // __VERSION__ as well.
        {COMPILER_ARM_KEIL, false, LANGUAGE_C, {"__ARMCC_VERSION=5060750", "__TARGET_ARCH_ARM=7"}},
        {COMPILER_ARM_IAR,
         false,
         LANGUAGE_CPP,
         {"__IAR_SYSTEMS_ICC__=9", "__ICCARM__=1", "__STDC__=1"}},
        {COMPILER_ARM_KEIL, true, LANGUAGE_C, {"__ARMCOMPILER_VERSION=6190004", "__ARM_ARCH=7"}},
        {COMPILER_ARM_KEIL, true, LANGUAGE_CPP, {"__ARMCOMPILER_VERSION=6190004", "__ARM_ARCH=7"}},
    };
    for (const auto& c : cases) {
        compileSettings() = CompileSettings();
        useArm(c.kind, c.clang, c.language);
        StderrCapture capture;
        // Passing the capture's text as the failure message shows what the probe printed when it
        // fails.
        ASSERT_TRUE(probeArmMacros()) << capture.finish();
        EXPECT_EQ(capture.finish(), "");
        EXPECT_EQ(getDefines(), c.defines);
        // The echoed program reached the file exactly.
        const std::string program = temp() + (c.language == LANGUAGE_C ? "/foo.c" : "/foo.cpp");
        // The script's echo writes the program line plus a newline into foo.c or foo.cpp in the
        // temp folder.
        EXPECT_EQ(readFile(program), "int main() {return 1;}\n");
        // Clang-based builds set the predefined macro file to the temp folder and write an empty
        // lib/predefined_macros.txt there; other ARM builds leave the setting empty.
        if (c.clang) {
            EXPECT_EQ(getPredefinedMacroFile(), temp());
            EXPECT_TRUE(fileExists(temp() + "/lib/predefined_macros.txt"));
            EXPECT_EQ(readFile(temp() + "/lib/predefined_macros.txt"), "");
        } else {
            EXPECT_EQ(getPredefinedMacroFile(), "");
        }
    }
}

// A #define line with leading blanks is read: IAR keeps __STDC__=1 and Keil drops it as the front
// end's own. The banner line and the lines holding only the marker add nothing.
TEST_F(EmbeddedProbeRunTest, ArmListingEdgeCases)
{
    // IAR keeps every listed line, Keil drops the front end's own: neither adds a nameless one.
    for (const CompilerKind kind : {COMPILER_ARM_KEIL, COMPILER_ARM_IAR}) {
        compileSettings() = CompileSettings();
        useArm(kind, false, LANGUAGE_C);
        fakePrints("#define X 1\n"
                   "armcc: note: a banner line\n"
                   "  #define __STDC__ 1\n"
                   "#define \n" // the marker alone
                   "#define __VERSION__ \"5.06\"\n"
                   "  #define \r\n"
                   "#define A\\ B 2\n");
        ASSERT_TRUE(probeArmMacros());
        if (kind == COMPILER_ARM_KEIL) {
            EXPECT_EQ(getDefines(), (Words{"X 1", "__VERSION__=\"5.06\"", "A\\ B 2"}));
        } else {
            EXPECT_EQ(getDefines(),
                      (Words{"X 1", "__STDC__=1", "__VERSION__=\"5.06\"", "A\\ B 2"}));
        }
    }
}

TEST_F(EmbeddedProbeRunTest, ArmCompilerMissingOrFailing)
{
    // Both failures give this one message naming the script: a fake exiting with status 2, and a
    // command that cannot be found.
    const std::string message = "Failed to invoke file " + temp() + "/get_arm_premacros.sh\n";
    useArm(COMPILER_ARM_IAR, false, LANGUAGE_C);
    setenv("FAKE_STATUS", "2", 1);
    StderrCapture failing;
    EXPECT_FALSE(probeArmMacros());
    EXPECT_EQ(failing.finish(), message);
    unsetenv("FAKE_STATUS");

    // Moving the install folder to a path with no fakes makes the script's command fail. The
    // defines stay empty after both failures.
    setCompilerInstallDir(dir + "/nowhere");
    StderrCapture missing;
    EXPECT_FALSE(probeArmMacros());
    EXPECT_EQ(missing.finish(), message);
    EXPECT_TRUE(getDefines().empty());
}

// A Clang-based Keil build still needs the C command for a C file, and the Clang command for C++.
// An Integrity environment is refused. All three return false silently and write no script.
TEST_F(EmbeddedProbeRunTest, ArmSettingsThatDoNotFitWriteNothing)
{
    useArm(COMPILER_ARM_KEIL, true, LANGUAGE_C);
    setCCompiler(""); // a C file needs the C command although the clang command runs
    StderrCapture capture;
    EXPECT_FALSE(probeArmMacros());
    useArm(COMPILER_ARM_KEIL, true, LANGUAGE_CPP);
    setClangCompiler("");
    EXPECT_FALSE(probeArmMacros());
    useArm(COMPILER_ARM_KEIL, false, LANGUAGE_CPP);
    setCompileEnvironment(ENVIRONMENT_INTEGRITY);
    EXPECT_FALSE(probeArmMacros());
    EXPECT_EQ(capture.finish(), "");
    EXPECT_FALSE(fileExists(temp() + "/get_arm_premacros.sh"));
}

TEST_F(EmbeddedProbeRunTest, ClangTableThatCannotBeWritten)
{
    useArm(COMPILER_ARM_KEIL, true, LANGUAGE_C);
    // A folder where the table file should be: the folder lib itself is fine.
    ASSERT_EQ(mkdir((temp() + "/lib").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((temp() + "/lib/predefined_macros.txt").c_str(), 0755), 0);
    StderrCapture capture;
    EXPECT_FALSE(probeArmMacros());
    EXPECT_EQ(capture.finish(), "Failed to write file " + temp() + "/lib/predefined_macros.txt\n");
    EXPECT_EQ(getDefines().size(), 2u) << "the macros read stay";
    EXPECT_EQ(getPredefinedMacroFile(), "");
}

TEST_F(EmbeddedProbeRunTest, GhsPassLinesGiveMacrosAndFolders)
{
    useGhs(LANGUAGE_C);
    // The include path and define set before probing go to the script as -I and -D, then appear
    // again among the values read back from the pass line. __noinline is added last.
    getIncludePaths() = {"/w/base"};
    addDefine("LIMIT=3");
    ASSERT_TRUE(probeGhsMacrosAndIncludes());
    const std::string ghs = dir + "/ghs";
    EXPECT_EQ(getDefines(), (Words{"LIMIT=3", "__ghs__", "__INTEGRITY", "__BSP_sim800", "LIMIT=3",
                                   "__noinline=__attribute__((noinline))"}));
    EXPECT_EQ(getIncludePaths(), (Words{"/w/base", "/opt/int1144/INTEGRITY-include", "/w/base"}));
    EXPECT_EQ(getSystemIncludePaths(), (Words{ghs + "/include/integrity", ghs + "/ansi"}));
    EXPECT_EQ(getPreIncludeFiles(), (Words{ghs + "/include/ghs_pre.h"}));
}

TEST_F(EmbeddedProbeRunTest, GhsWordEdgeCases)
{
    useGhs(LANGUAGE_CPP);
    // A bare -D or -I adds nothing, while -DA=1, -Ifolder and -Dx do. --sys_include= with no value
    // is ignored, and both the "=" and the separate-word forms are read. --preinclude ending a
    // line adds nothing, and -o x is skipped.
    fakePrints("pass -D -DA=1 -I -Ifolder  --sys_include= --sys_include=/s1 --sys_include /s2 "
               "--preinclude=/p1.h --preinclude /p2.h -o x -Dx\n"
               "pass2 --preinclude\n"
               "pass3 --sys_include " +
               std::string(600, 'y') + "\n");
    ASSERT_TRUE(probeGhsMacrosAndIncludes());
    EXPECT_EQ(getDefines(), (Words{"A=1", "x", "__noinline=__attribute__((noinline))"}));
    EXPECT_EQ(getIncludePaths(), (Words{"folder"}));
    // The 600-character value arrives cut at the line buffer; its rest is a word of its own.
    EXPECT_EQ(getSystemIncludePaths(), (Words{"/s1", "/s2", std::string(499 - 20, 'y')}));
    EXPECT_EQ(getPreIncludeFiles(), (Words{"/p1.h", "/p2.h"}));
}

TEST_F(EmbeddedProbeRunTest, GhsEmptyOutputStillAddsNoinline)
{
    useGhs(LANGUAGE_C);
    fakePrints("");
    // An empty listing still succeeds, and __noinline is the only define added.
    ASSERT_TRUE(probeGhsMacrosAndIncludes());
    EXPECT_EQ(getDefines(), (Words{"__noinline=__attribute__((noinline))"}));
}

TEST_F(EmbeddedProbeRunTest, GhsFailureRoads)
{
    useGhs(LANGUAGE_C);
    const std::string message = "Failed to invoke file " + temp() + "/get_ghs_premacros.sh\n";
    // A driver exiting with status 1 and a compiler folder with no fakes both fail with the same
    // message naming the script; the defines stay empty.
    setenv("FAKE_STATUS", "1", 1);
    {
        StderrCapture capture;
        EXPECT_FALSE(probeGhsMacrosAndIncludes());
        EXPECT_EQ(capture.finish(), message);
    }
    unsetenv("FAKE_STATUS");
    setGhsCompilerDir(dir + "/nowhere");
    {
        StderrCapture capture;
        EXPECT_FALSE(probeGhsMacrosAndIncludes());
        EXPECT_EQ(capture.finish(), message);
    }
    EXPECT_TRUE(getDefines().empty());

    // An ARM environment or an empty C command makes the probe return false without writing or
    // printing anything.
    setCompileEnvironment(ENVIRONMENT_ARM);
    StderrCapture quiet;
    EXPECT_FALSE(probeGhsMacrosAndIncludes());
    setCompileEnvironment(ENVIRONMENT_INTEGRITY);
    setCCompiler("");
    EXPECT_FALSE(probeGhsMacrosAndIncludes());
    EXPECT_EQ(quiet.finish(), "");

    std::string errors;
    setCCompiler("ccintppc");
    // The lambda turns the probe's bool into 0 or -1 for runWithFileSizeLimit. Under the small
    // limit, writing the script itself fails and the probe reports it.
    EXPECT_EQ(runWithFileSizeLimit([] { return probeGhsMacrosAndIncludes() ? 0 : -1; }, 10, errors),
              -1);
    EXPECT_EQ(errors, "Failed to write file " + temp() + "/get_ghs_premacros.sh\n");
}

} // namespace
