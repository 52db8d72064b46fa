// compiler_info.txt: a readable record of the compile environment of the last annotated unit.
#ifndef GOALCOV_ANNOTOOL_COMPILER_COMPILERINFO_H
#define GOALCOV_ANNOTOOL_COMPILER_COMPILERINFO_H

#include <string>

// The full text of compiler_info.txt for the current run and compile settings.
std::string buildCompilerInfoText();

// Writes the text to the temp folder + "/compiler_info.txt". 0 on success; -1 after
// "Failed to write file <path>" when the file cannot be opened. Write errors are not reported.
int writeCompilerInfo();

#endif
