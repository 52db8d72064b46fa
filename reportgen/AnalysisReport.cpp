/*
 * Builds the analysis report's XML frame, copies MetaInfos elements from a template, and finishes
 * and saves the document. The root AnalysisReport element is bound to the "ar" namespace.
 * copyMetaInfos attaches its copies to that root. saveReport writes the statistics and
 * DetailedResults start, closes the open element, then saves.
 */
#include "AnalysisReport.h"

#include <cstring>

#include <libxml/parser.h>

#include <goalcov/xml_namespaces.h>

#include "CoverageReportException.h"
#include "XmlLookup.h"

CAnalysisReport::CAnalysisReport(const CAnaDBDesc& databank) : databank(databank) {
    buildDocument();
}

CAnalysisReport::~CAnalysisReport() = default;

void CAnalysisReport::buildDocument() {
    document = std::make_unique<XMLDocument>();
    document->setRoot(std::make_unique<XMLNode>("AnalysisReport"));
    XMLNode* root = document->getRoot();
    NamespaceHandle handle = root->createNamespace(AnalysisReportNamespaceUri, "ar");
    root->setNamespace(handle);
    // GlobalStatistics and DetailedResults are streamed (XMLDocument::stream) before the
    // children of the tree, the copied MetaInfos.
}

void CAnalysisReport::copyMetaInfos(const std::string& templatePath) {
    // The deleter frees the parsed template on every exit, including when selectElements throws.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> templateDocument(
        xmlReadFile(templatePath.c_str(), nullptr, 0), xmlFreeDoc);
    if (!templateDocument)
        throw ECoverageReportException("Failed to parse " + templatePath);
    const std::vector<xmlNodePtr> groups =
        selectElements(templateDocument.get(), "ar", AnalysisReportNamespaceUri,
                       "//ar:AnalysisReport/ar:MetaInfos", NamespaceBinding::Throw);
    xmlNodePtr root = document->getRoot()->xmlNode();
    for (xmlNodePtr group : groups) {
        // Only elements whose local name is MetaInfos are copied. Other selected nodes are
        // skipped.
        if (std::strcmp(reinterpret_cast<const char*>(group->name), "MetaInfos") != 0)
            continue;
        // The copy declares its namespace on itself, as the template's prefix has it.
        xmlNodePtr copy = xmlDocCopyNode(group, document->xmlDocument(), 1);
        if (copy)
            xmlAddChild(root, copy);
    }
}

bool CAnalysisReport::saveReport(const std::string& path) {
    // Runs startDetailedResults here too, so a report where no subsystem was written still gets
    // GlobalStatistics and DetailedResults.
    startDetailedResults();
    // Ends the element left open on the stream, the DetailedResults that startDetailedResults
    // begins.
    document->stream().endElement();
    return document->save(path);
}

const TestCaseStatistics* CAnalysisReport::statisticsOf(int32_t kind) const {
    // Any kind outside 0 to KindCount-1, such as -1 or KindCount, gives null instead of indexing
    // past the array.
    if (kind < 0 || kind >= KindCount)
        return nullptr;
    return &statistics[kind];
}

std::string CAnalysisReport::elementName(const Testcase& testcase) {
    return "Testcase" + testcase.testcaseKindName();
}
