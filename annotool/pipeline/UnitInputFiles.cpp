// What earlier units left in the temp folder (next coverage item uid, first goal number), and the
// input files of the sibling tools and of reportgen: CodeGeneration.xml, Mapping.xml,
// MetaInfos.xml.
#include "AnnotationContext.h"
#include "GlobalFileIndex.h"
#include "PipelineXml.h"

#include "CompileSettings.h"
#include "ErrorPrint.h"
#include "ModeEntryPoints.h"
#include "ReportPaths.h"
#include "RunSettings.h"

#include <goalcov/item_ids.h>
#include <goalcov/xml_namespaces.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

using namespace pipeline;

namespace {

// The highest uid number of the root's coverage item kinds, starting from counter.
std::int32_t highestUid(xmlDocPtr document, std::int32_t counter)
{
    // The lambda holds counter by reference, so the value highestItemUid returns for one kind is
    // the start value for the next kind, and the last one is the result.
    forEachItem(xmlDocGetRootElement(document),
                [&counter](xmlNodePtr kind) { counter = highestItemUid(kind, counter); });
    return counter;
}

// Adopts the first line of the goal-definition info file only when it reads as a larger number
// than firstGoalNumber; a missing or empty file changes nothing. Example: a file holding 120
// against a current 100 gives 120, while a file holding 80 keeps 100.
void readFirstGoalNumber()
{
    AnnotationContext& context = annotationContext();
    FILE* file = std::fopen(context.gdInfoPath.c_str(), "r");
    if (file == nullptr) {
        return;
    }
    char buffer[100] = {0};
    // fgets reads at most 99 characters of the first line; on end of file or error the buffer is
    // emptied, so the text is empty and nothing is adopted.
    if (std::fgets(buffer, sizeof buffer, file) == nullptr) {
        buffer[0] = '\0';
    }
    std::fclose(file);
    std::string text = buffer;
    // When the line holds a line break, its last character is dropped, so 120 followed by a
    // newline is compared and stored as 120.
    if (!text.empty() &&
        (text.find('\n') != std::string::npos || text.find('\r') != std::string::npos)) {
        text.pop_back();
    }
    if (!text.empty() && readDecimal(text.c_str()) > readDecimal(context.firstGoalNumber.c_str())) {
        context.firstGoalNumber = text;
    }
}

// One settings element mapped to one MetaInfo entry: group indexes the three groups of
// writeMetaInfos (0 general, 1 project, 2 test), name becomes the entry's name, and attribute is
// the settings attribute copied as its value.
struct MetaInfoRow
{
    const char* element;
    int group;
    const char* name;
    const char* attribute;
};

// One settings element may match several rows; a PlatformInfo element yields five entries, in the
// order of these rows.
const MetaInfoRow kMetaInfoRows[] = {
    {"PlatformInfo", 0, "User Name", "userName"},
    {"PlatformInfo", 0, "Host Name", "machineName"},
    {"PlatformInfo", 0, "Host Operating System", "osVersion"},
    {"PlatformInfo", 0, "Zelvane Version", "zelvaneVersion"},
    {"PlatformInfo", 0, "Ondrel Version", "odVersion"},
    {"ProjectInfo", 1, "Zelvane Project", "name"},
    {"ComponentInfo", 1, "CG Component", "qualifiedZelvaneName"},
    {"ConfiguratioInfo", 1, "CG Configuration", "qualifiedZelvaneName"},
    {"EnvironmentInfo", 1, "Environment", "name"},
    {"TestPackage", 2, "TestPackage", "qualifiedZelvaneName"},
    {"TestContext", 2, "TestContext", "qualifiedZelvaneName"},
};

} // namespace

// Sets nextTestCaseUid one above the highest coverage item uid of earlier units, then reads their
// first goal number. Returns 0 with nothing changed when no global annotation file exists yet, and
// -1 when the file cannot be parsed.
int readPreviousUnitsInfo()
{
    AnnotationContext& context = annotationContext();
    const std::string globalPath = getGlobalAnnoInfoPath();
    if (!canOpenForReading(globalPath)) {
        return 0;
    }
    std::int32_t counter = readDecimal(context.nextTestCaseUid.c_str());
    GlobalFileIndex index;
    // The index summary is used only while no parsed document is held; once one is held, that
    // document is scanned instead.
    if (context.globalAnnoInfoDocument == nullptr && readGlobalFileIndex(globalPath, index)) {
        // The file is the one this module wrote last: its summary spares parsing it.
        context.globalAnnoInfoIndexed = true;
        counter = std::max(counter, index.maxNumber);
    } else {
        if (context.globalAnnoInfoDocument == nullptr) {
            context.globalAnnoInfoDocument.reset(parseLargeXmlFile(globalPath));
            if (context.globalAnnoInfoDocument == nullptr) {
                return -1;
            }
        }
        counter = highestUid(context.globalAnnoInfoDocument.get(), counter);
    }
    // Stops before counter + 1 would overflow std::int32_t.
    if (counter == INT32_MAX) {
        return printError("No coverage item uid left after " GOALCOV_ITEM_UID_PREFIX "2147483647");
    }
    // Example: a highest uid of 41 gives a next uid of 42.
    context.nextTestCaseUid = std::to_string(counter + 1);
    readFirstGoalNumber();
    return 0;
}

// Writes the one-unit file list: od_uid is nextTestCaseUid as readPreviousUnitsInfo left it, and
// rep_file_name has the rc_ plus unit id form under which refuseUnitIdOfOtherSource looks units
// up.
int writeCodeGeneration()
{
    const AnnotationContext& context = annotationContext();
    xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "CodeGeneration");
    xmlNsPtr ns = xmlNewNs(root, BAD_CAST CodeGenerationNamespaceUri, BAD_CAST "cg");
    xmlSetNs(root, ns);
    xmlNodePtr list = appendElement(root, ns, "FileList");
    xmlNodePtr file = appendElement(list, ns, "File");
    setAttribute(file, "annotate", "yes");
    setAttribute(file, "name", getSourceFileName());
    setAttribute(file, "translation_unit", "yes");
    setAttribute(file, "path", getSourceFolder());
    setAttribute(file, "od_uid", context.nextTestCaseUid);
    setAttribute(file, "rep_file_name", "rc_" + context.unitId);
    // The non-annotated second file is listed only when selectTranslationUnit recorded one; it
    // shares the source folder.
    if (!context.secondFileName.empty()) {
        xmlNodePtr second = appendElement(list, ns, "File");
        setAttribute(second, "annotate", "no");
        setAttribute(second, "name", context.secondFileName);
        setAttribute(second, "translation_unit", "no");
        setAttribute(second, "path", getSourceFolder());
    }
    const int result = saveDataFile(root, context.codeGenerationPath);
    // Freeing the root frees the whole tree built here, its namespace included, whatever
    // saveDataFile returned.
    xmlFreeNode(root);
    return result;
}

int writeMapping()
{
    xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "AttributeList");
    xmlSetNs(root, xmlNewNs(root, BAD_CAST CodeGenerationNamespaceUri, BAD_CAST "al"));
    const int result = saveDataFile(root, annotationContext().mappingPath);
    xmlFreeNode(root);
    return result;
}

// All three groups are written in fixed order, empty or not; entries follow the MetaInfos elements
// of the settings in their order, each matching row adding one MetaInfo.
int writeMetaInfos()
{
    xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "AnalysisReport");
    xmlNsPtr ns = xmlNewNs(root, BAD_CAST AnalysisReportNamespaceUri, BAD_CAST "ar");
    xmlSetNs(root, ns);
    static const char* const titles[] = {"General Information", "Project Information",
                                         "Test Information"};
    xmlNodePtr groups[3];
    for (int i = 0; i < 3; ++i) {
        groups[i] = appendElement(root, ns, "MetaInfos");
        setAttribute(groups[i], "title", titles[i]);
    }
    xmlNodePtr settingsRoot = xmlDocGetRootElement(annotationContext().settingsDocument.get());
    for (xmlNodePtr metaInfos = firstElement(settingsRoot); metaInfos != nullptr;
         metaInfos = nextElement(metaInfos)) {
        if (!isElementNamed(metaInfos, "MetaInfos")) {
            continue;
        }
        for (xmlNodePtr element = firstElement(metaInfos); element != nullptr;
             element = nextElement(element)) {
            for (const MetaInfoRow& row : kMetaInfoRows) {
                if (!isElementNamed(element, row.element)) {
                    continue;
                }
                xmlNodePtr entry = appendElement(groups[row.group], ns, "MetaInfo");
                setAttribute(entry, "name", row.name);
                std::string value;
                // An entry whose settings attribute is missing keeps its name but gets no value
                // attribute.
                if (readAttribute(element, row.attribute, value)) {
                    setAttribute(entry, "value", value);
                }
            }
        }
    }
    const int result = saveDataFile(root, getMetaInfosPath());
    xmlFreeNode(root);
    return result;
}
