// The merge of report folders on the stream road: each folder's files are read once as streams
// into what the merge needs, and the merged documents are kept as the text their save writes.
// Whatever this road is not sure to merge exactly as the tree road does (a document type, an
// entity, text or comments where elements are copied, a layout the tree road extends in its own
// way, a file that does not parse) leaves the whole merge to the tree road.
#ifndef GOALCOV_ANNOTOOL_MERGE_STREAMMERGE_H
#define GOALCOV_ANNOTOOL_MERGE_STREAMMERGE_H

#include <set>
#include <string>
#include <vector>

// The result of mergeFolderStreams when the tree road is to take the merge from the start.
constexpr int kTakeTreeRoad = -100;

// Merges every report folder of the merge context in order, as mergeReportFolder does one by one:
// 0 to 3 as mergeCoverageReports, -1 failure, or kTakeTreeRoad. The messages of the merge go to
// messages, in order, to be printed unless the tree road takes the merge.
int mergeFolderStreams(std::vector<std::string>& messages);

// Appends NotMatchingSources with the names to the merged not-annotated entities' root.
void appendStreamedNotMatchingSources(const std::set<std::string>& names);

#endif
