/*
 * Collects the compiler's built-in include folders and macros, together with those on the compile
 * command, into the shared settings store. collectCompilerDefaults runs the steps in a fixed
 * order: built-in system include folders, then the base directory and command-line include
 * folders, then command-line defines and undefines, MSVC run-time macros, and finally built-in
 * macros chosen by compiler kind. A failing probe prints an error and returns printError's result,
 * and the caller stops when that result is negative. The remaining public helpers filter macro
 * listing lines and build the option strings that probe scripts append directly after the compiler
 * command.
 */
#include "CompilerDefaults.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "CompileCommandParser.h"
#include "CompileSettings.h"
#include "ErrorPrint.h"
#include "EmbeddedProbes.h"
#include "GnuProbing.h"
#include "RunSettings.h"

namespace {

// Names a macro listing line is checked against by isFrontEndOwnMacro; callers such as
// probeArmMacros skip any line that starts with one of them.
const char* const frontEndOwnMacros[] = {
    "__TIME__",          "__FILE__",        "__LINE__",         "__DATE__", "__COUNTER__",
    "__EDG_SIZE_TYPE__", "__BASE_FILE__",   "__EDG_VERSION__",  "__EDG__",  "__EDG_PTRDIFF_TYPE__",
    "__SIGNED_CHARS__",  "__STDC_HOSTED__", "__STDC_VERSION__", "__STDC__"};

bool startsWithMacroName(const std::string& line, const char* name)
{
    const std::size_t length = std::strlen(name);
    // The name must be followed by a space; the size check keeps line[length] in range. "__LINE__
    // 12" matches, while "__LINE__X 1" and a bare "__LINE__" do not.
    return line.size() > length && line.compare(0, length, name) == 0 && line[length] == ' ';
}

// MSVC's INCLUDE variable in any of its usual spellings; every entry of the environment counts.
void addMsvcEnvironmentIncludePaths()
{
    char** environment = getEnvironmentVector();
    if (environment == nullptr) {
        return;
    }
    for (char** entry = environment; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        // Only these three spellings are recognized; the 8 is the length of "INCLUDE=".
        if (variable.compare(0, 8, "INCLUDE=") != 0 && variable.compare(0, 8, "include=") != 0 &&
            variable.compare(0, 8, "Include=") != 0) {
            continue;
        }
        std::string rest = variable.substr(8);
        // Splits the value at ';' in order: "a;b;" adds "a" and "b", and the trailing ';' leaves
        // an empty rest that ends the loop.
        while (!rest.empty()) {
            const std::size_t pos = rest.find(';');
            if (pos == std::string::npos) {
                addSystemIncludePath(rest);
                break;
            }
            addSystemIncludePath(rest.substr(0, pos));
            rest.erase(0, pos + 1);
        }
    }
}

int addBuiltInIncludePaths()
{
    // GHS has no case here because its include folders come from probeGhsMacrosAndIncludes in
    // addBuiltInMacros; kinds without a case return 0 and add nothing.
    switch (getCompilerKind()) {
    case COMPILER_MSVC:
        addMsvcEnvironmentIncludePaths();
        break;
    case COMPILER_GNU:
        if (probeGnuIncludePaths() < 0) {
            return printError(
                "Failed to get built in include paths of the GNU compiler. Cannot annotate "
                "source code for code coverage without knowing the include paths.");
        }
        break;
    case COMPILER_DIAB:
        if (!probeDiabIncludePaths()) {
            return printError("Failed to get built in include paths of the DIAB compiler. Cannot "
                              "annotate source code for code coverage without knowing the include "
                              "paths.");
        }
        break;
    case COMPILER_ARM_KEIL:
        if (!addArmIncludePath()) {
            return printError(
                "Failed to get built in include paths of the ARM Keil compiler. Cannot "
                "annotate source code for code coverage without knowing the include "
                "paths.");
        }
        break;
    case COMPILER_ARM_IAR:
        if (!addArmIncludePath()) {
            return printError(
                "Failed to get built in include paths of the ARM IAR compiler. Cannot "
                "annotate source code for code coverage without knowing the include "
                "paths.");
        }
        break;
    default:
        break;
    }
    return 0;
}

void addMsvcRuntimeMacros()
{
    char** arguments = getArgumentVector();
    // Scans the raw arguments with the same exact-match test the option parser uses; each matching
    // word adds its macros again, so a repeated "/MD" adds "_MT" and "_DLL" twice.
    for (int i = 0; arguments != nullptr && i < getArgumentCount() && arguments[i] != nullptr;
         ++i) {
        const std::string word = arguments[i];
        if (isOptionNamed(word, "MTd")) {
            addDefine("_DEBUG");
            addDefine("_MT");
        } else if (isOptionNamed(word, "MT")) {
            addDefine("_MT");
        } else if (isOptionNamed(word, "MDd")) {
            addDefine("_DEBUG");
            addDefine("_MT");
            addDefine("_DLL");
        } else if (isOptionNamed(word, "MD")) {
            addDefine("_MT");
            addDefine("_DLL");
        }
    }
}

int addBuiltInMacros()
{
    const bool noMacroFile = getPredefinedMacroFile().empty();
    switch (getCompilerKind()) {
    case COMPILER_GNU:
        // GNU and ARM Keil skip probing when a predefined macro file is already set, whereas DIAB,
        // ARM IAR and GHS always probe.
        if (noMacroFile && generateGnuMacroTable() < 0) {
            return printError(
                "Failed to generate file with the list of built in macros of the GNU "
                "compiler. Cannot annotate source code for code coverage without this "
                "file.");
        }
        break;
    case COMPILER_DIAB:
        if (!probeDiabMacros()) {
            return printError("Failed to get built in defined macros of the DIAB compiler. Cannot "
                              "annotate source code for code coverage without knowing the defined "
                              "macros.");
        }
        break;
    case COMPILER_ARM_KEIL:
        if (noMacroFile && !probeArmMacros()) {
            return printError(
                "Failed to get built in defined macros of the ARM Keil compiler. Cannot "
                "annotate source code for code coverage without knowing the defined "
                "macros.");
        }
        break;
    case COMPILER_ARM_IAR:
        if (!probeArmMacros()) {
            return printError(
                "Failed to get built in defined macros of the ARM IAR compiler. Cannot "
                "annotate source code for code coverage without knowing the defined "
                "macros.");
        }
        break;
    case COMPILER_GHS:
        if (!probeGhsMacrosAndIncludes()) {
            return printError(
                "Failed to get built in defined macros and include paths of the GHS "
                "compiler. Cannot annotate source code for code coverage without knowing "
                "the defined macros and include paths.");
        }
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

int collectCompilerDefaults()
{
    if (getAutoCompilerIncludePaths() && addBuiltInIncludePaths() < 0) {
        return -1;
    }
    if (getAutoBaseIncludePath()) {
        StringList& includePaths = getIncludePaths();
        // The base directory always goes in ahead of the command-line folders, and these entries
        // go to includePaths, a list separate from the system folders added above.
        includePaths.push_back(getBaseDirectory());
        for (const std::string& folder : commandLineIncludePaths()) {
            includePaths.push_back(folder);
        }
    }
    std::vector<std::string> defines;
    std::vector<std::string> undefines;
    // Command-line defines are stored before the built-in ones that addBuiltInMacros may add, so
    // they come first in the defines list.
    commandLineMacros(defines, undefines);
    for (const std::string& define : defines) {
        addDefine(define);
    }
    for (const std::string& undefine : undefines) {
        getUndefines().push_back(undefine);
    }
    if (getCompilerKind() == COMPILER_MSVC) {
        addMsvcRuntimeMacros();
    }
    return addBuiltInMacros();
}

bool isFrontEndOwnMacro(const std::string& line)
{
    for (const char* name : frontEndOwnMacros) {
        if (startsWithMacroName(line, name)) {
            return true;
        }
    }
    return false;
}

bool isFrontEndOwnMacroClang(const std::string& line)
{
    // The clang listing additionally drops __VERSION__, on top of every name in the shared table.
    return isFrontEndOwnMacro(line) || startsWithMacroName(line, "__VERSION__");
}

std::string buildProbeOptionString()
{
    std::string options;
    for (const std::string& option : getProbeOptions()) {
        // Each option is preceded by a space, and a trailing space is added only when some option
        // exists: {"-m32"} and {"-O2"} give " -m32 -O2 ", while two empty lists give "".
        options += " " + option;
    }
    for (const std::string& option : getProbeCompilerOptions()) {
        options += " " + option;
    }
    if (!options.empty()) {
        options += " ";
    }
    return options;
}

std::string buildTargetConfigOptionString()
{
    // Always begins with this include option and ends with a space, so with both lists empty the
    // result is " -I targetconf_h_files ".
    std::string options = " -I targetconf_h_files";
    for (const std::string& option : getTargetConfigCompileOptions()) {
        options += " " + option;
    }
    for (const std::string& option : getTargetConfigCompilerOptions()) {
        options += " " + option;
    }
    return options + " ";
}
