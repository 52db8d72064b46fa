// The choice of the translation unit in the settings' file lists.
#ifndef GOALCOV_ANNOTOOL_PIPELINE_UNITSELECTION_H
#define GOALCOV_ANNOTOOL_PIPELINE_UNITSELECTION_H

// Finds the file-list entry of the source file: 1 applied (W created), 0 not to be annotated,
// -1 on failure (message printed, except for an entry without any path attribute).
int selectTranslationUnit();

// Refuses a unit id that the global annotation already holds for another source file, whose data
// this unit's would replace: -1 after the message, 0 otherwise. Under the temp folder's lock,
// before anything is written.
int refuseUnitIdOfOtherSource();

#endif
