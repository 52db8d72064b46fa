#include "GnuProbing.h"

#include <sys/stat.h>

#include "CompileSettings.h"
#include "CompilerDefaults.h"
#include "ErrorPrint.h"
#include "FileUtil.h"
#include "ProbeReuse.h"
#include "ProbeScripts.h"

namespace {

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
std::string gnuWindRiverPrefix(const GnuScriptValues& values)
{
    if (values.environment != ENVIRONMENT_VXWORKS) {
        return "";
    }
    return windRiverPrefix(values.wrenvPath, values.wrenvPackage);
}

std::string environmentLines(const GnuScriptValues& values)
{
    return probeEnvironmentLines(values.environment, values.cygwinPathLine, values.mingwPathLine,
                                 values.msysPathLine);
}

// The preprocessor heads its search list with a line that begins "#include <...>" whatever the
// locale; without it the compiler did not run (missing command, failed start), while a
// compiler that ran may list no folder at all.
bool printedSearchList(const std::string& outputPath)
{
    return probeOutputHasLine(outputPath, [](const std::string& line) {
        return line.compare(0, 14, "#include <...>") == 0;
    });
}

// Only where the scripts run the compiler straight from this process's PATH, with no PATH line,
// environment tool or Windows path conversion between, can the compiler be identified here.
bool probesReusable(CompileEnvironment environment)
{
    return environment == ENVIRONMENT_LINUX && !isVxWorks653();
}

// The search list names folders that exist and, as "ignoring nonexistent directory", folders that
// did not; a folder made or removed since would change the list.
bool searchFoldersAsListed(const std::string& outputPath, const std::string& foldersPath)
{
    bool same = true;
    const std::string ignored = "ignoring nonexistent directory \"";
    readProbeLines(outputPath, [&](std::string& line) {
        if (line.compare(0, ignored.size(), ignored) == 0 && line.size() > ignored.size() + 1 &&
            line.back() == '"') {
            struct stat info;
            const std::string folder =
                line.substr(ignored.size(), line.size() - ignored.size() - 1);
            same = same && stat(folder.c_str(), &info) != 0;
        }
    });
    readProbeLines(foldersPath, [&](std::string& line) {
        struct stat info;
        same = same && stat(line.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    });
    return same;
}

// What the macro table depends on: the script and wrapper texts, the compilers, their options,
// the installed tools that build and convert the table, and the environment.
bool macroTableKey(const std::string& text, const std::string& cCompiler,
                   const std::string& cppCompiler, std::string& key)
{
    key = "macro table\n" + text;
    const std::string probeOptions = buildProbeOptionString();
    const std::string programFolder = getProgramDirectory();
    std::vector<std::string> tools = {programFolder + "/make_predef_macro_table"};
    const struct {
        const std::string& compiler;
        const char* converter;
    } languages[] = {{cCompiler, "/gcc2c.sh"}, {cppCompiler, "/gpp2cpp.sh"}};
    for (const auto& language : languages) {
        if (language.compiler.empty()) {
            continue;
        }
        key += buildGnuWrapperScript(language.compiler, probeOptions) + "\n";
        if (!appendCompilerIdentity(language.compiler, key)) {
            return false;
        }
        if (getStrictLanguageStandard()) {
            tools.push_back(programFolder + language.converter);
        }
    }
    if (!probeOptionsReusable(getProbeOptions()) ||
        !probeOptionsReusable(getProbeCompilerOptions()) || !appendFileStates(tools, key)) {
        return false;
    }
    appendProbeEnvironment(key);
    return true;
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
    const std::string prefix = gnuWindRiverPrefix(values);
    const CompileEnvironment environment = values.environment;
    const bool driveLetters =
        environment == ENVIRONMENT_MINGW || environment == ENVIRONMENT_VXWORKS;

    std::string text = "#!/bin/sh\n" + environmentLines(values);

    text += prefix + "sh -c \"(cd " + shellWordInDouble(tempFolder);
    if (vxWorks653) {
        text += cpp ? " && touch foo.cpp && " : " && touch foo.c && ";
    } else {
        text += " && touch foo.h && ";
    }
    text += compiler;
    if (vxWorks653) {
        text += cpp ? " -Wp,-v foo.cpp" : " -Wp,-v foo.c";
    } else {
        text += " -Wp,-v foo.h";
    }
    text += " 1> " + shellWordInDouble(output) + " 2>&1" + ")\"" + "\n";

    text += prefix;
    text += driveLetters ? "sh -c \"(grep -G ' .:' " : "sh -c \"(grep ' /' ";
    text += shellWordInDouble(output);
    if (environment == ENVIRONMENT_CYGWIN) {
        text += " | xargs cygpath -m 1> ";
    } else if (driveLetters) {
        text += " | sed 's/^ \\/*//g' 1> ";
    } else {
        text += " | sed 's/^ \\/*/\\//g' 1> ";
    }
    text += shellWordInDouble(folders) + " 2>&1" + ")\"" + "\n";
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
    const std::string folder = shellWordInDouble(macroFolder);

    std::string text = "#!/bin/sh\n" + environmentLines(values);
    text += gnuWindRiverPrefix(values) + "sh -c \"(cd " + folder;
    text += wrappers ? " && . " : " && ";
    text += shellWordInDouble(programFolder + "/make_predef_macro_table");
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
            text += "sh -c \"(" + dot + " " + shellWordInDouble(programFolder + "/gcc2c.sh") +
                    " " + folder + ")\"\n";
        }
        if (!cppCompiler.empty()) {
            text += "sh -c \"(" + dot + " " + shellWordInDouble(programFolder + "/gpp2cpp.sh") +
                    " " + folder + ")\"\n";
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
    // The compiler compiles the empty header into foo.h.gch beside it.
    const std::vector<std::string> files = {scriptPath, outputPath, foldersPath,
                                            tempFolder + "/foo.h", tempFolder + "/foo.h.gch"};
    const std::string recordPath = tempFolder + "/get_gnu_preincl.record";
    std::string key = "include probe\n" + text;
    const bool reusable = probesReusable(getCompileEnvironment()) &&
                          appendCompilerIdentity(compiler, key);
    appendProbeEnvironment(key);
    const bool reused = reusable && probeRecordMatches(recordPath, key, files) &&
                        searchFoldersAsListed(outputPath, foldersPath);
    if (!reused) {
        dropProbeRecord(recordPath);
        if (!writeAndRunProbeScript(scriptPath, text)) {
            return -1;
        }
    }
    // The script's status is that of its filter, so a compiler that did not run shows only here.
    if (!printedSearchList(outputPath)) {
        return printErrorWithPath(
            "Failed to read built in include paths of GNU compiler from file ", outputPath);
    }
    StringList folders;
    if (!readProbeLines(foldersPath, [&folders](std::string& line) { folders.push_back(line); })) {
        return printErrorWithPath(
            "Failed to read built in include paths of GNU compiler from file ", foldersPath);
    }
    for (const std::string& folder : folders) {
        addSystemIncludePath(folder);
    }
    if (reusable && !reused) {
        writeProbeRecord(recordPath, key, files);
    }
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
        return printErrorWithPath("Failed to create folder for temporary files ", macroFolder);
    }

    const CompileEnvironment environment = getCompileEnvironment();
    const std::string scriptPath = macroFolder + "get_gnu_predef" + ".sh";
    const std::string text =
        buildGnuMacroTableScript(currentGnuScriptValues(), getProgramDirectory(), macroFolder,
                                 cCompiler, cppCompiler, getStrictLanguageStandard());
    // The table is whatever the tools leave in the folder, so the record covers all of it.
    const std::string recordPath = tempFolder + "/get_gnu_predef.record";
    std::string key;
    std::vector<std::string> files;
    const bool reusable = probesReusable(environment) &&
                          macroTableKey(text, cCompiler, cppCompiler, key) &&
                          listFolderFiles(macroFolder, files);
    if (reusable && probeRecordMatches(recordPath, key, files)) {
        setPredefinedMacroFile(tempFolder);
        return 0;
    }
    dropProbeRecord(recordPath);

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
            if (!writeWholeFile(path, buildGnuWrapperScript(wrapper.compiler, probeOptions))) {
                return -1;
            }
            chmod(path.c_str(), 0755);
        }
    }

    if (!writeAndRunProbeScript(scriptPath, text)) {
        return -1;
    }
    files.clear();
    if (reusable && listFolderFiles(macroFolder, files)) {
        writeProbeRecord(recordPath, key, files);
    }
    setPredefinedMacroFile(tempFolder);
    return 0;
}
