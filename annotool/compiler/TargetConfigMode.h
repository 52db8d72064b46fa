// The -gentargetconfig and -gentargetconfigkivra modes: a small settings file describes the
// compile environment, and the probe program of the target-configuration build writes
// targetconfig.xml into the temp folder. The entry points are declared in ModeEntryPoints.h.
#ifndef GOALCOV_ANNOTOOL_COMPILER_TARGETCONFIGMODE_H
#define GOALCOV_ANNOTOOL_COMPILER_TARGETCONFIGMODE_H

#include <string>

#include "ModeEntryPoints.h"

// Creates the temp folder. 1 on success; -1 after "Failed to create folder for temporary files ".
int createTempFolder();

// The normalised settings file path of the run ("" before parseTargetConfigArguments).
std::string getTargetConfigSettingsPath();

#endif
