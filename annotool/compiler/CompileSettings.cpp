// The compile settings store.
#include "CompileSettings.h"

// The single store of the process, created on the first call and kept until exit; every accessor
// below reaches the same fields through it.
CompileSettings& compileSettings()
{
    // Built on first use, so other modules' start-up code may already call the accessors.
    static CompileSettings store;
    return store;
}

void setCCompiler(const std::string& command)
{
    compileSettings().cCompiler = command;
}
// The getters return copies, so changing a returned string leaves the store untouched; only the
// matching setter changes the field.
std::string getCCompiler()
{
    return compileSettings().cCompiler;
}
void setCppCompiler(const std::string& command)
{
    compileSettings().cppCompiler = command;
}
std::string getCppCompiler()
{
    return compileSettings().cppCompiler;
}
void setClangCompiler(const std::string& command)
{
    compileSettings().clangCompiler = command;
}
std::string getClangCompiler()
{
    return compileSettings().clangCompiler;
}
void setVcvarsPath(const std::string& path)
{
    compileSettings().vcvarsPath = path;
}
std::string getVcvarsPath()
{
    return compileSettings().vcvarsPath;
}
void setMsvcmakePath(const std::string& path)
{
    compileSettings().msvcmakePath = path;
}
std::string getMsvcmakePath()
{
    return compileSettings().msvcmakePath;
}
void setMsvcTargetCpu(const std::string& cpu)
{
    compileSettings().msvcTargetCpu = cpu;
}
std::string getMsvcTargetCpu()
{
    return compileSettings().msvcTargetCpu;
}
void setIdeVersion(const std::string& version)
{
    compileSettings().ideVersion = version;
}
std::string getIdeVersion()
{
    return compileSettings().ideVersion;
}
void setSourceFileName(const std::string& name)
{
    compileSettings().sourceFileName = name;
}
std::string getSourceFileName()
{
    return compileSettings().sourceFileName;
}
void setTargetConfigSourceFolder(const std::string& folder)
{
    compileSettings().targetConfigSourceFolder = folder;
}
std::string getTargetConfigSourceFolder()
{
    return compileSettings().targetConfigSourceFolder;
}
void setTargetConfigFile(const std::string& path)
{
    compileSettings().targetConfigFile = path;
}
std::string getTargetConfigFile()
{
    return compileSettings().targetConfigFile;
}
void setPredefinedMacroFile(const std::string& path)
{
    compileSettings().predefinedMacroFile = path;
}
std::string getPredefinedMacroFile()
{
    return compileSettings().predefinedMacroFile;
}
// These three lines can only be read through this file, because no setter for them is defined
// here.
std::string getCygwinPathLine()
{
    return compileSettings().cygwinPathLine;
}
std::string getMinGWPathLine()
{
    return compileSettings().mingwPathLine;
}
std::string getMsysPathLine()
{
    return compileSettings().msysPathLine;
}

// The list getters return references into the static store, so an append through them is visible
// at once to every other caller, and the reference stays valid for the whole run.
StringList& getSystemIncludePaths()
{
    return compileSettings().systemIncludePaths;
}
StringList& getPreIncludeFiles()
{
    return compileSettings().preIncludeFiles;
}
StringList& getIncludePaths()
{
    return compileSettings().includePaths;
}
StringList& getDefines()
{
    return compileSettings().defines;
}
StringList& getUndefines()
{
    return compileSettings().undefines;
}
StringList& getProbeOptions()
{
    return compileSettings().probeOptions;
}
StringList& getTargetConfigCompileOptions()
{
    return compileSettings().targetConfigCompileOptions;
}
StringList& getParserOptions()
{
    return compileSettings().parserOptions;
}
StringList& getProbeCompilerOptions()
{
    return compileSettings().probeCompilerOptions;
}
StringList& getTargetConfigCompilerOptions()
{
    return compileSettings().targetConfigCompilerOptions;
}
// Shorthands for appending to the same lists the getters return; order and duplicates are kept, so
// adding the same path twice stores it twice.
void addSystemIncludePath(const std::string& path)
{
    compileSettings().systemIncludePaths.push_back(path);
}
void addDefine(const std::string& define)
{
    compileSettings().defines.push_back(define);
}
void addProbeOption(const std::string& option)
{
    compileSettings().probeOptions.push_back(option);
}
void addTargetConfigCompileOption(const std::string& option)
{
    compileSettings().targetConfigCompileOptions.push_back(option);
}

// The struct's defaults apply until a setter runs: automatic compiler include paths, automatic
// base include path, automatic target configuration and a 32-bit target are on, and the strict
// standard switch is off.
void setAutoCompilerIncludePaths(bool automatic)
{
    compileSettings().autoCompilerIncludePaths = automatic;
}
bool getAutoCompilerIncludePaths()
{
    return compileSettings().autoCompilerIncludePaths;
}
void setAutoBaseIncludePath(bool automatic)
{
    compileSettings().autoBaseIncludePath = automatic;
}
bool getAutoBaseIncludePath()
{
    return compileSettings().autoBaseIncludePath;
}
void setAutoTargetConfig(bool automatic)
{
    compileSettings().autoTargetConfig = automatic;
}
bool getAutoTargetConfig()
{
    return compileSettings().autoTargetConfig;
}
void setTarget32Bit(bool target32Bit)
{
    compileSettings().target32Bit = target32Bit;
}
bool isTarget32Bit()
{
    return compileSettings().target32Bit;
}
void setStrictLanguageStandard(bool strict)
{
    compileSettings().strictLanguageStandard = strict;
}
bool getStrictLanguageStandard()
{
    return compileSettings().strictLanguageStandard;
}
void setCygwinInstallation32Bit(bool is32Bit)
{
    // The int field starts at -1, so getCygwinInstallation32Bit can still tell "never set" apart
    // from "set to false" (0) after this setter has been skipped.
    compileSettings().cygwinInstallation32Bit = is32Bit ? 1 : 0;
}
int getCygwinInstallation32Bit()
{
    return compileSettings().cygwinInstallation32Bit;
}
void setMinGWInstallation32Bit(bool is32Bit)
{
    // Same encoding as the Cygwin setting: 1 for a 32-bit installation, 0 for 64-bit, -1 while
    // still unset.
    compileSettings().mingwInstallation32Bit = is32Bit ? 1 : 0;
}
int getMinGWInstallation32Bit()
{
    return compileSettings().mingwInstallation32Bit;
}
