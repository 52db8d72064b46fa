/*
 * Fills the @AD_NS@ and @AR_NS@ placeholders in fixture text with the databank and report
 * namespace URIs, runs programs through testsupport::runProcess in a chosen working folder, and
 * builds canned argument and missing-input cases. XmlProbe binds the prefixes ar and ad, so XPath
 * queries in the tests can name elements of either namespace.
 */
#include "support_fixtures.h"

#include <goalcov/xml_namespaces.h>

std::string withNamespaces(std::string text)
{
    text = testsupport::replaceAll(text, "@AD_NS@", AnalysisDatabankNamespaceUri);
    return testsupport::replaceAll(text, "@AR_NS@", AnalysisReportNamespaceUri);
}

std::string readFixture(const std::string& name)
{
    // The path is GOALCOV_TEST_DATA_DIR plus /cases/ plus name, and the placeholders are replaced
    // before the text is returned.
    return withNamespaces(readFile(std::string(GOALCOV_TEST_DATA_DIR) + "/cases/" + name));
}

RunResult runReportgen(const std::vector<std::string>& args, const std::string& folder)
{
    return runCommand({std::string(GOALCOV_BIN_DIR) + "/reportgen"}, args, folder);
}

RunResult runCommand(std::vector<std::string> command, const std::vector<std::string>& args,
                     const std::string& folder)
{
    // The caller's arguments go after the program path and any fixed leading arguments, so
    // runReportgen({"a"}, f) runs <bin>/reportgen a in f.
    command.insert(command.end(), args.begin(), args.end());
    testsupport::ProcessOptions options;
    options.folder = folder;
    return testsupport::runProcess(command, options);
}

std::vector<std::vector<std::string>> wrongArgumentCounts(const std::vector<std::string>& five)
{
    std::vector<std::string> four = five;
    four.pop_back();
    std::vector<std::string> six = five;
    six.push_back("extra");
    return {four, six, {}};
}

std::vector<MissingInputCase> missingInputCases()
{
    return {
        {{"databank.xml", "MetaInfos.xml"}, "databank.xml"},
        {{"MetaInfos.xml", "coverage.txt"}, "MetaInfos.xml"},
        {{"coverage.txt", "zocinfo.txt"}, "zocinfo.txt"},
        {{"coverage.txt"}, "coverage.txt"},
    };
}

XmlProbe::XmlProbe(const std::string& path) : XmlDocument(path)
{
    bind("ar", AnalysisReportNamespaceUri);
    bind("ad", AnalysisDatabankNamespaceUri);
}
