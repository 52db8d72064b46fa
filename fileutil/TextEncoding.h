// Text conversions of the Windows build.
#ifndef GOALCOV_FILEUTIL_TEXTENCODING_H
#define GOALCOV_FILEUTIL_TEXTENCODING_H

#include <string>

#ifdef _WIN32
// text, read in the thread's ANSI code page, as UTF-8 in utf8. False when it cannot be converted.
bool ansiToUtf8(const char* text, std::string& utf8);
#endif

#endif
