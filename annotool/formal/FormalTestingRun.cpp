// The zftci run of a -zft request: argument file, call script, the run, and the instrumented copy
// put in the place of S.
#include "FormalTesting.h"

#include "CompileSettings.h"
#include "ErrorPrint.h"
#include "FileUtil.h"
#include "FrontEndOptions.h"
#include "RunSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

void appendLine(std::string& text, const std::string& line)
{
    text += line;
    text += '\n';
}

// The compile environment's option lines, exactly as the front-end tools get them. A memory
// stream fails only for want of memory, which must not pass for an empty option list.
std::string frontEndOptionLines()
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    if (stream == nullptr) {
        throw std::bad_alloc();
    }
    writeFrontEndDiagnosticOptions(stream);
    writeFrontEndIncludeOptions(stream);
    writeFrontEndMacroOptions(stream);
    const bool failed = std::ferror(stream) != 0;
    if (std::fclose(stream) != 0 || failed) {
        std::free(buffer);
        throw std::bad_alloc();
    }
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// Removes an instrumented copy of an earlier run, so that only this run's zftci can provide one.
int removeStaleCopy(const std::string& path)
{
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
    FILE* in = std::fopen(copy.c_str(), "rb");
    bool replaced = false;
    if (in == nullptr) {
        printErrorWithPath("Failed to open file ", copy);
    } else {
        replaced = replaceFileAtomically(
            source, [in](FILE* out) { return copyStream(in, out) == StreamCopy::Done; });
        std::fclose(in);
    }
    if (!replaced) {
        printError("Failed to copy annotated code file " + copy + " for build of test application");
        return -3;
    }
    return 0;
}

} // namespace

std::string instrumentedFilePath()
{
    return getSourceFilePath() + (getSourceLanguage() == LANGUAGE_C ? ".anno.c" : ".anno.cpp");
}

std::string buildZftciArgumentText()
{
    const FormalTestingContext& context = formalTestingContext();
    std::string text = frontEndOptionLines();
    appendLine(text, "--input_xml");
    appendLine(text, context.functionListPath);
    appendLine(text, "--config_xml");
    appendLine(text, getTargetConfigFile());
    if (!context.structName.empty()) {
        appendLine(text, "--ric_struct_name");
        appendLine(text, context.structName);
    }
    if (!context.instrumentationMode.empty()) {
        appendLine(text, "--" + context.instrumentationMode);
    }
    if (!context.modelName.empty()) {
        appendLine(text, "--model_name");
        appendLine(text, context.modelName);
    }
    appendLine(text, "-o");
    appendLine(text, instrumentedFilePath());
    appendLine(text, getSourceFilePath());
    return text;
}

std::string buildZftciCallScript()
{
    const std::string& work = formalTestingContext().workFolder;
    std::string text = "#!/bin/sh\n";
    if (getCompileEnvironment() == ENVIRONMENT_CYGWIN) {
        appendLine(text, getCygwinPathLine());
    }
    appendLine(text, "cd " + shellWord(getScriptWorkingDirectory()));
    appendLine(text, shellWord(normalizePath(getProgramDirectory() + "/") + "zftci") +
                         " --options_file " + shellWord(work + "/zftci_options.txt") +
                         shellRedirectBoth(work + "/out_zftci.txt"));
    return text;
}

int runFormalTestingInstrumenter()
{
    const std::string& work = formalTestingContext().workFolder;
    const std::string script = work + "/call_zftci.sh";
    if (!writeWholeFile(work + "/zftci_options.txt", buildZftciArgumentText()) ||
        !writeWholeFile(script, buildZftciCallScript())) {
        return -1;
    }
    const std::string copy = instrumentedFilePath();
    if (removeStaleCopy(copy) < 0) {
        return -1;
    }
    const int result = runScript(script);
    if (result == -2) {
        printErrorWithPath("\nFound errors when annotating source code. Please check code errors "
                           "in file ",
                           work + "/out_zftci.txt");
        return -2;
    }
    if (result != 0) {
        return result;
    }
    return putInstrumentedCopyInPlace(copy, getSourceFilePath());
}
