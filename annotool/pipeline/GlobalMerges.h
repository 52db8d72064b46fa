// The merges of the unit's results into the global files, and the goal definition run between
// them.
#ifndef GOALCOV_ANNOTOOL_PIPELINE_GLOBALMERGES_H
#define GOALCOV_ANNOTOOL_PIPELINE_GLOBALMERGES_H

#include <string>

// The text of call6_goaldef.sh for the current run.
std::string buildGoalDefinitionScript();

#endif
