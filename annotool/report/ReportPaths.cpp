// The report area store: fixed paths below D, the data-file paths, and the area's folders.
#include "ReportPaths.h"

#include "ErrorPrint.h"
#include "FileUtil.h"
#include "ModeEntryPoints.h"
#include "RunSettings.h"

namespace {

// The one store of the process: setReportPaths and the two setters write it, and every getter
// reads it.
ReportPaths store;

// Only name is normalized; folder is joined as given.
std::string below(const std::string& folder, const std::string& name)
{
    return folder + "/" + normalizePath(name);
}

} // namespace

// Everything lies directly in tempFolder except the HTML report and the source folder, which lie
// in covreport.
ReportPaths fixedReportPaths(const std::string& tempFolder)
{
    ReportPaths paths;
    paths.reportFolder = below(tempFolder, "covreport");
    paths.reportSourceFolder = below(paths.reportFolder, "source");
    paths.globalAnnoInfoPath = below(tempFolder, "GlobalAnnoInfo.xml");
    paths.globalAnaDBDescPath = below(tempFolder, "GlobalAnaDBDesc.xml");
    paths.globalNotInstrumentedInfoPath = below(tempFolder, "GlobalNotInstrumentedInfo.xml");
    paths.metaInfosPath = below(tempFolder, "MetaInfos.xml");
    paths.covReportPath = below(tempFolder, "CovReport.xml");
    paths.covReportWithLinksPath = below(tempFolder, "CovReportWithLinks.xml");
    paths.htmlReportPath = below(paths.reportFolder, "CovReportWithLinks.html");
    paths.shtStatusPath = below(tempFolder, "shtstatus.xml");
    return paths;
}

const ReportPaths& reportPaths()
{
    // Callers get a reference, so they see later changes made by setReportPaths and the setters.
    return store;
}

int setReportPaths()
{
    // The data-file paths are carried over, so the argument parser may set them before or after
    // this call.
    ReportPaths paths = fixedReportPaths(getTempDirectory());
    paths.coverageDataPath = store.coverageDataPath;
    paths.infoFilePath = store.infoFilePath;
    store = paths;
    return 0;
}

void setCoverageDataPath(const std::string& path)
{
    store.coverageDataPath = path;
}
void setInfoFilePath(const std::string& path)
{
    store.infoFilePath = path;
}

std::string getGlobalAnnoInfoPath()
{
    return store.globalAnnoInfoPath;
}
std::string getGlobalAnaDBDescPath()
{
    return store.globalAnaDBDescPath;
}
std::string getGlobalNotInstrumentedInfoPath()
{
    return store.globalNotInstrumentedInfoPath;
}
std::string getMetaInfosPath()
{
    return store.metaInfosPath;
}
std::string getCoverageDataPath()
{
    return store.coverageDataPath;
}
std::string getInfoFilePath()
{
    return store.infoFilePath;
}

int createReportFolders()
{
    // Parents come before children: D, then covreport, then its source folder. The first failure
    // stops the loop, and later folders are not attempted.
    for (const std::string& folder :
         {getTempDirectory(), store.reportFolder, store.reportSourceFolder}) {
        std::string copy = folder;
        if (createDirectories(copy) == 0) {
            return printErrorWithPath("Failed to create folder for temporary files ", folder);
        }
    }
    return 1;
}

std::string getReportStylesheetPath()
{
    return normalizePath(getProgramDirectory() +
                         "/ReportGeneration/kivracv_m06_create_anarep_html_" + getReportLanguage() +
                         ".xslt");
}

// Has nothing to do: the store holds only strings, which need no release.
void releaseReportModule() {}
