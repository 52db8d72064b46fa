#include "support_report.h"

#include "ReportPaths.h"
#include "RunSettings.h"
#include "RunSettingsStore.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <goalcov/xml_namespaces.h>

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

}  // namespace

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& text, bool executable)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
    if (executable) {
        ::chmod(path.c_str(), 0755);
    }
}

bool fileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string readFixture(const std::string& name)
{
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

void ReportTest::SetUp()
{
    char pattern[] = "/tmp/report_test_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    root = pattern;
}

void ReportTest::TearDown()
{
    ::nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

namespace {

struct XPathResult {
    xmlDocPtr document = nullptr;
    xmlXPathContextPtr context = nullptr;
    xmlXPathObjectPtr object = nullptr;
    XPathResult(const std::string& path, const std::string& expression)
    {
        document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (document == nullptr) {
            return;
        }
        context = xmlXPathNewContext(document);
        xmlXPathRegisterNs(context, BAD_CAST "ar", BAD_CAST AnalysisReportNamespaceUri);
        xmlXPathRegisterNs(context, BAD_CAST "ad", BAD_CAST AnalysisDatabankNamespaceUri);
        object = xmlXPathEvalExpression(BAD_CAST expression.c_str(), context);
        if (object == nullptr) {
            throw std::runtime_error("bad XPath expression " + expression);
        }
    }
    ~XPathResult()
    {
        xmlXPathFreeObject(object);
        xmlXPathFreeContext(context);
        xmlFreeDoc(document);
    }
};

}  // namespace

int xpathCount(const std::string& path, const std::string& expression)
{
    XPathResult result(path, expression);
    if (result.document == nullptr) {
        return -1;
    }
    return result.object->nodesetval != nullptr ? result.object->nodesetval->nodeNr : 0;
}

std::string xpathText(const std::string& path, const std::string& expression)
{
    XPathResult result(path, "string(" + expression + ")");
    if (result.document == nullptr) {
        return "";
    }
    return reinterpret_cast<const char*>(result.object->stringval);
}
