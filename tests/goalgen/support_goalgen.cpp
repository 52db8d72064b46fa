#include "support_goalgen.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <goalcov/xml_namespaces.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace goalgen_test {

ScratchDir::ScratchDir()
{
    char pattern[] = "/tmp/goalgen_test_XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    std::string command = "rm -rf '" + path_ + "'";
    if (std::system(command.c_str()) != 0) std::perror("rm");
}

std::vector<std::string> ScratchDir::entries() const
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(path_.c_str())) {
        while (dirent *entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

Outcome run_program(const std::vector<std::string> &argv, const std::string &folder,
                    long file_size_limit)
{
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        if (chdir(folder.c_str()) != 0) _exit(126);
        if (file_size_limit > 0) {
            rlimit limit{(rlim_t)file_size_limit, (rlim_t)file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char *> args;
        for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    Outcome outcome;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string *targets[2] = {&outcome.out, &outcome.err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                targets[i]->append(buffer, (size_t)n);
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_count--;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string &path)
{
    struct stat state;
    return stat(path.c_str(), &state) == 0;
}

std::string goalgen_program()
{
    return std::string(GOALCOV_BIN_DIR) + "/goalgen";
}

std::string test_data(const std::string &name)
{
    return std::string(GOALCOV_TEST_DATA_DIR) + "/" + name;
}

std::vector<std::string> goalgen_arguments(const std::string &folder, const std::string &annotation,
                                           const std::string &model, const std::string &first_goal,
                                           const std::string &annotated_code)
{
    return {goalgen_program(), annotation, model, annotated_code, first_goal, "eval_unit",
            "dump_goal", "coverage.txt", folder + "/GDInfo.txt", folder + "/AnaDBDesc.xml",
            folder + "/unit.c"};
}

XmlFile::XmlFile(const std::string &path) : doc_(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET)) {}

XmlFile::~XmlFile()
{
    if (doc_) xmlFreeDoc(doc_);
}

namespace {

xmlXPathObjectPtr evaluate(xmlDocPtr doc, const std::string &xpath)
{
    if (!doc) return nullptr;
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    xmlXPathRegisterNs(context, BAD_CAST "ad", BAD_CAST AnalysisDatabankNamespaceUri);
    xmlXPathRegisterNs(context, BAD_CAST "ma", BAD_CAST CodeGenerationNamespaceUri);
    xmlXPathRegisterNs(context, BAD_CAST "ar", BAD_CAST AnalysisReportNamespaceUri);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST xpath.c_str(), context);
    xmlXPathFreeContext(context);
    return result;
}

} // namespace

int XmlFile::count(const std::string &xpath) const
{
    xmlXPathObjectPtr result = evaluate(doc_, xpath);
    int n = -1;
    if (result && result->type == XPATH_NODESET)
        n = result->nodesetval ? result->nodesetval->nodeNr : 0;
    else if (result && result->type == XPATH_NUMBER)
        n = (int)result->floatval;
    xmlXPathFreeObject(result);
    return n;
}

std::string XmlFile::text(const std::string &xpath) const
{
    xmlXPathObjectPtr result = evaluate(doc_, xpath);
    std::string value = "<no result>";
    if (result && result->type == XPATH_NODESET) {
        std::vector<std::string> items = texts(xpath);
        value.clear();
        for (size_t i = 0; i < items.size(); i++) value += (i ? "," : "") + items[i];
    } else if (result) {
        xmlChar *s = xmlXPathCastToString(result);
        value = (const char *)s;
        xmlFree(s);
    }
    xmlXPathFreeObject(result);
    return value;
}

std::vector<std::string> XmlFile::texts(const std::string &xpath) const
{
    std::vector<std::string> values;
    xmlXPathObjectPtr result = evaluate(doc_, xpath);
    if (result && result->type == XPATH_NODESET && result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; i++) {
            xmlChar *s = xmlXPathCastNodeToString(result->nodesetval->nodeTab[i]);
            values.push_back((const char *)s);
            xmlFree(s);
        }
    }
    xmlXPathFreeObject(result);
    return values;
}

} // namespace goalgen_test
