// The -zft mode: not built yet; these entry points say so.
#include "ModeEntryPoints.h"

#include <cstdio>

int parseFormalTestingArguments() { return 0; }

int readFormalTestingSettings()
{
    std::fprintf(stderr, "Formal testing annotation is not available yet.\n");
    std::fflush(stderr);
    return -1;
}

int runFormalTestingInstrumenter() { return -1; }
void freeFormalTestingSettings() {}
