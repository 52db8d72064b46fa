// The steps of the merge of report folders, called by mergeReportFolder for the first folder
// (adopt...) and for every later one (mergeLater...). What cannot be copied is reported by the
// copy and left out; a later folder's step fails only when a number cannot be given (-1, with
// FolderMergeState::unnumbered saying what was left without one).
#ifndef GOALCOV_ANNOTOOL_MERGE_MERGESTEPS_H
#define GOALCOV_ANNOTOOL_MERGE_MERGESTEPS_H

#include "MergeContext.h"

#include <string>

// Analysis databank. adoptFirstDatabank takes the three documents of the first folder.
void adoptFirstDatabank(XmlDocPtr databank, XmlDocPtr annoInfo, XmlDocPtr notInstrumented);
// Matches, renumbers and appends the folder's subsystems and items; changes databank in place.
// 0, or -1 when a subsystem, item, goal or goal variable cannot be given a number.
int mergeLaterDatabank(FolderMergeState& state, xmlDocPtr databank);

// Annotation info, report copies and not-annotated entities. folderTemp is F/tmp. The report
// copies are recorded here and copied by copyMergedInputs.
void adoptFirstReportFiles(const std::string& folderTemp);
void mergeLaterAnnoInfo(FolderMergeState& state, xmlDocPtr annoInfo, const std::string& folderTemp);
void mergeLaterNotInstrumented(xmlDocPtr notInstrumented);

// Test-case mapping and coverage dump.
void adoptFirstLineFiles(const std::string& infoPath, const std::string& coveragePath);
// 0, or -1 when a test case cannot be given a number.
int mergeLaterLineFiles(FolderMergeState& state, const std::string& infoPath,
                        const std::string& coveragePath);

// Copies the first folder's meta information and the recorded report copies into D, once every
// folder is merged. 0, or -1 after a message when the meta information cannot be copied.
int copyMergedInputs();

// Merges one report folder: -1 failure (message printed), 1 skipped, 0 merged, 2 merged with
// mismatched sources so far.
int mergeReportFolder(const std::string& folder);

// Replaces the merged data kept in D/covreports/DataFiles as a whole: the new set is written
// beside it and swapped in. 1, or -1 after the messages when the new set could not be written
// whole (the earlier set then stays).
int keepMergedData();

// Finishes or drops a replacement of the kept data that a stopped merge left, so that
// D/covreports/DataFiles holds one whole set. 0, or -1 after a message.
int recoverKeptData();

// The report language for the command line's language word ("ENU" for unknown words).
std::string reportLanguageFor(const std::string& word);

#endif
