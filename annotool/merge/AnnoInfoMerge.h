// The annotation info, the report copies and the not-annotated entities of the merge on the tree
// road. folderTemp is F/tmp. The report copies are recorded here and copied into D with the merged
// files (MergedOutput.cpp); one whose source is missing is reported by the copy and left out.
#ifndef GOALCOV_ANNOTOOL_MERGE_ANNOINFOMERGE_H
#define GOALCOV_ANNOTOOL_MERGE_ANNOINFOMERGE_H

#include "MergeContext.h"

#include <string>
#include <vector>

void adoptFirstReportFiles(const std::string& folderTemp);
void mergeLaterAnnoInfo(FolderMergeState& state, xmlDocPtr annoInfo, const std::string& folderTemp);
void mergeLaterNotInstrumented(xmlDocPtr notInstrumented);

// Records the report copies that the Position srcFile values of an Info of source base (in
// document order) name, for copying from folderTemp into D, and the first one as the copy of the
// source. A name that would leave either folder is not copied: its message goes to messages.
void recordReportCopies(const std::vector<std::string>& positions, const std::string& base,
                        const std::string& folderTemp, std::vector<std::string>& messages);

#endif
