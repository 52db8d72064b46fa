// ARM Keil and IAR probing: the installation's include folder, and the macros the compiler lists
// for a one-line program.
#include "CompileSettings.h"
#include "CompilerDefaults.h"
#include "EmbeddedProbes.h"
#include "ErrorPrint.h"
#include "FileUtil.h"
#include "ProbeScripts.h"
#include "RunSettings.h"

namespace {

bool isArmCompiler()
{
    return getCompileEnvironment() == ENVIRONMENT_ARM &&
           (getCompilerKind() == COMPILER_ARM_KEIL || getCompilerKind() == COMPILER_ARM_IAR);
}

// The installation's bin folder and the command as one word; the command alone without a folder.
std::string armCommandWord(const ArmScriptValues& values)
{
    if (!values.installFolder.empty()) {
        return quotedCommandWord(normalizePath(values.installFolder + "/bin/"), values.compiler);
    }
    std::string word = values.compiler;
    if (!word.empty() && word[0] == '"' && word.find('"', 1) == std::string::npos) {
        word += '"';
    }
    return word;
}

} // namespace

std::string buildArmMacroScript(const ArmScriptValues& values, const std::string& output)
{
    const char* program = values.cpp ? "foo.cpp" : "foo.c";
    std::string text = "#!/bin/sh\n";
    text += "cd " + shellWord(values.tempFolder) + "\n";
    // Quoted, so that the shell writes the parentheses and braces into the file as they are.
    text += std::string("echo 'int main() {return 1;}' > ") + program + "\n";
    text += armCommandWord(values) + values.probeOptions;
    text += std::string(values.clang ? " -E -dM " : " --list_macros ") + program;
    text += shellRedirectBoth(output) + "\n";
    return text;
}

bool addArmIncludePath()
{
    const bool cpp = getSourceLanguage() != LANGUAGE_C;
    if ((cpp ? getCppCompiler() : getCCompiler()).empty() || !isArmCompiler()) {
        return false;
    }
    const std::string folder = getCompilerInstallDir();
    if (!folder.empty()) {
        addSystemIncludePath(normalizePath(folder + "/include/"));
    }
    return true;
}

bool probeArmMacros()
{
    ArmScriptValues values;
    values.cpp = getSourceLanguage() != LANGUAGE_C;
    values.clang = isClangBasedCompiler();
    // A C file needs its C command even when the clang command is the one that runs.
    if ((!values.cpp && getCCompiler().empty()) ||
        (values.cpp && (values.clang ? getClangCompiler() : getCppCompiler()).empty()) ||
        !isArmCompiler()) {
        return false;
    }
    values.compiler =
        values.clang ? getClangCompiler() : (values.cpp ? getCppCompiler() : getCCompiler());
    values.tempFolder = getTempDirectory();
    values.installFolder = getCompilerInstallDir();
    values.probeOptions = buildProbeOptionString();

    const std::string scriptPath = values.tempFolder + "/get_arm_premacros" + ".sh";
    const std::string listingPath = values.tempFolder + "/get_arm_premacros.txt";
    if (!writeAndRunProbeScript(scriptPath, buildArmMacroScript(values, listingPath))) {
        return false;
    }
    const bool keil = getCompilerKind() == COMPILER_ARM_KEIL;
    StringList macros;
    const bool read = readProbeLines(listingPath, [&](std::string& line) {
        const std::size_t marker = line.find("#define ");
        if (marker == std::string::npos) {
            return; // not a macro line
        }
        line.erase(0, marker + 8);
        if (line.empty()) {
            return; // a marker without a name: an empty define breaks the front end's options
        }
        if (keil && (values.clang ? isFrontEndOwnMacroClang(line) : isFrontEndOwnMacro(line))) {
            return;
        }
        macros.push_back(macroLineAsDefine(line));
    });
    if (!read) {
        printErrorWithPath("Failed to read built in defined macros of ARM compiler from file ",
                           listingPath);
        return false;
    }
    for (const std::string& define : macros) {
        addDefine(define);
    }
    if (!values.clang) {
        return true;
    }

    // The clang-based front end takes its macros from the listing: its own table stays empty.
    const std::string tableFolder = values.tempFolder + "/lib/";
    std::string folderToCreate = tableFolder;
    if (!createDirectories(folderToCreate)) {
        printErrorWithPath("Failed to create folder for temporary files ", tableFolder);
        return false;
    }
    if (!writeWholeFile(tableFolder + "predefined_macros.txt", "")) {
        return false;
    }
    setPredefinedMacroFile(values.tempFolder);
    return true;
}
