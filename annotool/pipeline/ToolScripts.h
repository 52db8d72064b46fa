// The call scripts of the programs a unit's annotation runs (the front-end tools, zftci, goalgen):
// each built by a function of its values alone, which the current* functions take from the run.
#ifndef GOALCOV_ANNOTOOL_PIPELINE_TOOLSCRIPTS_H
#define GOALCOV_ANNOTOOL_PIPELINE_TOOLSCRIPTS_H

#include <string>

#include "RunSettings.h"

// What the call script of a tool that reads its options from an argument file is built from.
struct ToolCallScriptValues
{
    CompileEnvironment environment = ENVIRONMENT_UNKNOWN;
    std::string cygwinPathLine; // written under Cygwin only, as stored
    std::string workingFolder;  // the script's cd
    std::string programFolder;  // where the tool is installed
    std::string toolName;
    std::string argumentFile;
    std::string outputFile; // both output streams of the tool
};

// #!/bin/sh, the Cygwin PATH line under Cygwin, the cd, the tool's call.
std::string buildToolCallScript(const ToolCallScriptValues& values);
// The values of the run for the tool toolName with these files.
ToolCallScriptValues currentToolCallScriptValues(const std::string& toolName,
                                                 const std::string& argumentFile,
                                                 const std::string& outputFile);

// What call6_goaldef.sh is built from.
struct GoalDefinitionScriptValues
{
    std::string programFolder;
    std::string annoInfoPath;
    std::string modelAnalysisPath;
    std::string annotatedCodePath;
    std::string firstGoalNumber; // written as the number it reads as
    std::string evaluationFunctionName;
    std::string goalDumpFunction;
    bool vxWorks653 = false; // the dump goes into the target data folder
    std::string vxWorks653TargetDataDir;
    std::string gdInfoPath;
    std::string anaDbDescPath;
    std::string sourceFilePath;
    std::string tempFolder; // holds goalgen's output file out6_gd.txt
};

// goalgen's call on the unit, its output into out6_gd.txt.
std::string buildGoalDefinitionScript(const GoalDefinitionScriptValues& values);
// The values of the unit being annotated.
GoalDefinitionScriptValues currentGoalDefinitionScriptValues();

#endif
