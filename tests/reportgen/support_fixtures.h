// Shared helpers of the reportgen tests: fixtures with the namespace URIs filled in, running the
// program, and structural looks at XML output.
#ifndef GOALCOV_TESTS_REPORTGEN_SUPPORT_FIXTURES_H
#define GOALCOV_TESTS_REPORTGEN_SUPPORT_FIXTURES_H

#include <string>
#include <vector>

#include "test_files.h"
#include "test_process.h"
#include "test_xml.h"

using TempDir = testsupport::TempDir;
using testsupport::canonicalXml;
using testsupport::readFile;
using testsupport::writeFile;

// Fixture texts spell the namespaces as @AD_NS@ and @AR_NS@; these fill in the real URIs.
std::string withNamespaces(std::string text);
// The text of tests/reportgen/cases/<name>, namespaces filled in.
std::string readFixture(const std::string& name);

using RunResult = testsupport::ProcessResult;
// Runs build/bin/reportgen with the arguments in folder, capturing both output streams.
RunResult runReportgen(const std::vector<std::string>& args, const std::string& folder);
// Runs command (a program path and its first arguments) with args added, in folder.
RunResult runCommand(std::vector<std::string> command, const std::vector<std::string>& args,
                     const std::string& folder);

// The argument lists of a wrong count made from the five of a normal run: one short, one too
// many, none.
std::vector<std::vector<std::string>> wrongArgumentCounts(const std::vector<std::string>& five);
// Input files removed from a normal run, and the one reportgen names as missing: the first in
// the order it checks them.
struct MissingInputCase
{
    std::vector<const char*> missing;
    const char* reported;
};
std::vector<MissingInputCase> missingInputCases();

// An XML document with prefixes ar and ad bound to the report and databank namespaces.
class XmlProbe : public testsupport::XmlDocument
{
public:
    explicit XmlProbe(const std::string& path);
};

#endif
