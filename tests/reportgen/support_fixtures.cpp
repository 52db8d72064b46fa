#include "support_fixtures.h"

#include <goalcov/xml_namespaces.h>

std::string withNamespaces(std::string text)
{
    text = testsupport::replaceAll(text, "@AD_NS@", AnalysisDatabankNamespaceUri);
    return testsupport::replaceAll(text, "@AR_NS@", AnalysisReportNamespaceUri);
}

std::string readFixture(const std::string& name)
{
    return withNamespaces(readFile(std::string(GOALCOV_TEST_DATA_DIR) + "/cases/" + name));
}

RunResult runReportgen(const std::vector<std::string>& args, const std::string& folder)
{
    std::vector<std::string> argv = {std::string(GOALCOV_BIN_DIR) + "/reportgen"};
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::ProcessOptions options;
    options.folder = folder;
    return testsupport::runProcess(argv, options);
}

XmlProbe::XmlProbe(const std::string& path) : XmlDocument(path)
{
    bind("ar", AnalysisReportNamespaceUri);
    bind("ad", AnalysisDatabankNamespaceUri);
}
