// What every compiler probe shares: the pieces of its script text, writing and running the script,
// and reading back what the compiler printed.
#ifndef GOALCOV_ANNOTOOL_COMPILER_PROBESCRIPTS_H
#define GOALCOV_ANNOTOOL_COMPILER_PROBESCRIPTS_H

#include <functional>
#include <string>

#include "RunSettings.h"

// The Wind River environment tool path + " -p " + package + " ": the command behind it runs inside
// the Wind River environment of that package. The tool path is a command and stays as given; the
// package is one word (quoted where needed).
std::string windRiverPrefix(const std::string& wrenvPath, const std::string& package);

// The PATH lines a probe script starts with: the Cygwin line under Cygwin, the MinGW line and a
// non-empty MSYS line under MinGW, nothing elsewhere. Each line is written as stored.
std::string probeEnvironmentLines(CompileEnvironment environment, const std::string& cygwinLine,
                                  const std::string& mingwLine, const std::string& msysLine);

// Writes the script exactly as built and runs it. False after "Failed to write file <path>" or
// "Failed to invoke file <path>" (also when the script ends with a non-zero status).
bool writeAndRunProbeScript(const std::string& path, const std::string& text);

// Hands every line of a probe's output file to take, read 499 characters at a time (a longer line
// arrives in pieces) and cut at its first carriage return, then at its first line feed. False,
// with nothing read, when the file cannot be opened.
bool readProbeLines(const std::string& path, const std::function<void(std::string&)>& take);

// True when some whole line of the file (cut at its carriage return) satisfies test; false when
// none does or the file cannot be opened. Tells whether the compiler ran at all, where the
// script's status is that of a filter behind it.
bool probeOutputHasLine(const std::string& path,
                        const std::function<bool(const std::string&)>& test);

// A listed macro "name value" as a definition: the first blank becomes "=" when the name before it
// has at least two characters and does not end in a backslash; otherwise the line is unchanged.
std::string macroLineAsDefine(const std::string& line);

#endif
