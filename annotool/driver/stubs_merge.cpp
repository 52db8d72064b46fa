// Temporary stand-ins until the -merge mode lands; delete this file then.
#include "ModeEntryPoints.h"

#include <cstdio>

int parseMergeArguments() { return 0; }

int readMergeOptions()
{
    std::fprintf(stderr, "Merging of code coverage reports is not available yet.\n");
    std::fflush(stderr);
    return -1;
}

int mergeCoverageReports() { return -1; }
int writeMergedData() { return -1; }
void freeMergedDocuments() {}
