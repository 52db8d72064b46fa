// Recording stand-ins for the mode modules, so main's roads can be driven step by step.
#ifndef GOALCOV_TESTS_ANNOTOOL_DRIVER_FAKE_MODES_H
#define GOALCOV_TESTS_ANNOTOOL_DRIVER_FAKE_MODES_H

#include <map>
#include <string>
#include <vector>

// Result each fake returns, by function name; a name not listed returns 0 (1 for the readers
// whose "go on" value is 1: readMergeOptions, writeMergedData).
extern std::map<std::string, int> fakeResults;
// Every fake call in order; the script writers and generateTargetConfiguration add their flag.
extern std::vector<std::string> fakeCalls;

void resetFakes();

#endif
