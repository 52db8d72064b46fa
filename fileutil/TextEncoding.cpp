// Text conversions of the Windows build: values arrive in the ANSI code page, libxml2 wants UTF-8.
#include "TextEncoding.h"

#ifdef _WIN32
#include <windows.h>

bool ansiToUtf8(const char* text, std::string& utf8)
{
    // The thread's code page, so that a caller that set one for its thread is taken at its word.
    const int wideLength = MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, nullptr, 0);
    if (wideLength <= 0) {
        return false;
    }
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    if (MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, &wide[0], wideLength) != wideLength) {
        return false;
    }
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return false;
    }
    std::string converted(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &converted[0], length, nullptr,
                            nullptr) != length) {
        return false;
    }
    converted.resize(static_cast<size_t>(length) - 1); // the terminating zero
    utf8.swap(converted);
    return true;
}
#endif
