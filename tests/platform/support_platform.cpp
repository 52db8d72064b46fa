#include "support_platform.h"

#include <goalcov/xml_namespaces.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>

namespace platformtest {

TempFolder::TempFolder() {
  char pattern[] = "/tmp/goalcov_platform_XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  if (path_.rfind("/tmp/goalcov_platform_", 0) == 0) runShell("rm -rf " + shellQuote(path_));
}

std::string binDir() {
  const char* env = std::getenv("GOALCOV_BIN_DIR");
  return env && *env ? env : GOALCOV_BIN_DIR;
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << text;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

void makeFolder(const std::string& path) {
  if (runShell("mkdir -p " + shellQuote(path)) != 0) throw std::runtime_error("cannot create " + path);
}

int runShell(const std::string& command) {
  int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int runScript(const std::string& path, const std::string& body) {
  writeFile(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
  return runShell(shellQuote(path));
}

std::string shellQuote(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
    out += c;
  }
  return out + "\"";
}

XmlFile::XmlFile(const std::string& path, bool html)
    : doc_(html ? htmlReadFile(path.c_str(), "UTF-8", HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET)
                : xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET)) {}

XmlFile::~XmlFile() {
  if (doc_) xmlFreeDoc(doc_);
}

void XmlFile::bind(const char* prefix, const char* uri) { prefixes_.emplace_back(prefix, uri); }

namespace {

struct Evaluation {
  xmlXPathContext* context = nullptr;
  xmlXPathObject* result = nullptr;
  ~Evaluation() {
    if (result) xmlXPathFreeObject(result);
    if (context) xmlXPathFreeContext(context);
  }
};

void evaluate(xmlDoc* doc, const std::vector<std::pair<std::string, std::string>>& prefixes,
              const std::string& xpath, Evaluation& e) {
  if (!doc) throw std::runtime_error("no document");
  e.context = xmlXPathNewContext(doc);
  for (const auto& p : prefixes) xmlXPathRegisterNs(e.context, BAD_CAST p.first.c_str(), BAD_CAST p.second.c_str());
  e.result = xmlXPathEvalExpression(BAD_CAST xpath.c_str(), e.context);
  if (!e.result) throw std::runtime_error("bad XPath " + xpath);
}

}  // namespace

int XmlFile::count(const std::string& xpath) const {
  Evaluation e;
  evaluate(doc_, prefixes_, xpath, e);
  if (e.result->type != XPATH_NODESET) throw std::runtime_error("not a node set: " + xpath);
  return e.result->nodesetval ? e.result->nodesetval->nodeNr : 0;
}

std::string XmlFile::text(const std::string& xpath) const {
  Evaluation e;
  evaluate(doc_, prefixes_, "string(" + xpath + ")", e);
  return e.result->stringval ? reinterpret_cast<const char*>(e.result->stringval) : "";
}

std::vector<std::string> XmlFile::texts(const std::string& xpath) const {
  Evaluation e;
  evaluate(doc_, prefixes_, xpath, e);
  std::vector<std::string> values;
  if (e.result->type != XPATH_NODESET || !e.result->nodesetval) return values;
  for (int i = 0; i < e.result->nodesetval->nodeNr; ++i) {
    xmlChar* value = xmlNodeGetContent(e.result->nodesetval->nodeTab[i]);
    values.emplace_back(value ? reinterpret_cast<const char*>(value) : "");
    xmlFree(value);
  }
  return values;
}

FrontEndUnit::FrontEndUnit(const std::string& root, const std::string& fileName, const std::string& id)
    : base(root + "/base dir"),
      temp(base + "/tmp"),
      work(temp + "/" + id),
      sourceFolder(base + "/src"),
      includeFolder(base + "/inc"),
      sourcePath(sourceFolder + "/" + fileName),
      unitId(id) {
  optionLines = {"--display_error_number", "--diag_suppress", "161", "-I", includeFolder, "-D", "OFFSET=3"};
  makeFolder(work);
  makeFolder(sourceFolder);
  makeFolder(includeFolder);
}

void FrontEndUnit::writeInputs(const std::string& source, int firstUid) {
  writeFile(sourcePath, source);
  writeFile(includeFolder + "/config.h", "#define LIMIT 0\n");
  const std::string name = sourcePath.substr(sourceFolder.size() + 1);
  writeFile(work + "/CodeGeneration.xml",
            std::string("<?xml version=\"1.0\"?>\n<cg:CodeGeneration xmlns:cg=\"") + CodeGenerationNamespaceUri +
                "\">\n  <cg:FileList>\n    <cg:File annotate=\"yes\" name=\"" + name +
                "\" translation_unit=\"yes\" path=\"" + sourceFolder + "\" od_uid=\"" + std::to_string(firstUid) +
                "\" rep_file_name=\"rc_" + unitId + "\"/>\n  </cg:FileList>\n</cg:CodeGeneration>\n");
  writeFile(work + "/Mapping.xml", std::string("<?xml version=\"1.0\"?>\n<al:AttributeList xmlns:al=\"") +
                                       CodeGenerationNamespaceUri + "\"/>\n");
  writeFile(temp + "/targetconfig.xml", "<?xml version=\"1.0\"?>\n<TargetConfiguration/>\n");
}

int FrontEndUnit::runTool(const std::string& tool, const std::string& argsName, const std::string& outName,
                          const std::vector<std::string>& ownLines) {
  std::string args;
  for (const auto& line : optionLines) args += line + "\n";
  for (const auto& line : ownLines) args += line + "\n";
  const std::string argsPath = temp + "/" + argsName;
  writeFile(argsPath, args);
  std::string script = "cd " + shellQuote(base) + "\n" + shellQuote(binDir() + "/" + tool) + " --options_file " +
                       shellQuote(argsPath) + " 1> " + shellQuote(temp + "/" + outName) + " 2>&1\n";
  return runScript(temp + "/call_" + tool + ".sh", script);
}

int FrontEndUnit::runSrcscan() {
  return runTool("srcscan", "args1_srcscan.txt", "out1_ssc.txt",
                 {"--input_xml", work + "/CodeGeneration.xml", "--config_xml", temp + "/targetconfig.xml",
                  "--output_xml", work + "/SrcscanOut.xml"});
}

int FrontEndUnit::runSrcweave() {
  return runTool("srcweave", "args2_srcweave.txt", "out2_swv.txt",
                 {"--input_xml", work + "/CodeGeneration.xml", "--config_xml", temp + "/targetconfig.xml",
                  "--srcscan_output", work + "/SrcscanOut.xml", "--output_xml", work + "/CodeBuild.xml",
                  "--comment_xml", work + "/Comments.xml", "--output_dir", work});
}

int FrontEndUnit::runSrcmap() {
  writeFile(temp + "/tl_functions.txt", "");
  return runTool("srcmap", "args4_srcmap.txt", "out4_smp.txt",
                 {"--input_xml", work + "/CodeGeneration.xml", "--config_xml", temp + "/targetconfig.xml",
                  "--mapping_xml", work + "/Mapping.xml", "--tl_functions", temp + "/tl_functions.txt",
                  "--observer_prefix", unitId + "_", "--srcmap_output", annotatedCodePath(), "--output_xml",
                  annoInfoPath(), "--not_instrumented", notInstrumentedPath(), "--srcweave_xml",
                  work + "/CodeBuild.xml", "--comment_xml", work + "/Comments.xml", "--report_c", temp,
                  work + "/__srcweave_1"});
}

int FrontEndUnit::runAll() {
  if (int status = runSrcscan()) return status;
  if (int status = runSrcweave()) return status;
  return runSrcmap();
}

}  // namespace platformtest
