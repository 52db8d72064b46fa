// The -zft mode: one C or C++ file is handed to the formal-testing instrumenter zftci, whose
// instrumented copy then takes the file's place. The entry points that main and exitCleanup call
// are declared in ModeEntryPoints.h; what lies below them is here, reachable from the tests.
#ifndef GOALCOV_ANNOTOOL_FORMAL_FORMALTESTING_H
#define GOALCOV_ANNOTOOL_FORMAL_FORMALTESTING_H

#include <string>

#include "FileUtil.h"
#include "ModeEntryPoints.h"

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

// Looks S up in the settings' file lists. 1 when an entry matches (its attributes are taken), 0
// when none does, -1 when an entry without absolute_path and relative_path comes first.
int findSourceInFileList();

// Creates D, sets workFolder and creates it. 1, or -1 after "Failed to create folder for
// temporary files <folder>".
int prepareFormalTestingFolders();

// The instrumented copy that zftci writes beside S: S + ".anno.c", or S + ".anno.cpp" for C++.
std::string instrumentedFilePath();

// The text of zftci_options.txt and of call_zftci.sh for the current settings.
std::string buildZftciArgumentText();
std::string buildZftciCallScript();

#endif
