// The set-up of a -codecov run: ODCodeAnnotation.xml, the run defaults and the seventeen steps
// that fix the unit's compile environment, target configuration, backup and work file paths.
#include "AnnotationContext.h"
#include "CodeCoverageSettings.h"
#include "OptionsFile.h"
#include "PipelineXml.h"
#include "TempFolderLock.h"
#include "UnitSelection.h"

#include "CommandLine.h"
#include "CompileCommandParser.h"
#include "CompileSettings.h"
#include "CompilerDefaults.h"
#include "ErrorPrint.h"
#include "FileUtil.h"
#include "FrontEndOptions.h"
#include "ModeEntryPoints.h"
#include "ReportPaths.h"
#include "RunSettings.h"
#include "SourceBackup.h"
#include "StartedProbes.h"
#include "TargetConfigBuild.h"

#include <cctype>
#include <cstdlib>

using namespace pipeline;

namespace {

// The first line of every goal block that goalgen appends to an annotated source.
const char* const kGoalBlockMarker = "/* Declaration of new goal variables. */";

bool isCIdentifier(const std::string& name)
{
    // Passes only a non-empty name whose first character is a letter or underscore and whose
    // others are letters, digits or underscores: "_dump2" passes, while "2dump", "dump-1" and ""
    // fail. The unsigned char casts keep the ctype calls defined for bytes above 127.
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) {
        return false;
    }
    for (char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
            return false;
        }
    }
    return true;
}

// The two function names reach goalgen's command line unquoted and end up in C code; the language
// code is quoted in the HTML script where it needs it, but must stay on its line.
int checkGeneratedNames()
{
    // The checks run in a fixed order and the first that fails returns printError's result, which
    // readAnnotationSettings treats as a failure when it is negative. Later checks are then
    // skipped.
    const AnnotationContext& context = annotationContext();
    if (!isCIdentifier(context.evaluationFunctionName)) {
        return printError("Invalid name of evaluation function, a C identifier is expected: " +
                          context.evaluationFunctionName);
    }
    if (!isCIdentifier(getGoalDumpFunction())) {
        return printError("Invalid name of goal dump function, a C identifier is expected: " +
                          getGoalDumpFunction());
    }
    if (!fitsOnScriptLine(getReportLanguage())) {
        return printError(
            "Invalid report language, it must not hold a line break or other control character: " +
            getReportLanguage());
    }
    return 0;
}

// Matches the name exactly and case-sensitively against the table. An unknown name leaves the
// compiler kind and environment as they were. A kind that is still unknown is rejected later in
// readAnnotationSettings.
void applyEnvironmentName(const std::string& name)
{
    struct EnvironmentRow
    {
        const char* name;
        CompilerKind kind;
        CompileEnvironment environment;
    };
    // Three names lead to the same GNU and VxWorks pair. Of these, only WorkbenchManaged653 also
    // sets the 653 flag below.
    static const EnvironmentRow rows[] = {
        {"Microsoft", COMPILER_MSVC, ENVIRONMENT_MICROSOFT},
        {"Cygwin", COMPILER_GNU, ENVIRONMENT_CYGWIN},
        {"MinGW", COMPILER_GNU, ENVIRONMENT_MINGW},
        {"VxWorks6gnu", COMPILER_GNU, ENVIRONMENT_VXWORKS},
        {"VxWorks6gnu_RTP", COMPILER_GNU, ENVIRONMENT_VXWORKS},
        {"WorkbenchManaged653", COMPILER_GNU, ENVIRONMENT_VXWORKS},
        {"INTEGRITY5", COMPILER_GHS, ENVIRONMENT_INTEGRITY},
        {"Linux", COMPILER_GNU, ENVIRONMENT_LINUX},
    };
    for (const EnvironmentRow& row : rows) {
        if (name == row.name) {
            setCompilerKind(row.kind);
            setCompileEnvironment(row.environment);
            if (name == "WorkbenchManaged653") {
                setVxWorks653(true);
            }
            return;
        }
    }
}

// One Environment element of the settings file; -1 after a rejected install_bin_path.
int applyEnvironmentElement(xmlNodePtr element)
{
    // An Environment element without a name attribute is skipped without an error.
    std::string name;
    if (!readAttribute(element, "name", name)) {
        return 0;
    }
    applyEnvironmentName(name);
    const bool cygwin = name == "Cygwin";
    // Only Cygwin and MinGW elements carry a PATH line and compiler commands to read. For the
    // other names, the table lookup above is the whole effect.
    if (!cygwin && name != "MinGW") {
        return 0;
    }
    if (!applyGnuShellCommands(element, cygwin)) {
        return printError(std::string(cygwin ? "Failed to parse path for cygwin binaries in file "
                                             : "Failed to parse path for MinGW binaries in file ") +
                          annotationContext().settingsFilePath);
    }
    return 0;
}

} // namespace

bool applyGnuShellCommands(xmlNodePtr element, bool cygwin)
{
    // install_bin_path is optional. When it is present, its value goes through the Cygwin or MinGW
    // line builder, and a refusal returns before cppcompiler and ccompiler are looked at.
    std::string value;
    if (readAttribute(element, "install_bin_path", value) &&
        !(cygwin ? buildCygwinPathLine(value) : buildMinGWPathLine(value))) {
        return false;
    }
    if (readAttribute(element, "cppcompiler", value)) {
        setCppCompiler(value);
    }
    if (readAttribute(element, "ccompiler", value)) {
        setCCompiler(value);
    }
    return true;
}

int applySettingsElements()
{
    // Walks the root's child elements in file order, so repeated elements call their setter again
    // in that order. Elements with other names are ignored.
    xmlNodePtr root = xmlDocGetRootElement(annotationContext().settingsDocument.get());
    std::string value;
    for (xmlNodePtr element = firstElement(root); element != nullptr;
         element = nextElement(element)) {
        if (isElementNamed(element, "Localization")) {
            if (readAttribute(element, "name", value)) {
                setReportLanguage(value);
            }
        } else if (isElementNamed(element, "Environment")) {
            if (applyEnvironmentElement(element) < 0) {
                return -1;
            }
        } else if (isElementNamed(element, "InfoFile")) {
            // The "$CONFIGDIR" value keeps the zocinfo.txt default that parseCodeCoverageArguments
            // set in the base directory.
            if (readAttribute(element, "fullpath", value) && value != "$CONFIGDIR") {
                setInfoFilePath(value);
            }
        } else if (isElementNamed(element, "od_dump_function")) {
            if (readAttribute(element, "name", value)) {
                setGoalDumpFunction(value);
            }
        } else if (isElementNamed(element, "TargetProxyIDEFolder")) {
            // An empty full_path keeps the base directory as the scripts' folder.
            if (readAttribute(element, "full_path", value) && !value.empty()) {
                setScriptWorkingDirectory(normalizePath(value));
            }
        }
    }
    return 0;
}

void setDefaultCompilerCommands()
{
    // Picks a C and C++ command pair by compiler kind, and kinds without a case return unchanged.
    // For example, a GNU compiler under VxWorks with a C unit and an empty C compiler gets
    // "ccpentium.exe".
    const CompilerKind kind = getCompilerKind();
    const char* cCommand = nullptr;
    const char* cppCommand = nullptr;
    switch (kind) {
    case COMPILER_MSVC:
        cCommand = cppCommand = "cl.exe";
        break;
    case COMPILER_GNU:
        if (getCompileEnvironment() == ENVIRONMENT_VXWORKS) {
            cCommand = "ccpentium.exe";
            cppCommand = "c++pentium.exe";
        } else {
            cCommand = "gcc";
            cppCommand = "g++";
        }
        break;
    case COMPILER_DIAB:
        cCommand = "dcc.exe";
        cppCommand = "dplus.exe";
        break;
    case COMPILER_GHS:
        cCommand = "ccintppc.exe";
        cppCommand = "cxintppc.exe";
        break;
    case COMPILER_ARM_KEIL:
        cCommand = cppCommand = "armcc.exe";
        // Keil also fills an empty clang compiler, whatever the unit's language.
        if (getClangCompiler().empty()) {
            setClangCompiler("armclang.exe");
        }
        break;
    case COMPILER_ARM_IAR:
        cCommand = cppCommand = "iccarm.exe";
        break;
    default:
        return;
    }
    // Only the command for the unit's own language is filled, and only when it is empty. A
    // ccompiler or cppcompiler from the settings file or compile options therefore wins.
    if (getSourceLanguage() == LANGUAGE_C && getCCompiler().empty()) {
        setCCompiler(cCommand);
    } else if (getSourceLanguage() == LANGUAGE_CPP && getCppCompiler().empty()) {
        setCppCompiler(cppCommand);
    }
}

namespace {

// -1 after a message when S already carries a goal block: backing it up would lose the original.
int refuseAnnotatedSource(const std::string& source)
{
    // The backup step reports an unreadable source; what could be read is looked at.
    std::string text;
    readWholeFile(source, text);
    // This is a plain substring search over the whole text, so the marker counts wherever it
    // appears in the file.
    if (text.find(kGoalBlockMarker) == std::string::npos) {
        return 0;
    }
    return printError("Source file already holds a goal block, restore its original code before "
                      "annotating it again: " +
                      source);
}

} // namespace

void setWorkFilePaths()
{
    // Builds from whatever workFolder holds, so it must be set first. For example, workFolder
    // "/tmp/w" gives "/tmp/w/Mapping.xml", and an empty workFolder gives "/Mapping.xml".
    AnnotationContext& context = annotationContext();
    const std::string& w = context.workFolder;
    context.annotatedCodePath = w + "/AnnotatedCode.int.c";
    context.codeGenerationPath = w + "/CodeGeneration.xml";
    context.mappingPath = w + "/Mapping.xml";
    context.annoInfoPath = w + "/AnnoInfo.xml";
    context.notInstrumentedInfoPath = w + "/NotInstrumentedInfo.xml";
    context.srcscanOutputPath = w + "/SrcscanOut.xml";
    context.commentsPath = w + "/Comments.xml";
    context.codeBuildPath = w + "/CodeBuild.xml";
    context.anaDbDescPath = w + "/AnaDBDesc.xml";
}

AnnotationContext& annotationContext()
{
    // A function-local static: one context for the process, built on the first call and shared by
    // every function here.
    static AnnotationContext context;
    return context;
}

int readAnnotationSettingsFile()
{
    AnnotationContext& context = annotationContext();
    // reset frees any document from an earlier read. A parse failure leaves the pointer null,
    // which the next line reports.
    context.settingsDocument.reset(parseXmlFile(context.settingsFilePath));
    if (context.settingsDocument == nullptr) {
        return printError("Failed to read data from file " + context.settingsFilePath);
    }
    return 0;
}

int parseCodeCoverageArguments()
{
    AnnotationContext& context = annotationContext();
    const std::string base = getBaseDirectory();
    const std::string temp = getTempDirectory();
    context.settingsFilePath = base + "/ODCodeAnnotation.xml";
    // The settings file is read before any other default is set. On failure, the run is cleaned up
    // here and -1 is returned.
    if (readAnnotationSettingsFile() < 0) {
        printErrorAfterEmptyLine("Error when reading settings file for code coverage annotation!");
        exitCleanup();
        return -1;
    }

    setWrenvPath("C:\\WindRiver\\wrenv.exe");
    setWrenvPackage("vxworks-6.9");
    // TEMP takes precedence over TMP. When neither is set, the host temp folder keeps its earlier
    // value.
    if (const char* tempVariable = std::getenv("TEMP")) {
        setHostCgTempDir(tempVariable);
    } else if (const char* tmpVariable = std::getenv("TMP")) {
        setHostCgTempDir(tmpVariable);
    }

    // The last command-line argument names the source, so at least one argument is required.
    const std::string argument = getArgumentVector()[getArgumentCount() - 1];
    std::string source;
    // A bare file name is taken from the base directory, so "unit.c" becomes base + "/unit.c". Any
    // name with a slash or backslash is normalized instead.
    if (argument.find('/') == std::string::npos && argument.find('\\') == std::string::npos) {
        source = base + "/" + argument;
    } else {
        source = normalizePath(argument);
    }
    setSourceFilePath(source);
    std::string folder = source;
    // folder is passed by reference: what remains in it becomes the source folder, and the
    // returned part becomes the file name.
    const std::string name = splitLastComponent(folder, "/");
    setSourceFolder(folder);
    setSourceFileName(name);

    setCoverageDataPath(base + "/coverage.txt");
    context.gdInfoPath = temp + "/GDInfo.txt";
    context.tlFunctionsPath = temp + "/tl_functions.txt";
    context.modelAnalysisPath = temp + "/ModelAnalysis.xml";

    // These three defaults are overridden in readAnnotationSettings when the settings file has
    // od_dump_function, InfoFile or TargetProxyIDEFolder elements.
    setGoalDumpFunction("zoc_goal_dumptofile");
    setInfoFilePath(base + "/zocinfo.txt");
    setScriptWorkingDirectory(base);
    return 0;
}

int readAnnotationSettings()
{
    AnnotationContext& context = annotationContext();
    if (readOptionsFile(context.settingsDocument.get()) < 0) {
        return -1;
    }
    // Returns 1 when no unit is selected, -1 on any failure, and 0 once the source is backed up
    // and the work paths are set.
    const int selected = selectTranslationUnit();
    if (selected == 0) {
        return 1;
    }
    if (selected < 0) {
        return -1;
    }
    // Units of one base folder share D's files from here on (probes, scripts, global files).
    if (lockTempFolder() < 0 || refuseUnitIdOfOtherSource() < 0) {
        return -1;
    }
    if (getSourceLanguage() == LANGUAGE_NONE) {
        return printError("No language or not supported language specified: Annotation of code is "
                          "supported only for "
                          "C++ and C. ");
    }
    if (applySettingsElements() < 0) {
        return -1;
    }
    if (readCompileOptions() < 0) {
        return -1;
    }
    if (checkGeneratedNames() < 0) {
        return -1;
    }
    // Checked only after the settings elements and compile options, since either can set the
    // compiler kind.
    if (getCompilerKind() == COMPILER_UNKNOWN) {
        return printError("Unknown compile environment, cannot parse and annotate source code.");
    }
    // createReportFolders signals success with 1; any other value ends the run.
    if (createReportFolders() != 1) {
        return -1;
    }
    // Defaults are filled before the compile command is parsed, and only where still empty.
    setDefaultCompilerCommands();
    parseCompileCommandOptions();
    const std::string targetConfigSourceFolder =
        getProgramDirectory() + "/CodeCoverage/TargetConfiguration/src";
    const std::string targetConfigFile = getTempDirectory() + "/targetconfig.xml";
    // Lives until this function returns, which spans the compiler-defaults collection and the
    // target-configuration build below.
    const StartedGnuProbes probes(getAutoTargetConfig() || getTargetConfigFile().empty(),
                                  targetConfigSourceFolder, targetConfigFile);
    if (collectCompilerDefaults() < 0) {
        return printError("Failed to evaluate default settings of compiler.");
    }
    if (getCompileEnvironment() == ENVIRONMENT_CYGWIN) {
        detectCygwinBitness();
    }
    setTargetConfigSourceFolder(targetConfigSourceFolder);
    // A configuration is generated into the temp folder's targetconfig.xml when auto configuration
    // is on or no file was given. Otherwise the given file is read as is.
    if (getAutoTargetConfig() || getTargetConfigFile().empty()) {
        setTargetConfigFile(targetConfigFile);
        if (buildTargetConfiguration() < 0) {
            return printError("Failed to generate target configuration file.");
        }
    }
    if (!readTargetConfiguration()) {
        return printError("Failed to read data from file " + getTargetConfigFile() +
                          ", cannot read target configuration. ");
    }
    const CompileEnvironment environment = getCompileEnvironment();
    // 64-bit targets pass only for MSVC or the Cygwin, MinGW and Linux environments. For example,
    // a 64-bit INTEGRITY target stops here.
    if (!isTarget32Bit() && getCompilerKind() != COMPILER_MSVC &&
        environment != ENVIRONMENT_CYGWIN && environment != ENVIRONMENT_MINGW &&
        environment != ENVIRONMENT_LINUX) {
        return printError("Computation of code coverage for 64 bit targets is only supported for "
                          "Windows MSVC, Cygwin GNU, "
                          "MinGW GNU or Linux GNU target environments.");
    }
    if (environment == ENVIRONMENT_CYGWIN && getCompilerKind() == COMPILER_GNU) {
        // Makes any __declspec(...) in the Cygwin GNU unit expand to nothing.
        addDefine("__declspec(x)= ");
    }
    const std::string source = getSourceFilePath();
    // The refusal comes before the backup, and the work paths are set only once both have passed.
    if (refuseAnnotatedSource(source) < 0) {
        return -1;
    }
    if (!backUpSource(source)) {
        return printError("Failed to create copy of original code file " + source);
    }
    setWorkFilePaths();
    return 0;
}

void restoreSourceAfterFailure()
{
    AnnotationContext& context = annotationContext();
    // Acts only after the source was replaced. The flag is cleared only on a successful restore,
    // so a later call after a failed restore tries again.
    if (!context.sourceReplaced) {
        return;
    }
    const std::string source = getSourceFilePath();
    if (restoreSourceFromBackup(source)) {
        context.sourceReplaced = false;
        printErrorWithPath("Restored original code of file ", source);
    } else {
        // The message names the backup as the source path with ".bak" appended.
        printError("Failed to restore original code of file " + source + " from " + source +
                   ".bak");
    }
}
