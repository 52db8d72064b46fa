// The lookup of S in the FileList entries of the formal-testing settings.
#ifndef GOALCOV_ANNOTOOL_FORMAL_FORMALTESTINGFILELIST_H
#define GOALCOV_ANNOTOOL_FORMAL_FORMALTESTINGFILELIST_H

// Looks S up in the settings' file lists. 1 when an entry matches (its attributes are taken), 0
// when none does, -1 when an entry without absolute_path and relative_path comes first.
int findSourceInFileList();

#endif
