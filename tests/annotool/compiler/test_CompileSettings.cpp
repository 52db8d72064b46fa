// The compile settings store: initial values, live lists, copies handed out.
#include "CompileSettings.h"

#include <gtest/gtest.h>

#include <string>

// Checks the values the store holds before any setter runs. This test resets nothing itself, so it
// passes only while nothing earlier in the same process has changed these settings.
TEST(CompileSettings, InitialValues)
{
    // An array of getter pointers lets one loop cover every string setting; each getter returns a
    // std::string by value.
    std::string (*const stringGetters[])() = {
        getCCompiler,        getCppCompiler,         getClangCompiler,  getVcvarsPath,
        getMsvcmakePath,     getMsvcTargetCpu,       getIdeVersion,     getSourceFileName,
        getTargetConfigFile, getPredefinedMacroFile, getCygwinPathLine,
    };
    for (auto getter : stringGetters) {
        EXPECT_EQ(getter(), "");
    }
    // Each list getter returns a reference to the stored list, which is why later tests can
    // push_back on the result and see the change.
    StringList& (*const lists[])() = {
        getSystemIncludePaths,
        getPreIncludeFiles,
        getIncludePaths,
        getDefines,
        getUndefines,
        getProbeOptions,
        getTargetConfigCompileOptions,
        getParserOptions,
        getProbeCompilerOptions,
        getTargetConfigCompilerOptions,
    };
    for (auto list : lists) {
        EXPECT_TRUE(list().empty());
    }
    EXPECT_TRUE(getAutoCompilerIncludePaths());
    EXPECT_TRUE(getAutoBaseIncludePath());
    EXPECT_TRUE(getAutoTargetConfig());
    // The target starts as 32 bit and strict standard mode starts off, while the three auto
    // switches start on.
    EXPECT_TRUE(isTarget32Bit());
    EXPECT_FALSE(compileSettings().strictLanguageStandard);
    // -1 is the starting value of both installation fields, distinct from the 0 and 1 that the
    // setters store in BitnessAndSwitches.
    EXPECT_EQ(getCygwinInstallation32Bit(), -1);
    EXPECT_EQ(getMinGWInstallation32Bit(), -1);
}

// Each setter gets a value made from its own index, "value 0" to "value 9", so a setter and getter
// that reach different fields would fail the comparison. Changing the returned string and reading
// again shows the getter hands out a copy, not the stored string.
TEST(CompileSettings, StringsAreCopies)
{
    struct Pair
    {
        void (*set)(const std::string&);
        std::string (*get)();
    } pairs[] = {
        {setCCompiler, getCCompiler},
        {setCppCompiler, getCppCompiler},
        {setClangCompiler, getClangCompiler},
        {setVcvarsPath, getVcvarsPath},
        {setMsvcmakePath, getMsvcmakePath},
        {setMsvcTargetCpu, getMsvcTargetCpu},
        {setIdeVersion, getIdeVersion},
        {setSourceFileName, getSourceFileName},
        {setTargetConfigFile, getTargetConfigFile},
        {setPredefinedMacroFile, getPredefinedMacroFile},
    };
    // sizeof pairs / sizeof pairs[0] is the entry count, 10 here; the same expression bounds the
    // check loop below.
    for (size_t i = 0; i < sizeof pairs / sizeof pairs[0]; ++i) {
        pairs[i].set("value " + std::to_string(i));
    }
    for (size_t i = 0; i < sizeof pairs / sizeof pairs[0]; ++i) {
        std::string copy = pairs[i].get();
        EXPECT_EQ(copy, "value " + std::to_string(i));
        copy = "changed";
        EXPECT_EQ(pairs[i].get(), "value " + std::to_string(i));
    }
}

// addX and push_back on the returned reference reach the same list, in call order, and an
// identical entry added twice is kept twice.
TEST(CompileSettings, ListsAreLiveAndKeepDuplicates)
{
    addSystemIncludePath("/usr/include");
    getSystemIncludePaths().push_back("/opt/inc");
    EXPECT_EQ(getSystemIncludePaths(), (StringList{"/usr/include", "/opt/inc"}));

    addDefine("A=1");
    addDefine("A=1");
    getDefines().push_back("B");
    EXPECT_EQ(getDefines(), (StringList{"A=1", "A=1", "B"}));

    // Each option goes into both lists of the pair, which stay separate.
    addProbeOption("-m32");
    addTargetConfigCompileOption("-m32");
    // Only the probe list grows here, so the target config list still holds the single -m32 it was
    // given.
    getProbeOptions().push_back("-fshort-enums");
    EXPECT_EQ(getProbeOptions(), (StringList{"-m32", "-fshort-enums"}));
    EXPECT_EQ(getTargetConfigCompileOptions(), (StringList{"-m32"}));
}

TEST(CompileSettings, BitnessAndSwitches)
{
    // The bool setters store 0 for false and 1 for true into the int fields that started at -1.
    setCygwinInstallation32Bit(false);
    EXPECT_EQ(getCygwinInstallation32Bit(), 0);
    setCygwinInstallation32Bit(true);
    EXPECT_EQ(getCygwinInstallation32Bit(), 1);
    setMinGWInstallation32Bit(false);
    EXPECT_EQ(getMinGWInstallation32Bit(), 0);

    // Turning the three auto switches off is read back unchanged; their effect on collection is
    // tested in test_CompilerDefaults.cpp.
    setAutoCompilerIncludePaths(false);
    setAutoBaseIncludePath(false);
    setAutoTargetConfig(false);
    EXPECT_FALSE(getAutoCompilerIncludePaths());
    EXPECT_FALSE(getAutoBaseIncludePath());
    EXPECT_FALSE(getAutoTargetConfig());
}
