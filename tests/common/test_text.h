// Texts handed out by the C libraries under test.
#ifndef GOALCOV_TESTS_COMMON_TEST_TEXT_H
#define GOALCOV_TESTS_COMMON_TEST_TEXT_H

#include <cstdlib>
#include <string>

namespace testsupport {

// Takes a malloc'd string, frees it and returns its text; null becomes ifNull, a text no
// library result is expected to be.
inline std::string take(char* text, const char* ifNull = "<null>")
{
    std::string result = text != nullptr ? text : ifNull;
    std::free(text);
    return result;
}

} // namespace testsupport

#endif
