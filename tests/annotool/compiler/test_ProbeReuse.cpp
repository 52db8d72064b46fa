// Reuse of probe results in one temp folder: a recording stand-in compiler on PATH counts the
// compiler runs of the three GNU probes. Nothing changed: no run, and the files and the results
// are those of a fresh probe. Any change of an input, of the environment or of a file the probe
// left: that probe runs. A compiler that is a script runs every time.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CompileSettings.h"
#include "CompilerInfo.h"
#include "ContentHash.h"
#include "GnuProbing.h"
#include "ProbeReuse.h"
#include "RunSettings.h"
#include "StartedProbes.h"
#include "TargetConfigBuild.h"
#include "support_compiler.h"

namespace {

namespace fs = std::filesystem;

// Which probes ran the compiler in one round.
struct Runs
{
    int include = 0;
    int macros = 0;
    int target = 0;
};

bool operator==(const Runs& a, const Runs& b)
{
    return a.include == b.include && a.macros == b.macros && a.target == b.target;
}

std::ostream& operator<<(std::ostream& out, const Runs& runs)
{
    return out << "{include " << runs.include << ", macros " << runs.macros << ", target "
               << runs.target << "}";
}

// The results a round hands on to the rest of the run.
struct Results
{
    StringList systemIncludePaths;
    std::string predefinedMacroFile;
    bool target32Bit = true;
    bool operator==(const Results& other) const
    {
        return systemIncludePaths == other.systemIncludePaths &&
               predefinedMacroFile == other.predefinedMacroFile && target32Bit == other.target32Bit;
    }
};

// Every file below folder with its bytes; the probes' records and the compiler's precompiled
// header (not the same twice even from one compiler) are left out.
std::map<std::string, std::string> treeContents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        if (entry.is_regular_file() && entry.path().extension() != ".record" &&
            entry.path().extension() != ".gch") {
            contents[path.substr(folder.size())] = readFile(path);
        }
    }
    return contents;
}

// A copy of the native recording compiler; another variant letter gives another program of the
// same size.
void installRecorder(const std::string& path, char variant = 'a')
{
    std::string program = readFile(PROBE_RECORDER);
    const std::string mark = "probe recorder variant ";
    const std::size_t at = program.find(mark);
    ASSERT_NE(at, std::string::npos);
    program[at + mark.size()] = variant;
    writeFile(path, program, true);
}

using testsupport::isFolder;
using testsupport::replaceAll;

// Public throughout: the table of changes below works on the fixture.
class ProbeReuseTest : public CompilerTest
{
public:
    void SetUp() override
    {
        CompilerTest::SetUp();
        for (char** entry = environ; *entry != nullptr; ++entry) {
            oldEnvironment_.emplace_back(*entry);
        }
        tools = dir + "/tools";
        fs::create_directories(tools);
        log = dir + "/runs.txt";
        installRecorder(tools + "/cc-recorder");
        setenv("PROBE_RECORDER_LOG", log.c_str(), 1);
        setenv("PATH", (tools + ":" + getenv("PATH")).c_str(), 1);
        useBase(dir + "/base");
    }

    // Every test changes the environment the probes see; the next one starts from the old one.
    void TearDown() override
    {
        clearenv();
        for (const std::string& entry : oldEnvironment_) {
            const std::size_t equals = entry.find('=');
            if (equals != std::string::npos) {
                setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
            }
        }
        CompilerTest::TearDown();
    }

    void useBase(const std::string& base)
    {
        base_ = base;
        fs::create_directories(base + "/tmp");
    }

    std::string temp() const { return base_ + "/tmp"; }

    // The settings of one unit: what the settings reader would set before probing.
    void settingsForUnit()
    {
        compileSettings() = CompileSettings();
        setFolders(base_, GOALCOV_BIN_DIR);
        setCompilerKind(COMPILER_GNU);
        setCompileEnvironment(ENVIRONMENT_LINUX);
        setSourceLanguage(LANGUAGE_C);
        setCCompiler(compiler);
        getProbeOptions() = probeOptions;
        getTargetConfigCompilerOptions() = targetOptions;
        setStrictLanguageStandard(strict);
        setTargetConfigSourceFolder(std::string(GOALCOV_BIN_DIR) +
                                    "/CodeCoverage/TargetConfiguration/src");
        setTargetConfigFile(temp() + "/targetconfig.xml");
        setTarget32Bit(true);
    }

    // Runs the three probes as one unit's settings reader would, started side by side first when
    // started is set; counts the compiler runs.
    Runs round(Results* results = nullptr, bool started = false)
    {
        settingsForUnit();
        const std::string before = readFile(log);
        std::optional<StartedGnuProbes> probes;
        if (started) {
            probes.emplace(true, getTargetConfigSourceFolder(), getTargetConfigFile());
        }
        EXPECT_EQ(probeGnuIncludePaths(), 0);
        EXPECT_EQ(generateGnuMacroTable(), 0);
        EXPECT_EQ(buildTargetConfiguration(), 0) << readFile(temp() + "/targetconf1.txt");
        EXPECT_EQ(readTargetConfiguration(), 1);
        Runs runs;
        const std::string added = readFile(log).substr(before.size());
        for (std::size_t start = 0; start < added.size();) {
            const std::size_t end = added.find('\n', start);
            const std::string line = added.substr(start, end - start);
            runs.include += line.find("-Wp,-v") != std::string::npos;
            runs.macros += line.find("-dM") != std::string::npos;
            runs.target += line.find("-o targetconf") != std::string::npos;
            start = end + 1;
        }
        if (results != nullptr) {
            results->systemIncludePaths = compileSettings().systemIncludePaths;
            results->predefinedMacroFile = getPredefinedMacroFile();
            results->target32Bit = isTarget32Bit();
        }
        return runs;
    }

    std::string tools;
    std::string log;
    std::string compiler = "cc-recorder";
    StringList probeOptions;
    StringList targetOptions;
    bool strict = false;
    std::string base_;
    std::vector<std::string> oldEnvironment_;
};

const Runs none{0, 0, 0};
const Runs all{1, 1, 1};

TEST_F(ProbeReuseTest, UnchangedInputsRunNoCompilerAndLeaveTheSameFilesAndResults)
{
    Results fresh;
    ASSERT_EQ(round(&fresh), all);
    Results reused;
    EXPECT_EQ(round(&reused), none);
    EXPECT_TRUE(reused == fresh);
    EXPECT_FALSE(fresh.systemIncludePaths.empty());
    EXPECT_EQ(fresh.predefinedMacroFile, temp());
    // The second unit's copy of the header folder goes over the first, never below it.
    EXPECT_FALSE(isFolder(temp() + "/targetconf_h_files/targetconf_h_files"));
    auto filesAfterReuse = treeContents(temp());
    EXPECT_EQ(round(), none);
    EXPECT_EQ(treeContents(temp()), filesAfterReuse);

    // The same two units in another temp folder, probing both times.
    const std::string reusedBase = base_;
    useBase(dir + "/probed");
    ASSERT_EQ(round(), all);
    for (const char* record :
         {"/get_gnu_preincl.record", "/get_gnu_predef.record", "/targetconf.record"}) {
        ASSERT_EQ(std::remove((temp() + record).c_str()), 0);
    }
    Results probed;
    ASSERT_EQ(round(&probed), all);
    auto filesAfterProbing = treeContents(temp());
    for (auto* files : {&filesAfterReuse, &filesAfterProbing}) {
        const std::string& folder = files == &filesAfterReuse ? reusedBase : base_;
        std::map<std::string, std::string> neutral;
        for (const auto& file : *files) {
            neutral[file.first] = replaceAll(file.second, folder, "<base>");
        }
        *files = neutral;
    }
    EXPECT_EQ(filesAfterReuse, filesAfterProbing);
    EXPECT_EQ(probed.systemIncludePaths, reused.systemIncludePaths);
    EXPECT_EQ(probed.target32Bit, reused.target32Bit);
}

// A compiler unchanged for some seconds is not read again by the next unit: its record keeps the
// digest under the program's stamp. A record whose kept digest is another makes every probe run
// again, and so does a rewrite of the program that keeps its size and times.
TEST_F(ProbeReuseTest, SettledCompilerDigestIsTakenFromTheRecordUnderItsStamp)
{
    const std::string program = tools + "/cc-recorder";
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    ASSERT_EQ(round(), all);
    EXPECT_EQ(round(), none);

    ContentHash programDigest;
    const std::string bytes = readFile(program);
    programDigest.add(bytes.data(), bytes.size());
    const std::string records[] = {"/get_gnu_preincl.record", "/get_gnu_predef.record",
                                   "/targetconf.record"};
    for (const std::string& name : records) {
        // The last copy of the digest is the one kept under the stamp, after the key's.
        std::string record = readFile(temp() + name);
        const std::size_t kept = record.rfind(programDigest.hex());
        ASSERT_NE(kept, std::string::npos) << name;
        ASSERT_NE(record.find(programDigest.hex()), kept) << name;
        record.replace(kept, 32, std::string(32, '0'));
        record.erase(record.rfind("end "));
        ContentHash seal;
        seal.add(record.data(), record.size());
        writeFile(temp() + name, record + "end " + seal.hex() + "\n");
    }
    EXPECT_EQ(round(), all);
    EXPECT_EQ(round(), none);

    struct stat before;
    ASSERT_EQ(stat(program.c_str(), &before), 0);
    installRecorder(program, 'b');
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, program.c_str(), times, 0), 0);
    struct stat after;
    ASSERT_EQ(stat(program.c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(round(), all);
}

struct ChangeCase
{
    const char* name;
    std::function<void(ProbeReuseTest&)> change;
    Runs expected;
};

const ChangeCase changeCases[] = {
    {"CompilerFileSameSize",
     [](ProbeReuseTest& t) { installRecorder(t.tools + "/cc-recorder", 'b'); }, all},
    {"CompilerFoundElsewhereOnPath",
     [](ProbeReuseTest& t) {
         fs::create_directories(t.tools + "2");
         installRecorder(t.tools + "2/cc-recorder");
         setenv("PATH", (t.tools + "2:" + getenv("PATH")).c_str(), 1);
     },
     all},
    {"CompilerCommand", [](ProbeReuseTest& t) { t.compiler = t.tools + "/cc-recorder"; }, all},
    {"ProbeOptions", [](ProbeReuseTest& t) { t.probeOptions = {"-O2"}; }, {0, 1, 0}},
    {"TargetConfigOptions", [](ProbeReuseTest& t) { t.targetOptions = {"-O2"}; }, {0, 0, 1}},
    {"MacroScriptStrictStandard", [](ProbeReuseTest& t) { t.strict = true; }, {0, 1, 0}},
    {"IncludeSearchEnvironment", [](ProbeReuseTest&) { setenv("CPATH", "/nonexistent", 1); }, all},
    // Whatever a compiler or its wrappers read from the environment, not only what gcc documents.
    {"VariableAdded", [](ProbeReuseTest&) { setenv("PROBE_TEST_FLAGS", "-DX=1", 1); }, all},
    {"VariableRemoved", [](ProbeReuseTest&) { unsetenv("PROBE_TEST_SETTING"); }, all},
    {"VariableChanged", [](ProbeReuseTest&) { setenv("PROBE_TEST_SETTING", "2", 1); }, all},
    {"VariablesInOtherOrder",
     [](ProbeReuseTest&) {
         const std::string setting = getenv("PROBE_TEST_SETTING");
         unsetenv("PROBE_TEST_SETTING");
         setenv("PROBE_TEST_SETTING", setting.c_str(), 1);
     },
     none},
    // What make and the shells between it and annotool set differently per build or per recipe.
    {"MakeAndShellVariables",
     [](ProbeReuseTest&) {
         for (const char* name : {"MAKEFLAGS", "MFLAGS", "MAKELEVEL", "MAKE_TERMOUT",
                                  "MAKE_TERMERR", "SHLVL", "_", "OLDPWD"}) {
             setenv(name, (std::string(name) + " of another build").c_str(), 1);
         }
         setenv("PWD", "/", 1);
     },
     none},
    {"IncludeOutputRemoved",
     [](ProbeReuseTest& t) { std::remove((t.temp() + "/get_gnu_preincl2.txt").c_str()); },
     {1, 0, 0}},
    // The precompiled header is stamped, not read: rewritten with its own bytes, it counts as
    // changed all the same.
    {"PrecompiledHeaderRewritten",
     [](ProbeReuseTest& t) {
         const std::string path = t.temp() + "/foo.h.gch";
         writeFile(path, readFile(path));
     },
     {1, 0, 0}},
    // A copy of the temp folder that keeps the files' times keeps every record.
    {"TempFolderCopiedWithItsTimes",
     [](ProbeReuseTest& t) {
         const std::string copy = t.temp() + ".copy";
         ASSERT_EQ(0, testsupport::runProcess({"/bin/cp", "-a", t.temp(), copy}).status);
         fs::remove_all(t.temp());
         fs::rename(copy, t.temp());
     },
     none},
    {"PrecompiledHeaderRemoved",
     [](ProbeReuseTest& t) { std::remove((t.temp() + "/foo.h.gch").c_str()); },
     {1, 0, 0}},
    {"MacroTableEdited",
     [](ProbeReuseTest& t) {
         writeFile(t.temp() + "/lib/predef_macros_c.txt",
                   readFile(t.temp() + "/lib/predef_macros_c.txt") + "EXTRA 1\n");
     },
     {0, 1, 0}},
    {"ExtraFileInMacroFolder",
     [](ProbeReuseTest& t) { writeFile(t.temp() + "/lib/predef_macros_cpp.txt", "X 1\n"); },
     {0, 1, 0}},
    {"TargetConfigurationEdited",
     [](ProbeReuseTest& t) { writeFile(t.temp() + "/targetconfig.xml", "<TargetConfiguration/>"); },
     {0, 0, 1}},
    {"ProbeSourceCopyRestored",
     [](ProbeReuseTest& t) { writeFile(t.temp() + "/targetconf.h", "/* other */\n"); }, none},
    // The installed headers are copied over their copies as well.
    {"ProbeHeaderCopyRestored",
     [](ProbeReuseTest& t) {
         const std::string path = t.temp() + "/targetconf_h_files/targetconf_measure.h";
         writeFile(path, readFile(path) + "/* edited */\n");
     },
     none},
    {"RecordCut",
     [](ProbeReuseTest& t) {
         const std::string path = t.temp() + "/targetconf.record";
         const std::string record = readFile(path);
         writeFile(path, record.substr(0, record.size() / 2));
     },
     {0, 0, 1}},
    {"RecordKeyAltered",
     [](ProbeReuseTest& t) {
         const std::string path = t.temp() + "/get_gnu_preincl.record";
         writeFile(path, replaceAll(readFile(path), "cc-recorder", "cc-recordex"));
     },
     {1, 0, 0}},
    {"RecordForeign",
     [](ProbeReuseTest& t) { writeFile(t.temp() + "/get_gnu_predef.record", "end \n"); },
     {0, 1, 0}},
    // A record of the earlier version, whose digests another function made, is not taken even
    // when it is whole.
    {"RecordOfEarlierVersion",
     [](ProbeReuseTest& t) {
         const std::string path = t.temp() + "/targetconf.record";
         std::string record =
             replaceAll(readFile(path), "goalcov probe record 3\n", "goalcov probe record 2\n");
         record.erase(record.rfind("end "));
         ContentHash digest;
         digest.add(record.data(), record.size());
         writeFile(path, record + "end " + digest.hex() + "\n");
     },
     {0, 0, 1}},
};

void PrintTo(const ChangeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProbeReuseChangeTest : public ProbeReuseTest, public ::testing::WithParamInterface<ChangeCase>
{
};

TEST_P(ProbeReuseChangeTest, ChangeMakesThatProbeRunAgain)
{
    setenv("PROBE_TEST_SETTING", "1", 1);
    Results fresh;
    ASSERT_EQ(round(&fresh), all);
    ASSERT_EQ(round(), none);
    GetParam().change(*this);
    Results again;
    EXPECT_EQ(round(&again), GetParam().expected);
    EXPECT_EQ(round(), none) << "the new probe's record is taken next time";
    EXPECT_EQ(again.systemIncludePaths, fresh.systemIncludePaths);
}

INSTANTIATE_TEST_SUITE_P(Changes, ProbeReuseChangeTest, ::testing::ValuesIn(changeCases),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) {
                             return std::string(info.param.name);
                         });

// A board wrapper script whose flags come from the environment: the second unit's include folders,
// macro table and compiler information are its own, not those of the first.
TEST_F(ProbeReuseTest, ScriptCompilerIsProbedForEveryUnit)
{
    writeFile(tools + "/cc-board", "#!/bin/sh\nexec cc-recorder $MYCC_FLAGS \"$@\"\n", true);
    fs::create_symlink("cc-board", tools + "/cc-board-link");
    for (const char* board : {"A", "B"}) {
        fs::create_directories(dir + "/inc" + board);
    }
    compiler = "cc-board";
    setenv("MYCC_FLAGS", ("-DBOARD_A=1 -idirafter " + dir + "/incA").c_str(), 1);
    ASSERT_EQ(round(), all);
    setenv("MYCC_FLAGS", ("-DBOARD_B=2 -idirafter " + dir + "/incB").c_str(), 1);
    Results second;
    EXPECT_EQ(round(&second), all);
    const StringList& folders = second.systemIncludePaths;
    EXPECT_NE(std::find(folders.begin(), folders.end(), dir + "/incB"), folders.end());
    EXPECT_EQ(std::find(folders.begin(), folders.end(), dir + "/incA"), folders.end());
    const std::string table = "\n" + readFile(temp() + "/lib/predef_macros_c.txt");
    EXPECT_NE(table.find("\nBOARD_B 2\n"), std::string::npos);
    EXPECT_EQ(table.find("BOARD_A"), std::string::npos);
    const std::string info = buildCompilerInfoText();
    EXPECT_NE(info.find(dir + "/incB\n"), std::string::npos) << info;
    EXPECT_EQ(info.find(dir + "/incA"), std::string::npos) << info;

    EXPECT_EQ(round(), all) << "nothing changed, but the script may read what the key lacks";
    compiler = "cc-board-link";
    EXPECT_EQ(round(), all);
    EXPECT_EQ(round(), all);
}

TEST_F(ProbeReuseTest, DoubtfulCompilersAndOptionsAreNeverReused)
{
    writeFile(tools + "/cc-script", "#!/bin/sh\nexec cc-recorder \"$@\"\n", true);
    // Without "#!" the shell runs it as a script all the same.
    writeFile(tools + "/cc-plain", "exec cc-recorder \"$@\"\n", true);
    fs::create_symlink("cc-script", tools + "/cc-script-link");
    fs::create_symlink(tools + "/cc-recorder", tools + "/cc-recorder-link");
    const struct
    {
        const char* command;
        bool reusable;
    } commands[] = {
        {"cc-recorder", true},
        {"cc-recorder -m64", true},
        {"cc-recorder-link", true},
        {"cc-script", false},
        {"cc-script-link", false},
        {"cc-plain", false},
        {"cc-recorder -include x.h", false},
        {"cc-recorder @args", false},
        {"./cc-recorder", false},
        {"CC=1 cc-recorder", false},
        // A wrapper's key would not cover the compiler it starts.
        {"env cc-recorder", false},
        {"cc-recorder cc-recorder", false},
        {"cc-recorder $X", false},
        {"no-such-compiler-here", false},
    };
    for (const auto& c : commands) {
        std::string key;
        EXPECT_EQ(appendCompilerIdentity(c.command, key), c.reusable) << c.command;
    }
    setenv("PATH", (std::string("relative:") + getenv("PATH")).c_str(), 1);
    std::string key;
    EXPECT_FALSE(appendCompilerIdentity("cc-recorder", key)) << "a relative PATH entry first";
    EXPECT_TRUE(probeOptionsReusable({"-O2", "-m32 -DX=1"}));
    EXPECT_FALSE(probeOptionsReusable({"-O2", "-I/usr/x"}));
    EXPECT_FALSE(probeOptionsReusable({"-DX=\"a\""}));
    EXPECT_FALSE(probeOptionsReusable({"-MD"}));
    EXPECT_FALSE(probeOptionsReusable({"-Wl,-T,x.ld"}));
}

// What the recording compiler runs, steered by files in meet: with "on" there, each probe's
// compile marks its start and waits (10 s at most) until all three probes have started, marking
// that it met them; with "fail.<probe>" that probe's compile fails; with "slow" the others take a
// moment and then mark that they are done.
std::string standInText(const std::string& meet)
{
    return "#!/bin/sh\n"
           "case \"$*\" in\n"
           "*-Wp,-v*) kind=include ;;\n"
           "*-dM*) kind=macros ;;\n"
           "*'-o targetconf'*) kind=target ;;\n"
           "*) exec gcc \"$@\" ;;\n"
           "esac\n"
           "m='" +
           meet +
           "'\n"
           "if [ -f \"$m/on\" ]; then\n"
           "    : > \"$m/started.$kind\"\n"
           "    n=0\n"
           "    while [ $n -lt 200 ]; do\n"
           "        if [ -f \"$m/started.include\" ] && [ -f \"$m/started.macros\" ] &&\n"
           "           [ -f \"$m/started.target\" ]; then\n"
           "            : > \"$m/met.$kind\"\n"
           "            break\n"
           "        fi\n"
           "        sleep 0.05\n"
           "        n=$((n + 1))\n"
           "    done\n"
           "fi\n"
           "if [ -f \"$m/fail.$kind\" ]; then echo \"stand-in: $kind fails\" >&2; exit 1; fi\n"
           "if [ -f \"$m/slow\" ]; then sleep 0.3; gcc \"$@\"; s=$?; : > \"$m/done.$kind\"; "
           "exit $s; fi\n"
           "exec gcc \"$@\"\n";
}

const char* const probeKinds[] = {"include", "macros", "target"};

// True when no child of this process is left, running or unreaped.
bool noChildLeft()
{
    errno = 0;
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

class StartedProbesTest : public ProbeReuseTest
{
public:
    void SetUp() override
    {
        ProbeReuseTest::SetUp();
        meet = dir + "/meet";
        fs::create_directories(meet);
        writeFile(dir + "/standin.sh", standInText(meet));
        setenv("PROBE_RECORDER_HOOK", (dir + "/standin.sh").c_str(), 1);
    }

    // The base folder's files, its path replaced, so that two bases compare.
    std::map<std::string, std::string> neutralTree() const
    {
        std::map<std::string, std::string> neutral;
        for (const auto& file : treeContents(temp())) {
            neutral[file.first] = replaceAll(file.second, base_, "<base>");
        }
        return neutral;
    }

    std::string meet;
};

TEST_F(StartedProbesTest, ProbesRunSideBySideAndLeaveTheFilesOfProbesRunInTurn)
{
    writeFile(meet + "/on", "");
    Results started;
    ASSERT_EQ(round(&started, true), all);
    for (const char* kind : probeKinds) {
        EXPECT_TRUE(fileExists(meet + "/met." + kind)) << kind << " ran alone";
    }
    EXPECT_EQ(round(nullptr, true), none) << "the records are those of probes run in turn";
    const auto startedFiles = neutralTree();

    fs::remove_all(meet);
    fs::create_directories(meet);
    useBase(dir + "/inturn");
    Results inTurn;
    ASSERT_EQ(round(&inTurn), all);
    EXPECT_EQ(round(), none);
    EXPECT_EQ(neutralTree(), startedFiles);
    EXPECT_EQ(started.predefinedMacroFile, dir + "/base/tmp");
    EXPECT_EQ(started.systemIncludePaths, inTurn.systemIncludePaths);
    EXPECT_EQ(started.target32Bit, inTurn.target32Bit);
    EXPECT_TRUE(noChildLeft());
}

struct FailureCase
{
    const char* name;
    std::vector<std::string> failing; // the probes whose compile fails
};

const FailureCase failureCases[] = {
    {"Include", {"include"}},
    // The macro probe's own message, held while it ran early, is never printed.
    {"IncludeAndMacroTable", {"include", "macros"}},
    {"MacroTable", {"macros"}},
    {"TargetConfiguration", {"target"}},
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class StartedProbesFailureTest : public StartedProbesTest,
                                 public ::testing::WithParamInterface<FailureCase>
{
public:
    // The probes in turn, as the settings reader calls them, up to the first failure: which one
    // failed (3 for none) and what was printed.
    std::pair<int, std::string> probeUnit(bool started)
    {
        fs::remove_all(base_);
        useBase(base_);
        settingsForUnit();
        StderrCapture capture;
        int failed = 0;
        {
            std::optional<StartedGnuProbes> probes;
            if (started) {
                probes.emplace(true, getTargetConfigSourceFolder(), getTargetConfigFile());
            }
            if (probeGnuIncludePaths() == 0) {
                ++failed;
                if (generateGnuMacroTable() == 0) {
                    ++failed;
                    failed += buildTargetConfiguration() == 0;
                }
            }
        }
        return {failed, capture.finish()};
    }
};

TEST_P(StartedProbesFailureTest, FailureIsReportedAtItsTurnAndNoProbeOutlivesTheRun)
{
    writeFile(meet + "/slow", "");
    for (const std::string& kind : GetParam().failing) {
        writeFile(meet + "/fail." + kind, "");
    }
    const auto inTurn = probeUnit(false);
    ASSERT_LT(inTurn.first, 3);
    ASSERT_NE(inTurn.second.find("Failed to "), std::string::npos) << inTurn.second;
    for (const char* kind : probeKinds) {
        std::remove((meet + "/done." + kind).c_str());
    }

    const auto started = probeUnit(true);
    EXPECT_EQ(started.first, inTurn.first);
    EXPECT_EQ(started.second, inTurn.second);
    // Every probe was started and waited for before the run went on or ended.
    EXPECT_TRUE(noChildLeft());
    for (const char* kind : probeKinds) {
        const bool fails = std::find(GetParam().failing.begin(), GetParam().failing.end(), kind) !=
                           GetParam().failing.end();
        EXPECT_EQ(fileExists(meet + "/done." + kind), !fails) << kind;
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, StartedProbesFailureTest, ::testing::ValuesIn(failureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
