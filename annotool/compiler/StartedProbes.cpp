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
    // The target configuration's compile and link take longest, and the unit waits for the
    // slowest probe: it starts first. The turns keep their order all the same.
    if (buildsTargetConfiguration) {
        startTargetConfiguration(sourceFolder, configFile);
    }
    if (getAutoCompilerIncludePaths()) {
        startGnuIncludeProbe();
    }
    if (getPredefinedMacroFile().empty()) {
        startGnuMacroTable();
    }
}

StartedGnuProbes::~StartedGnuProbes()
{
    dropStartedGnuProbes();
    dropStartedTargetConfiguration();
}
