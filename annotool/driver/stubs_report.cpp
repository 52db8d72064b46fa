// Temporary stand-ins until the report module lands; delete this file then.
#include "ModeEntryPoints.h"

#include <cstdio>

int setReportPaths() { return 0; }

static int reportScriptsUnavailable()
{
    std::fprintf(stderr, "Report scripts are not available yet.\n");
    std::fflush(stderr);
    return -1;
}

int writeCoverageReportScript(bool) { return reportScriptsUnavailable(); }
int writeSourceHtmlScript(bool) { return reportScriptsUnavailable(); }
int writeHtmlReportScript(bool) { return reportScriptsUnavailable(); }
void releaseReportModule() {}
