/*
 * Provides the report tests' shared helpers. readFixture loads a case file and replaces its
 * namespace placeholders. useFolders stores the base, temp and program folders, puts the
 * environment and language settings back to their start values, then fills the report paths and
 * the coverage and info file paths. The XPath helpers parse a file once per call, with the ar and
 * ad prefixes bound.
 */
#include "support_report.h"

#include "ReportPaths.h"
#include "RunSettings.h"
#include "RunSettingsStore.h"

#include "test_xml.h"

#include <goalcov/xml_namespaces.h>

std::string readFixture(const std::string& name)
{
    // Each placeholder is replaced in turn across the whole text.
    std::string text = readFile(std::string(GOALCOV_TEST_DATA_DIR) + "/cases/" + name);
    text = replaceAll(text, "@BASE_NS@", BaseNamespaceUri);
    text = replaceAll(text, "@AD_NS@", AnalysisDatabankNamespaceUri);
    return replaceAll(text, "@AR_NS@", AnalysisReportNamespaceUri);
}

void useFolders(const std::string& base, const std::string& program)
{
    storeBaseDirectory(base);
    storeTempDirectory(base + "/tmp");
    storeProgramDirectory(program);
    setCompileEnvironment(ENVIRONMENT_UNKNOWN);
    setVxWorks653(false);
    setHostCgTempDir("");
    setVxWorks653HostDataDir("");
    setGhsHostDataDir("");
    setReportLanguage("ENU");
    setReportPaths();
    setCoverageDataPath(base + "/coverage.txt");
    setInfoFilePath(base + "/zocinfo.txt");
}

namespace {

// The file with prefixes ar and ad bound; not ok() when it does not parse.
struct ReportXml : testsupport::XmlDocument
{
    explicit ReportXml(const std::string& path) : XmlDocument(path)
    {
        bind("ar", AnalysisReportNamespaceUri);
        bind("ad", AnalysisDatabankNamespaceUri);
    }
};

} // namespace

int xpathCount(const std::string& path, const std::string& expression)
{
    const ReportXml document(path);
    // -1 tells a file that does not parse apart from one that parses but matches nothing.
    return document.ok() ? document.count(expression) : -1;
}

std::string xpathText(const std::string& path, const std::string& expression)
{
    const ReportXml document(path);
    // A file that does not parse gives "", the same as an expression that matches nothing.
    return document.ok() ? document.text(expression) : "";
}
