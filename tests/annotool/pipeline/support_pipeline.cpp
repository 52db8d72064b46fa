#include "support_pipeline.h"

#include <goalcov/xml_namespaces.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace testing_pipeline {

std::string makeTempFolder()
{
    std::string pattern = "/tmp/goalcov-pipeline-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}

void removeTree(const std::string& path)
{
    if (path.rfind("/tmp/goalcov-pipeline-", 0) != 0) {
        return;
    }
    const std::string command = "rm -rf '" + path + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "could not remove %s\n", path.c_str());
    }
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

ProcessResult runProgram(const std::vector<std::string>& argv, const std::string& folder)
{
    ProcessResult result;
    char outName[] = "/tmp/goalcov-pipeline-out-XXXXXX";
    char errName[] = "/tmp/goalcov-pipeline-err-XXXXXX";
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(outFd, 1);
        dup2(errFd, 2);
        if (chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        std::vector<char*> words;
        for (const std::string& word : argv) {
            words.push_back(const_cast<char*>(word.c_str()));
        }
        words.push_back(nullptr);
        execv(words[0], words.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    close(outFd);
    close(errFd);
    result.out = readFile(outName);
    result.err = readFile(errName);
    unlink(outName);
    unlink(errName);
    return result;
}

std::string binDir()
{
    return GOALCOV_BIN_DIR;
}

namespace {

xmlXPathObjectPtr evaluate(xmlDocPtr document, const std::string& expression)
{
    xmlXPathContextPtr context = xmlXPathNewContext(document);
    xmlXPathRegisterNs(context, BAD_CAST "ca", BAD_CAST BaseNamespaceUri);
    xmlXPathRegisterNs(context, BAD_CAST "ar", BAD_CAST BaseNamespaceUri);
    xmlXPathRegisterNs(context, BAD_CAST "cg", BAD_CAST CodeGenerationNamespaceUri);
    xmlXPathRegisterNs(context, BAD_CAST "al", BAD_CAST CodeGenerationNamespaceUri);
    xmlXPathRegisterNs(context, BAD_CAST "ma", BAD_CAST CodeGenerationNamespaceUri);
    xmlXPathRegisterNs(context, BAD_CAST "ad", BAD_CAST AnalysisDatabankNamespaceUri);
    xmlXPathRegisterNs(context, BAD_CAST "rep", BAD_CAST AnalysisReportNamespaceUri);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST expression.c_str(), context);
    xmlXPathFreeContext(context);
    return result;
}

}  // namespace

int xpathCount(const std::string& file, const std::string& expression)
{
    xmlDocPtr document = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document == nullptr) {
        return -1;
    }
    xmlXPathObjectPtr result = evaluate(document, expression);
    const int count = result != nullptr && result->nodesetval != nullptr ? result->nodesetval->nodeNr : 0;
    xmlXPathFreeObject(result);
    xmlFreeDoc(document);
    return count;
}

std::vector<std::string> xpathValues(const std::string& file, const std::string& expression)
{
    std::vector<std::string> values;
    xmlDocPtr document = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document == nullptr) {
        return values;
    }
    xmlXPathObjectPtr result = evaluate(document, expression);
    if (result != nullptr && result->nodesetval != nullptr) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
            values.push_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
            xmlFree(text);
        }
    }
    xmlXPathFreeObject(result);
    xmlFreeDoc(document);
    return values;
}

std::vector<std::string> xpathNames(const std::string& file, const std::string& expression)
{
    std::vector<std::string> names;
    xmlDocPtr document = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document == nullptr) {
        return names;
    }
    xmlXPathObjectPtr result = evaluate(document, expression);
    if (result != nullptr && result->nodesetval != nullptr) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            names.push_back(reinterpret_cast<const char*>(result->nodesetval->nodeTab[i]->name));
        }
    }
    xmlXPathFreeObject(result);
    xmlFreeDoc(document);
    return names;
}

std::string canonicalXml(const std::string& file)
{
    xmlDocPtr document = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NOERROR);
    if (document == nullptr) {
        return std::string();
    }
    xmlChar* text = nullptr;
    const int length = xmlC14NDocDumpMemory(document, nullptr, XML_C14N_1_0, nullptr, 0, &text);
    std::string canonical = length >= 0 && text != nullptr ? std::string(reinterpret_cast<const char*>(text), length) : "";
    xmlFree(text);
    xmlFreeDoc(document);
    return canonical;
}

}  // namespace testing_pipeline

#include "CommandLine.h"

namespace testing_pipeline {

std::string startInProcessRun(const std::string& programPath, const std::string& sourceArgument)
{
    const std::string base = makeTempFolder();
    writeFile(base + "/ODCodeAnnotation.xml", "<ODCodeAnnotation/>\n");
    std::vector<std::string> words = {programPath, base, "-codecov", sourceArgument};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    if (parseCommandLine(static_cast<int>(words.size()), argv.data(), nullptr) != 0) {
        std::fprintf(stderr, "parseCommandLine failed for %s\n", base.c_str());
        std::abort();
    }
    return base;
}

xmlDocPtr parseXmlText(const std::string& text)
{
    xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "fixture.xml", nullptr, 0);
    if (document == nullptr) {
        std::fprintf(stderr, "bad fixture: %s\n", text.c_str());
        std::abort();
    }
    return document;
}

}  // namespace testing_pipeline
