/*
 * Builds the POSIX shell scripts that start helper programs. One runs a named tool with an
 * --options_file argument, the other runs goalgen with annotation paths, the first goal number and
 * function names as positional arguments. Both send both output streams to a file. Each builder
 * takes a plain values struct that a matching current...Values function fills from the run
 * settings and the annotation context, so the script text depends only on that snapshot. Paths go
 * through shellWord, while the goal number and function names get their own word functions.
 */
#include "ToolScripts.h"

#include "AnnotationContext.h"
#include "CompileSettings.h"
#include "FileUtil.h"
#include "PipelineXml.h"

namespace {

// The goal number stands unquoted in the script: runGoalDefinition refuses anything but a plain
// number, and the script text never carries more than the number a text reads as.
std::string goalNumberWord(const std::string& text)
{
    // Text of digits, signs, blanks and tabs goes in as written, e.g. "12". Anything else becomes
    // readDecimal's number: "12abc" gives "12", and "abc" gives "0".
    if (!text.empty() && text.find_first_not_of("0123456789+- \t") == std::string::npos) {
        return text;
    }
    return std::to_string(pipeline::readDecimal(text.c_str()));
}

// The function names stand unquoted in the script. A C identifier is written as it is; anything
// else (it comes from the settings file) is quoted so that it stays the one argument.
std::string functionNameWord(const std::string& name)
{
    // "dump_goals" is written as it is, while "my func" and an empty name go through shellWord.
    const bool plain = !name.empty() &&
                       name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789_") == std::string::npos;
    return plain ? name : shellWord(name);
}

} // namespace

std::string buildToolCallScript(const ToolCallScriptValues& values)
{
    std::string text = "#!/bin/sh\n";
    // Only Cygwin scripts get the path line, inserted verbatim on its own line before the cd.
    if (values.environment == ENVIRONMENT_CYGWIN) {
        text += values.cygwinPathLine + "\n";
    }
    text += "cd " + shellWord(values.workingFolder) + "\n";
    // The appended "/" makes the tool name join as a child of programFolder whether or not that
    // folder ends in one.
    const std::string tool = normalizePath(values.programFolder + "/") + values.toolName;
    text += shellWord(tool) + " --options_file " + shellWord(values.argumentFile) +
            shellRedirectBoth(values.outputFile) + "\n";
    return text;
}

ToolCallScriptValues currentToolCallScriptValues(const std::string& toolName,
                                                 const std::string& argumentFile,
                                                 const std::string& outputFile)
{
    ToolCallScriptValues values;
    values.environment = getCompileEnvironment();
    values.cygwinPathLine = getCygwinPathLine();
    values.workingFolder = getScriptWorkingDirectory();
    values.programFolder = getProgramDirectory();
    values.toolName = toolName;
    values.argumentFile = argumentFile;
    values.outputFile = outputFile;
    return values;
}

std::string buildGoalDefinitionScript(const GoalDefinitionScriptValues& values)
{
    // Outside VxWorks 653 the dump name stays bare, so it is found relative to wherever the script
    // runs, since this script has no cd.
    const std::string coverageDump =
        values.vxWorks653 ? normalizePath(values.vxWorks653TargetDataDir + "/coverage.txt")
                          : std::string("coverage.txt");
    const std::string goalgen = normalizePath(values.programFolder + "/") + "goalgen";
    // goalgen reads these arguments by position, so their order here is fixed. Both output streams
    // go to out6_gd.txt in the temp folder.
    return "#!/bin/sh\n" + shellWord(goalgen) + " " + shellWord(values.annoInfoPath) + " " +
           shellWord(values.modelAnalysisPath) + " " + shellWord(values.annotatedCodePath) + " " +
           goalNumberWord(values.firstGoalNumber) + " " +
           functionNameWord(values.evaluationFunctionName) + " " +
           functionNameWord(values.goalDumpFunction) + " " + shellWord(coverageDump) + " " +
           shellWord(values.gdInfoPath) + " " + shellWord(values.anaDbDescPath) + " " +
           shellWord(values.sourceFilePath) +
           shellRedirectBoth(values.tempFolder + "/out6_gd.txt") + "\n";
}

GoalDefinitionScriptValues currentGoalDefinitionScriptValues()
{
    // Values are copied now, so changes to the settings after this call do not reach the script.
    const AnnotationContext& context = annotationContext();
    GoalDefinitionScriptValues values;
    values.programFolder = getProgramDirectory();
    values.annoInfoPath = context.annoInfoPath;
    values.modelAnalysisPath = context.modelAnalysisPath;
    values.annotatedCodePath = context.annotatedCodePath;
    values.firstGoalNumber = context.firstGoalNumber;
    values.evaluationFunctionName = context.evaluationFunctionName;
    values.goalDumpFunction = getGoalDumpFunction();
    values.vxWorks653 = isVxWorks653();
    values.vxWorks653TargetDataDir = getVxWorks653TargetDataDir();
    values.gdInfoPath = context.gdInfoPath;
    values.anaDbDescPath = context.anaDbDescPath;
    values.sourceFilePath = getSourceFilePath();
    values.tempFolder = getTempDirectory();
    return values;
}
