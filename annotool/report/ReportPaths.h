// Where the report area of a run lies in the temp folder D, and the two data files that the
// report reads (coverage dump, test-case mapping). One store per process.
#ifndef GOALCOV_ANNOTOOL_REPORT_REPORTPATHS_H
#define GOALCOV_ANNOTOOL_REPORT_REPORTPATHS_H

#include <string>

struct ReportPaths
{
    std::string reportFolder;                  // D/covreport
    std::string reportSourceFolder;            // D/covreport/source
    std::string globalAnnoInfoPath;            // D/GlobalAnnoInfo.xml
    std::string globalAnaDBDescPath;           // D/GlobalAnaDBDesc.xml
    std::string globalNotInstrumentedInfoPath; // D/GlobalNotInstrumentedInfo.xml
    std::string metaInfosPath;                 // D/MetaInfos.xml
    std::string covReportPath;                 // D/CovReport.xml
    std::string covReportWithLinksPath;        // D/CovReportWithLinks.xml
    std::string htmlReportPath;                // D/covreport/CovReportWithLinks.html
    std::string shtStatusPath;                 // D/shtstatus.xml
    std::string coverageDataPath;              // set by the mode's argument parser
    std::string infoFilePath;                  // set by the mode's argument parser
};

// The ten fixed paths below tempFolder; the two data-file paths stay empty.
ReportPaths fixedReportPaths(const std::string& tempFolder);

// The store, read-only (the script writers read it whole).
const ReportPaths& reportPaths();

// Fills the fixed paths of the store from the run's temp folder; the data-file paths keep their
// values. Always 0.
int setReportPaths();

void setCoverageDataPath(const std::string& path);
void setInfoFilePath(const std::string& path);

// Copies of the stored paths.
std::string getGlobalAnnoInfoPath();
std::string getGlobalAnaDBDescPath();
std::string getGlobalNotInstrumentedInfoPath();
std::string getMetaInfosPath();
std::string getCoverageDataPath();
std::string getInfoFilePath();

// Creates D, the report folder and its source folder (existing ones count as created).
// 1 on success; -1 after "Failed to create folder for temporary files <folder>".
int createReportFolders();

// T/ReportGeneration/kivracv_m06_create_anarep_html_<report language>.xslt
std::string getReportStylesheetPath();

// The module keeps no document; nothing to free.
void releaseReportModule();

#endif
