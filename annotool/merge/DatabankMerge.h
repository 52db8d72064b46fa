// The analysis databank of the merge on the tree road: the first folder's documents become the
// merged ones, and a later folder's subsystems and items are matched, renumbered and appended.
#ifndef GOALCOV_ANNOTOOL_MERGE_DATABANKMERGE_H
#define GOALCOV_ANNOTOOL_MERGE_DATABANKMERGE_H

#include "MergeContext.h"

// Takes the three documents of the first folder.
void adoptFirstDatabank(XmlDocPtr databank, XmlDocPtr annoInfo, XmlDocPtr notInstrumented);
// Matches, renumbers and appends the folder's subsystems and items; changes databank in place.
// 0, or -1 when a subsystem, item, goal or goal variable cannot be given a number
// (FolderMergeState::unnumbered then says which).
int mergeLaterDatabank(FolderMergeState& state, xmlDocPtr databank);

#endif
