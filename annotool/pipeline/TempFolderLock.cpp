// The lock that makes runs at the same time in one base folder wait for each other.
#include "AnnotationContext.h"
#include "AppendJournal.h"
#include "TempFolderLock.h"

#include "ErrorPrint.h"
#include "FileUtil.h"
#include "ReportPaths.h"
#include "RunSettings.h"

#include <cerrno>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The files that the programs replace through a temporary file in D, and in its folders below.
const std::set<std::string> kReplacedInTemp = {
    // the data of all units, with the summaries and records of the fast append
    "GlobalAnnoInfo.xml", "GlobalAnnoInfo.xml.idx", "GlobalAnnoInfo.xml.undo",
    "GlobalAnnoInfo.xml.shift", "GlobalAnnoInfo.xml.rewrite", "GlobalAnaDBDesc.xml",
    "GlobalAnaDBDesc.xml.idx", "GlobalAnaDBDesc.xml.undo", "GlobalAnaDBDesc.xml.shift",
    "GlobalAnaDBDesc.xml.rewrite", "GlobalNotInstrumentedInfo.xml",
    "GlobalNotInstrumentedInfo.xml.idx", "MetaInfos.xml", "ModelAnalysis.xml",
    // goalgen
    "GDInfo.txt",
    // the probe records
    "get_gnu_predef.record", "get_gnu_preincl.record", "targetconf.record",
    // reportgen and srchtml
    "CovReport.xml", "CovReportWithLinks.xml",
    // -merge
    "coverage.txt", "zocinfo.txt"};
const std::set<std::string> kReplacedInKeptData = {"coverage.txt", "zocinfo.txt"};
const std::set<std::string> kReplacedInKeptTemp = {
    "GlobalAnaDBDesc.xml", "GlobalAnnoInfo.xml", "GlobalNotInstrumentedInfo.xml", "MetaInfos.xml"};
const std::set<std::string> kReplacedInWorkFolder = {"CodeGeneration.xml", "Mapping.xml",
                                                     "AnaDBDesc.xml"};

// A report copy that -merge puts in D and keeps with the merged data.
bool isReportCopy(const std::string& name)
{
    return name.compare(0, 3, "rc_") == 0;
}

// A source page of the HTML report: the report copy's name with ".html".
bool isSourcePage(const std::string& name)
{
    const std::string extension = ".html";
    return isReportCopy(name) && name.size() > extension.size() &&
           name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

// Temporary files of runs that were killed before their rename would pile up: under the lock no
// run of this folder writes, and a replacement still running elsewhere keeps its own.
void removeStaleTemporaryFiles(const std::string& temp, const std::string& workFolder)
{
    removeStaleReplacements(temp, [](const std::string& name) {
        return kReplacedInTemp.count(name) != 0 || isReportCopy(name);
    });
    removeStaleReplacements(fixedReportPaths(temp).reportSourceFolder, isSourcePage);
    removeStaleReplacements(temp + "/covreports/DataFiles", [](const std::string& name) {
        return kReplacedInKeptData.count(name) != 0;
    });
    removeStaleReplacements(temp + "/covreports/DataFiles/tmp", [](const std::string& name) {
        return kReplacedInKeptTemp.count(name) != 0 || isReportCopy(name);
    });
    if (!workFolder.empty()) {
        removeStaleReplacements(workFolder, [](const std::string& name) {
            return kReplacedInWorkFolder.count(name) != 0;
        });
    }
}

} // namespace

int lockTempFolder()
{
    const std::string path = getTempDirectory() + "/annotool.lock";
    // A second lock of the same file through another descriptor would wait for this process.
    static std::set<std::string> held;
    if (held.count(path) != 0) {
        return 0;
    }
    // Never closed: the lock ends with the process, whichever way it ends.
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return printErrorWithPath("Failed to open lock file ", path);
    }
    int locked;
    do {
        locked = flock(descriptor, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        close(descriptor);
        return printErrorWithPath("Failed to lock file ", path);
    }
    held.insert(path);
    // A run stopped while appending in place left its record: the file goes back to before.
    // (-zft sets no report paths: it touches no global file.)
    if (!getGlobalAnnoInfoPath().empty()) {
        finishInterruptedAppend(getGlobalAnnoInfoPath());
        finishInterruptedAppend(getGlobalAnaDBDescPath());
    }
    removeStaleTemporaryFiles(getTempDirectory(), annotationContext().workFolder);
    return 0;
}
