/*
 * Builds the readable text of compiler_info.txt from the program's argument vector and the compile
 * settings, then writes it into the temp folder. buildCompilerInfoText appends its sections in a
 * fixed order: the command line, the compiler kind with the target bit size, the source language
 * with its compiler command, then five headed lists and the predefined macro file when one is set.
 * appendList and compilerLine are its only helpers. writeCompilerInfo only turns the write result
 * into 0 or -1.
 */
#include "CompilerInfo.h"

#include "CompileSettings.h"
#include "FileUtil.h"
#include "RunSettings.h"

namespace {

// Each list starts after a blank line with its heading, then gives one entry a line; an empty list
// still prints its heading.
void appendList(std::string& text, const char* heading, const StringList& entries)
{
    text += "\n";
    text += heading;
    text += "\n";
    for (const std::string& entry : entries) {
        text += entry;
        text += "\n";
    }
}

// Returns nullptr for any other kind, DIAB among them, and the caller then skips the compiler,
// bit-size and Clang lines altogether.
const char* compilerLine(CompilerKind kind)
{
    switch (kind) {
    case COMPILER_MSVC:
        return "Compiler: Microsoft cl.exe";
    case COMPILER_GNU:
        return "Compiler: GNU compiler";
    case COMPILER_GHS:
        return "Compiler: GHS compiler";
    case COMPILER_ARM_KEIL:
        return "Compiler: ARM Keil compiler";
    case COMPILER_ARM_IAR:
        return "Compiler: ARM IAR compiler";
    case COMPILER_ANSI:
        return "Compiler: ANSI compatible compiler";
    default:
        return nullptr;
    }
}

} // namespace

std::string buildCompilerInfoText()
{
    const CompileSettings& settings = compileSettings();
    std::string text = "Command line:";
    char** arguments = getArgumentVector();
    // The loop stops at the argument count or at the first null entry, whichever comes first, and
    // prints no argument when the vector itself is null.
    for (int i = 0; arguments != nullptr && i < getArgumentCount() && arguments[i] != nullptr;
         ++i) {
        text += " ";
        text += arguments[i];
    }
    text += "\n\n";

    const CompilerKind kind = getCompilerKind();
    if (const char* line = compilerLine(kind)) {
        text += line;
        text += "\n";
        text += settings.target32Bit ? "Compile target bit size: 32 bit\n"
                                     : "Compile target bit size: 64 bit\n";
        if (kind == COMPILER_ARM_KEIL) {
            text += isClangBasedCompiler() ? "Compiler is based on Clang\n"
                                           : "Compiler is not based on Clang\n";
        }
    }

    switch (getSourceLanguage()) {
    case LANGUAGE_C:
        text += "Source code language: C\n";
        if (!settings.cCompiler.empty()) {
            text += "C compiler command name: " + settings.cCompiler + "\n";
        }
        break;
    case LANGUAGE_CPP:
        text += "Source code language: C++\n";
        // When a clang command is set, it is reported in place of the C++ compiler command.
        if (!settings.clangCompiler.empty()) {
            text += "C++ compiler command name: " + settings.clangCompiler + "\n";
        } else if (!settings.cppCompiler.empty()) {
            text += "C++ compiler command name: " + settings.cppCompiler + "\n";
        }
        break;
    default:
        break;
    }

    appendList(text,
               "List of system and built in compiler include paths: ", settings.systemIncludePaths);
    appendList(text, "List of pre include paths: ", settings.preIncludeFiles);
    appendList(text, "List of include paths: ", settings.includePaths);
    appendList(text, "List of defined macros: ", settings.defines);
    appendList(text, "List of undefined macros: ", settings.undefines);
    if (!settings.predefinedMacroFile.empty()) {
        text += "Predefined macro file: " + settings.predefinedMacroFile + "\n";
    }
    return text;
}

int writeCompilerInfo()
{
    return writeWholeFile(getTempDirectory() + "/compiler_info.txt", buildCompilerInfoText()) ? 0
                                                                                              : -1;
}
