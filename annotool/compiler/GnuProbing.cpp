#include "GnuProbing.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "CompileSettings.h"
#include "CompilerDefaults.h"
#include "FileUtil.h"

namespace {

int failWithPath(const char* message, const std::string& path)
{
    std::fprintf(stderr, "%s%s\n", message, path.c_str());
    std::fflush(stderr);
    return -1;
}

// Writes text to path as it is. False when the file cannot be opened or written whole.
bool writeTextFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

// Cygwin, MinGW, VxWorks and Linux get wrappers and read the table maker into the shell.
bool usesWrappers(CompileEnvironment environment)
{
    return environment == ENVIRONMENT_CYGWIN || environment == ENVIRONMENT_MINGW ||
           environment == ENVIRONMENT_VXWORKS || environment == ENVIRONMENT_LINUX;
}

const char* wrapperSuffix(CompileEnvironment environment)
{
    switch (environment) {
    case ENVIRONMENT_CYGWIN:
        return "cygwin";
    case ENVIRONMENT_MINGW:
        return "mingw";
    case ENVIRONMENT_VXWORKS:
        return "vxworks";
    default:
        return "linux";
    }
}

std::string cWrapperName(CompileEnvironment environment)
{
    return std::string("cc_") + wrapperSuffix(environment) + ".sh";
}

std::string cppWrapperName(CompileEnvironment environment)
{
    return std::string("cpp_") + wrapperSuffix(environment) + ".sh";
}

// Makes the command behind it run inside the Wind River environment.
std::string windRiverPrefix(const GnuScriptValues& values)
{
    if (values.environment != ENVIRONMENT_VXWORKS) {
        return "";
    }
    return values.wrenvPath + " -p " + values.wrenvPackage + " ";
}

std::string environmentLines(const GnuScriptValues& values)
{
    if (values.environment == ENVIRONMENT_CYGWIN) {
        return values.cygwinPathLine + "\n";
    }
    if (values.environment == ENVIRONMENT_MINGW) {
        std::string lines = values.mingwPathLine + "\n";
        if (!values.msysPathLine.empty()) {
            lines += values.msysPathLine + "\n";
        }
        return lines;
    }
    return "";
}

// The preprocessor prints its search list one folder per line behind a blank. Output without
// such a line means the compiler did not run (missing command, failed start).
bool holdsIncludeList(const std::string& outputPath)
{
    FILE* file = std::fopen(outputPath.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::string text;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, count);
    }
    std::fclose(file);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::size_t length = (end == std::string::npos ? text.size() : end) - start;
        if (length >= 2 && text[start] == ' ' && text[start + 1] != ' ' &&
            text[start + 1] != '\r') {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

GnuScriptValues currentGnuScriptValues()
{
    GnuScriptValues values;
    values.environment = getCompileEnvironment();
    values.wrenvPath = getWrenvPath();
    values.wrenvPackage = getWrenvPackage();
    values.cygwinPathLine = getCygwinPathLine();
    values.mingwPathLine = getMinGWPathLine();
    values.msysPathLine = getMsysPathLine();
    return values;
}

std::string buildGnuIncludeProbeScript(const GnuScriptValues& values,
                                       const std::string& tempFolder, const std::string& compiler,
                                       bool cpp, bool vxWorks653, const std::string& output,
                                       const std::string& folders)
{
    const std::string prefix = windRiverPrefix(values);
    const CompileEnvironment environment = values.environment;
    const bool driveLetters =
        environment == ENVIRONMENT_MINGW || environment == ENVIRONMENT_VXWORKS;

    std::string text = "#!/bin/sh\n" + environmentLines(values);

    text += prefix + "sh -c \"(cd '" + shellQuoteSingleInDouble(tempFolder);
    if (vxWorks653) {
        text += cpp ? "' && touch foo.cpp && " : "' && touch foo.c && ";
    } else {
        text += "' && touch foo.h && ";
    }
    text += compiler;
    if (vxWorks653) {
        text += cpp ? " -Wp,-v foo.cpp" : " -Wp,-v foo.c";
    } else {
        text += " -Wp,-v foo.h";
    }
    text += " 1> '" + shellQuoteSingleInDouble(output) + "' 2>&1" + ")\"" + "\n";

    text += prefix;
    text += driveLetters ? "sh -c \"(grep -G ' .:' '" : "sh -c \"(grep ' /' '";
    text += shellQuoteSingleInDouble(output);
    if (environment == ENVIRONMENT_CYGWIN) {
        text += "' | xargs cygpath -m 1> '";
    } else if (driveLetters) {
        text += "' | sed 's/^ \\/*//g' 1> '";
    } else {
        text += "' | sed 's/^ \\/*/\\//g' 1> '";
    }
    text += shellQuoteSingleInDouble(folders) + "' 2>&1" + ")\"" + "\n";
    return text;
}

std::string buildGnuWrapperScript(const std::string& compiler, const std::string& probeOptions)
{
    return "#!/bin/sh\n" + compiler + probeOptions + " $*";
}

std::string buildGnuMacroTableScript(const GnuScriptValues& values,
                                     const std::string& programFolder,
                                     const std::string& macroFolder, const std::string& cCompiler,
                                     const std::string& cppCompiler, bool strictStandard)
{
    const CompileEnvironment environment = values.environment;
    const bool wrappers = usesWrappers(environment);
    const std::string tools = shellQuoteSingleInDouble(programFolder);
    const std::string folder = shellQuoteSingleInDouble(macroFolder);

    std::string text = "#!/bin/sh\n" + environmentLines(values);
    text += windRiverPrefix(values) + "sh -c \"(cd '" + folder;
    text += wrappers ? "' && . '" : "' && '";
    text += tools + "/make_predef_macro_table'";
    if (!cCompiler.empty()) {
        text += wrappers ? " --gcc ./" + cWrapperName(environment) : " --gcc " + cCompiler;
    }
    if (!cppCompiler.empty()) {
        text += wrappers ? " --g++ ./" + cppWrapperName(environment) : " --g++ " + cppCompiler;
    }
    text += ")\"\n";

    if (strictStandard) {
        const std::string dot = wrappers ? "." : "";
        if (!cCompiler.empty()) {
            text += "sh -c \"(" + dot + " '" + tools + "/gcc2c.sh" + "' '" + folder + "')\"\n";
        }
        if (!cppCompiler.empty()) {
            text += "sh -c \"(" + dot + " '" + tools + "/gpp2cpp.sh" + "' '" + folder + "')\"\n";
        }
    }
    return text;
}

int probeGnuIncludePaths()
{
    const bool cpp = getSourceLanguage() == LANGUAGE_CPP;
    const std::string compiler = cpp ? getCppCompiler() : getCCompiler();
    if ((getSourceLanguage() == LANGUAGE_C || cpp) && compiler.empty()) {
        return -1;
    }
    const std::string tempFolder = getTempDirectory();
    const std::string scriptPath = tempFolder + "/get_gnu_preincl" + ".sh";
    const std::string outputPath = tempFolder + "/get_gnu_preincl.txt";
    const std::string foldersPath = tempFolder + "/get_gnu_preincl2.txt";

    const std::string text = buildGnuIncludeProbeScript(currentGnuScriptValues(), tempFolder,
                                                        compiler, cpp, isVxWorks653(),
                                                        outputPath, foldersPath);
    if (!writeTextFile(scriptPath, text)) {
        return failWithPath("Failed to write file ", scriptPath);
    }
    if (runScript(scriptPath) != 0) {
        return failWithPath("Failed to invoke file ", scriptPath);
    }
    if (!holdsIncludeList(outputPath)) {
        return failWithPath("Failed to read built in include paths of GNU compiler from file ",
                            outputPath);
    }
    FILE* folders = std::fopen(foldersPath.c_str(), "r");
    if (folders == nullptr) {
        return failWithPath("Failed to read built in include paths of GNU compiler from file ",
                            foldersPath);
    }
    char buffer[500];
    while (std::fgets(buffer, sizeof buffer, folders) != nullptr) {
        buffer[std::strcspn(buffer, "\r")] = '\0';
        buffer[std::strcspn(buffer, "\n")] = '\0';
        addSystemIncludePath(buffer);
    }
    std::fclose(folders);
    return 0;
}

int generateGnuMacroTable()
{
    const std::string cCompiler = getCCompiler();
    const std::string cppCompiler = getCppCompiler();
    if (cCompiler.empty() && cppCompiler.empty()) {
        return -1;
    }
    const std::string tempFolder = getTempDirectory();
    const std::string macroFolder = tempFolder + "/lib/";
    std::string folderToCreate = macroFolder;
    if (!createDirectories(folderToCreate)) {
        return failWithPath("Failed to create folder for temporary files ", macroFolder);
    }

    const CompileEnvironment environment = getCompileEnvironment();
    if (usesWrappers(environment)) {
        const std::string probeOptions = buildProbeOptionString();
        const struct {
            const std::string& compiler;
            std::string name;
        } wrappers[] = {{cCompiler, cWrapperName(environment)},
                        {cppCompiler, cppWrapperName(environment)}};
        for (const auto& wrapper : wrappers) {
            if (wrapper.compiler.empty()) {
                continue;
            }
            const std::string path = macroFolder + wrapper.name;
            if (!writeTextFile(path, buildGnuWrapperScript(wrapper.compiler, probeOptions))) {
                return failWithPath("Failed to write file ", path);
            }
            chmod(path.c_str(), 0755);
        }
    }

    const std::string scriptPath = macroFolder + "get_gnu_predef" + ".sh";
    const std::string text =
        buildGnuMacroTableScript(currentGnuScriptValues(), getProgramDirectory(), macroFolder,
                                 cCompiler, cppCompiler, getStrictLanguageStandard());
    if (!writeTextFile(scriptPath, text)) {
        return failWithPath("Failed to write file ", scriptPath);
    }
    if (runScript(scriptPath) != 0) {
        return failWithPath("Failed to invoke file ", scriptPath);
    }
    setPredefinedMacroFile(tempFolder);
    return 0;
}
