// The report scripts: their texts and how they are written and run.
#include "ReportScripts.h"

#include "FileUtil.h"
#include "ModeEntryPoints.h"
#include "RunSettings.h"

#include <sys/stat.h>

namespace {

// One value between double quotes after a blank; it stays one word whatever it holds.
std::string argument(const std::string& value)
{
    // The leading blank separates the word from what precedes it on the script line.
    return " " + shellWord(value);
}

std::string redirection(const std::string& outputFile)
{
    // Sends both output streams to outputFile and ends the script line.
    return shellRedirectBothJoined(outputFile) + "\n";
}

// The language code stands unquoted in the xsltproc line. A code of plain letters, digits, "_",
// "-" or "." is written as it is; anything else (it comes from a settings file) is quoted so it
// stays the one parameter value.
std::string languageWord(const std::string& language)
{
    // An empty code is quoted, so --stringparam lang still receives a value word.
    if (language.empty()) {
        return shellWord(language);
    }
    // Example: en or de_DE is written bare, while a code holding a blank or a quote goes through
    // shellWord.
    for (char c : language) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!plain) {
            return shellWord(language);
        }
    }
    return language;
}

const char* const kScriptHeader = "#!/bin/sh\n";

} // namespace

std::optional<std::string> coverageDumpHostFolder()
{
    switch (getCompileEnvironment()) {
    case ENVIRONMENT_VXWORKS:
        return isVxWorks653() ? getVxWorks653HostDataDir() : getHostCgTempDir();
    case ENVIRONMENT_INTEGRITY:
        return getGhsHostDataDir();
    default:
        return std::nullopt;
    }
}

// Builds reportgen's call with its five paths in a fixed order: analysis description, meta infos,
// report output, coverage data, info file.
std::string coverageReportScriptText(const ReportPaths& paths, const std::string& tempFolder,
                                     const std::string& programFolder,
                                     const std::optional<std::string>& dumpHostFolder)
{
    std::string text = kScriptHeader;
    // The mv line comes first, so the dump lies at coverageDataPath before reportgen reads it;
    // without a host folder no move is written and reportgen reads coverageDataPath as it stands.
    if (dumpHostFolder) {
        text += "mv" + argument(normalizePath(*dumpHostFolder + "/coverage.txt")) +
                argument(paths.coverageDataPath) + "\n";
    }
    // The tool name is appended to the normalized program folder, and the whole path is quoted as
    // one word.
    text += shellWord(normalizePath(programFolder + "/") + "reportgen");
    text += argument(paths.globalAnaDBDescPath);
    text += argument(paths.metaInfosPath);
    text += argument(paths.covReportPath);
    text += argument(paths.coverageDataPath);
    text += argument(paths.infoFilePath);
    text += redirection(tempFolder + "/" + normalizePath("out8_covreportxml.txt"));
    return text;
}

// srchtml gets the annotation, the coverage report, the not-instrumented info, D itself, the
// status file, the source output folder and the linked report, in that order.
std::string sourceHtmlScriptText(const ReportPaths& paths, const std::string& tempFolder,
                                 const std::string& programFolder)
{
    std::string text = kScriptHeader;
    text += shellWord(normalizePath(programFolder + "/") + "srchtml");
    text += argument(paths.globalAnnoInfoPath);
    text += argument(paths.covReportPath);
    text += argument(paths.globalNotInstrumentedInfoPath);
    text += argument(tempFolder);
    text += argument(paths.shtStatusPath);
    text += argument(paths.reportSourceFolder);
    text += argument(paths.covReportWithLinksPath);
    // These four trailing arguments are fixed and written unquoted.
    text += " 5 on on off";
    text += redirection(tempFolder + "/" + normalizePath("out10_sht.txt"));
    return text;
}

std::string htmlReportScriptText(const ReportPaths& paths, const std::string& tempFolder,
                                 const std::string& language, const std::string& stylesheetPath)
{
    std::string text = kScriptHeader;
    // --nonet keeps xsltproc from fetching resources over the network, and --novalid skips DTD
    // validation; the HTML goes into the report folder through --output.
    text += "xsltproc --nonet --novalid --stringparam lang " + languageWord(language) +
            " --stringparam javaScriptSupport 0 "
            "--stringparam ccv on --stringparam showMode all --stringparam repdir . "
            "--output " +
            shellWord(paths.htmlReportPath);
    text += argument(stylesheetPath);
    text += argument(paths.covReportWithLinksPath);
    text += redirection(tempFolder + "/" + normalizePath("out11_xml2html.txt"));
    return text;
}

std::string reportScriptPath(const std::string& name)
{
    return getTempDirectory() + "/" + normalizePath(name);
}

// The script file is written whether or not run is set; chmod's result is not checked.
int writeReportScript(const std::string& scriptPath, const std::string& text, bool run)
{
    if (!writeWholeFile(scriptPath, text)) {
        return -1;
    }
    (void)chmod(scriptPath.c_str(), 0755);
    if (!run) {
        return 0;
    }
    return runScript(scriptPath);
}

// Each writer takes the current run's paths and settings and names its own script in D.
int writeCoverageReportScript(bool run)
{
    const std::string text = coverageReportScriptText(
        reportPaths(), getTempDirectory(), getProgramDirectory(), coverageDumpHostFolder());
    return writeReportScript(reportScriptPath("call8_covreportxml.sh"), text, run);
}

int writeSourceHtmlScript(bool run)
{
    const std::string text =
        sourceHtmlScriptText(reportPaths(), getTempDirectory(), getProgramDirectory());
    return writeReportScript(reportScriptPath("call10_srchtml.sh"), text, run);
}

int writeHtmlReportScript(bool run)
{
    const std::string text = htmlReportScriptText(reportPaths(), getTempDirectory(),
                                                  getReportLanguage(), getReportStylesheetPath());
    return writeReportScript(reportScriptPath("call11_xml2html.sh"), text, run);
}
