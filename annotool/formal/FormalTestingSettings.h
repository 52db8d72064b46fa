// The settings evaluation of a -zft run below its entry point readFormalTestingSettings.
#ifndef GOALCOV_ANNOTOOL_FORMAL_FORMALTESTINGSETTINGS_H
#define GOALCOV_ANNOTOOL_FORMAL_FORMALTESTINGSETTINGS_H

// Creates D, sets workFolder and creates it. 1, or -1 after "Failed to create folder for
// temporary files <folder>".
int prepareFormalTestingFolders();

#endif
