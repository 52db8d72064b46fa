// The run settings store: initial values, copies handed out, setters replacing values.
#include "RunSettings.h"

#include <gtest/gtest.h>

#include <string>

TEST(RunSettings, InitialValuesThenSetters)
{
    // These defaults hold only while nothing else in the process has parsed a command line or
    // called a setter yet.
    EXPECT_EQ(getArgumentCount(), 0);
    EXPECT_EQ(getArgumentVector(), nullptr);
    EXPECT_EQ(getEnvironmentVector(), nullptr);
    EXPECT_EQ(getRunMode(), RUN_MODE_NONE);
    EXPECT_EQ(getSourceLanguage(), LANGUAGE_NONE);
    EXPECT_EQ(getCompileEnvironment(), ENVIRONMENT_UNKNOWN);
    EXPECT_EQ(getCompilerKind(), COMPILER_UNKNOWN);
    // The report language is the one string that starts non-empty.
    EXPECT_EQ(getReportLanguage(), "ENU");
    EXPECT_FALSE(isClangBasedCompiler());
    EXPECT_FALSE(isVxWorksRtp());
    EXPECT_FALSE(isVxWorks653());
    // One table of getter pointers lets a single loop check every string starts empty.
    std::string (*const stringGetters[])() = {
        getProgramDirectory,
        getBaseDirectory,
        getTempDirectory,
        getGoalDumpFunction,
        getScriptWorkingDirectory,
        getSourceFilePath,
        getSourceFolder,
        getCompilerInstallDir,
        getGhsHostDataDir,
        getGhsCompilerDir,
        getGhsOsDir,
        getGhsBsp,
        getHostCgTempDir,
        getVxWorks653HostDataDir,
        getVxWorks653TargetDataDir,
        getWrenvPath,
        getWrenvPackage,
    };
    for (auto getter : stringGetters) {
        EXPECT_EQ(getter(), "");
    }

    // Every string setter stores its own value, and a getter's copy does not write through.
    struct Pair
    {
        void (*set)(const std::string&);
        std::string (*get)();
    } pairs[] = {
        {setReportLanguage, getReportLanguage},
        {setGoalDumpFunction, getGoalDumpFunction},
        {setScriptWorkingDirectory, getScriptWorkingDirectory},
        {setSourceFilePath, getSourceFilePath},
        {setSourceFolder, getSourceFolder},
        {setCompilerInstallDir, getCompilerInstallDir},
        {setGhsHostDataDir, getGhsHostDataDir},
        {setGhsCompilerDir, getGhsCompilerDir},
        {setGhsOsDir, getGhsOsDir},
        {setGhsBsp, getGhsBsp},
        {setHostCgTempDir, getHostCgTempDir},
        {setVxWorks653HostDataDir, getVxWorks653HostDataDir},
        {setVxWorks653TargetDataDir, getVxWorks653TargetDataDir},
        {setWrenvPath, getWrenvPath},
        {setWrenvPackage, getWrenvPackage},
    };
    for (size_t i = 0; i < sizeof pairs / sizeof pairs[0]; ++i) {
        // Giving each setter the distinct text "value i" means a setter that wrote another field
        // would show up under the wrong index.
        pairs[i].set("value " + std::to_string(i));
    }
    for (size_t i = 0; i < sizeof pairs / sizeof pairs[0]; ++i) {
        std::string copy = pairs[i].get();
        EXPECT_EQ(copy, "value " + std::to_string(i));
        // The getter returns a copy, so changing it must leave the stored value untouched on the
        // next call.
        copy += "changed";
        EXPECT_EQ(pairs[i].get(), "value " + std::to_string(i));
    }
    // A later set replaces the earlier value, not appends to it.
    setGoalDumpFunction("zoc_goal_dumptofile");
    setGoalDumpFunction("my_dump");
    EXPECT_EQ(getGoalDumpFunction(), "my_dump");

    setSourceLanguage(LANGUAGE_CPP);
    setCompileEnvironment(ENVIRONMENT_INTEGRITY);
    setCompilerKind(COMPILER_ARM_IAR);
    setClangBasedCompiler(true);
    setVxWorksRtp(true);
    setVxWorks653(true);
    // Comparing as integers pins each enumerator's position, for example LANGUAGE_CPP at 2,
    // ENVIRONMENT_INTEGRITY at 5 and COMPILER_ARM_IAR at 6.
    EXPECT_EQ(static_cast<int>(getSourceLanguage()), 2);
    EXPECT_EQ(static_cast<int>(getCompileEnvironment()), 5);
    EXPECT_EQ(static_cast<int>(getCompilerKind()), 6);
    EXPECT_TRUE(isClangBasedCompiler());
    EXPECT_TRUE(isVxWorksRtp());
    EXPECT_TRUE(isVxWorks653());
}
