// What the -codecov tests share beyond tests/common: the in-process run, XML fixtures and XPath
// looks with the pipeline's prefixes bound.
#ifndef GOALCOV_TESTS_ANNOTOOL_PIPELINE_SUPPORT_PIPELINE_H
#define GOALCOV_TESTS_ANNOTOOL_PIPELINE_SUPPORT_PIPELINE_H

#include <string>
#include <vector>

#include <libxml/tree.h>

#include "test_files.h"
#include "test_process.h"
#include "test_xml.h"

namespace testing_pipeline {

using testsupport::canonicalXmlFile;
using testsupport::fileExists;
using testsupport::ProcessResult;
using testsupport::readFile;
using testsupport::replaceAll;
using testsupport::runWithFileSizeLimit;
using testsupport::writeFile;

using Texts = std::vector<std::string>;

// The program folder of the build (annotool and its sibling tools).
std::string binDir();

// XPath over an XML file with the prefixes ca and ar (base), cg, al and ma (code generation), ad
// (analysis databank) and rep (analysis report) bound. A file that does not parse throws, as
// testsupport::XmlDocument does.
int xpathCount(const std::string& file, const std::string& expression);
std::vector<std::string> xpathValues(const std::string& file, const std::string& expression);
// The names of the nodes found (attributes and elements), in document order.
std::vector<std::string> xpathNames(const std::string& file, const std::string& expression);

// Starts an in-process -codecov run in the existing folder B: a minimal settings file, the command
// line "<program> B -codecov <source>" parsed (base, temp and program folders, report paths,
// defaults). The program path sets the program folder T.
void startInProcessRun(const std::string& base, const std::string& programPath,
                       const std::string& sourceArgument);

// The test program's one in-process run: before the first test *base becomes a new folder B in
// which startInProcessRun ran (and *temp, when given, B/tmp); B goes after the last test.
// Call it to initialise a namespace-scope constant.
bool addInProcessRun(const std::string& programPath, const std::string& sourceArgument,
                     std::string* base, std::string* temp = nullptr);

// Parses XML text into a document (caller frees), aborting the test program on bad fixtures.
xmlDocPtr parseXmlText(const std::string& text);

} // namespace testing_pipeline

#endif
