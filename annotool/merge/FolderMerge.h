// The merge of report folders: one folder's merge on the tree road, and the copies into D once
// every folder is merged.
#ifndef GOALCOV_ANNOTOOL_MERGE_FOLDERMERGE_H
#define GOALCOV_ANNOTOOL_MERGE_FOLDERMERGE_H

#include <string>

// Merges one report folder: -1 failure (message printed), 1 skipped, 0 merged, 2 merged with
// mismatched sources so far.
int mergeReportFolder(const std::string& folder);

// Copies the first folder's meta information and the recorded report copies into D, once every
// folder is merged. 0, or -1 after a message when the meta information cannot be copied.
int copyMergedInputs();

#endif
