// The three front-end tool runs: argument file, call script, run, and the pointer to the tool's
// output file when the tool finds errors in the unit.
#include "AnnotationContext.h"
#include "PipelineXml.h"
#include "ToolScripts.h"

#include "CompileSettings.h"
#include "ErrorPrint.h"
#include "FileUtil.h"
#include "FrontEndOptions.h"
#include "ModeEntryPoints.h"
#include "RunSettings.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace pipeline;

namespace {

typedef std::vector<std::pair<std::string, std::string>> ToolLines;

// The compile environment's option lines, then each option name and value on lines of their own
// (an empty name writes the value alone).
bool writeArgumentFile(const std::string& path, const ToolLines& lines)
{
    std::string text = frontEndOptionLines();
    for (const auto& line : lines) {
        if (!line.first.empty()) {
            text += line.first + '\n';
        }
        text += line.second + '\n';
    }
    return writeWholeFile(path, text) == 1;
}

void dropPreviousFile(const std::string& path)
{
    // unlink leaves a folder alone; a failure is left to the write that follows, which reports it.
    unlink(path.c_str());
}

int runTool(const std::string& tool, const std::string& argumentName, const std::string& scriptName,
            const std::string& outputName, const ToolLines& lines)
{
    const std::string temp = getTempDirectory();
    const std::string argumentFile = temp + "/" + argumentName;
    const std::string script = temp + "/" + scriptName;
    const std::string output = temp + "/" + outputName;
    // The last unit's files are removed rather than truncated: on ext4, emptying a file that
    // still holds data and writing it again stalls for milliseconds each time.
    dropPreviousFile(argumentFile);
    dropPreviousFile(script);
    dropPreviousFile(output);
    const ToolCallScriptValues values = currentToolCallScriptValues(tool, argumentFile, output);
    if (!writeArgumentFile(argumentFile, lines) ||
        !writeWholeFile(script, buildToolCallScript(values))) {
        return -1;
    }
    const int result = runScript(script);
    if (result == -2) {
        printErrorAfterEmptyLine(
            "Found errors when annotating source code. Please check code errors in file " + output);
    }
    return result;
}

} // namespace

int runSrcscan()
{
    const AnnotationContext& context = annotationContext();
    const ToolLines lines = {
        {"--input_xml", context.codeGenerationPath},
        {"--config_xml", getTargetConfigFile()},
        {"--output_xml", context.srcscanOutputPath},
    };
    return runTool("srcscan", "args1_srcscan.txt", "call1_srcscan.sh", "out1_ssc.txt", lines);
}

int runSrcweave()
{
    const AnnotationContext& context = annotationContext();
    const ToolLines lines = {
        {"--input_xml", context.codeGenerationPath},     {"--config_xml", getTargetConfigFile()},
        {"--srcscan_output", context.srcscanOutputPath}, {"--output_xml", context.codeBuildPath},
        {"--comment_xml", context.commentsPath},         {"--output_dir", context.workFolder},
    };
    return runTool("srcweave", "args2_srcweave.txt", "call2_srcweave.sh", "out2_swv.txt", lines);
}

int runSrcmap()
{
    const AnnotationContext& context = annotationContext();
    dropPreviousFile(context.tlFunctionsPath);
    if (!writeWholeFile(context.tlFunctionsPath, "")) {
        return -1;
    }
    const ToolLines lines = {
        {"--input_xml", context.codeGenerationPath},
        {"--config_xml", getTargetConfigFile()},
        {"--mapping_xml", context.mappingPath},
        {"--tl_functions", context.tlFunctionsPath},
        {"--observer_prefix", context.unitId + "_"},
        {"--srcmap_output", context.annotatedCodePath},
        {"--output_xml", context.annoInfoPath},
        {"--not_instrumented", context.notInstrumentedInfoPath},
        {"--srcweave_xml", context.codeBuildPath},
        {"--comment_xml", context.commentsPath},
        {"--report_c", getTempDirectory()},
        {"", context.workFolder + "/__srcweave_1"},
    };
    return runTool("srcmap", "args4_srcmap.txt", "call4_srcmap.sh", "out4_smp.txt", lines);
}
