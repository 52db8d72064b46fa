// annotool's run-wide settings: one store per process, one getter per setting and one setter per
// setting that the command-line parser does not write. String getters return copies; the two
// vector getters return the stored arrays (borrowed, valid until exitCleanup, null before).
#ifndef GOALCOV_ANNOTOOL_DRIVER_RUNSETTINGS_H
#define GOALCOV_ANNOTOOL_DRIVER_RUNSETTINGS_H

#include <string>

// The values are fixed: the settings files use the numbers.
enum RunMode {
    RUN_MODE_NONE = 0,
    RUN_MODE_FORMAL_TESTING = 1,      // -zft
    RUN_MODE_TARGET_CONFIG = 2,       // -gentargetconfig
    RUN_MODE_TARGET_CONFIG_KIVRA = 3, // -gentargetconfigkivra
    RUN_MODE_MERGE = 4,               // -merge
    RUN_MODE_CODE_COVERAGE = 5        // -codecov and every other mode word
};

enum CompilerKind {
    COMPILER_UNKNOWN = 0,
    COMPILER_MSVC = 1,
    COMPILER_GNU = 2,
    COMPILER_DIAB = 3,
    COMPILER_GHS = 4,
    COMPILER_ARM_KEIL = 5,
    COMPILER_ARM_IAR = 6,
    COMPILER_ANSI = 7
};

enum CompileEnvironment {
    ENVIRONMENT_UNKNOWN = 0,
    ENVIRONMENT_MICROSOFT = 1,
    ENVIRONMENT_CYGWIN = 2,
    ENVIRONMENT_MINGW = 3,
    ENVIRONMENT_VXWORKS = 4,
    ENVIRONMENT_INTEGRITY = 5,
    ENVIRONMENT_ARM = 6,
    ENVIRONMENT_LINUX = 7
};

enum SourceLanguage { LANGUAGE_NONE = 0, LANGUAGE_C = 1, LANGUAGE_CPP = 2 };

// Command line and run (written by parseCommandLine only).
int getArgumentCount();
char** getArgumentVector();
char** getEnvironmentVector();
RunMode getRunMode();
std::string getProgramDirectory();
std::string getBaseDirectory();
std::string getTempDirectory();

// Unit and report.
void setSourceLanguage(SourceLanguage language);
SourceLanguage getSourceLanguage();
// The language a settings file names: "C"/"c", "C++"/"c++"/"Cpp"/"CPP"/"cpp"; anything else none.
SourceLanguage sourceLanguageNamed(const std::string& name);
void setCompileEnvironment(CompileEnvironment environment);
CompileEnvironment getCompileEnvironment();
void setCompilerKind(CompilerKind kind);
CompilerKind getCompilerKind();
void setReportLanguage(const std::string& language);
std::string getReportLanguage();
void setGoalDumpFunction(const std::string& name);
std::string getGoalDumpFunction();
void setScriptWorkingDirectory(const std::string& folder);
std::string getScriptWorkingDirectory();
void setSourceFilePath(const std::string& path);
std::string getSourceFilePath();
void setSourceFolder(const std::string& folder);
std::string getSourceFolder();

// Embedded tool environments.
void setCompilerInstallDir(const std::string& folder);
std::string getCompilerInstallDir();
void setClangBasedCompiler(bool clang);
bool isClangBasedCompiler();
void setGhsHostDataDir(const std::string& folder);
std::string getGhsHostDataDir();
void setGhsCompilerDir(const std::string& folder);
std::string getGhsCompilerDir();
void setGhsOsDir(const std::string& folder);
std::string getGhsOsDir();
void setGhsBsp(const std::string& bsp);
std::string getGhsBsp();
void setHostCgTempDir(const std::string& folder);
std::string getHostCgTempDir();
void setVxWorks653HostDataDir(const std::string& folder);
std::string getVxWorks653HostDataDir();
void setVxWorks653TargetDataDir(const std::string& folder);
std::string getVxWorks653TargetDataDir();
void setVxWorksRtp(bool rtp);
bool isVxWorksRtp();
void setVxWorks653(bool vxWorks653);
bool isVxWorks653();
void setWrenvPath(const std::string& path);
std::string getWrenvPath();
void setWrenvPackage(const std::string& package);
std::string getWrenvPackage();

#endif
