// Write access to the command-line part of the run settings, for parseCommandLine and
// exitCleanup only; every other module reads it through RunSettings.h.
#ifndef GOALCOV_ANNOTOOL_DRIVER_RUNSETTINGSSTORE_H
#define GOALCOV_ANNOTOOL_DRIVER_RUNSETTINGSSTORE_H

#include "RunSettings.h"

void storeArgumentCount(int count);
// The store adopts the arrays (malloc'ed strings and array, null-terminated).
void storeArgumentVector(char** vector);
void storeEnvironmentVector(char** vector);
void storeRunMode(RunMode mode);
void storeProgramDirectory(const std::string& folder);
void storeBaseDirectory(const std::string& folder);
void storeTempDirectory(const std::string& folder);

// Frees both copies and forgets them; a second call finds nothing.
void releaseCommandLineCopies();

#endif
