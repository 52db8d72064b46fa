/*
 * Runs the target-configuration modes. parseTargetConfigArguments loads the settings file named
 * after -cfg into a file-scope context. generateTargetConfiguration then applies its Environment
 * elements to the shared compile settings, checks them, picks a default compiler and creates the
 * temp folder. It then hands over to the target-configuration build, reads the result back and
 * checks the target's bit size. The document stays loaded between these calls until
 * freeTargetConfigSettings, which exitCleanup calls.
 */
#include "TargetConfigMode.h"

#include <cstring>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "CommandLine.h"
#include "CompileSettings.h"
#include "ErrorPrint.h"
#include "FileUtil.h"
#include "FrontEndOptions.h"
#include "XmlElements.h"
#include "RunSettings.h"
#include "TargetConfigBuild.h"

namespace {

// State shared between parsing and generation, filled only by parseTargetConfigArguments.
struct TargetConfigContext
{
    std::string settingsFilePath;
    // Null until a settings file parses; readEnvironments then finds no root and sets nothing, so
    // generation stops at the unknown-environment check.
    XmlDocPtr settingsDocument;
};

TargetConfigContext context;

// The settings file may give an attribute a default in its DTD.

void readLanguage(xmlNodePtr environment)
{
    std::string language;
    // A missing attribute with no DTD default leaves the language as it was, and so does a name
    // sourceLanguageNamed does not know.
    if (!readAttributeWithDefault(environment, "language", language)) {
        return;
    }
    const SourceLanguage named = sourceLanguageNamed(language);
    if (named != LANGUAGE_NONE) {
        setSourceLanguage(named);
    }
}

void readMsvcEnvironment(xmlNodePtr environment, bool kivra)
{
    std::string value;
    // Kind and environment are set before any attribute is read, so an MSVC element switches the
    // environment even when it names no paths.
    setCompilerKind(COMPILER_MSVC);
    setCompileEnvironment(ENVIRONMENT_MICROSOFT);
    // The kivra variant sets MSVC up through msvcmake and an IDE version, the other through a
    // vcvars script; checkMsvcSetUp later demands the path of the variant that runs.
    if (kivra) {
        if (readAttributeWithDefault(environment, "zelv_msvcmake_path", value)) {
            setMsvcmakePath(value);
        }
        if (readAttributeWithDefault(environment, "idever", value)) {
            setIdeVersion(value);
        }
    } else if (readAttributeWithDefault(environment, "install_vcvars_path", value)) {
        setVcvarsPath(value);
    }
    if (readAttributeWithDefault(environment, "cpu", value)) {
        setMsvcTargetCpu(value);
    }
    readLanguage(environment);
}

// Cygwin and MinGW: PATH line, compiler commands, language. False when the PATH value is refused.
bool readGnuShellEnvironment(xmlNodePtr environment, CompileEnvironment kind)
{
    std::string value;
    setCompilerKind(COMPILER_GNU);
    setCompileEnvironment(kind);
    // Without install_bin_path no PATH line is built and the element still counts; a refused value
    // returns before the compilers and language are read.
    if (readAttributeWithDefault(environment, "install_bin_path", value)) {
        const int built =
            kind == ENVIRONMENT_CYGWIN ? buildCygwinPathLine(value) : buildMinGWPathLine(value);
        if (built == 0) {
            return false;
        }
    }
    if (readAttributeWithDefault(environment, "cppcompiler", value)) {
        setCppCompiler(value);
    }
    if (readAttributeWithDefault(environment, "ccompiler", value)) {
        setCCompiler(value);
    }
    readLanguage(environment);
    return true;
}

// Applies the Environment elements in document order; -1 after a message for a refused PATH.
int readEnvironments(bool kivra)
{
    // Each element sets kind and environment again, so with several Environment elements the last
    // one decides, while values only an earlier one gave are kept.
    xmlNodePtr root =
        context.settingsDocument ? xmlDocGetRootElement(context.settingsDocument.get()) : nullptr;
    if (root == nullptr) {
        return 0;
    }
    for (xmlNodePtr child = root->children; child != nullptr; child = child->next) {
        if (!isElementNamed(child, "Environment")) {
            continue;
        }
        std::string name;
        // An Environment without a name, or with a name other than the four below, is skipped.
        if (!readAttributeWithDefault(child, "name", name)) {
            continue;
        }
        if (name == "MSVC") {
            readMsvcEnvironment(child, kivra);
        } else if (name == "Cygwin") {
            if (!readGnuShellEnvironment(child, ENVIRONMENT_CYGWIN)) {
                return printError("Failed to parse path for Cygwin binaries in file " +
                                  context.settingsFilePath);
            }
        } else if (name == "MinGW") {
            if (!readGnuShellEnvironment(child, ENVIRONMENT_MINGW)) {
                return printError("Failed to parse path for MinGW binaries in file " +
                                  context.settingsFilePath);
            }
        } else if (name == "Linux") {
            setCompilerKind(COMPILER_GNU);
            setCompileEnvironment(ENVIRONMENT_LINUX);
            readLanguage(child);
        }
    }
    return 0;
}

int checkMsvcSetUp(bool kivra)
{
    // Stops at the first missing value: the script path of the running variant first, then the
    // target CPU.
    if (kivra && getMsvcmakePath().empty()) {
        return printError(
            "Path to Zelvane msvcmake script for setting up MSVC compile environment not "
            "specified, cannot generate target configuration.");
    }
    if (!kivra && getVcvarsPath().empty()) {
        return printError("Path to vcvars script for setting up MSVC compile environment not "
                          "specified, cannot generate target configuration.");
    }
    if (getMsvcTargetCpu().empty()) {
        return printError("Target CPU for MSVC compile environment not specified, cannot generate "
                          "target configuration.");
    }
    return 0;
}

void setDefaultCompiler()
{
    const bool msvc = getCompilerKind() == COMPILER_MSVC;
    // Only the chosen language's compiler gets a default, and only when none was configured; e.g.
    // MSVC with C gives cl.exe, GNU with C++ gives g++.
    if (getSourceLanguage() == LANGUAGE_C && getCCompiler().empty()) {
        setCCompiler(msvc ? "cl.exe" : "gcc");
    } else if (getSourceLanguage() == LANGUAGE_CPP && getCppCompiler().empty()) {
        setCppCompiler(msvc ? "cl.exe" : "g++");
    }
}

} // namespace

std::string getTargetConfigSettingsPath()
{
    return context.settingsFilePath;
}

int parseTargetConfigArguments()
{
    const int count = getArgumentCount();
    char** arguments = getArgumentVector();
    // Expects "annotool B mode -cfg file", so the settings path is the fifth word.
    if (arguments == nullptr || count < 5 || std::strcmp(arguments[3], "-cfg") != 0) {
        return printErrorAfterEmptyLine(
            "Error, settings file for generation of target configuration not specified!");
    }
    context.settingsFilePath = normalizePath(arguments[4]);
    context.settingsDocument.reset(xmlReadFile(context.settingsFilePath.c_str(), nullptr, 0));
    if (context.settingsDocument == nullptr) {
        printErrorWithPath("Failed to read data from file ", context.settingsFilePath);
        printErrorAfterEmptyLine(
            "Error when reading settings file for generation of target configuration!");
        // Unlike the other failures here, this one runs the exit clean-up itself before returning.
        exitCleanup();
        return -1;
    }
    setScriptWorkingDirectory(getBaseDirectory());
    return 0;
}

int createTempFolder()
{
    std::string folder = getTempDirectory();
    if (!createDirectories(folder)) {
        return printError("Failed to create folder for temporary files " + getTempDirectory());
    }
    return 1;
}

int generateTargetConfiguration(bool kivra)
{
    // The environments must be applied first: the kind, language and MSVC checks read them, and
    // the default compiler depends on the final language.
    if (readEnvironments(kivra) < 0) {
        return -1;
    }
    if (getCompilerKind() == COMPILER_UNKNOWN) {
        return printError("Unknown compile environment, cannot generate target configuration.");
    }
    if (getSourceLanguage() == LANGUAGE_NONE) {
        return printError("No language or not supported language specified: Generation of target "
                          "configuration is supported only for C++ and C. ");
    }
    if (getCompilerKind() == COMPILER_MSVC && checkMsvcSetUp(kivra) < 0) {
        return -1;
    }
    setDefaultCompiler();
    if (createTempFolder() < 0) {
        return -1;
    }
    // Both paths are set before the build, which copies the probe sources from the first and
    // expects the probe to write the second.
    setTargetConfigSourceFolder(getProgramDirectory() +
                                normalizePath("/CodeCoverage/TargetConfiguration/src"));
    setTargetConfigFile(getTempDirectory() + normalizePath("/targetconfig.xml"));
    if (buildTargetConfiguration() < 0) {
        return printError("Failed to generate target configuration file.");
    }
    // readTargetConfiguration prints nothing on failure, so the message comes from here.
    if (readTargetConfiguration() == 0) {
        return printError("Failed to read data from file " + getTargetConfigFile() +
                          ", cannot read target configuration. ");
    }
    const CompileEnvironment environment = getCompileEnvironment();
    // A 64-bit target is accepted only for MSVC, Cygwin or Linux; e.g. MinGW with a probe
    // reporting 64 bits fails here, after the file was generated.
    if (!isTarget32Bit() && getCompilerKind() != COMPILER_MSVC &&
        environment != ENVIRONMENT_CYGWIN && environment != ENVIRONMENT_LINUX) {
        return printError("Zelvane Formal Testing for 64 bit targets is only supported for Windows "
                          "MSVC, Cygwin GNU or Linux GNU target environments.");
    }
    return 0;
}

void freeTargetConfigSettings()
{
    // Afterwards the context holds no document; exitCleanup calls this on each of its runs.
    context.settingsDocument.reset();
}
