// Probes of the embedded compilers (DIAB, ARM Keil and IAR, GHS), called by the compiler defaults
// collection. Each returns false after its message when the compiler could not be probed.
#ifndef ANNOTOOL_EMBEDDED_PROBES_H
#define ANNOTOOL_EMBEDDED_PROBES_H

bool probeDiabIncludePaths();
bool probeDiabMacros();
bool addArmIncludePath();
bool probeArmMacros();
bool probeGhsMacrosAndIncludes();

#endif
