// DIAB probing: the compiler driver, run inside the Wind River environment, dumps its predefined
// macros and prints its pass lines, whose -Y option holds the built-in include folders.
#include "CompileSettings.h"
#include "CompilerDefaults.h"
#include "EmbeddedProbes.h"
#include "ErrorPrint.h"
#include "FileUtil.h"
#include "ProbeScripts.h"
#include "RunSettings.h"

namespace {

// The first command of both scripts: the compiler with dumpOption on an empty file in D.
std::string diabCompileCommand(const DiabScriptValues& values, const char* dumpOption,
                               const std::string& output)
{
    std::string text = windRiverPrefix(values.wrenvPath, values.wrenvPackage);
    text += "sh -c \"(cd " + shellWordInDouble(values.tempFolder);
    text += values.cpp ? " && touch foo.cpp && " : " && touch foo.c && ";
    text += values.compiler + values.probeOptions + dumpOption;
    text += values.cpp ? "foo.cpp" : "foo.c";
    text += " 1> " + shellWordInDouble(output) + " 2>&1" + ")\"" + "\n";
    return text;
}

// The C pass outside RTP projects is ctoa; C++ and RTP builds run etoa.
const char* compilerPass(const DiabScriptValues& values)
{
    return !values.cpp && !values.rtp ? "ctoa " : "etoa ";
}

// False when the settings do not fit the DIAB probes.
bool currentDiabValues(DiabScriptValues& values)
{
    values.cpp = getSourceLanguage() != LANGUAGE_C;
    values.compiler = values.cpp ? getCppCompiler() : getCCompiler();
    if (values.compiler.empty() || getCompileEnvironment() != ENVIRONMENT_VXWORKS ||
        getCompilerKind() != COMPILER_DIAB) {
        return false;
    }
    values.wrenvPath = getWrenvPath();
    values.wrenvPackage = getWrenvPackage();
    values.tempFolder = getTempDirectory();
    values.probeOptions = buildProbeOptionString();
    values.rtp = isVxWorksRtp();
    return true;
}

// Folders of a -Y list joined by colons. A colon right before a backslash belongs to a drive
// letter; a colon at a folder's start never ends it.
void splitFolderList(const std::string& line, StringList& folders)
{
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = line.find(':', start + 1);
        if (colon != std::string::npos && colon + 1 < line.size() && line[colon + 1] == '\\') {
            colon = line.find(':', colon + 1);
        }
        if (colon == std::string::npos) {
            folders.push_back(line.substr(start));
            return;
        }
        folders.push_back(line.substr(start, colon - start));
        start = colon + 1;
        if (start == line.size()) {
            return; // a colon at the end closes the last folder
        }
    }
}

} // namespace

std::string buildDiabMacroScript(const DiabScriptValues& values, const std::string& output,
                                 const std::string& macros)
{
    std::string text = "#!/bin/sh\n";
    text += diabCompileCommand(values, " -Xcpp-dump-symbols ", output);
    text += windRiverPrefix(values.wrenvPath, values.wrenvPackage);
    text += "sh -c \"(grep -G '#define ' " + shellWordInDouble(output) +
            " | sed 's/^#define \\/*//g' 1> " + shellWordInDouble(macros) + " 2>&1" + ")\"" + "\n";
    return text;
}

std::string buildDiabIncludeScript(const DiabScriptValues& values, const std::string& output,
                                   const std::string& folders)
{
    std::string text = "#!/bin/sh\n";
    text += diabCompileCommand(values, " -# ", output);
    text += windRiverPrefix(values.wrenvPath, values.wrenvPackage);
    text += std::string("sh -c \"(grep -G '") + compilerPass(values) + "' " +
            shellWordInDouble(output) + " | sed 's/ -Y/&\\n/;s/.*\\n//;s/ /\\n&/;s/\\n.*//' 1> " +
            shellWordInDouble(folders) + " 2>&1" + ")\"" + "\n";
    return text;
}

bool probeDiabMacros()
{
    DiabScriptValues values;
    if (!currentDiabValues(values)) {
        return false;
    }
    const std::string scriptPath = values.tempFolder + "/get_diab_premacros" + ".sh";
    const std::string dumpPath = values.tempFolder + "/get_diab_premacros.txt";
    const std::string macrosPath = values.tempFolder + "/get_diab_premacros2.txt";
    if (!writeAndRunProbeScript(scriptPath, buildDiabMacroScript(values, dumpPath, macrosPath))) {
        return false;
    }
    // The script's status is that of the filter: a compiler that did not run dumped nothing.
    if (!probeOutputHasLine(dumpPath, [](const std::string& line) {
            return line.find("#define ") != std::string::npos;
        })) {
        printErrorWithPath("Failed to read built in defined macros of DIAB compiler from file ",
                           dumpPath);
        return false;
    }
    StringList macros;
    const bool read = readProbeLines(macrosPath, [&macros](std::string& line) {
        if (!line.empty() && !isFrontEndOwnMacro(line)) {
            macros.push_back(macroLineAsDefine(line));
        }
    });
    if (!read) {
        printErrorWithPath("Failed to read built in defined macros of DIAB compiler from file ",
                           macrosPath);
        return false;
    }
    for (const std::string& define : macros) {
        addDefine(define);
    }
    return true;
}

bool probeDiabIncludePaths()
{
    DiabScriptValues values;
    if (!currentDiabValues(values)) {
        return false;
    }
    const std::string scriptPath = values.tempFolder + "/get_diab_prepreincl" + ".sh";
    const std::string passesPath = values.tempFolder + "/get_diab_prepreincl.txt";
    const std::string foldersPath = values.tempFolder + "/get_diab_prepreincl2.txt";
    if (!writeAndRunProbeScript(scriptPath,
                                buildDiabIncludeScript(values, passesPath, foldersPath))) {
        return false;
    }
    // Without the compiler pass line the driver did not run; the filter alone ends with 0.
    const std::string pass = compilerPass(values);
    if (!probeOutputHasLine(passesPath, [&pass](const std::string& line) {
            return line.find(pass) != std::string::npos;
        })) {
        printErrorWithPath("Failed to read built in include paths of DIAB compiler from file ",
                           passesPath);
        return false;
    }
    StringList folders;
    const bool read = readProbeLines(foldersPath, [&folders](std::string& line) {
        if (!line.empty()) {
            splitFolderList(line, folders);
        }
    });
    if (!read) {
        printErrorWithPath("Failed to read built in include paths of DIAB compiler from file ",
                           foldersPath);
        return false;
    }
    for (const std::string& folder : folders) {
        addSystemIncludePath(folder);
    }
    return true;
}
