// Probing of the user's GNU compiler: its built-in include folders and its predefined macros.
#ifndef GOALCOV_ANNOTOOL_COMPILER_GNUPROBING_H
#define GOALCOV_ANNOTOOL_COMPILER_GNUPROBING_H

#include <string>

#include "RunSettings.h"

// Has the compiler of the source language print its include search list and appends the folders
// to systemIncludePaths. 0 on success; -1 after a message on failure (no message when the
// compiler command is empty). A compiler that did not run (no search list printed) is a failure;
// one that printed an empty search list adds nothing and succeeds. Both probes take the files of
// the last probe in the temp folder instead of running the compiler when its inputs were exactly
// these and the files are as it left them (Linux only; see ProbeReuse.h).
int probeGnuIncludePaths();

// Writes the compiler wrappers and has make_predef_macro_table build the front end's macro table
// in D + "/lib/" (and the strict-standard converters adjust it); then stores D as the predefined
// macro file. 0 on success; -1 after a message on failure (none when both commands are empty).
int generateGnuMacroTable();

// The two probes above started ahead of their turn, for a GNU compiler under Linux: each takes
// its reuse decision and, unless its results are reused, writes its script and starts it with its
// output held. At its turn, probeGnuIncludePaths or generateGnuMacroTable called with the same
// inputs waits for it and goes on exactly as after its own run (printing the held output first);
// with other inputs it waits, drops it and probes as without a start. Quiet: a probe that cannot
// be started here is left to its turn, which reports what fails.
void startGnuIncludeProbe();
void startGnuMacroTable();
// Waits for a probe started above whose turn never came; its output is dropped.
void dropStartedGnuProbes();

// What the GNU script texts are built from.
struct GnuScriptValues
{
    CompileEnvironment environment = ENVIRONMENT_UNKNOWN;
    std::string wrenvPath;
    std::string wrenvPackage;
    std::string cygwinPathLine;
    std::string mingwPathLine;
    std::string msysPathLine;
};

// The values of the current run and compile settings.
GnuScriptValues currentGnuScriptValues();

// The include probe script: compiles an empty file in tempFolder with compiler and filters its
// include search list from output into folders.
std::string buildGnuIncludeProbeScript(const GnuScriptValues& values, const std::string& tempFolder,
                                       const std::string& compiler, bool cpp, bool vxWorks653,
                                       const std::string& output, const std::string& folders);

// A compiler wrapper: the compiler with the probe options in front of every argument.
std::string buildGnuWrapperScript(const std::string& compiler, const std::string& probeOptions);

// The macro-table script run in macroFolder with the tools of programFolder.
std::string buildGnuMacroTableScript(const GnuScriptValues& values,
                                     const std::string& programFolder,
                                     const std::string& macroFolder, const std::string& cCompiler,
                                     const std::string& cppCompiler, bool strictStandard);

#endif
