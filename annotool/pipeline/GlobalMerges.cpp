// The last steps of a unit: the not-instrumented merge, the goalgen run and the merge of the
// unit's analysis databank; and the release of the module's documents.
#include "AnnotationContext.h"
#include "GlobalFileIndex.h"
#include "NotInstrumentedMerge.h"
#include "PipelineXml.h"

#include "FileUtil.h"
#include "ModeEntryPoints.h"
#include "ReportPaths.h"
#include "RunSettings.h"

#include <goalcov/xml_namespaces.h>

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace pipeline;

namespace {

std::string quoted(const std::string& value)
{
    return "\"" + shellQuoteDouble(value) + "\"";
}

// The goal number stands unquoted in the script: a text from GDInfo.txt that holds more than a
// number is handed on as the number it reads as.
std::string goalNumberWord(const std::string& text)
{
    if (!text.empty() && text.find_first_not_of("0123456789+- \t") == std::string::npos) {
        return text;
    }
    return std::to_string(readDecimal(text.c_str()));
}

// The function names stand unquoted in the script. A C identifier is written as it is; anything
// else (it comes from the settings file) is quoted so that it stays the one argument.
std::string functionNameWord(const std::string& name)
{
    const bool plain = !name.empty() && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789_") == std::string::npos;
    return plain ? name : quoted(name);
}

void mergeDatabankInMemory(xmlDocPtr global, xmlDocPtr unit)
{
    xmlNodePtr root = xmlDocGetRootElement(global);
    xmlNodePtr definitions = firstChildNamed(root, "Definitions");
    xmlNodePtr data = firstChildNamed(root, "Data");
    xmlNodePtr items = firstChildNamed(data, "TestCases");
    for (xmlNodePtr child = firstElement(xmlDocGetRootElement(unit)); child != nullptr; child = nextElement(child)) {
        if (isElementNamed(child, "Definitions")) {
            if (definitions == nullptr) {
                definitions = xmlAddChild(root, xmlDocCopyNode(child, global, 1));
                continue;
            }
            for (xmlNodePtr type = firstElement(child); type != nullptr; type = nextElement(type)) {
                if (!isElementNamed(type, "TypeDefinition")) {
                    continue;
                }
                const std::string name = attributeOrEmpty(type, "name");
                bool present = false;
                for (xmlNodePtr known = firstElement(definitions); known != nullptr && !present; known = nextElement(known)) {
                    present = isElementNamed(known, "TypeDefinition") && attributeOrEmpty(known, "name") == name;
                }
                if (!present) {
                    xmlAddChild(definitions, xmlDocCopyNode(type, global, 1));
                }
            }
        } else if (isElementNamed(child, "Data")) {
            if (data == nullptr) {
                data = xmlAddChild(root, xmlDocCopyNode(child, global, 1));
                items = firstChildNamed(data, "TestCases");
                continue;
            }
            for (xmlNodePtr part = firstElement(child); part != nullptr; part = nextElement(part)) {
                if (isElementNamed(part, "Subsystem")) {
                    xmlAddChild(data, xmlDocCopyNode(part, global, 1));
                } else if (isElementNamed(part, "TestCases")) {
                    if (items == nullptr) {
                        items = xmlAddChild(data, xmlDocCopyNode(part, global, 1));
                        continue;
                    }
                    for (xmlNodePtr item = firstElement(part); item != nullptr; item = nextElement(item)) {
                        xmlAddChild(items, xmlDocCopyNode(item, global, 1));
                    }
                }
            }
        }
    }
}

int saveDatabank(xmlDocPtr document, const std::string& path)
{
    removeGlobalFileIndex(path);
    if (saveDataFile(xmlDocGetRootElement(document), path) < 0) {
        return -1;
    }
    writeGlobalFileIndex(path, indexDatabank(document));
    return 0;
}

int mergeDatabank()
{
    const AnnotationContext& context = annotationContext();
    xmlDocPtr unit = parseLargeXmlFile(context.anaDbDescPath);
    if (unit == nullptr) {
        return -1;
    }
    const std::string globalPath = getGlobalAnaDBDescPath();
    int result = 0;
    if (!canOpenForReading(globalPath)) {
        result = saveDatabank(unit, globalPath);
        xmlFreeDoc(unit);
        return result;
    }
    GlobalFileIndex index;
    if (readGlobalFileIndex(globalPath, index) && appendDatabankInPlace(globalPath, index, unit)) {
        writeGlobalFileIndex(globalPath, index);
        xmlFreeDoc(unit);
        return 0;
    }
    xmlDocPtr global = parseLargeXmlFile(globalPath);
    if (global == nullptr) {
        xmlFreeDoc(unit);
        return -1;
    }
    mergeDatabankInMemory(global, unit);
    result = saveDatabank(global, globalPath);
    xmlFreeDoc(global);
    xmlFreeDoc(unit);
    return result;
}

}  // namespace

int mergeNotInstrumentedInfo()
{
    const AnnotationContext& context = annotationContext();
    const std::string globalPath = getGlobalNotInstrumentedInfoPath();
    if (!canOpenForReading(context.notInstrumentedInfoPath)) {
        return -1;
    }
    xmlDocPtr global = nullptr;
    xmlDocPtr unit = nullptr;
    if (!canOpenForReading(globalPath)) {
        global = parseXmlFile(context.notInstrumentedInfoPath);
        if (global == nullptr) {
            return -1;
        }
    } else {
        global = parseXmlFile(globalPath);
        unit = global != nullptr ? parseXmlFile(context.notInstrumentedInfoPath) : nullptr;
        if (unit == nullptr) {
            xmlFreeDoc(global);
            return -1;
        }
        mergeNotInstrumentedEntities(global, unit);
    }
    const int result = saveDataFile(xmlDocGetRootElement(global), globalPath);
    xmlFreeDoc(unit);
    xmlFreeDoc(global);
    return result;
}

std::string buildGoalDefinitionScript()
{
    const AnnotationContext& context = annotationContext();
    const std::string coverageDump = isVxWorks653() ? normalizePath(getVxWorks653TargetDataDir() + "/coverage.txt")
                                                    : std::string("coverage.txt");
    const std::string goalgen = normalizePath(getProgramDirectory() + "/") + "goalgen";
    return "#!/bin/sh\n" + quoted(goalgen) + " " + quoted(context.annoInfoPath) + " " +
           quoted(context.modelAnalysisPath) + " " + quoted(context.annotatedCodePath) + " " +
           goalNumberWord(context.firstGoalNumber) + " " + functionNameWord(context.evaluationFunctionName) + " " +
           functionNameWord(getGoalDumpFunction()) + " " + quoted(coverageDump) + " " + quoted(context.gdInfoPath) + " " +
           quoted(context.anaDbDescPath) + " " + quoted(getSourceFilePath()) + " 1> " +
           quoted(getTempDirectory() + "/out6_gd.txt") + " 2>&1\n";
}

int runGoalDefinition()
{
    const std::string script = getTempDirectory() + "/call6_goaldef.sh";
    FILE* file = std::fopen(script.c_str(), "w");
    if (file == nullptr) {
        reportWriteFailure(script);
        return -1;
    }
    const std::string text = buildGoalDefinitionScript();
    // A script cut short by a full disk could run as a harmless stub and pass for success.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        reportWriteFailure(script);
        return -1;
    }
    annotationContext().sourceReplaced = true;
    const int result = runScript(script);
    if (result != 0) {
        restoreSourceAfterFailure();
    }
    return result;
}

int mergeAnalysisDatabank()
{
    const int result = mergeDatabank();
    if (result < 0) {
        restoreSourceAfterFailure();
    }
    return result;
}

void freeAnnotationDocuments()
{
    AnnotationContext& context = annotationContext();
    xmlDocPtr* documents[] = {&context.globalAnnoInfoDocument, &context.settingsDocument, &context.optionsDocument};
    for (xmlDocPtr* document : documents) {
        if (*document != nullptr) {
            xmlFreeDoc(*document);
            *document = nullptr;
        }
    }
}
