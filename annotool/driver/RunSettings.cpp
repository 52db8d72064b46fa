// The run settings store.
#include "RunSettings.h"
#include "RunSettingsStore.h"

#include <cstdlib>

namespace {

// The stored argc, kept apart from the vector and not cleared by releaseCommandLineCopies, so
// callers also check the vector for null.
int argumentCount = 0;
// Null-terminated copies owned by this store: freeVector releases each entry and the array with
// std::free, so they must come from malloc-family allocations such as copyVector's calloc.
char** argumentVector = nullptr;
char** environmentVector = nullptr;
// RUN_MODE_NONE until parseCommandLine stores the mode read from the third word.
RunMode runMode = RUN_MODE_NONE;
std::string programFolder;
std::string baseFolder;
// parseCommandLine sets it to the base folder followed by "/tmp".
std::string tempFolder;

// Unknown defaults, refused by the target-configuration mode when no Environment element replaces
// them.
SourceLanguage sourceLanguage = LANGUAGE_NONE;
CompileEnvironment compileEnvironment = ENVIRONMENT_UNKNOWN;
CompilerKind compilerKind = COMPILER_UNKNOWN;
// Used until setReportLanguage replaces it.
std::string reportLanguage = "ENU";
std::string goalDumpFunction;
// Empty until a mode sets it; the target-configuration mode sets it to the base folder.
std::string scriptWorkingDirectory;
std::string sourceFilePath;
std::string sourceFolder;

// Compiler-specific values, empty or false until set; this store only holds them and checks
// nothing.
std::string compilerInstallDir;
bool clangBasedCompiler = false;
std::string ghsHostDataDir;
std::string ghsCompilerDir;
std::string ghsOsDir;
std::string ghsBsp;
std::string hostCgTempDir;
std::string vxWorks653HostDataDir;
std::string vxWorks653TargetDataDir;
bool vxWorksRtp = false;
bool vxWorks653 = false;
std::string wrenvPath;
std::string wrenvPackage;

// Walks to the terminating null, frees each entry and then the array, and nulls the pointer, so a
// second call, or one on a vector never stored, does nothing.
void freeVector(char**& vector)
{
    if (vector == nullptr) {
        return;
    }
    for (char** entry = vector; *entry != nullptr; ++entry) {
        std::free(*entry);
    }
    std::free(vector);
    vector = nullptr;
}

} // namespace

int getArgumentCount()
{
    return argumentCount;
}
char** getArgumentVector()
{
    return argumentVector;
}
char** getEnvironmentVector()
{
    return environmentVector;
}
RunMode getRunMode()
{
    return runMode;
}
// Each getter returns a copy, so changing the result leaves the store unchanged.
std::string getProgramDirectory()
{
    return programFolder;
}
std::string getBaseDirectory()
{
    return baseFolder;
}
std::string getTempDirectory()
{
    return tempFolder;
}

void storeArgumentCount(int count)
{
    argumentCount = count;
}
void storeArgumentVector(char** vector)
{
    // Any vector stored before is freed first, so storing again replaces the copy rather than
    // keeping both.
    freeVector(argumentVector);
    argumentVector = vector;
}
void storeEnvironmentVector(char** vector)
{
    freeVector(environmentVector);
    environmentVector = vector;
}
void storeRunMode(RunMode mode)
{
    runMode = mode;
}
void storeProgramDirectory(const std::string& folder)
{
    programFolder = folder;
}
void storeBaseDirectory(const std::string& folder)
{
    baseFolder = folder;
}
void storeTempDirectory(const std::string& folder)
{
    tempFolder = folder;
}

// Both vectors are null afterwards, and calling again frees nothing.
void releaseCommandLineCopies()
{
    freeVector(argumentVector);
    freeVector(environmentVector);
}

void setSourceLanguage(SourceLanguage language)
{
    sourceLanguage = language;
}
SourceLanguage getSourceLanguage()
{
    return sourceLanguage;
}

SourceLanguage sourceLanguageNamed(const std::string& name)
{
    // Only these exact spellings are recognised: "C" and "c" give C, the five C++ spellings give
    // C++, and any other name, such as "cxx", gives LANGUAGE_NONE.
    if (name == "C" || name == "c") {
        return LANGUAGE_C;
    }
    if (name == "C++" || name == "c++" || name == "Cpp" || name == "CPP" || name == "cpp") {
        return LANGUAGE_CPP;
    }
    return LANGUAGE_NONE;
}
void setCompileEnvironment(CompileEnvironment environment)
{
    compileEnvironment = environment;
}
CompileEnvironment getCompileEnvironment()
{
    return compileEnvironment;
}
void setCompilerKind(CompilerKind kind)
{
    compilerKind = kind;
}
CompilerKind getCompilerKind()
{
    return compilerKind;
}
void setReportLanguage(const std::string& language)
{
    reportLanguage = language;
}
std::string getReportLanguage()
{
    return reportLanguage;
}
void setGoalDumpFunction(const std::string& name)
{
    goalDumpFunction = name;
}
std::string getGoalDumpFunction()
{
    return goalDumpFunction;
}
void setScriptWorkingDirectory(const std::string& folder)
{
    scriptWorkingDirectory = folder;
}
std::string getScriptWorkingDirectory()
{
    return scriptWorkingDirectory;
}
void setSourceFilePath(const std::string& path)
{
    sourceFilePath = path;
}
std::string getSourceFilePath()
{
    return sourceFilePath;
}
void setSourceFolder(const std::string& folder)
{
    sourceFolder = folder;
}
std::string getSourceFolder()
{
    return sourceFolder;
}

void setCompilerInstallDir(const std::string& folder)
{
    compilerInstallDir = folder;
}
std::string getCompilerInstallDir()
{
    return compilerInstallDir;
}
void setClangBasedCompiler(bool clang)
{
    clangBasedCompiler = clang;
}
bool isClangBasedCompiler()
{
    return clangBasedCompiler;
}
void setGhsHostDataDir(const std::string& folder)
{
    ghsHostDataDir = folder;
}
std::string getGhsHostDataDir()
{
    return ghsHostDataDir;
}
void setGhsCompilerDir(const std::string& folder)
{
    ghsCompilerDir = folder;
}
std::string getGhsCompilerDir()
{
    return ghsCompilerDir;
}
void setGhsOsDir(const std::string& folder)
{
    ghsOsDir = folder;
}
std::string getGhsOsDir()
{
    return ghsOsDir;
}
void setGhsBsp(const std::string& bsp)
{
    ghsBsp = bsp;
}
std::string getGhsBsp()
{
    return ghsBsp;
}
void setHostCgTempDir(const std::string& folder)
{
    hostCgTempDir = folder;
}
std::string getHostCgTempDir()
{
    return hostCgTempDir;
}
void setVxWorks653HostDataDir(const std::string& folder)
{
    vxWorks653HostDataDir = folder;
}
std::string getVxWorks653HostDataDir()
{
    return vxWorks653HostDataDir;
}
void setVxWorks653TargetDataDir(const std::string& folder)
{
    vxWorks653TargetDataDir = folder;
}
std::string getVxWorks653TargetDataDir()
{
    return vxWorks653TargetDataDir;
}
void setVxWorksRtp(bool rtp)
{
    vxWorksRtp = rtp;
}
bool isVxWorksRtp()
{
    return vxWorksRtp;
}
void setVxWorks653(bool flag)
{
    vxWorks653 = flag;
}
bool isVxWorks653()
{
    return vxWorks653;
}
void setWrenvPath(const std::string& path)
{
    wrenvPath = path;
}
std::string getWrenvPath()
{
    return wrenvPath;
}
void setWrenvPackage(const std::string& package)
{
    wrenvPackage = package;
}
std::string getWrenvPackage()
{
    return wrenvPackage;
}
