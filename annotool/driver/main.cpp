// annotool's entry: parse the command line, run the chosen mode's steps, report, clean up.
#include "CommandLine.h"
#include "CompileSettings.h"
#include "ModeEntryPoints.h"
#include "RunSettings.h"

#include <cstdio>
#include <string>

namespace {

// Every line main prints stands between two line breaks, each flushing the stream.
void printFramed(FILE* stream, const std::string& text)
{
    // The leading break keeps the text off any unfinished line already on the stream. Flushing
    // after each break makes the line reach the stream before anything printed afterwards,
    // including output on the other stream.
    std::fputc('\n', stream);
    std::fflush(stream);
    std::fputs(text.c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// Runs exitCleanup before handing back the status, so each mode function can leave with one return
// statement.
int finish(int status)
{
    exitCleanup();
    return status;
}

// Every failure reported this way ends the process with status 1.
int fail(const char* message)
{
    printFramed(stderr, message);
    return finish(1);
}

int runCodeCoverage()
{
    // Three outcomes: negative is an error, positive ends the run with status 0 without
    // annotating, and zero goes on to annotate.
    const int selected = readAnnotationSettings();
    if (selected < 0) {
        return fail("Error when reading settings file for code coverage annotation!");
    }
    if (selected > 0) {
        return finish(0);
    }
    printFramed(stdout, "Starting annotation for computation of code coverage of file " +
                            getSourceFileName());
    if (readPreviousUnitsInfo() < 0) {
        return fail("Error when reading info file from annotation of previous translation units!");
    }
    // The steps run in array order. The first negative result aborts the run, and the later steps
    // are skipped. Zero and positive results both count as success.
    static int (*const steps[])() = {
        writeCodeGeneration,
        writeMapping,
        writeMetaInfos,
        writeCompilerInfo,
        runSrcscan,
        runSrcweave,
        runSrcmap,
        buildModelAnalysis,
        mergeNotInstrumentedInfo,
        runGoalDefinition,
        mergeAnalysisDatabank,
    };
    for (int (*step)() : steps) {
        if (step() < 0) {
            return fail("Aborting code coverage annotation!");
        }
    }
    // Success is printed before the report scripts are written. A failing writer therefore leaves
    // this line followed by its own error, with exit status 1, and the || skips the writers after
    // it.
    printFramed(stdout, "Annotation for code coverage finished successfully.");
    // The caller runs the report scripts after the test run; the writers print their own errors.
    if (writeCoverageReportScript(false) < 0 || writeSourceHtmlScript(false) < 0 ||
        writeHtmlReportScript(false) < 0) {
        return finish(1);
    }
    return finish(0);
}

// Exits with -1 rather than fail's 1, so merge failures give a different process status than the
// other modes.
int abortMerge()
{
    printFramed(stderr, "Aborting merging of code coverage reports!");
    return finish(-1);
}

int runMerge()
{
    // A negative count is an error. Zero is not an error: it is reported on stderr but ends with
    // status 0.
    const int listed = readMergeOptions();
    if (listed < 0) {
        return abortMerge();
    }
    if (listed == 0) {
        printFramed(stderr, "Empty list of code coverage reports.");
        return finish(0);
    }
    // Kept so that a successful merge exits with this value rather than 0.
    const int result = mergeCoverageReports();
    if (result < 0) {
        return abortMerge();
    }
    if (writeMergedData() < 0) {
        return abortMerge();
    }
    // Cleanup runs before the success line, unlike the other modes, and result is returned
    // unchanged as the exit status.
    exitCleanup();
    printFramed(stdout, "Merging of code coverage reports finished successfully.");
    return result;
}

int runFormalTesting()
{
    const int selected = readFormalTestingSettings();
    if (selected < 0) {
        return fail("Error when reading settings file for formal testing annotation!");
    }
    if (selected > 0) {
        return finish(0);
    }
    printFramed(stdout, "Starting annotation for formal testing of file " + getSourceFileName());
    // The || skips the instrumenter when writeCompilerInfo fails.
    if (writeCompilerInfo() < 0 || runFormalTestingInstrumenter() < 0) {
        return fail("Aborting formal testing annotation!");
    }
    printFramed(stdout, "Annotation for formal testing finished successfully.");
    return finish(0);
}

int runTargetConfiguration(bool kivra)
{
    if (generateTargetConfiguration(kivra) < 0) {
        // Only the message depends on kivra; both variants exit with 1.
        return fail(kivra ? "Error when reading settings file for generating target configuration "
                            "information for Zelvane Kivra!"
                          : "Error when reading settings file for generating target configuration "
                            "information for formal testing annotation!");
    }
    printFramed(stdout, "Generation of target configuration finished successfully.");
    return finish(0);
}

} // namespace

int main(int argc, char** argv, char** envp)
{
    // Cleanup still runs through fail, even though parsing stopped part way.
    if (parseCommandLine(argc, argv, envp) < 0) {
        return fail("Error when parsing command line options for coverage annotation!");
    }
    // RUN_MODE_NONE and any value outside the enum fall through to the last line, which exits with
    // 1 and prints nothing.
    switch (getRunMode()) {
    case RUN_MODE_CODE_COVERAGE:
        return runCodeCoverage();
    case RUN_MODE_MERGE:
        return runMerge();
    case RUN_MODE_FORMAL_TESTING:
        return runFormalTesting();
    case RUN_MODE_TARGET_CONFIG:
        return runTargetConfiguration(false);
    case RUN_MODE_TARGET_CONFIG_KIVRA:
        return runTargetConfiguration(true);
    case RUN_MODE_NONE:
        break;
    }
    return finish(1);
}
