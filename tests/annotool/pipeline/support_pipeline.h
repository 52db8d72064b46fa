// Shared helpers of the -codecov tests: temp folders, files, child processes, XPath over files.
#ifndef GOALCOV_TESTS_SUPPORT_PIPELINE_H
#define GOALCOV_TESTS_SUPPORT_PIPELINE_H

#include <string>

#include "test_process.h"
#include <vector>

#include <libxml/tree.h>

namespace testing_pipeline {

// A new empty folder under the system temp folder; removed by removeTree.
std::string makeTempFolder();
void removeTree(const std::string& path);

void writeFile(const std::string& path, const std::string& text);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs argv[0] (a path) with argv in folder, waiting for it; the output is captured.
ProcessResult runProgram(const std::vector<std::string>& argv, const std::string& folder);

// The program folder of the build (annotool and its sibling tools).
std::string binDir();

// XPath over an XML file with the prefixes ca and ar (base), cg, al and ma (code generation),
// ad (analysis databank) and rep (analysis report) registered. A file that does not parse gives
// -1 for the count and nothing for the values.
int xpathCount(const std::string& file, const std::string& expression);
std::vector<std::string> xpathValues(const std::string& file, const std::string& expression);
// The names of the nodes found (attributes and elements), in document order.
std::vector<std::string> xpathNames(const std::string& file, const std::string& expression);
// The canonical form of a file (C14N without comments), for whole-document comparisons.
std::string canonicalXml(const std::string& file);

}  // namespace testing_pipeline


namespace testing_pipeline {

// Starts an in-process -codecov run: a new base folder B with a minimal settings file, the command
// line "<program> B -codecov <source>" parsed (base, temp and program folders, report paths,
// defaults). Returns B. The program path sets the program folder T.
std::string startInProcessRun(const std::string& programPath, const std::string& sourceArgument);

// Parses XML text into a document (caller frees), aborting the test program on bad fixtures.
xmlDocPtr parseXmlText(const std::string& text);

using testsupport::runWithFileSizeLimit;

}  // namespace testing_pipeline

#endif
