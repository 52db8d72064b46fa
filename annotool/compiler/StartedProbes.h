// The probes of a GNU compiler under Linux run side by side: a unit that has to probe waits for
// the slowest probe only, not for all of them one after the other.
#ifndef GOALCOV_ANNOTOOL_COMPILER_STARTEDPROBES_H
#define GOALCOV_ANNOTOOL_COMPILER_STARTEDPROBES_H

#include <string>

// Starts, before collectCompilerDefaults, the probes it and the target-configuration build will
// run with the current settings (see startGnuIncludeProbe, startGnuMacroTable and
// startTargetConfiguration); each is waited for at its own turn, which prints what it printed and
// reports its failure as without the start. Starts nothing for another compiler kind or
// environment. buildsTargetConfiguration: the caller builds the target configuration from
// sourceFolder into configFile after collectCompilerDefaults.
class StartedGnuProbes
{
public:
    StartedGnuProbes(bool buildsTargetConfiguration, const std::string& sourceFolder,
                     const std::string& configFile);
    // Waits for every started probe whose turn never came (an earlier failure ended the run)
    // and drops its output, so that none is still writing into the temp folder afterwards.
    ~StartedGnuProbes();
    StartedGnuProbes(const StartedGnuProbes&) = delete;
    StartedGnuProbes& operator=(const StartedGnuProbes&) = delete;
};

#endif
