// Helpers of the stand-in tests: a temp folder, files, child runs and XPath checks.
#ifndef GOALCOV_TESTS_PLATFORM_SUPPORT_PLATFORM_H
#define GOALCOV_TESTS_PLATFORM_SUPPORT_PLATFORM_H

#include <string>
#include <vector>

#include "test_files.h"
#include "test_xml.h"

namespace platformtest {

using TempFolder = testsupport::TempDir;
// A parsed XML file with XPath evaluation under registered prefixes.
using XmlFile = testsupport::XmlDocument;
using testsupport::readFile;
using testsupport::writeFile;
inline bool exists(const std::string& path)
{
    return testsupport::fileExists(path);
}

std::string binDir();
void makeFolder(const std::string& path);

// Runs a /bin/sh command line; returns the exit status (-1 when it did not exit normally). What
// the command does not redirect itself is captured and dropped.
int runShell(const std::string& command);
// Writes a "#!/bin/sh" script, makes it executable and runs it; returns the exit status.
int runScript(const std::string& path, const std::string& body);
// Wraps a value in double quotes for the shell, escaping what is special inside them.
std::string shellQuote(const std::string& value);

// One translation unit laid out as annotool lays it out for the front-end tools: base
// folder B (with a blank in its name), temp folder D = B/tmp, work folder W = D/<unit id>,
// CodeGeneration.xml and Mapping.xml in W, and per tool an argument file and a call script
// in D whose output goes to D/out<n>_<tool>.txt.
class FrontEndUnit
{
public:
    FrontEndUnit(const std::string& root, const std::string& fileName, const std::string& unitId);

    // Writes the source file, the include folder's config.h and the two XML inputs.
    void writeInputs(const std::string& source, int firstUid);
    int runSrcscan();
    int runSrcweave();
    int runSrcmap();
    // The three passes in order; the status of the first that fails, else 0.
    int runAll();

    std::string base, temp, work, sourceFolder, includeFolder, sourcePath, unitId;
    // Compile-environment lines of every argument file (GNU kind, one include folder, one define).
    std::vector<std::string> optionLines;

    std::string annoInfoPath() const { return work + "/AnnoInfo.xml"; }
    std::string annotatedCodePath() const { return work + "/AnnotatedCode.int.c"; }
    std::string notInstrumentedPath() const { return work + "/NotInstrumentedInfo.xml"; }
    std::string reportCopyPath() const { return temp + "/rc_" + unitId; }

private:
    int runTool(const std::string& tool, const std::string& argsName, const std::string& outName,
                const std::vector<std::string>& ownLines);
};

} // namespace platformtest

#endif
