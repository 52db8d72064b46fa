// The lock that makes runs at the same time in one base folder wait for each other.
#include "AnnotationContext.h"
#include "GlobalFileIndex.h"

#include "ErrorPrint.h"
#include "ReportPaths.h"
#include "RunSettings.h"

#include <cerrno>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
    return 0;
}
