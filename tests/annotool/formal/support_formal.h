// Shared helpers of the -zft tests: an in-process -zft command line, and program folders like the
// build's with single files replaced.
#ifndef GOALCOV_TESTS_ANNOTOOL_FORMAL_SUPPORT_FORMAL_H
#define GOALCOV_TESTS_ANNOTOOL_FORMAL_SUPPORT_FORMAL_H

#include <map>
#include <string>
#include <vector>

namespace testing_formal {

// parseCommandLine over "<program> <base> -zft <rest...>"; its result.
int parseZftLine(const std::string& program, const std::string& base,
                 const std::vector<std::string>& rest);

// Fills folder with links to every entry of the build's program folder, except the names given,
// which become files with the given text (made executable). A name with "/" replaces a file in a
// linked subfolder: that subfolder is then copied as links, one level at a time.
void makeProgramFolder(const std::string& folder,
                       const std::map<std::string, std::string>& replaced);

} // namespace testing_formal

#endif
