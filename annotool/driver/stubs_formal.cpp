// Temporary stand-ins until the -zft mode lands; delete this file then.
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
