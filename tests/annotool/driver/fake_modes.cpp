#include "fake_modes.h"

#include "CompileSettings.h"
#include "ModeEntryPoints.h"

std::map<std::string, int> fakeResults;
std::vector<std::string> fakeCalls;

void resetFakes()
{
    fakeResults.clear();
    fakeCalls.clear();
}

namespace {

// Records the call before looking up its result, so a failing step still appears last in
// fakeCalls. A name with no entry returns fallback.
int call(const std::string& name, int fallback = 0)
{
    fakeCalls.push_back(name);
    const auto found = fakeResults.find(name);
    return found != fakeResults.end() ? found->second : fallback;
}

// The suffix that tells apart the two forms of a script writer or of generateTargetConfiguration,
// e.g. writeHtmlReportScript(false).
const char* flag(bool value)
{
    return value ? "(true)" : "(false)";
}

} // namespace

int setReportPaths()
{
    return call("setReportPaths");
}
int writeCoverageReportScript(bool run)
{
    return call(std::string("writeCoverageReportScript") + flag(run));
}
int writeSourceHtmlScript(bool run)
{
    return call(std::string("writeSourceHtmlScript") + flag(run));
}
int writeHtmlReportScript(bool run)
{
    return call(std::string("writeHtmlReportScript") + flag(run));
}
void releaseReportModule()
{
    call("releaseReportModule");
}

int parseCodeCoverageArguments()
{
    // Sets the source file name so that the start message main prints names unit.c; the
    // formal-testing parser sets formal.c the same way.
    setSourceFileName("unit.c");
    return call("parseCodeCoverageArguments");
}
int readAnnotationSettings()
{
    return call("readAnnotationSettings");
}
int readPreviousUnitsInfo()
{
    return call("readPreviousUnitsInfo");
}
int writeCodeGeneration()
{
    return call("writeCodeGeneration");
}
int writeMapping()
{
    return call("writeMapping");
}
int writeMetaInfos()
{
    return call("writeMetaInfos");
}
int runSrcscan()
{
    return call("runSrcscan");
}
int runSrcweave()
{
    return call("runSrcweave");
}
int runSrcmap()
{
    return call("runSrcmap");
}
int buildModelAnalysis()
{
    return call("buildModelAnalysis");
}
int mergeNotInstrumentedInfo()
{
    return call("mergeNotInstrumentedInfo");
}
int runGoalDefinition()
{
    return call("runGoalDefinition");
}
int mergeAnalysisDatabank()
{
    return call("mergeAnalysisDatabank");
}
void freeAnnotationDocuments()
{
    call("freeAnnotationDocuments");
}

int parseMergeArguments()
{
    return call("parseMergeArguments");
}
int readMergeOptions()
{
    return call("readMergeOptions", 1);
}
int mergeCoverageReports()
{
    return call("mergeCoverageReports");
}
int writeMergedData()
{
    return call("writeMergedData", 1);
}
void freeMergedDocuments()
{
    call("freeMergedDocuments");
}

int parseFormalTestingArguments()
{
    setSourceFileName("formal.c");
    return call("parseFormalTestingArguments");
}
int readFormalTestingSettings()
{
    return call("readFormalTestingSettings");
}
int runFormalTestingInstrumenter()
{
    return call("runFormalTestingInstrumenter");
}
void freeFormalTestingSettings()
{
    call("freeFormalTestingSettings");
}

int parseTargetConfigArguments()
{
    return call("parseTargetConfigArguments");
}
int generateTargetConfiguration(bool kivra)
{
    return call(std::string("generateTargetConfiguration") + flag(kivra));
}
void freeTargetConfigSettings()
{
    call("freeTargetConfigSettings");
}

// Both the code-coverage and the formal-testing roads call this, so both step lists include it.
int writeCompilerInfo()
{
    return call("writeCompilerInfo");
}
