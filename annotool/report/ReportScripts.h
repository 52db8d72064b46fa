// The three report scripts: call8_covreportxml.sh (reportgen), call10_srchtml.sh (srchtml) and
// call11_xml2html.sh (xsltproc). Each text is built by one function from the values it needs,
// so the writers below only add the file handling.
#ifndef GOALCOV_ANNOTOOL_REPORT_REPORTSCRIPTS_H
#define GOALCOV_ANNOTOOL_REPORT_REPORTSCRIPTS_H

#include "ReportPaths.h"

#include <optional>
#include <string>

// The host folder from which call8 first moves the coverage dump into place: for VxWorks the
// VxWorks 653 host data folder (653 runs) or the host code-generation temp folder, for INTEGRITY
// the GHS host data folder; none for every other environment. Read from the run settings.
std::optional<std::string> coverageDumpHostFolder();

// Script texts. tempFolder is D (the output files lie there), programFolder is T.
std::string coverageReportScriptText(const ReportPaths& paths, const std::string& tempFolder,
                                     const std::string& programFolder,
                                     const std::optional<std::string>& dumpHostFolder);
std::string sourceHtmlScriptText(const ReportPaths& paths, const std::string& tempFolder,
                                 const std::string& programFolder);
std::string htmlReportScriptText(const ReportPaths& paths, const std::string& tempFolder,
                                 const std::string& language, const std::string& stylesheetPath);

// D/<name>, the path of a script written into the temp folder.
std::string reportScriptPath(const std::string& name);

// Writes text to scriptPath verbatim and makes it executable; when run is set, runs it.
// -1 after "Failed to write file <path>" when the script cannot be written; else 0, or
// runScript's result (-1, -2) when run.
int writeReportScript(const std::string& scriptPath, const std::string& text, bool run);

#endif
