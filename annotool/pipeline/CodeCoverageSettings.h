// The settings file of the -codecov module: read, its own elements applied, the compiler commands
// defaulted; and the source put back after a failure.
#ifndef GOALCOV_ANNOTOOL_PIPELINE_CODECOVERAGESETTINGS_H
#define GOALCOV_ANNOTOOL_PIPELINE_CODECOVERAGESETTINGS_H

#include <libxml/tree.h>

// Parses settingsFilePath into settingsDocument. 0, or -1 after "Failed to read data from file".
int readAnnotationSettingsFile();

// Sets the paths of the unit's work files (annotated code, the tools' XML files, AnnoInfo.xml,
// AnaDBDesc.xml) inside workFolder.
void setWorkFilePaths();

// Applies the settings file's own elements (language, environment, info file, dump function,
// scripts' folder); -1 after a rejected install_bin_path.
int applySettingsElements();
// A Cygwin or MinGW Environment element's install_bin_path (the PATH line), cppcompiler and
// ccompiler. False, with the compiler commands left alone, when the PATH value is refused.
bool applyGnuShellCommands(xmlNodePtr element, bool cygwin);
// Sets the default C or C++ command of the compiler kind for the unit's language when empty.
void setDefaultCompilerCommands();

// Puts S.bak back over S after a failure once goalgen has run on S; a no-op otherwise.
void restoreSourceAfterFailure();

#endif
