// What the end-to-end tests of -merge share: a program folder with stand-ins for the report
// programs, and a merge run over report folders.
#ifndef GOALCOV_TESTS_ANNOTOOL_MERGE_SUPPORT_MERGE_H
#define GOALCOV_TESTS_ANNOTOOL_MERGE_SUPPORT_MERGE_H

#include "test_process.h"

#include <string>
#include <vector>

namespace mergetest {

// Makes folder the program folder of a merge: annotool itself, a reportgen and a srchtml that
// write an empty report, and an English style sheet.
void makeMergeTools(const std::string& folder);

// Runs the annotool of tools with base folder base (made when missing) over the report folders,
// listed as File entries in that order.
testsupport::ProcessResult runMerge(const std::string& tools, const std::string& base,
                                    const std::vector<std::string>& folders);

} // namespace mergetest

#endif
