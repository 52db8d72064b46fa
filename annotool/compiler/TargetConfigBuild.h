// The target configuration: the probe program, compiled with the user's compiler and run in the
// temp folder, writes targetconfig.xml; annotool itself reads only the target's bit size from it.
#ifndef GOALCOV_ANNOTOOL_COMPILER_TARGETCONFIGBUILD_H
#define GOALCOV_ANNOTOOL_COMPILER_TARGETCONFIGBUILD_H

#include <string>

#include "RunSettings.h"

// Copies the probe sources into the temp folder, writes and runs targetconf.sh, and checks that
// the probe wrote the target-configuration file. A file or probe program of an earlier run is
// removed first, so that only this run's probe can make the build succeed. Under Linux, when the
// script, compiler, options and copied sources are those of the last build in the temp folder and
// its files are as it left them, nothing is compiled or run again (and copies that would change
// nothing are left out). 0 on success; -1 after a message (refused environment, failed copy,
// script not written or failed, no file).
int buildTargetConfiguration();

// The build above started ahead of its turn under Linux, from sourceFolder, its probe writing
// configFile: copies, reuse decision and, unless reused, targetconf.sh started with its output
// held. At its turn, buildTargetConfiguration with the same inputs waits for it and goes on
// exactly as after its own run (printing the held output first); with other inputs it waits, drops
// it and builds as without a start. Quiet: what fails here is left to the turn, which reports it.
void startTargetConfiguration(const std::string& sourceFolder, const std::string& configFile);
// Waits for a build started above whose turn never came; its output is dropped.
void dropStartedTargetConfiguration();

// Reads the target-configuration file and clears the 32-bit target flag when it declares a
// 64-bit target. 0 when the file cannot be opened or parsed (no message), else 1.
int readTargetConfiguration();

// What targetconf.sh is built from.
struct TargetConfigScriptValues
{
    CompileEnvironment environment = ENVIRONMENT_UNKNOWN;
    std::string tempFolder;
    std::string compiler;
    std::string options;       // ends with a blank
    std::string probeSource;   // the copied targetconf.c or targetconf.cpp
    std::string probeProgram;  // file name only
    std::string configFile;    // the path the probe writes
    std::string compileOutput; // targetconf1.txt
    std::string probeOutput;   // targetconf2.txt
    std::string vcvarsPath;
    std::string msvcmakePath;
    std::string msvcTargetCpu;
    std::string ideVersion;
    std::string cygwinPathLine;
    std::string mingwPathLine;
    std::string msysPathLine;
};

// The text of targetconf.sh.
std::string buildTargetConfigScript(const TargetConfigScriptValues& values);

// "targetconf.exe" in the Microsoft, Cygwin and MinGW environments, "targetconf" elsewhere.
std::string targetConfigProgramName(CompileEnvironment environment);

#endif
