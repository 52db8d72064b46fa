// annotool's one way to print a failure: the message on standard error, flushed at once so it
// stays in order with what child processes print. All return -1, annotool's failure result.
#ifndef GOALCOV_ANNOTOOL_DRIVER_ERRORPRINT_H
#define GOALCOV_ANNOTOOL_DRIVER_ERRORPRINT_H

#include <string>

// "<text>\n".
int printError(const std::string& text);
// "<message><path>\n", for the messages that end with the path they are about.
int printErrorWithPath(const char* message, const std::string& path);
// "\n<text>\n": a mode's closing line after the messages of its steps.
int printErrorAfterEmptyLine(const std::string& text);

#endif
