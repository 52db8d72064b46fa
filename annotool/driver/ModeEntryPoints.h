// The functions of the mode modules that the entry (main, parseCommandLine, exitCleanup) calls.
// Results follow annotool's convention: below 0 is a failure whose message is already printed.
#ifndef GOALCOV_ANNOTOOL_DRIVER_MODEENTRYPOINTS_H
#define GOALCOV_ANNOTOOL_DRIVER_MODEENTRYPOINTS_H

// Report area and report scripts.
int setReportPaths();
int writeCoverageReportScript(bool run);
int writeSourceHtmlScript(bool run);
int writeHtmlReportScript(bool run);
void releaseReportModule();

// -codecov: settings.
int parseCodeCoverageArguments();
int readAnnotationSettings(); // 0 go on, 1 source not to be annotated
// -codecov: unit input files.
int readPreviousUnitsInfo();
int writeCodeGeneration();
int writeMapping();
int writeMetaInfos();
// -codecov: front-end tool runs.
int runSrcscan();
int runSrcweave();
int runSrcmap();
// -codecov: model analysis, goal definition and global merges.
int buildModelAnalysis();
int mergeNotInstrumentedInfo();
int runGoalDefinition();
int mergeAnalysisDatabank();
void freeAnnotationDocuments();

// -merge.
int parseMergeArguments();
int readMergeOptions();     // 0 no report folder listed, 1 folders to merge
int mergeCoverageReports(); // R: 0 to 3 after success
int writeMergedData();
void freeMergedDocuments();

// -zft.
int parseFormalTestingArguments();
int readFormalTestingSettings(); // 0 go on, 1 nothing to annotate
int runFormalTestingInstrumenter();
void freeFormalTestingSettings();

// -gentargetconfig, -gentargetconfigkivra.
int parseTargetConfigArguments();
int generateTargetConfiguration(bool kivra);
void freeTargetConfigSettings();

// compiler_info.txt (-codecov and -zft).
int writeCompilerInfo();

#endif
