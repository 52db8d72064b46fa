// The state that the operations of the -codecov module share during one run. The operations below
// the entry points of ModeEntryPoints.h are declared in the headers of the files that define them.
#ifndef GOALCOV_ANNOTOOL_PIPELINE_ANNOTATIONCONTEXT_H
#define GOALCOV_ANNOTOOL_PIPELINE_ANNOTATIONCONTEXT_H

#include <cstdint>
#include <set>
#include <string>

#include "FileUtil.h"

struct AnnotationContext
{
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
    // Freed by freeAnnotationDocuments at the end of the run.
    XmlDocPtr settingsDocument;
    XmlDocPtr optionsDocument;
    XmlDocPtr globalAnnoInfoDocument;
    std::int32_t nextSubsystemNumber = 0;
    // Set once goalgen has been started on S: a failure from then on puts S.bak back over S.
    bool sourceReplaced = false;
    // readPreviousUnitsInfo took the counter from the summary of GlobalAnnoInfo.xml, unparsed.
    bool globalAnnoInfoIndexed = false;
    // The global annotation held this unit from an earlier run and got its new items instead; the
    // databank merge then keeps only items and subsystems of annotatedUids (found from the global
    // annotation when the merge replaced the unit in place and annotatedUidsKnown is false).
    bool replacingUnit = false;
    bool annotatedUidsKnown = false;
    std::set<std::string> annotatedUids;
};

// The process's one record.
AnnotationContext& annotationContext();

#endif
