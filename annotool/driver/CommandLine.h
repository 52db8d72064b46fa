// annotool's command line and its exit clean-up.
#ifndef GOALCOV_ANNOTOOL_DRIVER_COMMANDLINE_H
#define GOALCOV_ANNOTOOL_DRIVER_COMMANDLINE_H

#include <string>

// Copies the command line and the environment (may be null) into the run settings, derives the
// program, base and temp folders and the run mode, and calls the mode's argument parser.
// -1 for a command-line error (prints nothing itself; a mode's parser may), else 0.
// With fewer than three words nothing is stored.
int parseCommandLine(int argc, char** argv, char** envp);

// Frees the command-line and environment copies, releases every mode module's documents and
// flushes all C streams. Safe to call more than once; standard output and error stay usable.
void exitCleanup();

// path made absolute against the current folder, as B is; an absolute or drive path stays as it
// is. Scripts that change folder first then read the same file as annotool.
std::string absolutePath(const std::string& path);

#endif
