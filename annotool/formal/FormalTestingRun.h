// The zftci run of a -zft request below its entry point runFormalTestingInstrumenter: the
// argument file and call script, each built by a function of its values alone.
#ifndef GOALCOV_ANNOTOOL_FORMAL_FORMALTESTINGRUN_H
#define GOALCOV_ANNOTOOL_FORMAL_FORMALTESTINGRUN_H

#include <string>

#include "ToolScripts.h"

// The instrumented copy that zftci writes beside S: S + ".anno.c", or S + ".anno.cpp" for C++.
std::string instrumentedFilePath();

// What zftci_options.txt is built from. Each value is a line of its own, written as it is.
struct ZftciArgumentValues
{
    std::string frontEndOptionLines; // frontEndOptionLines
    std::string functionListPath;
    std::string targetConfigFile;
    std::string structName;          // left out when empty, like the two below
    std::string instrumentationMode; // written as the option "--" + mode
    std::string modelName;
    std::string instrumentedFile;
    std::string sourceFile;
};

// The text of zftci_options.txt.
std::string buildZftciArgumentText(const ZftciArgumentValues& values);
// The values of the current run.
ZftciArgumentValues currentZftciArgumentValues();
// The values of call_zftci.sh (see buildToolCallScript) for the current run.
ToolCallScriptValues currentZftciCallScriptValues();

#endif
