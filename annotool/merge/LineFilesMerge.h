// The test-case mapping and the coverage dump of the merge: the first folder's lines as they are,
// a later folder's renumbered and rewritten.
#ifndef GOALCOV_ANNOTOOL_MERGE_LINEFILESMERGE_H
#define GOALCOV_ANNOTOOL_MERGE_LINEFILESMERGE_H

#include "MergeContext.h"

#include <string>

void adoptFirstLineFiles(const std::string& infoPath, const std::string& coveragePath);
// 0, or -1 when a test case cannot be given a number (FolderMergeState::unnumbered says which).
int mergeLaterLineFiles(FolderMergeState& state, const std::string& infoPath,
                        const std::string& coveragePath);

#endif
