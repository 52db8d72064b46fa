/*
 * Helpers that every compiler probe shares: pieces of a probe script's text, writing that script
 * and running it, and two ways of reading the compiler's output back line by line. readProbeLines
 * streams the file through a fixed buffer, while probeOutputHasLine reads it whole and stops at
 * the first line that passes its test.
 */
#include "ProbeScripts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ErrorPrint.h"
#include "FileUtil.h"

std::string windRiverPrefix(const std::string& wrenvPath, const std::string& package)
{
    return wrenvPath + " -p " + shellWordWhereNeeded(package) + " ";
}

std::string probeEnvironmentLines(CompileEnvironment environment, const std::string& cygwinLine,
                                  const std::string& mingwLine, const std::string& msysLine)
{
    if (environment == ENVIRONMENT_CYGWIN) {
        return cygwinLine + "\n";
    }
    if (environment == ENVIRONMENT_MINGW) {
        std::string lines = mingwLine + "\n";
        if (!msysLine.empty()) {
            lines += msysLine + "\n";
        }
        return lines;
    }
    return "";
}

bool writeAndRunProbeScript(const std::string& path, const std::string& text)
{
    if (!writeWholeFile(path, text)) {
        return false;
    }
    if (runScript(path) != 0) {
        printErrorWithPath("Failed to invoke file ", path);
        return false;
    }
    return true;
}

bool readProbeLines(const std::string& path, const std::function<void(std::string&)>& take)
{
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    char buffer[500];
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        // The carriage return is cut first, so "abc\r\n" becomes "abc", and a line holding a lone
        // "\r" in its middle loses everything after it.
        buffer[std::strcspn(buffer, "\r")] = '\0';
        buffer[std::strcspn(buffer, "\n")] = '\0';
        std::string line = buffer;
        take(line);
    }
    std::fclose(file);
    return true;
}

bool probeOutputHasLine(const std::string& path,
                        const std::function<bool(const std::string&)>& test)
{
    // A file that cannot be read holds no line; one cut by a read error, the lines read.
    std::string text;
    readWholeFile(path, text);
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        // find returns npos when the line has no carriage return, and min turns that into the
        // line's own size, so nothing is erased.
        line.erase(std::min(line.find('\r'), line.size()));
        if (test(line)) {
            return true;
        }
        // Past the last line feed, start goes beyond the text and the loop ends, so a trailing
        // line feed adds no empty last line.
        start = end + 1;
    }
    return false;
}

std::string macroLineAsDefine(const std::string& line)
{
    std::string define = line;
    const std::size_t blank = define.find(' ');
    if (blank != std::string::npos && blank >= 2 && define[blank - 1] != '\\') {
        define[blank] = '=';
    }
    return define;
}
