// The state that the operations of the -codecov module share during one run, and the module's
// operations below the entry points of ModeEntryPoints.h (called by the settings reader and
// reachable from tests).
#ifndef GOALCOV_ANNOTOOL_PIPELINE_ANNOTATIONCONTEXT_H
#define GOALCOV_ANNOTOOL_PIPELINE_ANNOTATIONCONTEXT_H

#include <cstdint>
#include <set>
#include <string>

#include <libxml/tree.h>

struct AnnotationContext {
    std::string unitId;
    std::string workFolder;
    std::string secondFileName;
    std::string evaluationFunctionName;
    std::string settingsFilePath;
    std::string optionsFilePath;
    std::string codeGenerationPath;
    std::string commentsPath;
    std::string notInstrumentedInfoPath;
    std::string mappingPath;
    std::string annoInfoPath;
    std::string anaDbDescPath;
    std::string srcscanOutputPath;
    std::string codeBuildPath;
    std::string annotatedCodePath;
    std::string gdInfoPath;
    std::string modelAnalysisPath;
    std::string tlFunctionsPath;
    std::string firstGoalNumber = "1";
    std::string nextTestCaseUid = "0";
    xmlDocPtr settingsDocument = nullptr;
    xmlDocPtr optionsDocument = nullptr;
    xmlDocPtr globalAnnoInfoDocument = nullptr;
    std::int32_t nextSubsystemNumber = 0;
    // Set once goalgen has been started on S: a failure from then on puts S.bak back over S.
    bool sourceReplaced = false;
    // readPreviousUnitsInfo took the counter from the summary of GlobalAnnoInfo.xml, unparsed.
    bool globalAnnoInfoIndexed = false;
    // The global annotation held this unit from an earlier run and got its new items instead; the
    // databank merge then keeps only items and subsystems of annotatedUids.
    bool replacingUnit = false;
    std::set<std::string> annotatedUids;
};

// The process's one record.
AnnotationContext& annotationContext();

// Parses settingsFilePath into settingsDocument. 0, or -1 after "Failed to read data from file".
int readAnnotationSettingsFile();

// Applies the settings file's own elements (language, environment, info file, dump function,
// scripts' folder); -1 after a rejected install_bin_path.
int applySettingsElements();
// A Cygwin or MinGW Environment element's install_bin_path (the PATH line), cppcompiler and
// ccompiler. False, with the compiler commands left alone, when the PATH value is refused.
bool applyGnuShellCommands(xmlNodePtr element, bool cygwin);
// Sets the default C or C++ command of the compiler kind for the unit's language when empty.
void setDefaultCompilerCommands();

// Finds and parses the options file named by document's first OptionsFile element.
// 1 when done (also without options file), -1 when it opens but does not parse (message printed).
int readOptionsFile(xmlDocPtr document);
// Applies optionsDocument to the compile and run settings: 0 without document, 1 when applied,
// -1 after a message (bad PATH value, unknown compiler name); earlier elements keep their effect.
int readCompileOptions();

// Finds the file-list entry of the source file: 1 applied (W created), 0 not to be annotated,
// -1 on failure (message printed, except for an entry without any path attribute).
int selectTranslationUnit();

// Makes runs in one base folder (units annotated, merges, -zft runs) wait for each other: an
// exclusive lock on D/annotool.lock, held until the process ends; then puts back a global file
// whose in-place append a stopped run left half-written. 0, or -1 after a message.
int lockTempFolder();

// Puts S.bak back over S after a failure once goalgen has run on S; a no-op otherwise.
void restoreSourceAfterFailure();

#endif
