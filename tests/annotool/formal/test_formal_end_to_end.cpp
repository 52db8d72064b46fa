// annotool -zft end to end in a temp base folder with gcc and the zftci stand-in: a C and a C++
// file are replaced by their instrumented copies; every failure road gives its messages and
// status and leaves the source byte for byte as it was.
#include "support_formal.h"

#include "test_files.h"
#include "test_process.h"

#include <goalcov/formal_marker.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::replaceAll;
using testsupport::runProcess;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// The marker heads every instrumented file and lets a later run spot code already annotated.
const std::string kMarker = GOALCOV_FORMAL_TESTING_MARKER;

const char* const kLevelC = "/* tank level check */\n"
                            "#include \"tank_config.h\"\n"
                            "\n"
                            "int level_ok(int level)\n"
                            "{\n"
                            "    int spare;\n"
                            "    return level < TANK_LIMIT;\n"
                            "}\n";

const char* const kLevelCpp = "#include <vector>\n"
                              "namespace tank {\n"
                              "class Levels {\n"
                              "public:\n"
                              "    int count() const { return static_cast<int>(v_.size()); }\n"
                              "private:\n"
                              "    std::vector<int> v_;\n"
                              "};\n"
                              "}\n";

std::string instrumented(const std::string& path, const std::string& text)
{
    return kMarker + "\n#line 1 \"" + path + "\"\n" + text;
}

// Runs annotool as its own process in the given folder, with settings and function list named
// relative to the base; callers may point program at a copied program folder.
testsupport::ProcessResult
annotate(const std::string& base, const std::string& source, const std::string& folder,
         const std::string& program = std::string(GOALCOV_BIN_DIR) + "/annotool")
{
    testsupport::ProcessOptions options;
    options.folder = folder;
    return runProcess(
        {program, base, "-zft", "-cfg", "ZTFAnnotationCfg.xml", "-fct", "FctList.xml", source},
        options);
}

class FormalRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The space and percent sign in the base name make every path pass through script quoting
        // and message formatting intact.
        base_ = top_.path() + "/base 100%";
        ASSERT_EQ(0, mkdir(base_.c_str(), 0755));
        ASSERT_EQ(0, mkdir((base_ + "/src").c_str(), 0755));
        writeFile(base_ + "/tank_config.h", "#define TANK_LIMIT 90\n");
        writeFile(base_ + "/FctList.xml", "<FunctionList/>\n");
        // Three entries: u1 under src with struct, mode and model, u2 at the base root through an
        // empty relative path, and u3 by absolute path under top/work; each test picks one through
        // its source path.
        writeFile(base_ + "/ZTFAnnotationCfg.xml",
                  "<ZTFAnnotationCfg>\n"
                  "  <Environment name=\"Linux\"/>\n"
                  "  <FileList>\n"
                  "    <File relative_path=\"src\" tu_name=\"level.c\" language=\"C\" "
                  "struct_name=\"RIC\" instrumentation_mode=\"mcdc\" id=\"u1\" "
                  "model_name=\"Tank\"/>\n"
                  "    <File relative_path=\"\" tu_name=\"levels.cpp\" language=\"C++\" "
                  "id=\"u2\"/>\n"
                  "    <File absolute_path=\"" +
                      top_.path() +
                      "/work/src/level.c\" language=\"C\" id=\"u3\"/>\n"
                      "  </FileList>\n"
                      "</ZTFAnnotationCfg>\n");
    }

    TempDir top_;
    std::string base_;
};

TEST_F(FormalRun, CFileIsReplacedByItsInstrumentedCopy)
{
    const std::string source = base_ + "/src/level.c";
    writeFile(source, kLevelC);
    const auto run = annotate(base_, source, base_);
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos,
              run.out.find("\nStarting annotation for formal testing of file level.c\n"));
    EXPECT_NE(std::string::npos,
              run.out.find("\nAnnotation for formal testing finished successfully.\n"));

    EXPECT_EQ(instrumented(source, kLevelC), readFile(source));
    EXPECT_EQ(readFile(source), readFile(source + ".anno.c"));
    EXPECT_EQ(kLevelC, readFile(source + ".bak"));

    // The work folder joins id and model name, "u1" and "Tank" giving u1Tank; an entry without a
    // model, like u2, uses the id alone.
    const std::string work = base_ + "/tmp/u1Tank";
    const std::string arguments = readFile(work + "/zftci_options.txt");
    // The argument file holds one value per line, so its fixed diagnostic options must open it.
    EXPECT_EQ(0u, arguments.find("--display_error_number\n--diag_suppress\n161\n"));
    EXPECT_NE(std::string::npos, arguments.find("\n-I\n" + base_ + "\n"));
    // Order at the end: function list, target configuration, struct name, "--mcdc" from the mode
    // "mcdc", model name, output copy, and the source last.
    const std::string tail = "--input_xml\n" + base_ + "/FctList.xml\n--config_xml\n" + work +
                             "/targetconfig.xml\n--ric_struct_name\nRIC\n--mcdc\n--model_name\n"
                             "Tank\n-o\n" +
                             source + ".anno.c\n" + source + "\n";
    ASSERT_GE(arguments.size(), tail.size());
    EXPECT_EQ(tail, arguments.substr(arguments.size() - tail.size()));
    // The script changes into the base first and sends both zftci output streams to out_zftci.txt
    // in the work folder.
    EXPECT_EQ("#!/bin/sh\ncd \"" + base_ + "\"\n\"" + GOALCOV_BIN_DIR +
                  "/zftci\" --options_file \"" + work + "/zftci_options.txt\" 1> \"" + work +
                  "/out_zftci.txt\" 2>&1\n",
              readFile(work + "/call_zftci.sh"));
    EXPECT_TRUE(fileExists(work + "/targetconfig.xml"));
    EXPECT_TRUE(fileExists(base_ + "/tmp/compiler_info.txt"));

    // The #line directive keeps compiler messages on the source's own lines.
    const auto gcc = runProcess({"/usr/bin/gcc", "-fsyntax-only", "-Wall", "-I", base_, source});
    EXPECT_EQ(0, gcc.status) << gcc.err;
    // Finding source:6: proves the #line directive maps messages back past the marker line.
    EXPECT_NE(std::string::npos, gcc.err.find(source + ":6:")) << gcc.err;

    // A second run finds the instrumented code and keeps the backup of the original.
    const auto again = annotate(base_, source, base_);
    // Status 1, and the backup must still hold the first original, not the instrumented text.
    EXPECT_EQ(1, again.status);
    EXPECT_NE(std::string::npos,
              again.err.find("Source file is already instrumented for formal testing, restore "
                             "its original code before annotating it again: " +
                             source + "\n"));
    EXPECT_EQ(kLevelC, readFile(source + ".bak"));
    EXPECT_EQ(instrumented(source, kLevelC), readFile(source));

    // Once restored and edited, the file is backed up afresh.
    const std::string edited = std::string(kLevelC) + "int level_max(void) { return 99; }\n";
    // Writing plain text without the marker counts as restored, so the next run backs it up again.
    writeFile(source, edited);
    const auto third = annotate(base_, source, base_);
    ASSERT_EQ(0, third.status) << third.err;
    EXPECT_EQ(edited, readFile(source + ".bak"));
    EXPECT_EQ(instrumented(source, edited), readFile(source));
}

TEST_F(FormalRun, CppFileNamedWithoutFolderLiesInTheBaseFolder)
{
    const std::string source = base_ + "/levels.cpp";
    writeFile(source, kLevelCpp);
    // The run starts in top, one level above the base, with only the file name given; the file is
    // found in the base and matched to the u2 entry.
    const auto run = annotate(base_, "levels.cpp", top_.path());
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(instrumented(source, kLevelCpp), readFile(source));
    // C++ sources get an ".anno.cpp" copy and no ".anno.c" one.
    EXPECT_EQ(readFile(source), readFile(source + ".anno.cpp"));
    EXPECT_FALSE(fileExists(source + ".anno.c"));
    EXPECT_EQ(kLevelCpp, readFile(source + ".bak"));
    // The u2 entry has no model name, so its work folder is just u2.
    const std::string arguments = readFile(base_ + "/tmp/u2/zftci_options.txt");
    const std::string tail = "--config_xml\n" + base_ + "/tmp/u2/targetconfig.xml\n-o\n" + source +
                             ".anno.cpp\n" + source + "\n";
    EXPECT_EQ(tail, arguments.substr(arguments.size() - tail.size()));
    // g++ accepts the instrumented file, so marker and #line are valid C++ as well.
    const auto gxx = runProcess({"/usr/bin/g++", "-fsyntax-only", source});
    EXPECT_EQ(0, gxx.status) << gxx.err;
}

// zftci reads S after its cd to B: a relative S must still name the file annotool backs up.
TEST_F(FormalRun, RelativeSourceIsTakenFromTheCurrentFolder)
{
    // A decoy with the same relative path lies in the base; only the copy under the current folder
    // may be touched.
    const std::string folder = top_.path() + "/work";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    ASSERT_EQ(0, mkdir((folder + "/src").c_str(), 0755));
    const std::string source = folder + "/src/level.c";
    writeFile(source, kLevelC);
    const std::string decoy = "int decoy;\n";
    writeFile(base_ + "/src/level.c", decoy);

    const auto run = annotate(base_, "src/level.c", folder);
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(instrumented(source, kLevelC), readFile(source));
    EXPECT_EQ(kLevelC, readFile(source + ".bak"));
    EXPECT_EQ(decoy, readFile(base_ + "/src/level.c"));
    EXPECT_FALSE(fileExists(base_ + "/src/level.c.anno.c"));
    // The source path matches the absolute-path entry u3, so its work folder is u3 and the
    // argument file names the absolute path.
    const std::string arguments = readFile(base_ + "/tmp/u3/zftci_options.txt");
    const std::string tail = "-o\n" + source + ".anno.c\n" + source + "\n";
    EXPECT_EQ(tail, arguments.substr(arguments.size() - tail.size()));
}

// Cygwin's tools are not on this machine: the probe's cygpath hands the paths on unchanged.
TEST_F(FormalRun, CFileInCygwinEnvironment)
{
    // The folder name has a space; the fake cygpath drops its first argument and prints each
    // remaining path on its own line.
    const std::string fakes = top_.path() + "/fake bin";
    ASSERT_EQ(0, mkdir(fakes.c_str(), 0755));
    writeFile(fakes + "/cygpath", "#!/bin/sh\nshift\nfor p; do echo \"$p\"; done\n", true);
    writeFile(base_ + "/ZTFAnnotationCfg.xml",
              "<ZTF><Environment name=\"Cygwin\"/><FileList><File relative_path=\"src\" "
              "tu_name=\"level.c\" language=\"C\" id=\"u1\"/></FileList></ZTF>");
    const std::string source = base_ + "/src/level.c";
    writeFile(source, kLevelC);
    std::vector<std::string> environment;
    // Copies the environment without PATH, then adds a PATH with the fake folder first so it is
    // found before any other cygpath.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string(*entry).rfind("PATH=", 0) != 0) {
            environment.push_back(*entry);
        }
    }
    environment.push_back("PATH=" + fakes + ":" + std::getenv("PATH"));
    testsupport::ProcessOptions options;
    options.folder = base_;
    options.environment = &environment;
    const auto run = runProcess({std::string(GOALCOV_BIN_DIR) + "/annotool", base_, "-zft", "-cfg",
                                 "ZTFAnnotationCfg.xml", "-fct", "FctList.xml", source},
                                options);
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(instrumented(source, kLevelC), readFile(source));

    const std::string work = base_ + "/tmp/u1";
    const std::string arguments = readFile(work + "/zftci_options.txt");
    // The Cygwin road adds a define that turns __declspec(x) into nothing; the entry has no model
    // name, so the work folder is u1.
    const std::string tail = "-D\n__declspec(x)= \n--input_xml\n" + base_ +
                             "/FctList.xml\n--config_xml\n" + work + "/targetconfig.xml\n-o\n" +
                             source + ".anno.c\n" + source + "\n";
    ASSERT_GE(arguments.size(), tail.size());
    EXPECT_EQ(tail, arguments.substr(arguments.size() - tail.size()));
    // Unlike the Linux script, this one has an empty line after the shebang.
    EXPECT_EQ("#!/bin/sh\n\ncd \"" + base_ + "\"\n\"" + GOALCOV_BIN_DIR +
                  "/zftci\" --options_file \"" + work + "/zftci_options.txt\" 1> \"" + work +
                  "/out_zftci.txt\" 2>&1\n",
              readFile(work + "/call_zftci.sh"));
}

// Another run in the same base folder holds the lock: this one waits, touching nothing, and then
// runs as usual.
TEST_F(FormalRun, RunsInOneBaseFolderWaitForEachOther)
{
    const std::string source = base_ + "/src/level.c";
    writeFile(source, kLevelC);
    // The tmp folder is made beforehand so the lock file path inside it exists for the holder.
    ASSERT_EQ(0, mkdir((base_ + "/tmp").c_str(), 0755));
    bool waited = false;
    // The lock file is base/tmp/annotool.lock; the last callback's check that the source is still
    // original shows the waiting run has touched nothing yet.
    const int status = testsupport::runWhileLocked(
        base_ + "/tmp/annotool.lock", [&] { return annotate(base_, source, base_).status; }, waited,
        [&] { EXPECT_EQ(kLevelC, readFile(source)); });
    EXPECT_TRUE(waited);
    EXPECT_EQ(0, status);
    EXPECT_EQ(instrumented(source, kLevelC), readFile(source));
}

// Default unit text for the failure roads when a case gives no source of its own.
const char* const kSource = "int unit_value(int x) { return x + 1; }\n";

// One failure road: what to set up, the status expected, the messages on standard error and files
// that must not appear.
struct FailureCase
{
    const char* name;
    // The settings file ({B} the base folder); nullptr: none. The entry names {B}/src/unit.c.
    const char* settings;
    std::map<std::string, std::string> programFiles; // replaced in the program folder
    // Runs after the source and settings are written, before the run; when present, the backup it
    // leaves is read and must be unchanged afterwards.
    std::function<void(const std::string& base)> prepare;
    const char* source; // content of the unit, kSource when null
    int status;
    std::vector<std::string> messages; // each on standard error; {B}, {S}, {W} replaced
    std::vector<std::string> absent;   // files that must not exist afterwards
};

// Found by argument-dependent lookup, so gtest prints a failing parameter by its name instead of
// its bytes.
void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

// Wraps an environment element and the file list entries into a minimal settings document.
std::string settingsWith(const std::string& environment, const std::string& entry)
{
    return "<ZTF>" + environment + "<FileList>" + entry + "</FileList></ZTF>";
}

const std::string kLinux = "<Environment name=\"Linux\"/>";
const std::string kEntry =
    "<File relative_path=\"src\" tu_name=\"unit.c\" language=\"C\" id=\"u1\" model_name=\"M\"/>";

std::string entryWith(const std::string& attributes)
{
    return "<File relative_path=\"src\" tu_name=\"unit.c\" language=\"C\" " + attributes + "/>";
}

void makeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) != 0) {
        throw std::runtime_error("cannot make " + path);
    }
}

// Path relative to the program folder; replacing it is what makes the target configuration step
// fail in the two cases using it.
const std::string kProbe = "CodeCoverage/TargetConfiguration/src/targetconf.c";
const std::string kReadSettingsFailed =
    "\nError when reading settings file for formal testing annotation!\n";
const std::string kAborted = "\nAborting formal testing annotation!\n";

std::vector<FailureCase> failureCases()
{
    // The strings are static because the cases keep only their c_str() pointers, which must stay
    // valid after this function returns.
    static const std::string linux = settingsWith(kLinux, kEntry);
    static const std::string notListed =
        settingsWith(kLinux, "<File relative_path=\"src\" tu_name=\"other.c\" language=\"C\"/>");
    // An entry without any path comes before the valid one and fails the read instead of being
    // skipped.
    static const std::string noPath = settingsWith(kLinux, "<File/>" + kEntry);
    static const std::string noLanguage =
        settingsWith(kLinux, "<File relative_path=\"src\" tu_name=\"unit.c\" language=\"C#\"/>");
    static const std::string cygwinPath =
        settingsWith("<Environment name=\"Cygwin\" install_bin_path=\"HOME=/x\"/>", kEntry);
    static const std::string mingwPath =
        settingsWith("<Environment name=\"MinGW\" install_bin_path=\"LIBPATH=/x\"/>", kEntry);
    static const std::string unknown = settingsWith("<Environment name=\"Solaris\"/>", kEntry);
    static const std::string mingw = settingsWith("<Environment name=\"MinGW\"/>", kEntry);
    static const std::string badCompiler =
        settingsWith("<Environment name=\"MinGW\" ccompiler=\"/nonexistent/gcc\"/>", kEntry);
    // &#10; and &#13; are XML references for line feed and carriage return; each value would
    // become a line of the argument file.
    static const std::string structBreak =
        settingsWith(kLinux, entryWith("struct_name=\"a&#10;b\""));
    static const std::string modeBreak =
        settingsWith(kLinux, entryWith("instrumentation_mode=\"m&#10;--x\""));
    static const std::string modelBreak = settingsWith(kLinux, entryWith("model_name=\"a&#13;\""));
    static const std::string idBreak = settingsWith(kLinux, entryWith("id=\"u&#10;1\""));
    // Id ".." joined with model "/../out" gives "../../out" under tmp, which leaves the temp
    // folder; neither tmp nor base/../out may be created.
    static const std::string escaping =
        settingsWith(kLinux, entryWith("id=\"..\" model_name=\"/../out\""));
    // A 300-character id makes one folder name longer than common file name limits, so its
    // creation fails.
    static const std::string longId =
        settingsWith(kLinux, entryWith("id=\"" + std::string(300, 'x') + "\""));
    // Work folder for the shared Linux settings: id u1 plus model M.
    const std::string work = "{B}/tmp/u1M";
    return {
        {"NoSettingsFile",
         nullptr,
         {},
         nullptr,
         nullptr,
         1,
         {"Failed to read data from file {B}/ZTFAnnotationCfg.xml\n" + kReadSettingsFailed,
          "\nError when parsing command line options for coverage annotation!\n"},
         {"{S}.bak"}},
        {"SourceNotListed", notListed.c_str(), {}, nullptr, nullptr, 0, {}, {"{S}.bak", "{B}/tmp"}},
        {"EntryWithoutPathFirst",
         noPath.c_str(),
         {},
         nullptr,
         nullptr,
         1,
         {kReadSettingsFailed},
         {"{B}/tmp"}},
        {"NoLanguage",
         noLanguage.c_str(),
         {},
         nullptr,
         nullptr,
         1,
         {"No language or not supported language specified: Annotation of code is supported "
          "only for C++ and C. \n" +
          kReadSettingsFailed},
         {}},
        {"CygwinPath",
         cygwinPath.c_str(),
         {},
         nullptr,
         nullptr,
         1,
         {"Failed to parse path for Cygwin binaries in file {B}/ZTFAnnotationCfg.xml\n"},
         {}},
        {"MinGWPath",
         mingwPath.c_str(),
         {},
         nullptr,
         nullptr,
         1,
         {"Failed to parse path for MinGW binaries in file {B}/ZTFAnnotationCfg.xml\n"},
         {}},
        {"UnknownEnvironment",
         unknown.c_str(),
         {},
         nullptr,
         nullptr,
         1,
         {"Unknown compile environment, cannot parse and annotate source code.\n"},
         {}},
        {"LineBreakInStructName",
         structBreak.c_str(),
         {},
         nullptr,
         nullptr,
         1,
         {"Invalid value of attribute struct_name of the file entry in "
          "{B}/ZTFAnnotationCfg.xml, a line break is not allowed.\n"},
         {"{B}/tmp"}},
        {"LineBreakInMode",
         modeBreak.c_str(),
         {},
         nullptr,
         nullptr,
         1,
         {"Invalid value of attribute instrumentation_mode of the file entry"},
         {}},
        {"LineBreakInModelName",
         modelBreak.c_str(),
         {},
         nullptr,
         nullptr,
         1,
         {"Invalid value of attribute model_name of the file entry"},
         {}},
        {"LineBreakInId",
         idBreak.c_str(),
         {},
         nullptr,
         nullptr,
         1,
         {"Invalid value of attribute id of the file entry"},
         {}},
        {"WorkFolderOutsideTempFolder",
         escaping.c_str(),
         {},
         nullptr,
         nullptr,
         1,
         {"File entry id and model name name a folder outside the folder for temporary files: "
          "../../out\n"},
         {"{B}/tmp", "{B}/../out"}},
        {"TempFolderBlocked",
         linux.c_str(),
         {},
         [](const std::string& base) {
             // A dangling link where tmp should be makes creating the temp folder fail.
             if (symlink("/nonexistent/tmp", (base + "/tmp").c_str()) != 0) {
                 throw std::runtime_error("cannot link tmp");
             }
         },
         nullptr,
         1,
         {"Failed to create folder for temporary files {B}/tmp\n"},
         {}},
        {"WorkFolderNameTooLong",
         longId.c_str(),
         {},
         nullptr,
         nullptr,
         1,
         {"Failed to create folder for temporary files {B}/tmp/" + std::string(300, 'x') + "\n"},
         {}},
        {"CompilerNotProbed",
         badCompiler.c_str(),
         {},
         nullptr,
         nullptr,
         1,
         {"Failed to evaluate default settings of compiler.\n"},
         {}},
        {"TargetConfigurationNotBuilt",
         linux.c_str(),
         {{kProbe, "this is no C\n"}},
         nullptr,
         nullptr,
         1,
         {"Failed to generate target configuration file.\n"},
         {}},
        {"TargetConfigurationUnreadable",
         linux.c_str(),
         {{kProbe, "#include <stdio.h>\nint main(int c, char** v) { FILE* f = fopen(v[1], "
                   "\"w\"); return f == NULL || fputs(\"<no\", f) < 0; }\n"}},
         nullptr,
         nullptr,
         1,
         {"Failed to read data from file " + work +
          "/targetconfig.xml, cannot read target configuration. \n"},
         {}},
        {"SixtyFourBitMinGW",
         mingw.c_str(),
         {},
         nullptr,
         nullptr,
         1,
         {"Zelvane Formal Testing for 64 bit targets is only supported for Windows MSVC, Cygwin "
          "GNU or Linux GNU target environments.\n"},
         {}},
        {"SourceInstrumentedBefore",
         linux.c_str(),
         {},
         [](const std::string& base) { writeFile(base + "/src/unit.c.bak", "original\n"); },
         "/* Instrumented for formal testing by zftci. */\nint x;\n",
         1,
         {"Source file is already instrumented for formal testing, restore its original code "
          "before annotating it again: {S}\n"},
         {}},
        {"BackupFails",
         linux.c_str(),
         {},
         [](const std::string& base) { makeFolder(base + "/src/unit.c.bak"); },
         nullptr,
         1,
         {"Failed to create copy of original code file {S}\n" + kReadSettingsFailed},
         {}},
        {"ArgumentFileUnwritable",
         linux.c_str(),
         {},
         [](const std::string& base) {
             // tmp and u1M are made first so the run reaches the argument file, which a folder of
             // that name then blocks.
             makeFolder(base + "/tmp");
             makeFolder(base + "/tmp/u1M");
             makeFolder(base + "/tmp/u1M/zftci_options.txt");
         },
         nullptr,
         1,
         {"Failed to write file " + work + "/zftci_options.txt\n" + kAborted},
         {}},
        {"ScriptUnwritable",
         linux.c_str(),
         {},
         [](const std::string& base) {
             // Same blocking as above, aimed at the script file instead.
             makeFolder(base + "/tmp");
             makeFolder(base + "/tmp/u1M");
             makeFolder(base + "/tmp/u1M/call_zftci.sh");
         },
         nullptr,
         1,
         {"Failed to write file " + work + "/call_zftci.sh\n" + kAborted},
         {}},
        {"ZftciFindsErrors",
         linux.c_str(),
         {},
         nullptr,
         "int broken(void) { return }\n",
         1,
         {"\nFound errors when annotating source code. Please check code errors in file " + work +
          "/out_zftci.txt\n" + kAborted},
         {"{S}.anno.c"}},
        // An instrumenter that writes nothing cannot pass off the copy of an earlier run.
        {"ZftciWritesNothing",
         linux.c_str(),
         {{"zftci", "#!/bin/sh\nexit 0\n"}},
         [](const std::string& base) { writeFile(base + "/src/unit.c.anno.c", "stale\n"); },
         nullptr,
         1,
         {"Failed to open file {S}.anno.c\nFailed to copy annotated code file {S}.anno.c for "
          "build of test application\n" +
          kAborted},
         {"{S}.anno.c"}},
    };
}

// No fixture state; each instance takes one case from failureCases.
class FormalFailures : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(FormalFailures, MessageStatusAndUntouchedSource)
{
    const FailureCase& c = GetParam();
    TempDir top;
    const std::string base = top.path() + "/base";
    makeFolder(base);
    makeFolder(base + "/src");
    const std::string source = base + "/src/unit.c";
    // A case with its own source text is checked against that text at the end.
    const std::string text = c.source != nullptr ? c.source : kSource;
    writeFile(source, text);
    if (c.settings != nullptr) {
        // Placeholders are replaced before writing, so settings may name the base folder.
        writeFile(base + "/ZTFAnnotationCfg.xml", replaceAll(c.settings, "{B}", base));
    }
    std::string program = std::string(GOALCOV_BIN_DIR) + "/annotool";
    // Only cases replacing program files run from a linked copy of the program folder under
    // top/tools.
    if (!c.programFiles.empty()) {
        testing_formal::makeProgramFolder(top.path() + "/tools", c.programFiles);
        program = top.path() + "/tools/annotool";
    }
    // The comma operator runs prepare first and then reads the backup it left; with no prepare the
    // backup is empty and later skipped.
    const std::string backup = c.prepare ? (c.prepare(base), readFile(source + ".bak")) : "";

    const auto run = annotate(base, source, base, program);
    EXPECT_EQ(c.status, run.status) << run.err;
    // Replaces {B} first and then {S} in messages and file names.
    const auto expand = [&](const std::string& message) {
        return replaceAll(replaceAll(message, "{B}", base), "{S}", source);
    };
    for (const std::string& message : c.messages) {
        EXPECT_NE(std::string::npos, run.err.find(expand(message)))
            << "missing: " << expand(message) << "\nstderr: " << run.err;
    }
    for (const std::string& file : c.absent) {
        EXPECT_FALSE(fileExists(expand(file))) << expand(file);
    }
    // A road ending in status 0, like SourceNotListed, must also print nothing on standard error.
    if (c.status == 0) {
        EXPECT_EQ("", run.err);
    }
    EXPECT_EQ(text, readFile(source));
    if (!backup.empty()) {
        EXPECT_EQ(backup, readFile(source + ".bak"));
    }
}

// S and the function list are lines of zftci's argument file: a line break in either is refused
// before anything is written.
TEST(FormalRefusals, LineBreakInSourceOrFunctionList)
{
    struct Case
    {
        const char* name;
        std::string sourceName;
        std::string sourceAttribute;
        std::string functionList;
        std::string message;
    } cases[] = {
        {"source", "un\nit.c", "un&#10;it.c", "FctList.xml",
         "Invalid source file name {S}, a line break or other control character is not "
         "allowed.\n"},
        {"function list", "unit.c", "unit.c", "Fct\nList.xml",
         "Invalid function list file name {B}/Fct\nList.xml, a line break or other control "
         "character is not allowed.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir top;
        const std::string base = top.path() + "/base";
        makeFolder(base);
        makeFolder(base + "/src");
        // A file name holding a real line break is allowed on Linux, so the source can exist under
        // that name.
        const std::string source = base + "/src/" + c.sourceName;
        writeFile(source, kSource);
        // The entry carries the same name through an XML line-feed reference, so the settings list
        // that file.
        writeFile(base + "/ZTFAnnotationCfg.xml",
                  settingsWith(kLinux, "<File relative_path=\"src\" tu_name=\"" +
                                           c.sourceAttribute + "\" language=\"C\" id=\"u1\"/>"));
        testsupport::ProcessOptions options;
        options.folder = base;
        const auto run =
            runProcess({std::string(GOALCOV_BIN_DIR) + "/annotool", base, "-zft", "-cfg",
                        "ZTFAnnotationCfg.xml", "-fct", c.functionList, source},
                       options);
        EXPECT_EQ(1, run.status);
        const std::string message = replaceAll(replaceAll(c.message, "{B}", base), "{S}", source);
        // The whole standard error is compared: the refusal message, then the settings-read
        // failure line, nothing else.
        EXPECT_EQ(message + kReadSettingsFailed, run.err);
        EXPECT_FALSE(fileExists(base + "/tmp"));
        EXPECT_FALSE(fileExists(source + ".bak"));
        EXPECT_EQ(kSource, readFile(source));
    }
}

// Each instance is named after its case, for example
// Roads/FormalFailures.MessageStatusAndUntouchedSource/NoSettingsFile; the names use only letters,
// as gtest requires.
INSTANTIATE_TEST_SUITE_P(Roads, FormalFailures, ::testing::ValuesIn(failureCases()),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
