#include "StartedProbes.h"

#include "CompileSettings.h"
#include "GnuProbing.h"
#include "RunSettings.h"
#include "TargetConfigBuild.h"

StartedGnuProbes::StartedGnuProbes(bool buildsTargetConfiguration, const std::string& sourceFolder,
                                   const std::string& configFile)
{
    // Elsewhere the scripts depend on environment tools whose side effects are not known here.
    if (getCompilerKind() != COMPILER_GNU || getCompileEnvironment() != ENVIRONMENT_LINUX ||
        isVxWorks653()) {
        return;
    }
    // In the order of their turns, as collectCompilerDefaults and the caller decide them.
    if (getAutoCompilerIncludePaths()) {
        startGnuIncludeProbe();
    }
    if (getPredefinedMacroFile().empty()) {
        startGnuMacroTable();
    }
    if (buildsTargetConfiguration) {
        startTargetConfiguration(sourceFolder, configFile);
    }
}

StartedGnuProbes::~StartedGnuProbes()
{
    dropStartedGnuProbes();
    dropStartedTargetConfiguration();
}
