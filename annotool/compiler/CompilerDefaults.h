// The compiler's built-in include folders and macros together with those of the compile command,
// gathered for the front-end tools; the option strings of the probe and target-configuration
// compiles; the filters of the macros that the front end defines itself.
#ifndef GOALCOV_ANNOTOOL_COMPILER_COMPILERDEFAULTS_H
#define GOALCOV_ANNOTOOL_COMPILER_COMPILERDEFAULTS_H

#include <string>

// Appends, in this order: built-in include folders, the base folder and the command line's
// include folders, the command line's definitions and undefines, the MSVC run-time macros and the
// built-in macros. 0 on success; -1 after a failed probe (its messages printed), leaving what the
// earlier steps appended.
int collectCompilerDefaults();

// True when a "name value" macro line names a macro that the front end defines itself.
bool isFrontEndOwnMacro(const std::string& line);
// The same for a clang-based compiler, which also leaves __VERSION__ to the front end.
bool isFrontEndOwnMacroClang(const std::string& line);

// " opt1 opt2 ... " from probeOptions then probeCompilerOptions; "" when both are empty.
std::string buildProbeOptionString();
// " -I targetconf_h_files" then " opt" for every target-configuration compile and compiler
// option, then one blank.
std::string buildTargetConfigOptionString();

#endif
