// The zftci run of a -zft request: argument file, call script, the run, and the instrumented copy
// put in the place of S.
#include "FormalTestingRun.h"

#include "CompileSettings.h"
#include "ErrorPrint.h"
#include "FileUtil.h"
#include "FormalTestingContext.h"
#include "FrontEndOptions.h"
#include "ModeEntryPoints.h"
#include "RunSettings.h"

#include <cerrno>
#include <cstdio>

namespace {

void appendLine(std::string& text, const std::string& line)
{
    // Each value becomes one line of the argument file.
    text += line;
    text += '\n';
}

// Removes an instrumented copy of an earlier run, so that only this run's zftci can provide one.
int removeStaleCopy(const std::string& path)
{
    // ENOENT is the usual case, since no earlier copy exists, so it counts as success.
    if (std::remove(path.c_str()) != 0 && errno != ENOENT) {
        return printErrorWithPath("Failed to remove instrumented code file of an earlier run ",
                                  path);
    }
    return 0;
}

// Replaces S by the instrumented copy through a file beside S and a rename, so that S keeps
// its text when anything fails. -3 after the messages.
int putInstrumentedCopyInPlace(const std::string& copy, const std::string& source)
{
    // Binary mode copies the bytes unchanged.
    FILE* in = std::fopen(copy.c_str(), "rb");
    bool replaced = false;
    if (in == nullptr) {
        printErrorWithPath("Failed to open file ", copy);
    } else {
        // The lambda reports success only when copyStream reaches Done. The input is closed
        // whether or not the replacement succeeded.
        replaced = replaceFileAtomically(
            source, [in](FILE* out) { return copyStream(in, out) == StreamCopy::Done; });
        std::fclose(in);
    }
    if (!replaced) {
        // The same message covers both a failed open and a failed copy; a failed open adds its own
        // line before it.
        printError("Failed to copy annotated code file " + copy + " for build of test application");
        return -3;
    }
    return 0;
}

} // namespace

std::string instrumentedFilePath()
{
    // Every language other than C gets ".anno.cpp". For example, /w/a.c in C becomes
    // /w/a.c.anno.c.
    return getSourceFilePath() + (getSourceLanguage() == LANGUAGE_C ? ".anno.c" : ".anno.cpp");
}

std::string buildZftciArgumentText(const ZftciArgumentValues& values)
{
    // The front-end lines are taken as they are, and nothing is added between them and the first
    // line appended here.
    std::string text = values.frontEndOptionLines;
    appendLine(text, "--input_xml");
    appendLine(text, values.functionListPath);
    appendLine(text, "--config_xml");
    appendLine(text, values.targetConfigFile);
    // Example: structName "S1", mode "fast" and an empty modelName add the lines
    // --ric_struct_name, S1 and --fast, but no --model_name.
    if (!values.structName.empty()) {
        appendLine(text, "--ric_struct_name");
        appendLine(text, values.structName);
    }
    if (!values.instrumentationMode.empty()) {
        appendLine(text, "--" + values.instrumentationMode);
    }
    if (!values.modelName.empty()) {
        appendLine(text, "--model_name");
        appendLine(text, values.modelName);
    }
    // The output option and the source come last, with the source as the final line.
    appendLine(text, "-o");
    appendLine(text, values.instrumentedFile);
    appendLine(text, values.sourceFile);
    return text;
}

ZftciArgumentValues currentZftciArgumentValues()
{
    const FormalTestingContext& context = formalTestingContext();
    ZftciArgumentValues values;
    values.frontEndOptionLines = frontEndOptionLines();
    values.functionListPath = context.functionListPath;
    values.targetConfigFile = getTargetConfigFile();
    values.structName = context.structName;
    values.instrumentationMode = context.instrumentationMode;
    values.modelName = context.modelName;
    values.instrumentedFile = instrumentedFilePath();
    values.sourceFile = getSourceFilePath();
    return values;
}

ToolCallScriptValues currentZftciCallScriptValues()
{
    const std::string& work = formalTestingContext().workFolder;
    // Reads workFolder, so this needs prepareFormalTestingFolders to have run first; an empty
    // workFolder would put both files at the root.
    return currentToolCallScriptValues("zftci", work + "/zftci_options.txt",
                                       work + "/out_zftci.txt");
}

int runFormalTestingInstrumenter()
{
    const std::string& work = formalTestingContext().workFolder;
    const std::string script = work + "/call_zftci.sh";
    // Both files are written before anything runs; if either write fails, the run returns -1 and
    // zftci is not started.
    if (!writeWholeFile(work + "/zftci_options.txt",
                        buildZftciArgumentText(currentZftciArgumentValues())) ||
        !writeWholeFile(script, buildToolCallScript(currentZftciCallScriptValues()))) {
        return -1;
    }
    const std::string copy = instrumentedFilePath();
    // Removing the copy first means any copy present after the run came from this run's zftci.
    if (removeStaleCopy(copy) < 0) {
        return -1;
    }
    const int result = runScript(script);
    // -2 is answered here by pointing to zftci's output file. Any other nonzero result is passed
    // back without a message.
    if (result == -2) {
        printErrorWithPath("\nFound errors when annotating source code. Please check code errors "
                           "in file ",
                           work + "/out_zftci.txt");
        return -2;
    }
    if (result != 0) {
        return result;
    }
    // S is replaced only after zftci returned 0.
    return putInstrumentedCopyInPlace(copy, getSourceFilePath());
}
