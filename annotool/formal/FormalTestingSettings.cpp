// The settings evaluation of a -zft run: the file entry, the compile environment, the compiler
// probing, the target configuration in the work folder and the backup of S.
#include "FormalTestingSettings.h"

#include "FormalTestingContext.h"
#include "FormalTestingFileList.h"

#include "CodeCoverageSettings.h"
#include "CompileCommandParser.h"
#include "CompileSettings.h"
#include "CompilerDefaults.h"
#include "ErrorPrint.h"
#include "FileUtil.h"
#include "ModeEntryPoints.h"
#include "FrontEndOptions.h"
#include "PipelineXml.h"
#include "RunSettings.h"
#include "SourceBackup.h"
#include "StartedProbes.h"
#include "TargetConfigBuild.h"
#include "TempFolderLock.h"

#include <goalcov/formal_marker.h>

#include <fstream>

namespace {

bool holdsLineBreak(const std::string& value)
{
    // Both CR and LF count, so CRLF text and lone CR values are refused as well.
    return value.find_first_of("\r\n") != std::string::npos;
}

// The entry's values become lines of zftci's argument file and the work folder's name: a line
// break would split a value into two options, ".." would leave D.
int checkEntryValues()
{
    const FormalTestingContext& context = formalTestingContext();
    // The entries hold references, so the values are checked where they live in the context, with
    // no copies made. The attribute names are the XML names used in the error message.
    const struct
    {
        const char* attribute;
        const std::string& value;
    } values[] = {
        {"struct_name", context.structName},
        {"instrumentation_mode", context.instrumentationMode},
        {"model_name", context.modelName},
        {"id", context.entryId},
    };
    // Only the first offending attribute is reported, in the order struct_name,
    // instrumentation_mode, model_name, id.
    for (const auto& value : values) {
        if (holdsLineBreak(value.value)) {
            return printError(std::string("Invalid value of attribute ") + value.attribute +
                              " of the file entry in " + context.settingsPath +
                              ", a line break is not allowed.");
        }
    }
    // S, its instrumented copy and the function list are lines of the same file.
    if (!fitsOnScriptLine(getSourceFilePath())) {
        return printError("Invalid source file name " + getSourceFilePath() +
                          ", a line break or other control character is not allowed.");
    }
    if (!fitsOnScriptLine(context.functionListPath)) {
        return printError("Invalid function list file name " + context.functionListPath +
                          ", a line break or other control character is not allowed.");
    }
    // The two values are joined without a separator, as in workFolder. For example, entryId "../"
    // and modelName "m" give "../m" and are refused.
    if (climbsOutOfFolder(context.entryId + context.modelName)) {
        return printError("File entry id and model name name a folder outside the folder for "
                          "temporary files: " +
                          context.entryId + context.modelName);
    }
    return 0;
}

// -1 after its message when the PATH line of a Cygwin or MinGW element is refused.
int applyEnvironmentElement(xmlNodePtr element)
{
    std::string name;
    // An element without a name, or with a name not checked below, is ignored and leaves the
    // compiler kind as it was.
    if (!readAttribute(element, "name", name)) {
        return 0;
    }
    if (name == "MSVC") {
        setCompilerKind(COMPILER_MSVC);
        setCompileEnvironment(ENVIRONMENT_MICROSOFT);
        return 0;
    }
    if (name == "Linux") {
        setCompilerKind(COMPILER_GNU);
        setCompileEnvironment(ENVIRONMENT_LINUX);
        return 0;
    }
    const bool cygwin = name == "Cygwin";
    if (!cygwin && name != "MinGW") {
        return 0;
    }
    // Kind and environment are set before the shell commands are applied, so they stay set even
    // when that step fails.
    setCompilerKind(COMPILER_GNU);
    setCompileEnvironment(cygwin ? ENVIRONMENT_CYGWIN : ENVIRONMENT_MINGW);
    if (!applyGnuShellCommands(element, cygwin)) {
        return printErrorWithPath(cygwin ? "Failed to parse path for Cygwin binaries in file "
                                         : "Failed to parse path for MinGW binaries in file ",
                                  formalTestingContext().settingsPath);
    }
    return 0;
}

int applyEnvironmentElements()
{
    xmlNodePtr root = xmlDocGetRootElement(formalTestingContext().settingsDocument.get());
    // A null root leaves the loop empty. Every Environment child is applied in document order, so
    // a later one overrides an earlier one, and the first failure stops the loop.
    for (xmlNodePtr child = root != nullptr ? root->children : nullptr; child != nullptr;
         child = child->next) {
        if (isElementNamed(child, "Environment") && applyEnvironmentElement(child) < 0) {
            return -1;
        }
    }
    return 0;
}

// -1 after a message when S starts with the instrumenter's marker: it was instrumented before and
// not restored, and a backup now would replace the original in S.bak.
int refuseInstrumentedSource(const std::string& source)
{
    // Binary mode compares the first bytes exactly as stored.
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        return 0; // the backup step reports an unreadable source
    }
    const std::string marker = GOALCOV_FORMAL_TESTING_MARKER;
    std::string head(marker.size(), '\0');
    in.read(&head[0], static_cast<std::streamsize>(head.size()));
    // A file shorter than the marker reads fewer bytes, so it never counts as instrumented.
    if (in.gcount() != static_cast<std::streamsize>(head.size()) || head != marker) {
        return 0;
    }
    return printErrorWithPath("Source file is already instrumented for formal testing, restore "
                              "its original code before annotating it again: ",
                              source);
}

} // namespace

int prepareFormalTestingFolders()
{
    FormalTestingContext& context = formalTestingContext();
    // The temporary folder is created first, then the work folder below it.
    std::string temp = getTempDirectory();
    if (!createDirectories(temp)) {
        return printErrorWithPath("Failed to create folder for temporary files ",
                                  getTempDirectory());
    }
    // Example: temp folder "/t", entryId "7" and modelName "M" give "/t" plus the normalised
    // "/7M".
    context.workFolder =
        getTempDirectory() + normalizePath("/" + context.entryId + context.modelName);
    std::string work = context.workFolder;
    if (!createDirectories(work)) {
        return printErrorWithPath("Failed to create folder for temporary files ",
                                  context.workFolder);
    }
    // Success is 1; callers test only for a negative result.
    return 1;
}

int readFormalTestingSettings()
{
    const int found = findSourceInFileList();
    // A source that is not listed returns 1, and main then finishes with status 0 without
    // annotating.
    if (found == 0) {
        return 1;
    }
    if (found < 0) {
        return -1;
    }
    // takeEntry set this language, so it has to be checked before anything relies on it.
    if (getSourceLanguage() == LANGUAGE_NONE) {
        return printError("No language or not supported language specified: Annotation of code "
                          "is supported only for C++ and C. ");
    }
    // The values are checked before any folder is made, so a refused id or model name never
    // creates a folder.
    if (checkEntryValues() < 0 || applyEnvironmentElements() < 0) {
        return -1;
    }
    // The kind is still unknown when no Environment element had a recognised name.
    if (getCompilerKind() == COMPILER_UNKNOWN) {
        return printError("Unknown compile environment, cannot parse and annotate source code.");
    }
    // Runs in one base folder share D's probe files: one at a time.
    if (prepareFormalTestingFolders() < 0 || lockTempFolder() < 0) {
        return -1;
    }
    setDefaultCompilerCommands();
    parseCompileCommandOptions();
    const std::string targetConfigSourceFolder =
        getProgramDirectory() + "/CodeCoverage/TargetConfiguration/src";
    // The target configuration lives in the work folder, so each id and model name gets its own.
    const std::string targetConfigFile = formalTestingContext().workFolder + "/targetconfig.xml";
    // Kept as a local, so it lives until this function returns on any path below.
    const StartedGnuProbes probes(true, targetConfigSourceFolder, targetConfigFile);
    if (collectCompilerDefaults() < 0) {
        return printError("Failed to evaluate default settings of compiler.");
    }
    if (getCompileEnvironment() == ENVIRONMENT_CYGWIN) {
        detectCygwinBitness();
    }
    setTargetConfigSourceFolder(targetConfigSourceFolder);
    setTargetConfigFile(targetConfigFile);
    if (buildTargetConfiguration() < 0) {
        return printError("Failed to generate target configuration file.");
    }
    // This reads the file whose path was stored just above.
    if (!readTargetConfiguration()) {
        return printError("Failed to read data from file " + getTargetConfigFile() +
                          ", cannot read target configuration. ");
    }
    const CompileEnvironment environment = getCompileEnvironment();
    // 64-bit targets are accepted only with MSVC, Cygwin or Linux. For example, MinGW with a
    // 64-bit target is refused.
    if (!isTarget32Bit() && getCompilerKind() != COMPILER_MSVC &&
        environment != ENVIRONMENT_CYGWIN && environment != ENVIRONMENT_LINUX) {
        return printError("Zelvane Formal Testing for 64 bit targets is only supported for "
                          "Windows MSVC, Cygwin GNU or Linux GNU target environments.");
    }
    if (environment == ENVIRONMENT_CYGWIN && getCompilerKind() == COMPILER_GNU) {
        // For Cygwin GNU this define turns __declspec(x) into nothing.
        addDefine("__declspec(x)= ");
    }
    const std::string source = getSourceFilePath();
    if (refuseInstrumentedSource(source) < 0) {
        return -1;
    }
    // The backup comes after every check, so a run refused above leaves S and any existing backup
    // untouched.
    if (!backUpSource(source)) {
        return printErrorWithPath("Failed to create copy of original code file ", source);
    }
    return 0;
}
