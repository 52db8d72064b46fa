// The -zft mode: one C or C++ file is handed to the formal-testing instrumenter zftci, whose
// instrumented copy then takes the file's place. The entry points that main and exitCleanup call
// are declared in ModeEntryPoints.h; the state they share is here, set up by the command line
// reading (FormalTestingArguments.cpp).
#ifndef GOALCOV_ANNOTOOL_FORMAL_FORMALTESTINGCONTEXT_H
#define GOALCOV_ANNOTOOL_FORMAL_FORMALTESTINGCONTEXT_H

#include <string>

#include "FileUtil.h"

// The state of the one -zft run of the process.
struct FormalTestingContext
{
    std::string settingsPath;
    std::string functionListPath; // never opened here, handed on to zftci
    XmlDocPtr settingsDocument;   // freed by freeFormalTestingSettings
    std::string structName;       // C files only
    std::string instrumentationMode;
    std::string entryId;
    std::string modelName;
    std::string workFolder; // D + "/" + entryId + modelName, normalised
};

// The process's one record.
FormalTestingContext& formalTestingContext();

#endif
