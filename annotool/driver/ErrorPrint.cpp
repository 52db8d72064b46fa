/*
 * Prints failures in three layouts on standard error, flushing each at once, and returns -1 so a
 * caller can report and fail in one statement.
 */
#include "ErrorPrint.h"

#include <cstdio>

int printError(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    return -1;
}

int printErrorWithPath(const char* message, const std::string& path)
{
    std::fprintf(stderr, "%s%s\n", message, path.c_str());
    std::fflush(stderr);
    return -1;
}

int printErrorAfterEmptyLine(const std::string& text)
{
    std::fprintf(stderr, "\n%s\n", text.c_str());
    std::fflush(stderr);
    return -1;
}
