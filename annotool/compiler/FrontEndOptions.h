// The compile-environment lines of the front-end tools' argument files, the PATH set-up lines of
// the Windows shell environments, and the Cygwin bitness check.
#ifndef GOALCOV_ANNOTOOL_COMPILER_FRONTENDOPTIONS_H
#define GOALCOV_ANNOTOOL_COMPILER_FRONTENDOPTIONS_H

#include <string>

// The compile environment's lines at the head of every front-end tool's argument file, one token
// a line: the diagnostic settings of the compiler kind, the front-end base folder and the parser
// options; the system include folders, pre-include files and include folders; the definitions and
// undefines.
std::string frontEndOptionLines();

// Set the Cygwin or MinGW PATH line from an install_bin_path value: a folder becomes
// "PATH=" + folder + ";%PATH%", a complete PATH assignment is kept as it is. 1 when the line was
// set; 0 when the value assigns another variable (the line keeps its old content).
int buildCygwinPathLine(const std::string& value);
int buildMinGWPathLine(const std::string& value);
// Sets the MSYS PATH line to "PATH=" + value + ";%PATH%"; never refuses.
void buildMsysPathLine(const std::string& value);

// Bitness of the Cygwin installation: -1 outside Cygwin or when it cannot be found out, 0 when it
// is known (given by the options file, or detected and stored).
int detectCygwinBitness();

#endif
