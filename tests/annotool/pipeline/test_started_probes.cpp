// annotool -codecov on the shipped example with a stand-in gcc on PATH: the compiler probes of a
// fresh base folder start side by side, and a failing include probe ends the run with the messages
// and status of a run whose later probes never started, those probes having ended by then. A gcc
// that is a script is probed for every unit: what it runs may differ between units.
#include "test_files.h"
#include "test_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

const std::string kExample = std::string(GOALCOV_SOURCE_DIR) + "/examples/tank";

// The gcc the shell would find on PATH.
std::string realGcc()
{
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string candidate = path.substr(start, end - start) + "/gcc";
        if (end > start && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return "/usr/bin/gcc";
}

// A gcc whose include probe prints no search list; the macro and target probes take a moment,
// then mark in marks that they are done.
std::string standInGcc(const std::string& marks)
{
    const std::string gcc = realGcc();
    return "#!/bin/sh\n"
           "case \"$*\" in\n"
           "*-Wp,-v*) echo 'stand-in: no search list' >&2; exit 1 ;;\n"
           "*-dM*) kind=macros ;;\n"
           "*'-o targetconf'*) kind=target ;;\n"
           "*) exec '" +
           gcc +
           "' \"$@\" ;;\n"
           "esac\n"
           "sleep 0.3\n"
           "'" +
           gcc +
           "' \"$@\"\n"
           "status=$?\n"
           ": > '" +
           marks +
           "/done.'$kind\n"
           "exit $status\n";
}

// The environment a run gets: the test's own, with tools first on PATH and the entries added.
std::vector<std::string> runEnvironment(const std::string& tools,
                                        const std::vector<std::string>& added)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string(*entry).compare(0, 5, "PATH=") != 0) {
            environment.push_back(*entry);
        }
    }
    environment.push_back("PATH=" + tools + ":" + std::getenv("PATH"));
    environment.insert(environment.end(), added.begin(), added.end());
    return environment;
}

TEST(StartedProbesEndToEnd, FailedIncludeProbeEndsTheRunAfterTheOtherProbesEnded)
{
    TempDir top;
    const std::string base = top.path() + "/base";
    const std::string tools = top.path() + "/tools";
    fs::create_directories(tools);
    fs::copy(kExample, base, fs::copy_options::recursive);
    writeFile(tools + "/gcc", standInGcc(top.path()), true);

    const std::vector<std::string> environment = runEnvironment(tools, {});
    ProcessOptions options;
    options.folder = base;
    options.environment = &environment;
    const std::string source = base + "/src/filter.c";
    const ProcessResult run = runProcess({programFolder() + "/annotool", base, "-codecov", "gcc",
                                          "-O1", "-I" + base + "/src", "-c", source},
                                         options);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Failed to read built in include paths of GNU compiler from file " + base +
                           "/tmp/get_gnu_preincl.txt\n"
                           "Failed to get built in include paths of the GNU compiler. Cannot "
                           "annotate source code for code coverage without knowing the include "
                           "paths.\n"
                           "Failed to evaluate default settings of compiler.\n"
                           "\nError when reading settings file for code coverage annotation!\n");
    EXPECT_TRUE(fileExists(top.path() + "/done.macros"))
        << "macro probe not ended when annotool returned";
    EXPECT_TRUE(fileExists(top.path() + "/done.target"))
        << "target probe not ended when annotool returned";
    EXPECT_EQ(readFile(source), readFile(kExample + "/src/filter.c"));
}

TEST(StartedProbesEndToEnd, ScriptGccIsProbedAgainForTheNextUnit)
{
    TempDir top;
    const std::string base = top.path() + "/base";
    const std::string tools = top.path() + "/tools";
    fs::create_directories(tools);
    fs::copy(kExample, base, fs::copy_options::recursive);
    writeFile(tools + "/gcc", "#!/bin/sh\nexec '" + realGcc() + "' $MYCC_FLAGS \"$@\"\n", true);

    const struct
    {
        const char* unit;
        const char* board;
        const char* folder;
    } units[] = {{"filter", "BOARD_A=1", "/incA"}, {"monitor", "BOARD_B=2", "/incB"}};
    for (const auto& unit : units) {
        const std::string folder = top.path() + unit.folder;
        fs::create_directories(folder);
        const std::vector<std::string> environment = runEnvironment(
            tools, {"MYCC_FLAGS=-D" + std::string(unit.board) + " -idirafter " + folder});
        ProcessOptions options;
        options.folder = base;
        options.environment = &environment;
        const std::string source = base + "/src/" + unit.unit + ".c";
        const ProcessResult run = runProcess({programFolder() + "/annotool", base, "-codecov",
                                              "gcc", "-O1", "-I" + base + "/src", "-c", source},
                                             options);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    const std::string table = "\n" + readFile(base + "/tmp/lib/predef_macros_c.txt");
    EXPECT_NE(table.find("\nBOARD_B 2\n"), std::string::npos);
    EXPECT_EQ(table.find("BOARD_A"), std::string::npos);
    const std::string info = readFile(base + "/tmp/compiler_info.txt");
    EXPECT_NE(info.find("\n" + top.path() + "/incB\n"), std::string::npos) << info;
    EXPECT_EQ(info.find(top.path() + "/incA"), std::string::npos) << info;
}

} // namespace
