#include "support_fixtures.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <ftw.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <goalcov/xml_namespaces.h>

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

struct XPathResult {
    xmlXPathContextPtr context = nullptr;
    xmlXPathObjectPtr object = nullptr;
    XPathResult(xmlDocPtr document, const std::string& expression) {
        context = xmlXPathNewContext(document);
        xmlXPathRegisterNs(context, BAD_CAST "ar", BAD_CAST AnalysisReportNamespaceUri);
        xmlXPathRegisterNs(context, BAD_CAST "ad", BAD_CAST AnalysisDatabankNamespaceUri);
        object = xmlXPathEvalExpression(BAD_CAST expression.c_str(), context);
        if (!object)
            throw std::runtime_error("bad XPath expression " + expression);
    }
    ~XPathResult() {
        xmlXPathFreeObject(object);
        xmlXPathFreeContext(context);
    }
};

}  // namespace

TempDir::TempDir() {
    char pattern[] = "/tmp/reportgen_test_XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // Folders made read-only by a test must be writable again to be removed.
    std::string command = "chmod -R u+rwx '" + path_ + "' 2>/dev/null";
    const int chmodStatus = std::system(command.c_str());
    (void)chmodStatus;
    nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string withNamespaces(std::string text) {
    replaceAll(text, "@AD_NS@", AnalysisDatabankNamespaceUri);
    replaceAll(text, "@AR_NS@", AnalysisReportNamespaceUri);
    return text;
}

std::string readFixture(const std::string& name) {
    return withNamespaces(readFile(std::string(GOALCOV_TEST_DATA_DIR) + "/cases/" + name));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

RunResult runReportgen(const std::vector<std::string>& args, const std::string& folder) {
    const std::string program = std::string(GOALCOV_BIN_DIR) + "/reportgen";
    const std::string outPath = folder + "/.stdout";
    const std::string errPath = folder + "/.stderr";
    RunResult result;
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    ::remove(outPath.c_str());
    ::remove(errPath.c_str());
    return result;
}

std::string canonicalXml(const std::string& text) {
    xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "memory.xml",
                                       nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NOERROR);
    if (!document)
        return "";
    xmlChar* canonical = nullptr;
    const int size = xmlC14NDocDumpMemory(document, nullptr, XML_C14N_1_0, nullptr, 0, &canonical);
    std::string result = size >= 0 ? std::string(reinterpret_cast<char*>(canonical), size) : "";
    xmlFree(canonical);
    xmlFreeDoc(document);
    return result;
}

XmlProbe::XmlProbe(const std::string& path)
    : document_(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NOERROR)) {}

XmlProbe::~XmlProbe() {
    xmlFreeDoc(document_);
}

int XmlProbe::count(const std::string& expression) const {
    XPathResult result(document_, expression);
    return result.object->nodesetval ? result.object->nodesetval->nodeNr : 0;
}

std::string XmlProbe::text(const std::string& expression) const {
    XPathResult result(document_, "string(" + expression + ")");
    return result.object->stringval ? reinterpret_cast<const char*>(result.object->stringval) : "";
}

std::vector<std::string> XmlProbe::attributeNames(const std::string& expression) const {
    XPathResult result(document_, expression);
    std::vector<std::string> names;
    if (!result.object->nodesetval || result.object->nodesetval->nodeNr == 0)
        return names;
    for (xmlAttrPtr a = result.object->nodesetval->nodeTab[0]->properties; a; a = a->next)
        names.push_back(reinterpret_cast<const char*>(a->name));
    return names;
}
