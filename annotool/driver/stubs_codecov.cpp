// Temporary stand-ins until the -codecov pipeline lands; delete this file then.
#include "ModeEntryPoints.h"

#include <cstdio>

int parseCodeCoverageArguments() { return 0; }

// Prints its notice and returns -1. runCodeCoverage therefore stops at its first check, and none
// of the steps after it are reached.
int readAnnotationSettings()
{
    std::fprintf(stderr, "Code coverage annotation is not available yet.\n");
    std::fflush(stderr);
    return -1;
}

// Each of these returns -1, which runCodeCoverage treats as a failed step.
int readPreviousUnitsInfo() { return -1; }
int writeCodeGeneration() { return -1; }
int writeMapping() { return -1; }
int writeMetaInfos() { return -1; }
int runSrcscan() { return -1; }
int runSrcweave() { return -1; }
int runSrcmap() { return -1; }
int buildModelAnalysis() { return -1; }
int mergeNotInstrumentedInfo() { return -1; }
int runGoalDefinition() { return -1; }
int mergeAnalysisDatabank() { return -1; }
void freeAnnotationDocuments() {}
