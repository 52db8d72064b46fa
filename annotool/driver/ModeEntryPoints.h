// The functions of the mode modules that the entry (main, parseCommandLine, exitCleanup) calls.
// Results follow annotool's convention: below 0 is a failure whose message is already printed.
// Each line says what the function reads and writes: with the process-wide stores (RunSettings,
// CompileSettings, ReportPaths, AnnotationContext, MergeContext, FormalTestingContext) these lines
// are the map of the data flow. B is the base folder, D the temp folder, W the unit's work folder.
#ifndef GOALCOV_ANNOTOOL_DRIVER_MODEENTRYPOINTS_H
#define GOALCOV_ANNOTOOL_DRIVER_MODEENTRYPOINTS_H

// Report area and report scripts.
// Sets the ten fixed paths of ReportPaths from D (RunSettings); cannot fail: 0.
int setReportPaths();
// Write D/call8_covreportxml.sh (reportgen over the merged databank, MetaInfos.xml and the data
// file paths of ReportPaths), D/call10_srchtml.sh and D/call11_xml2html.sh; with run, run them:
// 0, -1 not written or not started, -2 the program failed.
int writeCoverageReportScript(bool run);
int writeSourceHtmlScript(bool run);
int writeHtmlReportScript(bool run);
// Nothing to release (the module keeps no document).
void releaseReportModule();

// -codecov: settings.
// Parses B/ODCodeAnnotation.xml into AnnotationContext, fixes the source file from the last
// word and sets the run's paths and defaults (RunSettings, ReportPaths data files): 0 or -1.
int parseCodeCoverageArguments();
// Evaluates the settings into RunSettings, CompileSettings and AnnotationContext (options file,
// file-list entry, compiler probe, target configuration), creates W and D's report area and
// backs the source up: 0 go on, 1 source not to be annotated, -1.
int readAnnotationSettings();
// -codecov: unit input files.
// Reads D/GlobalAnnoInfo.xml (kept in AnnotationContext) and D/GDInfo.txt for the next uid and
// goal number: 0 (also without them) or -1 when the annotation info does not parse.
int readPreviousUnitsInfo();
// Write W/CodeGeneration.xml, W/Mapping.xml and D/MetaInfos.xml from AnnotationContext and
// RunSettings: 0 or -1.
int writeCodeGeneration();
int writeMapping();
int writeMetaInfos();
// -codecov: front-end tool runs.
// Write the tool's argument file and call script into W and run it over the files of the step
// before (srcscan, srcweave, then srcmap, which writes AnnotatedCode.int.c, AnnoInfo.xml and
// NotInstrumentedInfo.xml): 0, -1 not written or started, -2 the tool failed.
int runSrcscan();
int runSrcweave();
int runSrcmap();
// -codecov: model analysis, goal definition and global merges.
// Reads W/AnnoInfo.xml and D/GlobalAnaDBDesc.xml's subsystem ids; writes W/ModelAnalysis.xml and
// D/GlobalAnnoInfo.xml (AnnotationContext's document, next subsystem number): 0 or -1.
int buildModelAnalysis();
// Adds W/NotInstrumentedInfo.xml's entities to D/GlobalNotInstrumentedInfo.xml: 0 or -1.
int mergeNotInstrumentedInfo();
// Writes and runs call6_goaldef.sh (goalgen: W/AnaDBDesc.xml, D/GDInfo.txt, the goal code
// appended to the source): 0, -1 not written or started, -2 goalgen failed.
int runGoalDefinition();
// Adds W/AnaDBDesc.xml to D/GlobalAnaDBDesc.xml: 0 or -1.
int mergeAnalysisDatabank();
// Frees AnnotationContext's documents; a second call does nothing.
void freeAnnotationDocuments();

// -merge.
// Sets MergeContext's options path and the report language (RunSettings) from the command line,
// and ReportPaths' data files to D/coverage.txt and D/zocinfo.txt: 0.
int parseMergeArguments();
// Reads the merge options file into MergeContext's report folders and creates D's report area:
// 0 no report folder listed, 1 folders to merge, -1.
int readMergeOptions();
// Merges each report folder's tmp/ documents, coverage.txt and zocinfo.txt into MergeContext (the
// merged documents or streams, lines, counters; no file of D is replaced yet): 0 to 3 (1 a folder
// skipped, 2 sources not matching), -1.
int mergeCoverageReports();
// Writes MergeContext's merged files, the first folder's MetaInfos.xml and the report copies into
// D, runs the three report scripts and keeps the merged data in D/covreports/DataFiles: 1 or -1.
int writeMergedData();
// Frees MergeContext's documents and streams; a second call does nothing.
void freeMergedDocuments();

// -zft.
// Parses the formal-testing settings file and takes the source file from the command line into
// FormalTestingContext and RunSettings: 0 or -1.
int parseFormalTestingArguments();
// Finds the source's file-list entry and sets up the compile environment (CompileSettings), the
// target configuration and the work folder, and backs the source up: 0 go on, 1 nothing to do,
// -1.
int readFormalTestingSettings();
// Writes zftci's argument file and call script from FormalTestingContext, RunSettings and
// CompileSettings, runs it and puts the instrumented copy in place of the source: 0, -1 not
// written or started, -2 zftci failed, -3 the copy not put in place.
int runFormalTestingInstrumenter();
// Frees FormalTestingContext's settings document; a second call does nothing.
void freeFormalTestingSettings();

// -gentargetconfig, -gentargetconfigkivra.
// Parses the target-configuration settings file: 0 or -1.
int parseTargetConfigArguments();
// Generates D/targetconfig.xml from the settings and CompileSettings, reads it back and checks
// the target is supported: 0 or -1.
int generateTargetConfiguration(bool kivra);
// Frees the settings document; a second call does nothing.
void freeTargetConfigSettings();

// compiler_info.txt (-codecov and -zft).
// Writes the command line (RunSettings) and the compile environment (CompileSettings) into
// D/compiler_info.txt: 0 or -1.
int writeCompilerInfo();

#endif
