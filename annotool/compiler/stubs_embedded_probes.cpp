// Temporary: the DIAB, ARM and GHS probes are not available in this build yet. Each reports that
// and fails, so a run with such a compiler stops with the collection's message. Delete this file
// when the real probes land.
#include "EmbeddedProbes.h"

#include <cstdio>

namespace {

bool notAvailable(const char* compiler)
{
    std::fprintf(stderr, "Probing of the %s compiler is not available in this build.\n", compiler);
    std::fflush(stderr);
    return false;
}

} // namespace

bool probeDiabIncludePaths()
{
    return notAvailable("DIAB");
}

bool probeDiabMacros()
{
    return notAvailable("DIAB");
}

bool addArmIncludePath()
{
    return notAvailable("ARM");
}

bool probeArmMacros()
{
    return notAvailable("ARM");
}

bool probeGhsMacrosAndIncludes()
{
    return notAvailable("GHS");
}
