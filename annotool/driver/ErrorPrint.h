// annotool's one way to print a failure: the message on standard error, flushed at once so it
// stays in order with what child processes print. Both return -1, annotool's failure result.
#ifndef GOALCOV_ANNOTOOL_ERRORPRINT_H
#define GOALCOV_ANNOTOOL_ERRORPRINT_H

#include <string>

// "<text>\n".
int printError(const std::string& text);
// "<message><path>\n", for the messages that end with the path they are about.
int printErrorWithPath(const char* message, const std::string& path);

#endif
