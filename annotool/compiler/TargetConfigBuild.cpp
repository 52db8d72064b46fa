/*
 * Builds and runs a small probe program that writes the target configuration file, then reads one
 * flag back from that file. The current settings are gathered into TargetConfigInputs, whose
 * script text is built for each environment. Preparing copies the probe sources and installed
 * headers into the temp folder, then keys the work by script, compiler identity, copied file
 * states and environment, so that the record of an earlier run can stand for a new one. All of
 * this runs through one static EarlyProbeSlot: startTargetConfiguration starts it early under
 * Linux, and buildTargetConfiguration takes its turn, checks the result and writes the record.
 */
#include "TargetConfigBuild.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "CompileSettings.h"
#include "CompilerDefaults.h"
#include "EarlyProbeSlot.h"
#include "ErrorPrint.h"
#include "FileUtil.h"
#include "XmlElements.h"
#include "ProbeReuse.h"

namespace {

std::string microsoftScript(const TargetConfigScriptValues& v)
{
    std::string text = "#!/bin/sh\n";
    // The vcvars call wins over the msvcmake call, and both need a target CPU; with neither, the
    // compile runs without an environment setup line.
    if (!v.vcvarsPath.empty() && !v.msvcTargetCpu.empty()) {
        text += "call " + shellWord(v.vcvarsPath) + " " + v.msvcTargetCpu + "\n";
    } else if (!v.msvcmakePath.empty() && !v.msvcTargetCpu.empty()) {
        text += "call " + shellWord(v.msvcmakePath) + " nmake setEnv " + v.msvcTargetCpu + " " +
                v.ideVersion + "\n";
    }
    // The program is named without a folder, so the cd comes before both commands and the program
    // runs from the temp folder where /Fe put it.
    const std::string cd = "cd " + shellWord(v.tempFolder) + "\n";
    text += cd;
    // The options follow the compiler with no blank between them, so a non-empty option string
    // must begin with its own blank.
    text += v.compiler + v.options + " " + shellWord(v.probeSource) + " /Fe" + v.probeProgram +
            shellRedirectBoth(v.compileOutput) + "\n";
    text += cd;
    text +=
        v.probeProgram + " " + shellWord(v.configFile) + shellRedirectBoth(v.probeOutput) + "\n";
    return text;
}

std::string shellEnvironmentScript(const TargetConfigScriptValues& v)
{
    std::string text = "#!/bin/sh\n";
    if (v.environment == ENVIRONMENT_CYGWIN) {
        text += v.cygwinPathLine + "\n";
    } else if (v.environment == ENVIRONMENT_MINGW) {
        text += v.mingwPathLine + "\n";
        if (!v.msysPathLine.empty()) {
            text += v.msysPathLine + "\n";
        }
    }
    // Each command runs in its own sh -c subshell inside double quotes, so words there use the
    // in-double quoting and redirection forms, and the cd is repeated for each command.
    const std::string cd = "sh -c \"(cd " + shellWordInDouble(v.tempFolder) + " && ";
    text += cd + v.compiler + v.options + " -o " + v.probeProgram + " " +
            shellWordInDouble(v.probeSource) + shellRedirectBothInDouble(v.compileOutput) + ")\"\n";
    // The "./" makes the shell run the program just built in the temp folder rather than search
    // PATH for it.
    text += cd + "./" + v.probeProgram + " " + shellWordInDouble(v.configFile) +
            shellRedirectBothInDouble(v.probeOutput) + ")\"\n";
    return text;
}

// nullptr for every other environment lets the build go on; these three are always refused.
const char* refusalMessage(CompileEnvironment environment)
{
    switch (environment) {
    case ENVIRONMENT_VXWORKS:
        return "Cannot automatically generate target configuration file for VxWorks environment. "
               "Please generate file with target configuration and add its location to the "
               "options file.";
    case ENVIRONMENT_INTEGRITY:
        return "Cannot automatically generate target configuration file for Integrity "
               "environment. Please generate file with target configuration and add its location "
               "to the options file.";
    case ENVIRONMENT_ARM:
        return "Cannot automatically generate target configuration file for ARM environment. "
               "Please generate file with target configuration and add its location to the "
               "options file.";
    default:
        return nullptr;
    }
}

// The files of the installed folder, as paths relative to it, sorted; folders end with "/".
// False when the folder cannot be read or holds anything but folders and regular files.
bool listInstalledTree(const std::string& folder, std::vector<std::string>& entries)
{
    namespace fs = std::filesystem;
    // The error_code overloads keep the walk from throwing, and every step checks the code, so any
    // read error anywhere in the tree gives false.
    std::error_code error;
    fs::recursive_directory_iterator it(folder, error);
    if (error) {
        return false;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) {
            return false;
        }
        // symlink_status does not follow links, so a symbolic link counts as "anything else" and
        // the whole listing fails.
        const fs::file_status status = it->symlink_status(error);
        const std::string relative = it->path().lexically_relative(folder).generic_string();
        if (error || relative.empty()) {
            return false;
        }
        if (fs::is_directory(status)) {
            entries.push_back(relative + "/");
        } else if (fs::is_regular_file(status)) {
            entries.push_back(relative);
        } else {
            return false;
        }
    }
    if (error) {
        return false;
    }
    std::sort(entries.begin(), entries.end());
    return true;
}

} // namespace

std::string targetConfigProgramName(CompileEnvironment environment)
{
    // The three Windows environments get ".exe" on the name, so the path matches the program the
    // compiler leaves there.
    const bool windows = environment == ENVIRONMENT_MICROSOFT ||
                         environment == ENVIRONMENT_CYGWIN || environment == ENVIRONMENT_MINGW;
    return windows ? "targetconf.exe" : "targetconf";
}

std::string buildTargetConfigScript(const TargetConfigScriptValues& values)
{
    switch (values.environment) {
    case ENVIRONMENT_MICROSOFT:
        return microsoftScript(values);
    case ENVIRONMENT_CYGWIN:
    case ENVIRONMENT_MINGW:
    case ENVIRONMENT_LINUX:
        return shellEnvironmentScript(values);
    // Any other environment gets a script that only holds the shebang, so a run of it leaves no
    // configuration file.
    default:
        return "#!/bin/sh\n";
    }
}

namespace {

// What the probe build runs with: equal inputs give the same copies, script and key.
struct TargetConfigInputs
{
    CompileEnvironment environment = ENVIRONMENT_UNKNOWN;
    bool cpp = false;
    std::string sourceFolder;
    std::string tempFolder;
    std::string compiler;
    std::string configFile;
    std::string text;

    // Every field is compared, the full script text included, so any setting that changes the
    // script makes two inputs unequal.
    bool operator==(const TargetConfigInputs& other) const
    {
        return environment == other.environment && cpp == other.cpp &&
               sourceFolder == other.sourceFolder && tempFolder == other.tempFolder &&
               compiler == other.compiler && configFile == other.configFile && text == other.text;
    }
};

// Carries one build through preparation, the script write and what follows the run. files are what
// a run leaves, and their states go into the record. keyed means key is complete and may be
// recorded, and reused means the record matched.
struct TargetConfigProbe
{
    TargetConfigInputs inputs;
    std::string sourceName;
    std::string headerName;
    std::string includeFolderName;
    std::string scriptPath;
    std::string recordPath;
    std::string programPath;
    std::vector<std::string> files;
    std::vector<std::string> installedHeaders;
    bool headersListed = false;
    std::string key;
    bool reusable = false;
    bool keyed = false;
    bool reused = false;
};

// The inputs of a build from sourceFolder whose probe writes configFile.
TargetConfigInputs targetConfigInputs(const std::string& sourceFolder,
                                      const std::string& configFile)
{
    TargetConfigInputs inputs;
    inputs.environment = getCompileEnvironment();
    inputs.cpp = getSourceLanguage() == LANGUAGE_CPP;
    inputs.sourceFolder = sourceFolder;
    inputs.tempFolder = getTempDirectory();
    // The probe is compiled with the C++ compiler only when the source language is C++, otherwise
    // with the C compiler.
    inputs.compiler = inputs.cpp ? getCppCompiler() : getCCompiler();
    inputs.configFile = configFile;

    TargetConfigScriptValues values;
    values.environment = inputs.environment;
    values.tempFolder = inputs.tempFolder;
    values.compiler = inputs.compiler;
    values.options = buildTargetConfigOptionString();
    values.probeSource =
        inputs.tempFolder + normalizePath(inputs.cpp ? "/targetconf.cpp" : "/targetconf.c");
    values.probeProgram = targetConfigProgramName(inputs.environment);
    values.configFile = configFile;
    // These output names must match the ones findTargetConfigPaths puts into files, or the record
    // would not cover the run's outputs.
    values.compileOutput = inputs.tempFolder + "/targetconf1.txt";
    values.probeOutput = inputs.tempFolder + "/targetconf2.txt";
    values.vcvarsPath = getVcvarsPath();
    values.msvcmakePath = getMsvcmakePath();
    values.msvcTargetCpu = getMsvcTargetCpu();
    values.ideVersion = getIdeVersion();
    values.cygwinPathLine = getCygwinPathLine();
    values.mingwPathLine = getMinGWPathLine();
    values.msysPathLine = getMsysPathLine();
    // The script is built last from all the values, so text reflects every setting that reaches
    // it, and equality of inputs covers them.
    inputs.text = buildTargetConfigScript(values);
    return inputs;
}

// The paths of the build and whether its results may be reused; reads the installed headers.
void findTargetConfigPaths(TargetConfigProbe& probe)
{
    const TargetConfigInputs& inputs = probe.inputs;
    const std::string& tempFolder = inputs.tempFolder;
    probe.sourceName = normalizePath(inputs.cpp ? "/targetconf.cpp" : "/targetconf.c");
    probe.headerName = normalizePath("/targetconf.h");
    probe.includeFolderName = normalizePath("/targetconf_h_files/");
    probe.scriptPath = tempFolder + "/targetconf" + ".sh";
    probe.recordPath = tempFolder + "/targetconf.record";
    probe.programPath = tempFolder + "/" + targetConfigProgramName(inputs.environment);
    // The states of these five files are compared with the record, so a changed or missing output
    // blocks reuse.
    probe.files = {probe.scriptPath, tempFolder + "/targetconf1.txt",
                   tempFolder + "/targetconf2.txt", probe.programPath, inputs.configFile};
    probe.headersListed =
        listInstalledTree(inputs.sourceFolder + probe.includeFolderName, probe.installedHeaders);
    // Where the results may be reused, a copy that would change nothing is left out.
    probe.reusable = inputs.environment == ENVIRONMENT_LINUX && probe.headersListed;
}

// Puts each installed header over its copy in the temp folder, whole and in one step, so that a
// copy cut short by an earlier fault or left from an older installation is mended; a copy that
// already holds the same bytes stays. False after "Failed to copy folder ..." (quiet: without it).
bool copyIncludeFolder(const TargetConfigProbe& probe, bool quiet)
{
    const std::string source = probe.inputs.sourceFolder + probe.includeFolderName;
    const std::string destination = probe.inputs.tempFolder + probe.includeFolderName;
    std::string folder = destination;
    // An unlisted tree fails the whole copy before anything is written. createDirectories counts
    // as success only when it returns 1.
    bool copied = probe.headersListed && createDirectories(folder) == 1;
    // Sorted, a folder comes before what it holds.
    for (auto entry = probe.installedHeaders.begin();
         copied && entry != probe.installedHeaders.end(); ++entry) {
        const std::string copy = destination + *entry;
        // Entries ending in "/" are folders from listInstalledTree; later files are copied into
        // the folder created here.
        if (entry->back() == '/') {
            folder = copy;
            copied = createDirectories(folder) == 1;
        } else if (!filesHaveSameContent(source + *entry, copy)) {
            copied = (quiet ? copyFileAtomicallyQuietly(source + *entry, copy)
                            : copyFileAtomically(source + *entry, copy)) == 1;
        }
    }
    if (!copied && !quiet) {
        printError("Failed to copy folder " + source +
                   " to working dir, cannot generate target configuration file. ");
    }
    return copied;
}

// Copies the probe sources into the temp folder. False after "Failed to copy ..." (quiet:
// without it).
bool copyProbeSources(const TargetConfigProbe& probe, bool quiet)
{
    const std::string& sourceFolder = probe.inputs.sourceFolder;
    const std::string& tempFolder = probe.inputs.tempFolder;
    for (const std::string& name : {probe.sourceName, probe.headerName}) {
        // Only a reusable probe skips an identical copy; elsewhere both files are always copied
        // again.
        if (probe.reusable && filesHaveSameContent(sourceFolder + name, tempFolder + name)) {
            continue;
        }
        if (quiet) {
            if (!copyTextFileQuietly(sourceFolder + name, tempFolder + name)) {
                return false;
            }
        } else if (!copyTextFile(sourceFolder + name, tempFolder + name)) {
            printError("Failed to copy file " + sourceFolder + name +
                       " to working dir, cannot generate target configuration file. ");
            return false;
        }
    }
    return copyIncludeFolder(probe, quiet);
}

// Keys the build and decides whether the last one serves; reads the copies.
void decideTargetConfigReuse(TargetConfigProbe& probe)
{
    const std::string& tempFolder = probe.inputs.tempFolder;
    // The compile reads the copies in the temp folder, the compiler and its options.
    probe.key = "target configuration\n" + probe.inputs.text;
    // The inputs are the two copied sources and every copied header file; folders ending in "/"
    // add no state.
    std::vector<std::string> inputs = {tempFolder + probe.sourceName,
                                       tempFolder + probe.headerName};
    for (const std::string& header : probe.installedHeaders) {
        if (header.back() != '/') {
            inputs.push_back(tempFolder + probe.includeFolderName + header);
        }
    }
    // The conditions are tried in order and stop at the first false, so a probe that is not
    // reusable never reads the compiler or the copies. Both kinds of target configuration options
    // must pass.
    probe.keyed = probe.reusable &&
                  appendCompilerIdentity(probe.inputs.compiler, probe.key, probe.recordPath) &&
                  probeOptionsReusable(getTargetConfigCompileOptions()) &&
                  probeOptionsReusable(getTargetConfigCompilerOptions()) &&
                  appendFileStates(inputs, probe.key);
    appendProbeEnvironment(probe.key);
    // Reuse needs a complete key and a record whose stored key and file states equal the current
    // ones.
    probe.reused = probe.keyed && probeRecordMatches(probe.recordPath, probe.key, probe.files);
}

// The paths, the copies of the probe sources and the reuse decision. False after the copy's
// message (quiet: without it).
bool prepareTargetConfigProbe(TargetConfigProbe& probe, bool quiet)
{
    findTargetConfigPaths(probe);
    // A failed copy returns before any key is built, leaving keyed and reused false.
    if (!copyProbeSources(probe, quiet)) {
        return false;
    }
    decideTargetConfigReuse(probe);
    return true;
}

// Writes targetconf.sh and removes what an earlier run left. False after "Failed to write file
// <path>" (quiet: without it).
bool writeTargetConfigScript(const TargetConfigProbe& probe, bool quiet)
{
    // A script cut short by a full disk must not run.
    if (!(quiet ? writeWholeFileQuietly(probe.scriptPath, probe.inputs.text)
                : writeWholeFile(probe.scriptPath, probe.inputs.text))) {
        return false;
    }
    // The script must be executable for the run.
    chmod(probe.scriptPath.c_str(), 0755);
    // A file or program left by an earlier run must not pass for this run's result.
    unlink(probe.inputs.configFile.c_str());
    unlink(probe.programPath.c_str());
    return true;
}

EarlyProbeSlot<TargetConfigProbe>& targetConfigSlot()
{
    // A function-local static, so startTargetConfiguration, buildTargetConfiguration and
    // dropStartedTargetConfiguration all share one slot.
    static EarlyProbeSlot<TargetConfigProbe> slot;
    return slot;
}

} // namespace

int buildTargetConfiguration()
{
    const CompileEnvironment environment = getCompileEnvironment();
    // A refused environment drops any started probe before the message, so nothing is left running
    // into the temp folder.
    if (const char* refusal = refusalMessage(environment)) {
        targetConfigSlot().drop();
        return printError(refusal);
    }
    // These inputs are built from the same settings as at the start, and they go to the slot
    // together with the two steps that prepare and write.
    const TargetConfigInputs inputs =
        targetConfigInputs(getTargetConfigSourceFolder(), getTargetConfigFile());
    TargetConfigProbe probe;
    switch (
        targetConfigSlot().take(inputs, probe, prepareTargetConfigProbe, writeTargetConfigScript)) {
    // Failed gives -1. Reused gives 0 with no check of the file and no new record. Only Ran goes
    // on to the check below.
    case ProbeTurn::Failed:
        return -1;
    case ProbeTurn::Reused:
        return 0;
    case ProbeTurn::Ran:
        break;
    }
    // Opening the file only proves that the run left a readable configuration file; its content is
    // read later by readTargetConfiguration.
    FILE* result = std::fopen(inputs.configFile.c_str(), "r");
    if (result == nullptr) {
        return printError("Failed to read target configuration file");
    }
    std::fclose(result);
    // The record is written only for a keyed probe whose run produced the file, so a failed run
    // leaves no record to reuse.
    if (probe.keyed) {
        writeProbeRecord(probe.recordPath, probe.key, probe.files);
    }
    return 0;
}

void startTargetConfiguration(const std::string& sourceFolder, const std::string& configFile)
{
    // Any probe started earlier is dropped first. Outside Linux nothing is started, and the build
    // does all the work at its own turn.
    targetConfigSlot().drop();
    const TargetConfigInputs inputs = targetConfigInputs(sourceFolder, configFile);
    if (inputs.environment != ENVIRONMENT_LINUX) {
        return;
    }
    // Whatever cannot be done quietly here is left to the build's turn, which reports it.
    targetConfigSlot().start(inputs, prepareTargetConfigProbe, writeTargetConfigScript);
}

void dropStartedTargetConfiguration()
{
    targetConfigSlot().drop();
}

int readTargetConfiguration()
{
    const std::string path = getTargetConfigFile();
    // A missing or unparsable file gives 0; every parsed document gives 1, even one with an
    // unexpected root.
    const XmlDocPtr document(xmlReadFile(path.c_str(), nullptr, 0));
    if (document == nullptr) {
        return 0;
    }
    xmlNodePtr root = xmlDocGetRootElement(document.get());
    if (root == nullptr || !isElementNamed(root, "TargetConfiguration")) {
        return 1;
    }
    // Only the first ExtendedInfo element that carries is_64bit_target decides, and any later one
    // is ignored.
    for (xmlNodePtr child = root->children; child != nullptr; child = child->next) {
        if (!isElementNamed(child, "ExtendedInfo")) {
            continue;
        }
        xmlChar* value = xmlGetProp(child, reinterpret_cast<const xmlChar*>("is_64bit_target"));
        if (value == nullptr) {
            continue;
        }
        // The value is copied into a string before xmlFree releases it.
        const std::string flag = reinterpret_cast<const char*>(value);
        xmlFree(value);
        // Only these three spellings of true change the setting, and only to 64-bit; any other
        // value leaves the current setting as it was.
        if (flag == "true" || flag == "TRUE" || flag == "True") {
            setTarget32Bit(false);
        }
        return 1;
    }
    return 1;
}
