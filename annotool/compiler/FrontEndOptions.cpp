#include "FrontEndOptions.h"

#include "CompileSettings.h"
#include "FileUtil.h"
#include "RunSettings.h"

namespace {

void writeLine(FILE* stream, const std::string& token)
{
    std::fwrite(token.data(), 1, token.size(), stream);
    std::fputc('\n', stream);
}

template <typename List>
void writeOptionList(FILE* stream, const char* option, const List& entries)
{
    for (const std::string& entry : entries) {
        writeLine(stream, option);
        writeLine(stream, entry);
    }
}

bool startsWithPathName(const std::string& value)
{
    const std::string head = value.substr(0, 4);
    return head == "PATH" || head == "Path" || head == "path";
}

} // namespace

void writeFrontEndDiagnosticOptions(FILE* stream)
{
    if (stream == nullptr) {
        return;
    }
    writeLine(stream, "--display_error_number");
    switch (getCompilerKind()) {
    case COMPILER_MSVC:
        writeLine(stream, "--diag_suppress");
        writeLine(stream, "161,301,645");
        break;
    case COMPILER_GNU:
    case COMPILER_ARM_KEIL:
        writeLine(stream, "--diag_suppress");
        writeLine(stream, "161");
        break;
    case COMPILER_GHS:
        writeLine(stream, "--variadic_macros");
        writeLine(stream, "--diag_suppress");
        writeLine(stream, "161");
        break;
    default:
        break;
    }
    const std::string macroFile = getPredefinedMacroFile();
    if (!macroFile.empty()) {
        writeLine(stream, "--edg_base_dir");
        writeLine(stream, macroFile);
    }
    for (const std::string& option : getParserOptions()) {
        writeLine(stream, option);
    }
}

void writeFrontEndIncludeOptions(FILE* stream)
{
    if (stream == nullptr) {
        return;
    }
    const char* systemOption = "-I";
    switch (getCompilerKind()) {
    case COMPILER_GNU:
    case COMPILER_DIAB:
    case COMPILER_GHS:
    case COMPILER_ARM_KEIL:
    case COMPILER_ARM_IAR:
        systemOption = "--sys_include";
        break;
    default:
        break;
    }
    writeOptionList(stream, systemOption, getSystemIncludePaths());
    writeOptionList(stream, "--pre_include", getPreIncludeFiles());
    writeOptionList(stream, "-I", getIncludePaths());
}

void writeFrontEndMacroOptions(FILE* stream)
{
    if (stream == nullptr) {
        return;
    }
    writeOptionList(stream, "-D", getDefines());
    writeOptionList(stream, "-U", getUndefines());
}

int buildCygwinPathLine(const std::string& value)
{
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
    if (getCygwinInstallation32Bit() == 0 || getCygwinInstallation32Bit() == 1) {
        return 0;
    }
    std::string machine;
    if (runAndCapture("uname -m", machine) < 0) {
        return -1;
    }
    setCygwinInstallation32Bit(machine.find("x86_64") == std::string::npos);
    return 0;
}
