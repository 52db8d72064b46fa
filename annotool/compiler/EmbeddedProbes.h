// Probes of the embedded compilers (DIAB, ARM Keil and IAR, GHS), called by the compiler defaults
// collection. Each returns false when the compiler could not be probed: after its message, or
// without one when the settings do not fit the probe (empty compiler command, other environment
// or compiler kind). A compiler that is missing or fails is a probe failure, never an empty list.
#ifndef GOALCOV_ANNOTOOL_COMPILER_EMBEDDEDPROBES_H
#define GOALCOV_ANNOTOOL_COMPILER_EMBEDDEDPROBES_H

#include <string>
#include <vector>

// DIAB (VxWorks): appends the folders of the compiler pass's -Y list to systemIncludePaths.
bool probeDiabIncludePaths();
// DIAB (VxWorks): appends the dumped predefined macros, as name=value, to defines.
bool probeDiabMacros();
// ARM Keil and IAR: appends the installation's include folder to systemIncludePaths; runs nothing.
bool addArmIncludePath();
// ARM Keil and IAR: appends the listed macros to defines; a clang-based compiler also gets an empty
// predefined-macro table in D + "/lib/" and D as the predefined macro file.
bool probeArmMacros();
// GHS (INTEGRITY): appends the -D, -I, --sys_include and --preinclude values of the driver's pass
// lines to defines, includePaths, systemIncludePaths and preIncludeFiles, then the __noinline
// definition.
bool probeGhsMacrosAndIncludes();

// What the DIAB scripts are built from.
struct DiabScriptValues
{
    std::string wrenvPath;
    std::string wrenvPackage;
    std::string tempFolder;
    std::string compiler;     // the command of the source language
    std::string probeOptions; // buildProbeOptionString
    bool cpp = false;
    bool rtp = false;
};

// The DIAB macro probe: dumps the symbols into output and keeps the "#define" lines in macros.
std::string buildDiabMacroScript(const DiabScriptValues& values, const std::string& output,
                                 const std::string& macros);
// The DIAB include probe: prints the pass lines into output and keeps the -Y list in folders.
std::string buildDiabIncludeScript(const DiabScriptValues& values, const std::string& output,
                                   const std::string& folders);

// What the ARM macro script is built from.
struct ArmScriptValues
{
    std::string tempFolder;
    std::string installFolder; // may be empty
    std::string compiler;      // clang command, or the command of the source language
    std::string probeOptions;
    bool cpp = false;
    bool clang = false;
};

std::string buildArmMacroScript(const ArmScriptValues& values, const std::string& output);

// What the GHS script is built from.
struct GhsScriptValues
{
    std::string compilerFolder;
    std::string compiler; // the command of the source language
    std::vector<std::string> includePaths;
    std::string bsp;
    std::string osDir;
    std::vector<std::string> defines;
    std::string sourceFileName;
    bool cpp = false;
};

std::string buildGhsProbeScript(const GhsScriptValues& values, const std::string& output);

#endif
