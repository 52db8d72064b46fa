// The compile environment of the unit being annotated (or of the target-configuration program):
// compiler commands, MSVC set-up, include and macro lists, compile option lists, target
// configuration paths, PATH lines and switches. One store per process, never reset.
//
// Modules outside annotool/compiler/ use the accessor functions only; the compiler module's own
// operations may reach the fields through compileSettings().
#ifndef GOALCOV_ANNOTOOL_COMPILER_COMPILESETTINGS_H
#define GOALCOV_ANNOTOOL_COMPILER_COMPILESETTINGS_H

#include <string>
#include <vector>

// Keeps insertion order and duplicates; entries are never removed.
typedef std::vector<std::string> StringList;

struct CompileSettings
{
    // Compiler commands, MSVC set-up and source name.
    std::string cCompiler;
    std::string cppCompiler;
    std::string clangCompiler;
    std::string vcvarsPath;
    std::string msvcmakePath;
    std::string msvcTargetCpu;
    std::string ideVersion;
    std::string sourceFileName;

    // Target configuration.
    std::string targetConfigSourceFolder;
    std::string targetConfigFile;
    bool autoTargetConfig = true;
    bool target32Bit = true;

    // Include and macro lists.
    StringList systemIncludePaths;
    StringList preIncludeFiles;
    StringList includePaths;
    StringList defines;
    StringList undefines;
    std::string predefinedMacroFile;

    // Compile option lists.
    StringList probeOptions;
    StringList targetConfigCompileOptions;
    StringList parserOptions;
    StringList probeCompilerOptions;
    StringList targetConfigCompilerOptions;

    // Switches.
    bool autoCompilerIncludePaths = true;
    bool autoBaseIncludePath = true;
    bool strictLanguageStandard = false;
    int cygwinInstallation32Bit = -1; // -1 not given, 0 64-bit, 1 32-bit
    int mingwInstallation32Bit = -1;

    // PATH set-up lines, written only by their builders.
    std::string cygwinPathLine;
    std::string mingwPathLine;
    std::string msysPathLine;
};

// The process's store, for the compiler module's own operations.
CompileSettings& compileSettings();

// String fields: setters store a copy, getters return a copy.
void setCCompiler(const std::string& command);
std::string getCCompiler();
void setCppCompiler(const std::string& command);
std::string getCppCompiler();
void setClangCompiler(const std::string& command);
std::string getClangCompiler();
void setVcvarsPath(const std::string& path);
std::string getVcvarsPath();
void setMsvcmakePath(const std::string& path);
std::string getMsvcmakePath();
void setMsvcTargetCpu(const std::string& cpu);
std::string getMsvcTargetCpu();
void setIdeVersion(const std::string& version);
std::string getIdeVersion();
void setSourceFileName(const std::string& name);
std::string getSourceFileName();
void setTargetConfigSourceFolder(const std::string& folder);
std::string getTargetConfigSourceFolder();
void setTargetConfigFile(const std::string& path);
std::string getTargetConfigFile();
void setPredefinedMacroFile(const std::string& path);
std::string getPredefinedMacroFile();
std::string getCygwinPathLine();
std::string getMinGWPathLine();
std::string getMsysPathLine();

// List fields: the live list; callers append to it.
StringList& getSystemIncludePaths();
StringList& getPreIncludeFiles();
StringList& getIncludePaths();
StringList& getDefines();
StringList& getUndefines();
StringList& getProbeOptions();
StringList& getTargetConfigCompileOptions();
StringList& getParserOptions();
StringList& getProbeCompilerOptions();
StringList& getTargetConfigCompilerOptions();
void addSystemIncludePath(const std::string& path);
void addDefine(const std::string& define);
void addProbeOption(const std::string& option);
void addTargetConfigCompileOption(const std::string& option);

// Switches.
void setAutoCompilerIncludePaths(bool automatic);
bool getAutoCompilerIncludePaths();
void setAutoBaseIncludePath(bool automatic);
bool getAutoBaseIncludePath();
void setAutoTargetConfig(bool automatic);
bool getAutoTargetConfig();
void setTarget32Bit(bool target32Bit);
bool isTarget32Bit();
void setStrictLanguageStandard(bool strict);
bool getStrictLanguageStandard();
// Store 1 for true, 0 for false; -1 until set.
void setCygwinInstallation32Bit(bool is32Bit);
int getCygwinInstallation32Bit();
void setMinGWInstallation32Bit(bool is32Bit);
int getMinGWInstallation32Bit();

#endif
