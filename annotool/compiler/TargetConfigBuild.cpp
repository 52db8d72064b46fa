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
#include "ErrorPrint.h"
#include "CompilerDefaults.h"
#include "FileUtil.h"
#include "ProbeReuse.h"

namespace {

std::string microsoftScript(const TargetConfigScriptValues& v)
{
    std::string text = "#!/bin/sh\n";
    if (!v.vcvarsPath.empty() && !v.msvcTargetCpu.empty()) {
        text += "call " + shellWord(v.vcvarsPath) + " " + v.msvcTargetCpu + "\n";
    } else if (!v.msvcmakePath.empty() && !v.msvcTargetCpu.empty()) {
        text += "call " + shellWord(v.msvcmakePath) + " nmake setEnv " + v.msvcTargetCpu + " " +
                v.ideVersion + "\n";
    }
    const std::string cd = "cd " + shellWord(v.tempFolder) + "\n";
    text += cd;
    text += v.compiler + v.options + " " + shellWord(v.probeSource) + " /Fe" + v.probeProgram +
            shellRedirectBoth(v.compileOutput) + "\n";
    text += cd;
    text += v.probeProgram + " " + shellWord(v.configFile) + shellRedirectBoth(v.probeOutput) + "\n";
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
    const std::string cd = "sh -c \"(cd " + shellWordInDouble(v.tempFolder) + " && ";
    text += cd + v.compiler + v.options + " -o " + v.probeProgram + " " +
            shellWordInDouble(v.probeSource) + shellRedirectBothInDouble(v.compileOutput) + ")\"\n";
    text += cd + "./" + v.probeProgram + " " + shellWordInDouble(v.configFile) +
            shellRedirectBothInDouble(v.probeOutput) + ")\"\n";
    return text;
}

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

bool hasName(xmlNodePtr node, const char* name)
{
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// The files of the installed folder, as paths relative to it, sorted; folders end with "/".
// False when the folder cannot be read or holds anything but folders and regular files.
bool listInstalledTree(const std::string& folder, std::vector<std::string>& entries)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, error);
    if (error) {
        return false;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) {
            return false;
        }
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

// "cp -rf source/ destination/" makes destination a copy of source when it does not exist, and
// copies source into destination/<source's name> when it does. True when every file that copy
// would write is already there with the same bytes (the folders as well).
bool folderCopyChangesNothing(const std::string& source, const std::string& destination,
                              const std::vector<std::string>& entries)
{
    struct stat info;
    if (stat(destination.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    std::string sourceFolder = source;
    while (!sourceFolder.empty() && sourceFolder.back() == '/') {
        sourceFolder.pop_back();
    }
    const std::string target =
        destination + sourceFolder.substr(sourceFolder.find_last_of('/') + 1) + "/";
    if (stat(target.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    for (const std::string& entry : entries) {
        if (entry.back() == '/') {
            if (stat((target + entry).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
                return false;
            }
        } else if (!filesHaveSameContent(source + entry, target + entry)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string targetConfigProgramName(CompileEnvironment environment)
{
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
    default:
        return "#!/bin/sh\n";
    }
}

int buildTargetConfiguration()
{
    const CompileEnvironment environment = getCompileEnvironment();
    if (const char* refusal = refusalMessage(environment)) {
        return printError(refusal);
    }
    const bool cpp = getSourceLanguage() == LANGUAGE_CPP;
    const std::string tempFolder = getTempDirectory();
    const std::string sourceFolder = getTargetConfigSourceFolder();
    const std::string sourceName = normalizePath(cpp ? "/targetconf.cpp" : "/targetconf.c");
    const std::string headerName = normalizePath("/targetconf.h");
    const std::string includeFolderName = normalizePath("/targetconf_h_files/");

    // Where the results may be reused, a copy that would change nothing is left out.
    std::vector<std::string> installedHeaders;
    const bool reusable = environment == ENVIRONMENT_LINUX &&
                          listInstalledTree(sourceFolder + includeFolderName, installedHeaders);
    for (const std::string& name : {sourceName, headerName}) {
        if (reusable && filesHaveSameContent(sourceFolder + name, tempFolder + name)) {
            continue;
        }
        if (!copyTextFile(sourceFolder + name, tempFolder + name)) {
            return printError("Failed to copy file " + sourceFolder + name +
                              " to working dir, cannot generate target configuration file. ");
        }
    }
    if (!(reusable && folderCopyChangesNothing(sourceFolder + includeFolderName,
                                               tempFolder + includeFolderName, installedHeaders)) &&
        !copyFolder(sourceFolder + includeFolderName, tempFolder + includeFolderName)) {
        return printError("Failed to copy folder " + sourceFolder + includeFolderName +
                    " to working dir, cannot generate target configuration file. ");
    }

    TargetConfigScriptValues values;
    values.environment = environment;
    values.tempFolder = tempFolder;
    values.compiler = cpp ? getCppCompiler() : getCCompiler();
    values.options = buildTargetConfigOptionString();
    values.probeSource = tempFolder + sourceName;
    values.probeProgram = targetConfigProgramName(environment);
    values.configFile = getTargetConfigFile();
    values.compileOutput = tempFolder + "/targetconf1.txt";
    values.probeOutput = tempFolder + "/targetconf2.txt";
    values.vcvarsPath = getVcvarsPath();
    values.msvcmakePath = getMsvcmakePath();
    values.msvcTargetCpu = getMsvcTargetCpu();
    values.ideVersion = getIdeVersion();
    values.cygwinPathLine = getCygwinPathLine();
    values.mingwPathLine = getMinGWPathLine();
    values.msysPathLine = getMsysPathLine();

    const std::string scriptPath = tempFolder + "/targetconf" + ".sh";
    const std::string text = buildTargetConfigScript(values);
    const std::string recordPath = tempFolder + "/targetconf.record";
    const std::vector<std::string> files = {scriptPath, values.compileOutput, values.probeOutput,
                                            tempFolder + "/" + values.probeProgram,
                                            values.configFile};
    // The compile reads the copies in the temp folder, the compiler and its options.
    std::string key = "target configuration\n" + text;
    std::vector<std::string> inputs = {tempFolder + sourceName, tempFolder + headerName};
    for (const std::string& header : installedHeaders) {
        if (header.back() != '/') {
            inputs.push_back(tempFolder + includeFolderName + header);
        }
    }
    const bool keyed = reusable && appendCompilerIdentity(values.compiler, key) &&
                       probeOptionsReusable(getTargetConfigCompileOptions()) &&
                       probeOptionsReusable(getTargetConfigCompilerOptions()) &&
                       appendFileStates(inputs, key);
    appendProbeEnvironment(key);
    if (keyed && probeRecordMatches(recordPath, key, files)) {
        return 0;
    }
    dropProbeRecord(recordPath);

    // A script cut short by a full disk must not run.
    if (!writeWholeFile(scriptPath, text)) {
        return -1;
    }
    chmod(scriptPath.c_str(), 0755);

    // A file or program left by an earlier run must not pass for this run's result.
    unlink(values.configFile.c_str());
    unlink((tempFolder + "/" + values.probeProgram).c_str());

    if (runScript(scriptPath) != 0) {
        return printError("Failed to invoke file " + scriptPath);
    }
    FILE* result = std::fopen(values.configFile.c_str(), "r");
    if (result == nullptr) {
        return printError("Failed to read target configuration file");
    }
    std::fclose(result);
    if (keyed) {
        writeProbeRecord(recordPath, key, files);
    }
    return 0;
}

int readTargetConfiguration()
{
    const std::string path = getTargetConfigFile();
    const XmlDocPtr document(xmlReadFile(path.c_str(), nullptr, 0));
    if (document == nullptr) {
        return 0;
    }
    xmlNodePtr root = xmlDocGetRootElement(document.get());
    if (root == nullptr || !hasName(root, "TargetConfiguration")) {
        return 1;
    }
    for (xmlNodePtr child = root->children; child != nullptr; child = child->next) {
        if (!hasName(child, "ExtendedInfo")) {
            continue;
        }
        xmlChar* value = xmlGetProp(child, reinterpret_cast<const xmlChar*>("is_64bit_target"));
        if (value == nullptr) {
            continue;
        }
        const std::string flag = reinterpret_cast<const char*>(value);
        xmlFree(value);
        if (flag == "true" || flag == "TRUE" || flag == "True") {
            setTarget32Bit(false);
        }
        return 1;
    }
    return 1;
}
