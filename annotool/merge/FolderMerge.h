// The merge of report folders on the tree road, one folder at a time.
#ifndef GOALCOV_ANNOTOOL_MERGE_FOLDERMERGE_H
#define GOALCOV_ANNOTOOL_MERGE_FOLDERMERGE_H

#include <string>

// Merges one report folder: -1 failure (message printed), 1 skipped, 0 merged, 2 merged with
// mismatched sources so far.
int mergeReportFolder(const std::string& folder);

#endif
