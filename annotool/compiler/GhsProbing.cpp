// GHS probing: the INTEGRITY compiler driver prints the command lines of its passes ("-#"), whose
// -D, -I, --sys_include and --preinclude words tell the macros and folders the front end needs.
#include "CompileSettings.h"
#include "EmbeddedProbes.h"
#include "ErrorPrint.h"
#include "FileUtil.h"
#include "ProbeScripts.h"
#include "RunSettings.h"

namespace {

// The next word of line (up to the first blank), taken off the line with that blank.
std::string takeWord(std::string& line)
{
    // With no blank left, the whole rest is the word and the line is emptied, which ends
    // readPassLine's loop. For example, "-DA=1 -Ix" gives "-DA=1" and leaves "-Ix".
    const std::size_t blank = line.find(' ');
    std::string word = line.substr(0, blank);
    line.erase(0, blank == std::string::npos ? line.size() : blank + 1);
    return word;
}

// The value of an option word that is given either as option=value or as the next word.
std::string optionValue(const std::string& word, std::string& line)
{
    // "--sys_include=/a" gives "/a". A bare "--sys_include" takes the next word off the line,
    // which is empty when the line has ended.
    const std::size_t equals = word.find('=');
    return equals != std::string::npos ? word.substr(equals + 1) : takeWord(line);
}

// The findings are kept apart from the settings, so the settings change only after readProbeLines
// has succeeded.
struct GhsFindings
{
    StringList defines;
    StringList includePaths;
    StringList systemIncludePaths;
    StringList preIncludeFiles;
};

void readPassLine(std::string line, GhsFindings& found)
{
    while (!line.empty()) {
        const std::string word = takeWord(line);
        // Words of two characters or fewer, a bare "-D" or "-I" among them, are skipped. A value
        // separated from its -D or -I by a blank is then read as an ordinary word and not kept.
        if (word.size() <= 2) {
            continue;
        }
        if (word.compare(0, 2, "-D") == 0) {
            found.defines.push_back(word.substr(2));
        } else if (word.compare(0, 2, "-I") == 0) {
            found.includePaths.push_back(word.substr(2));
        } else if (word.compare(0, 13, "--sys_include") == 0) {
            const std::string folder = optionValue(word, line);
            if (!folder.empty()) {
                found.systemIncludePaths.push_back(folder);
            }
        } else if (word.compare(0, 12, "--preinclude") == 0) {
            const std::string file = optionValue(word, line);
            if (!file.empty()) {
                found.preIncludeFiles.push_back(file);
            }
        }
    }
}

void appendAll(StringList& to, const StringList& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

std::string buildGhsProbeScript(const GhsScriptValues& values, const std::string& output)
{
    std::string text = "#!/bin/sh\n";
    text += quotedCommandWord(values.compilerFolder + "/", values.compiler) + " -c";
    for (const std::string& folder : values.includePaths) {
        text += " -I " + shellWordWhereNeeded(folder);
    }
    text += " -bsp " + shellWordWhereNeeded(values.bsp);
    text += " -os_dir " + shellWordWhereNeeded(values.osDir);
    for (const std::string& define : values.defines) {
        text += " -D " + shellWordWhereNeeded(define);
    }
    // The -# option makes the driver print the command lines of its passes into output, and the
    // probe reads those lines.
    text += values.cpp ? " -# -filetype.cc " : " -# -filetype.c ";
    text += shellWordWhereNeeded(values.sourceFileName);
    text += shellRedirectBoth(output) + "\n";
    return text;
}

bool probeGhsMacrosAndIncludes()
{
    GhsScriptValues values;
    values.cpp = getSourceLanguage() == LANGUAGE_CPP;
    values.compiler = values.cpp ? getCppCompiler() : getCCompiler();
    // For a language other than C or C++, an empty compiler command does not stop the probe here.
    const bool commandMissing =
        (getSourceLanguage() == LANGUAGE_C || values.cpp) && values.compiler.empty();
    if (commandMissing || getCompileEnvironment() != ENVIRONMENT_INTEGRITY ||
        getCompilerKind() != COMPILER_GHS) {
        return false;
    }
    values.compilerFolder = getGhsCompilerDir();
    values.includePaths = getIncludePaths();
    values.bsp = getGhsBsp();
    values.osDir = getGhsOsDir();
    values.defines = getDefines();
    values.sourceFileName = getSourceFileName();

    const std::string tempFolder = getTempDirectory();
    const std::string scriptPath = tempFolder + "/get_ghs_premacros" + ".sh";
    const std::string passesPath = tempFolder + "/get_ghs_premacros.txt";
    if (!writeAndRunProbeScript(scriptPath, buildGhsProbeScript(values, passesPath))) {
        return false;
    }
    GhsFindings found;
    if (!readProbeLines(passesPath, [&found](std::string& line) { readPassLine(line, found); })) {
        printErrorWithPath(
            "Failed to read built in defined macros and include paths of GHS compiler from file ",
            passesPath);
        return false;
    }
    // Everything found is appended after the settings' own entries, and then __noinline is defined
    // for the front end.
    appendAll(getDefines(), found.defines);
    appendAll(getIncludePaths(), found.includePaths);
    appendAll(getSystemIncludePaths(), found.systemIncludePaths);
    appendAll(getPreIncludeFiles(), found.preIncludeFiles);
    addDefine("__noinline=__attribute__((noinline))");
    return true;
}
