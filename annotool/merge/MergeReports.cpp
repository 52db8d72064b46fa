// The -merge mode: not built yet; these entry points say so.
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
