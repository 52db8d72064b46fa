// annotool -codecov end to end with the fake embedded compilers: the probes run inside a VxWorks,
// ARM or INTEGRITY environment named by the options file, and what they find reaches
// compiler_info.txt and the front-end argument files, so the front end can compile a unit that
// needs the compiler's macros, built-in headers and pre-include file.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_files.h"
#include "test_process.h"

namespace {

using Words = std::vector<std::string>;
using testsupport::fileExists;
using testsupport::readFile;
using testsupport::replaceAll;
using testsupport::writeFile;

// Runs annotool -codecov against fake compiler installations in a temporary tools folder and
// checks what the probes found. Each EndToEndCase gives the options-file environment, the compile
// command, and the system folders, pre-includes and macros it expects; {T} and {B} in its texts
// stand for the tools and base folders. SetUp installs every fake and the settings file. The test
// then writes the options file and a unit that compiles only with the probed environment, runs
// annotool, and compares compiler_info.txt and three front-end argument files with the case. A
// second test leaves out the compilers and expects each probe's error chain.
const std::string kFakes = std::string(GOALCOV_TEST_DATA_DIR) + "/fakes";

// Uses GOALCOV_BIN_DIR from the environment when it is set and not empty, else the GOALCOV_BIN_DIR
// value compiled into the test.
std::string binDir()
{
    const char* env = std::getenv("GOALCOV_BIN_DIR");
    return env != nullptr && *env != '\0' ? env : GOALCOV_BIN_DIR;
}

// Settings file read from the base folder: it names options.xml as the options file and lists one
// translation unit, src/unit.c, to be annotated as C.
const char* const kSettings = R"x(<?xml version="1.0"?>
<ODCodeAnnotation>
  <Localization name="ENU"/>
  <OptionsFile relative_path="options.xml"/>
  <FileList>
    <File relative_path="src" tu_name="unit.c" translation_unit="yes" annotate="yes" id="1" tu_eval_function="unit_eval" language="C"/>
  </FileList>
  <MetaInfos>
    <PlatformInfo userName="tester" machineName="host" osVersion="Linux" zelvaneVersion="1" odVersion="2"/>
    <ProjectInfo name="demo"/>
  </MetaInfos>
</ODCodeAnnotation>
)x";

// One compiler environment and what its probes must yield. systemFolders, preIncludes and defines
// are exact, ordered lists, expected both under the compiler_info.txt headings and as the
// --sys_include, --pre_include and -D values of every argument file; an empty list means no such
// entries.
struct EndToEndCase
{
    const char* name;
    const char* environment;  // the options file's Environment children; {T} tools, {B} base
    const char* includePaths; // the options file's IncludePaths element
    Words compileWords;       // the compile command between -codecov and the source file
    const char* required;     // the unit stops compiling without this macro
    const char* header;       // a header in a built-in folder, below {T}, that the unit includes
    Words systemFolders;
    Words preIncludes;
    Words defines;
    const char* macroFile; // the predefined-macro file line, or ""
};

// Every defines list starts with LIMIT=3 because writeOptions always adds that Define. The two
// Diab cases differ only in the -t option and the extra __ETOA__=1, the three ARM cases run one
// fake under three names, and only ArmKeilClang expects a predefined-macro file.
const EndToEndCase endToEndCases[] = {
    {"Diab",
     R"(<Compiler name="DIAB" ccompiler="{T}/diab/bin/dcc"/><VxWorks wrenv_path="{T}/wind/wrenv" package="vxworks-6.9"/>)",
     "",
     {"dcc", "-c"},
     "__DCC__",
     "diab/include/diab_rt.h",
     {"{T}/diab/include", "{T}/diab/include/diab"},
     {},
     {"LIMIT=3", "__DCC__=1", "__VERSION_NUMBER__=5960", "__ppc=1",
      "__TARGET_INFO__=\"PPCE500:simple\""},
     ""},
    {"DiabRealTimeProcess",
     R"(<Compiler name="DIAB" ccompiler="{T}/diab/bin/dcc"/><VxWorks wrenv_path="{T}/wind/wrenv" package="vxworks-6.9"/>)",
     "",
     {"dcc", "-tPPCE500FS:rtp", "-c"},
     "__ETOA__",
     "diab/include/diab_rt.h",
     {"{T}/diab/include", "{T}/diab/include/diab"},
     {},
     {"LIMIT=3", "__DCC__=1", "__VERSION_NUMBER__=5960", "__ppc=1",
      "__TARGET_INFO__=\"PPCE500:simple\"", "__ETOA__=1"},
     ""},
    {"ArmKeil",
     R"(<ARM_KEIL compiler_install_dir="{T}/keil"/>)",
     "",
     {"armcc", "-c"},
     "__ARMCC_VERSION",
     "keil/include/arm_rt.h",
     {"{T}/keil/include/"},
     {},
     {"LIMIT=3", "__ARMCC_VERSION=5060750", "__TARGET_ARCH_ARM=7"},
     ""},
    {"ArmKeilClang",
     R"(<ARM_KEIL compiler_install_dir="{T}/keil" isClangCompiler="true"/>)",
     "",
     {"armclang", "-c"},
     "__ARMCOMPILER_VERSION",
     "keil/include/arm_rt.h",
     {"{T}/keil/include/"},
     {},
     {"LIMIT=3", "__ARMCOMPILER_VERSION=6190004", "__ARM_ARCH=7"},
     "{B}/tmp"},
    {"ArmIar",
     R"(<ARM_IAR compiler_install_dir="{T}/iar"/>)",
     "",
     {"iccarm", "-c"},
     "__ICCARM__",
     "iar/include/arm_rt.h",
     {"{T}/iar/include/"},
     {},
     {"LIMIT=3", "__IAR_SYSTEMS_ICC__=9", "__ICCARM__=1", "__STDC__=1"},
     ""},
    {"Ghs",
     R"(<GHS ghs_compiler_dir="{T}/ghs" os_dir="/opt/int1144" bsp="sim800" host_data_dir="{B}"/>)",
     R"(<IncludePaths no_auto="true"><Path path="include"/></IncludePaths>)",
     {"ccintppc", "-c"},
     "GHS_PREINCLUDED",
     "ghs/include/integrity/ghs_rt.h",
     {"{T}/ghs/include/integrity", "{T}/ghs/ansi"},
     {"{T}/ghs/include/ghs_pre.h"},
     {"LIMIT=3", "__ghs__", "__INTEGRITY", "__BSP_sim800", "LIMIT=3",
      "__noinline=__attribute__((noinline))"},
     ""},
};

class EmbeddedEndToEnd : public ::testing::TestWithParam<EndToEndCase>
{
protected:
    // tools_ holds the fake installations and base_ the settings, the unit's src folder and an
    // include folder. ASSERT_EQ stops the test if any folder cannot be made, since every later
    // step writes into them.
    void SetUp() override
    {
        tools_ = top_.path() + "/tools";
        base_ = top_.path() + "/base folder"; // a blank every probe script must keep
        for (const std::string& folder : {tools_, base_, base_ + "/src", base_ + "/include"}) {
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
        }
        // The installations: every fake under the names the settings start it with.
        install("wrenv", "wind/wrenv");
        install("dcc", "diab/bin/dcc");
        install("armcc", "keil/bin/armcc.exe");
        // The armcc fake also stands in for armclang and iccarm, so all three ARM cases start the
        // same script under different names.
        install("armcc", "keil/bin/armclang.exe");
        install("armcc", "iar/bin/iccarm.exe");
        install("ccintppc", "ghs/ccintppc.exe");
        // Its macro is what the Ghs case requires, so that unit compiles only when ghs_pre.h
        // reaches the front end as a pre-include.
        makeFile("ghs/include/ghs_pre.h", "#define GHS_PREINCLUDED 1\n");
        writeFile(base_ + "/ODCodeAnnotation.xml", kSettings);
        writeFile(base_ + "/tc.xml", "<TargetConfiguration/>\n");
    }

    // Creates tools_ + "/" + where with its folders.
    void makeFile(const std::string& where, const std::string& text, bool executable = false)
    {
        // Makes each parent folder from the outermost in: for "diab/bin/dcc" it creates
        // tools_/diab, then tools_/diab/bin, then writes the file. mkdir failures are ignored
        // because parents shared with an earlier file already exist.
        for (std::size_t slash = where.find('/'); slash != std::string::npos;
             slash = where.find('/', slash + 1)) {
            mkdir((tools_ + "/" + where.substr(0, slash)).c_str(), 0755);
        }
        writeFile(tools_ + "/" + where, text, executable);
    }

    void install(const std::string& fake, const std::string& where)
    {
        // Copies the fake script's text from the test data and writes it as an executable, so
        // annotool can start it as the installed tool.
        makeFile(where, readFile(kFakes + "/" + fake), true);
    }

    std::string expand(const std::string& text) const
    {
        return replaceAll(replaceAll(text, "{T}", tools_), "{B}", base_);
    }

    void writeOptions(const EndToEndCase& c)
    {
        // The options file holds the case's IncludePaths element and one Define, LIMIT=3, which
        // the unit's code uses. It also holds the Environment with the case's children and the
        // target configuration file, with the placeholders expanded.
        writeFile(base_ + "/options.xml",
                  expand(std::string("<CodeCoverageOptions>") + c.includePaths +
                         "<Defines><Define name=\"LIMIT\" value=\"3\"/></Defines><Environment>" +
                         c.environment +
                         "<TargetConfigFile absolute_path=\"{B}/tc.xml\"/></Environment>"
                         "</CodeCoverageOptions>\n"));
    }

    testsupport::ProcessResult annotate(const Words& compileWords)
    {
        // The command line is annotool, the base folder, -codecov, the compile words and the
        // absolute path of the unit. The process runs with base_ as its working folder.
        Words argv = {binDir() + "/annotool", base_, "-codecov"};
        argv.insert(argv.end(), compileWords.begin(), compileWords.end());
        argv.push_back(base_ + "/src/unit.c");
        testsupport::ProcessOptions options;
        options.folder = base_;
        return testsupport::runProcess(argv, options);
    }

    Words expandAll(const Words& words) const
    {
        Words out;
        for (const std::string& word : words) {
            out.push_back(expand(word));
        }
        return out;
    }

    // The folder where the run leaves compiler_info.txt, the argument files and out1_ssc.txt.
    std::string temp() const { return base_ + "/tmp"; }

    testsupport::TempDir top_{"embedded_e2e_"};
    std::string tools_;
    std::string base_;
};

// The entries under a heading of compiler_info.txt, up to the next empty line or the end.
Words listAfter(const std::string& info, const std::string& heading)
{
    Words entries;
    // The heading counts only when a line end follows it. A missing heading yields a one-entry
    // list naming it, so the caller's comparison fails with a readable value, even against an
    // empty expected list.
    std::size_t at = info.find(heading + "\n");
    if (at == std::string::npos) {
        return {"<no heading " + heading + ">"};
    }
    at += heading.size() + 1;
    // An empty line, where info[at] is itself a newline, ends the list. Lines starting with the
    // 23-character predefined-macro prefix are left out because the test checks that line on its
    // own.
    while (at < info.size() && info[at] != '\n') {
        const std::size_t end = info.find('\n', at);
        const std::string line = info.substr(at, end - at);
        if (line.compare(0, 23, "Predefined macro file: ") != 0) {
            entries.push_back(line);
        }
        at = end + 1;
    }
    return entries;
}

// The values of an option in a front-end argument file (one option line, one value line).
Words optionValues(const std::string& arguments, const std::string& option)
{
    Words lines;
    // A final newline adds no empty line, because at then equals the size.
    for (std::size_t at = 0; at < arguments.size();) {
        const std::size_t end = arguments.find('\n', at);
        lines.push_back(arguments.substr(at, end - at));
        at = end == std::string::npos ? arguments.size() : end + 1;
    }
    Words values;
    // An option line takes the next line as its value, and ++i skips that value, so a value equal
    // to the option is not read as another option. Example: "-D\nLIMIT=3\n-D\n__DCC__=1\n" gives
    // {"LIMIT=3", "__DCC__=1"}. An option on the last line, with no value after it, is ignored.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == option) {
            values.push_back(lines[++i]);
        }
    }
    return values;
}

TEST_P(EmbeddedEndToEnd, ProbeResultsReachTheFrontEnd)
{
    const EndToEndCase& c = GetParam();
    writeOptions(c);
    // The header lies below a built-in folder but is included by its bare name, so only a system
    // include path reported by the probe lets the front end find it.
    const std::string header = c.header;
    makeFile(header, "#define BUILT_IN_HEADER_SEEN 1\n");
    // The unit stops with #error unless both the header's macro and the case's required macro are
    // defined, and its code needs LIMIT from the options file.
    const std::string source = "#include <" + header.substr(header.rfind('/') + 1) +
                               ">\n"
                               "#if !defined(BUILT_IN_HEADER_SEEN) || !defined(" +
                               c.required +
                               ")\n#error the compiler's environment did not reach the front end\n"
                               "#endif\n"
                               "int unit_value(int x)\n{\n    if (x > LIMIT) {\n        return 1;\n"
                               "    }\n    return 0;\n}\n";
    writeFile(base_ + "/src/unit.c", source);

    const testsupport::ProcessResult run = annotate(c.compileWords);
    // On failure, the message shows annotool's output and out1_ssc.txt from the temporary folder.
    ASSERT_EQ(run.status, 0) << run.out << run.err << readFile(temp() + "/out1_ssc.txt");
    EXPECT_NE(run.out.find("\nAnnotation for code coverage finished successfully.\n"),
              std::string::npos);
    // The run must keep the unannotated unit as unit.c.bak, byte for byte.
    EXPECT_EQ(readFile(base_ + "/src/unit.c.bak"), source);

    const std::string info = readFile(temp() + "/compiler_info.txt");
    EXPECT_EQ(listAfter(info, "List of system and built in compiler include paths: "),
              expandAll(c.systemFolders));
    EXPECT_EQ(listAfter(info, "List of pre include paths: "), expandAll(c.preIncludes));
    EXPECT_EQ(listAfter(info, "List of defined macros: "), expandAll(c.defines));
    // A case with an empty macroFile expects no predefined-macro line at all; otherwise exactly
    // that path must appear.
    const std::string macroFile = expand(c.macroFile);
    EXPECT_EQ(info.find("Predefined macro file: " + macroFile + "\n") != std::string::npos,
              !macroFile.empty())
        << info;

    // All three argument files must carry the same values. --edg_base_dir carries the
    // predefined-macro file, with one value or none.
    for (const char* file : {"/args1_srcscan.txt", "/args2_srcweave.txt", "/args4_srcmap.txt"}) {
        const std::string arguments = readFile(temp() + file);
        EXPECT_EQ(optionValues(arguments, "--sys_include"), expandAll(c.systemFolders)) << file;
        EXPECT_EQ(optionValues(arguments, "--pre_include"), expandAll(c.preIncludes)) << file;
        EXPECT_EQ(optionValues(arguments, "-D"), expandAll(c.defines)) << file;
        EXPECT_EQ(optionValues(arguments, "--edg_base_dir"),
                  macroFile.empty() ? Words{} : Words{macroFile})
            << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Compilers, EmbeddedEndToEnd, ::testing::ValuesIn(endToEndCases),
                         [](const ::testing::TestParamInfo<EndToEndCase>& info) {
                             return std::string(info.param.name);
                         });

// A compiler that is missing fails the run with the probe's message, then the collection's and
// the settings reader's, and leaves the source alone.
TEST(EmbeddedEndToEndFailure, MissingCompilerStopsTheRun)
{
    // Each case lists the stderr lines expected when its compiler is absent, from the probe's
    // message up to the default-settings failure. The settings reader's line is appended after an
    // empty line when checked.
    const struct
    {
        const char* environment;
        Words compileWords;
        const char* messages;
    } cases[] = {
        {R"(<Compiler name="DIAB" ccompiler="{T}/diab/bin/dcc"/><VxWorks wrenv_path="{T}/wind/wrenv"/>)",
         {"dcc", "-c"},
         "Failed to read built in include paths of DIAB compiler from file "
         "{B}/tmp/get_diab_prepreincl.txt\n"
         "Failed to get built in include paths of the DIAB compiler. Cannot annotate source code "
         "for code coverage without knowing the include paths.\n"
         "Failed to evaluate default settings of compiler.\n"},
        {R"(<ARM_IAR compiler_install_dir="{T}/iar"/>)",
         {"iccarm", "-c"},
         "Failed to invoke file {B}/tmp/get_arm_premacros.sh\n"
         "Failed to get built in defined macros of the ARM IAR compiler. Cannot annotate source "
         "code for code coverage without knowing the defined macros.\n"
         "Failed to evaluate default settings of compiler.\n"},
        {R"(<GHS ghs_compiler_dir="{T}/ghs" os_dir="/opt/int" bsp="sim"/>)",
         {"ccintppc", "-c"},
         "Failed to invoke file {B}/tmp/get_ghs_premacros.sh\n"
         "Failed to get built in defined macros and include paths of the GHS compiler. Cannot "
         "annotate source code for code coverage without knowing the defined macros and include "
         "paths.\n"
         "Failed to evaluate default settings of compiler.\n"},
    };
    for (const auto& c : cases) {
        testsupport::TempDir top("embedded_e2e_");
        const std::string base = top.path() + "/base";
        const std::string tools = top.path() + "/tools"; // holds no compiler at all
        for (const std::string& folder : {base, base + "/src", tools}) {
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        }
        // Only the wrenv fake is installed; no compiler exists below tools.
        mkdir((tools + "/wind").c_str(), 0755);
        writeFile(tools + "/wind/wrenv", readFile(kFakes + "/wrenv"), true);
        const auto expand = [&](const std::string& text) {
            return replaceAll(replaceAll(text, "{T}", tools), "{B}", base);
        };
        writeFile(base + "/ODCodeAnnotation.xml", kSettings);
        writeFile(base + "/tc.xml", "<TargetConfiguration/>\n");
        // The options root here is <O>, with no Defines or IncludePaths; only the Environment is
        // given.
        writeFile(base + "/options.xml",
                  expand(std::string("<O><Environment>") + c.environment +
                         "<TargetConfigFile absolute_path=\"{B}/tc.xml\"/></Environment></O>"));
        const std::string source = "int unit_value(void) { return 0; }\n";
        writeFile(base + "/src/unit.c", source);

        Words argv = {binDir() + "/annotool", base, "-codecov"};
        argv.insert(argv.end(), c.compileWords.begin(), c.compileWords.end());
        argv.push_back(base + "/src/unit.c");
        testsupport::ProcessOptions options;
        options.folder = base;
        const testsupport::ProcessResult run = testsupport::runProcess(argv, options);
        // Status 1 with exactly these messages, and a source neither changed nor backed up, show
        // that the run stopped before annotating.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, expand(std::string(c.messages) +
                                  "\nError when reading settings file for code coverage "
                                  "annotation!\n"));
        EXPECT_EQ(readFile(base + "/src/unit.c"), source);
        EXPECT_FALSE(fileExists(base + "/src/unit.c.bak"));
    }
}

} // namespace
