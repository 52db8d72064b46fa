/*
 * Produces the one-token-a-line options of the front-end argument files from the compile settings,
 * and fills the PATH lines of the Cygwin, MinGW and MSYS shells. frontEndOptionLines runs three
 * appenders in order: diagnostics, then include options, then macro options. The front end
 * therefore sees the system folders before the pre-includes and the -I folders, and the
 * definitions before the undefines. The PATH builders write into compileSettings().
 * detectCygwinBitness asks uname only when the options file left the bitness unknown.
 */
#include "FrontEndOptions.h"

#include "CompileSettings.h"
#include "FileUtil.h"
#include "RunSettings.h"

namespace {

void appendLine(std::string& text, const std::string& token)
{
    text += token;
    text += '\n';
}

// Each entry becomes two lines, the option and then the value, e.g. "-D" then "X=1".
template <typename List>
void appendOptionList(std::string& text, const char* option, const List& entries)
{
    for (const std::string& entry : entries) {
        appendLine(text, option);
        appendLine(text, entry);
    }
}

// Only these three spellings pass; mixed spellings such as "PaTH" are refused.
bool startsWithPathName(const std::string& value)
{
    const std::string head = value.substr(0, 4);
    return head == "PATH" || head == "Path" || head == "path";
}

void appendDiagnosticOptions(std::string& text)
{
    appendLine(text, "--display_error_number");
    switch (getCompilerKind()) {
    case COMPILER_MSVC:
        appendLine(text, "--diag_suppress");
        appendLine(text, "161,301,645");
        break;
    case COMPILER_GNU:
    case COMPILER_ARM_KEIL:
        appendLine(text, "--diag_suppress");
        appendLine(text, "161");
        break;
    case COMPILER_GHS:
        appendLine(text, "--variadic_macros");
        appendLine(text, "--diag_suppress");
        appendLine(text, "161");
        break;
    default:
        break;
    }
    const std::string macroFile = getPredefinedMacroFile();
    if (!macroFile.empty()) {
        appendLine(text, "--edg_base_dir");
        appendLine(text, macroFile);
    }
    for (const std::string& option : getParserOptions()) {
        appendLine(text, option);
    }
}

void appendIncludeOptions(std::string& text)
{
    const char* systemOption = "-I";
    switch (getCompilerKind()) {
    case COMPILER_GNU:
    case COMPILER_DIAB:
    case COMPILER_GHS:
    case COMPILER_ARM_KEIL:
    case COMPILER_ARM_IAR:
        // For these kinds the built-in folders are passed as --sys_include; for MSVC, ANSI and any
        // other kind they go as plain -I folders.
        systemOption = "--sys_include";
        break;
    default:
        break;
    }
    appendOptionList(text, systemOption, getSystemIncludePaths());
    appendOptionList(text, "--pre_include", getPreIncludeFiles());
    appendOptionList(text, "-I", getIncludePaths());
}

void appendMacroOptions(std::string& text)
{
    appendOptionList(text, "-D", getDefines());
    appendOptionList(text, "-U", getUndefines());
}

} // namespace

std::string frontEndOptionLines()
{
    std::string text;
    appendDiagnosticOptions(text);
    appendIncludeOptions(text);
    appendMacroOptions(text);
    return text;
}

int buildCygwinPathLine(const std::string& value)
{
    // An '=' at index 4 is read as an assignment to a four-letter variable, as in "PATH=C:\x"; an
    // '=' anywhere else, or none, makes the value a bare folder.
    if (value.find('=') == 4) {
        if (!startsWithPathName(value)) {
            return 0;
        }
        compileSettings().cygwinPathLine = value;
        return 1;
    }
    compileSettings().cygwinPathLine = "PATH=" + value + ";%PATH%";
    return 1;
}

int buildMinGWPathLine(const std::string& value)
{
    // Unlike the Cygwin check, "PATH=" found anywhere leads to the name check, so "XPATH=a" is
    // refused while "PATH=a" is kept as it is.
    if (value.find("PATH=") != std::string::npos) {
        if (!startsWithPathName(value)) {
            return 0;
        }
        compileSettings().mingwPathLine = value;
        return 1;
    }
    compileSettings().mingwPathLine = "PATH=" + value + ";%PATH%";
    return 1;
}

void buildMsysPathLine(const std::string& value)
{
    compileSettings().msysPathLine = "PATH=" + value + ";%PATH%";
}

int detectCygwinBitness()
{
    if (getCompileEnvironment() != ENVIRONMENT_CYGWIN) {
        return -1;
    }
    // A stored 0 or 1 means the bitness is already known; any other value means it still has to be
    // found out.
    if (getCygwinInstallation32Bit() == 0 || getCygwinInstallation32Bit() == 1) {
        return 0;
    }
    std::string machine;
    if (runAndCapture("uname -m", machine) < 0) {
        return -1;
    }
    // A machine name without "x86_64" is stored as a 32-bit installation.
    setCygwinInstallation32Bit(machine.find("x86_64") == std::string::npos);
    return 0;
}
