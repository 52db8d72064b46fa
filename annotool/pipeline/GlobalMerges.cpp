// The last steps of a unit: the not-instrumented merge, the goalgen run and the merge of the
// unit's analysis databank; and the release of the module's documents.
#include "AnnotationContext.h"
#include "CodeCoverageSettings.h"
#include "GlobalFileAppend.h"
#include "NotInstrumentedMerge.h"
#include "PipelineXml.h"
#include "ToolScripts.h"

#include "ErrorPrint.h"
#include "FileUtil.h"
#include "ModeEntryPoints.h"
#include "ReportPaths.h"
#include "RunSettings.h"

#include <goalcov/xml_namespaces.h>

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace pipeline;

namespace {

// The goal number goes unquoted into the script and on into goalgen's numbering: digits only, at
// most the 32-bit limit.
bool isPlainGoalNumber(const std::string& text)
{
    // Ten digits is the most a 32-bit number needs, so the length test keeps strtoll in range.
    // "2147483648" passes the length test and fails the limit, while "0000000042" passes both.
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    return std::strtoll(text.c_str(), nullptr, 10) <= INT32_MAX;
}

// Merges the unit databank into the global document. Type definitions join by name only when new,
// subsystems and items are appended without any check, and a Definitions or Data element that the
// global root lacks is copied whole.
void mergeDatabankInMemory(xmlDocPtr global, xmlDocPtr unit)
{
    xmlNodePtr root = xmlDocGetRootElement(global);
    xmlNodePtr definitions = firstChildNamed(root, "Definitions");
    xmlNodePtr data = firstChildNamed(root, "Data");
    xmlNodePtr items = firstChildNamed(data, "TestCases");
    for (xmlNodePtr child = firstElement(xmlDocGetRootElement(unit)); child != nullptr;
         child = nextElement(child)) {
        if (isElementNamed(child, "Definitions")) {
            if (definitions == nullptr) {
                definitions = xmlAddChild(root, xmlDocCopyNode(child, global, 1));
                continue;
            }
            for (xmlNodePtr type = firstElement(child); type != nullptr; type = nextElement(type)) {
                if (!isElementNamed(type, "TypeDefinition")) {
                    continue;
                }
                // A type added here becomes a child of definitions at once, so a name repeated
                // later in the same unit is also skipped. The search is linear over the existing
                // definitions for each type.
                const std::string name = attributeOrEmpty(type, "name");
                bool present = false;
                for (xmlNodePtr known = firstElement(definitions); known != nullptr && !present;
                     known = nextElement(known)) {
                    present = isElementNamed(known, "TypeDefinition") &&
                              attributeOrEmpty(known, "name") == name;
                }
                if (!present) {
                    xmlAddChild(definitions, xmlDocCopyNode(type, global, 1));
                }
            }
        } else if (isElementNamed(child, "Data")) {
            if (data == nullptr) {
                data = xmlAddChild(root, xmlDocCopyNode(child, global, 1));
                // The copied Data may hold its own TestCases. items must point at it so that later
                // TestCases parts of the unit append into it rather than add a second list.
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
                    for (xmlNodePtr item = firstElement(part); item != nullptr;
                         item = nextElement(item)) {
                        xmlAddChild(items, xmlDocCopyNode(item, global, 1));
                    }
                }
            }
        }
    }
}

// Takes what an earlier annotation of the unit left in the databank out of it: the items whose
// uid the global annotation no longer holds, the function subsystems that refer to them and the
// module subsystems whose function subsystems all went.
void removeEarlierDatabank(xmlDocPtr global, const std::set<std::string>& uids)
{
    xmlNodePtr data = firstChildNamed(xmlDocGetRootElement(global), "Data");
    // Elements are only collected during the scans and removed at the end, so no walk steps onto a
    // node that was already freed.
    std::vector<xmlNodePtr> stale;
    forEachItem(data, [&](xmlNodePtr item) {
        xmlNodePtr info = firstChildNamed(item, "Info");
        if (info != nullptr && uids.count(attributeOrEmpty(info, "uid")) == 0) {
            stale.push_back(item);
        }
    });
    std::set<std::string> staleSubsystems;
    std::vector<xmlNodePtr> modules;
    for (xmlNodePtr part = firstElement(data); part != nullptr; part = nextElement(part)) {
        if (!isElementNamed(part, "Subsystem")) {
            continue;
        }
        // A subsystem counts as stale as soon as one of its TestCaseRef uids is missing from uids,
        // and the scan of its refs stops there.
        bool refersToStale = false;
        xmlNodePtr refs = firstChildNamed(part, "TestCaseRefs");
        for (xmlNodePtr ref = firstElement(refs); ref != nullptr && !refersToStale;
             ref = nextElement(ref)) {
            refersToStale =
                isElementNamed(ref, "TestCaseRef") && uids.count(attributeOrEmpty(ref, "uid")) == 0;
        }
        if (refersToStale) {
            staleSubsystems.insert(attributeOrEmpty(part, "id"));
            stale.push_back(part);
        } else if (firstElement(firstChildNamed(part, "Children")) != nullptr) {
            modules.push_back(part);
        }
    }
    // A module goes only when every child refID names a stale subsystem. With children ss3 and ss4
    // and only ss3 stale, it stays.
    for (xmlNodePtr module : modules) {
        bool allStale = true;
        for (xmlNodePtr ref = firstElement(firstChildNamed(module, "Children"));
             ref != nullptr && allStale; ref = nextElement(ref)) {
            allStale = staleSubsystems.count(attributeOrEmpty(ref, "refID")) != 0;
        }
        if (allStale) {
            stale.push_back(module);
        }
    }
    for (xmlNodePtr element : stale) {
        removeElement(element);
    }
}

int saveDatabank(xmlDocPtr document, const std::string& path)
{
    // The old summary goes before the file is rewritten, so a save that fails midway leaves no
    // summary describing bytes that are gone. The new summary is built from the in-memory
    // document.
    removeGlobalFileIndex(path);
    if (saveDataFile(xmlDocGetRootElement(document), path) < 0) {
        return -1;
    }
    writeGlobalFileIndex(path, indexDatabank(document));
    return 0;
}

// The global annotation's uids, for a unit whose annotation was replaced in place.
bool findAnnotatedUids()
{
    AnnotationContext& context = annotationContext();
    // The uids are cached in the context, so the global annotation is parsed at most once for the
    // unit. mergeAnnotation may already have filled them.
    if (context.annotatedUidsKnown) {
        return true;
    }
    XmlDocPtr annotation(parseLargeXmlFile(getGlobalAnnoInfoPath()));
    if (!annotation) {
        return false;
    }
    context.annotatedUids = annotatedUids(annotation.get());
    context.annotatedUidsKnown = true;
    return true;
}

// Merges the unit's analysis databank into the global one. It splices into the file when the
// summary allows, and otherwise parses the whole file, takes out the unit's earlier data when it
// replaces a unit, merges in memory and saves.
int mergeDatabank()
{
    const AnnotationContext& context = annotationContext();
    XmlDocPtr unit(parseLargeXmlFile(context.anaDbDescPath));
    if (!unit) {
        return -1;
    }
    const std::string globalPath = getGlobalAnaDBDescPath();
    const std::string report = "rc_" + context.unitId;
    // With no global databank yet, the unit's databank becomes it and is recorded as the first
    // unit under its report copy name.
    if (!canOpenForReading(globalPath)) {
        if (saveDatabank(unit.get(), globalPath) < 0) {
            return -1;
        }
        recordFirstUnit(globalPath, unit.get(), report);
        return 0;
    }
    GlobalFileIndex index;
    GlobalFileIndex annotation;
    if (readGlobalFileIndex(globalPath, index)) {
        Splice spliced = Splice::Untouched;
        // A replaced unit is spliced only when the global annotation's summary can also be read.
        // Otherwise spliced stays Untouched and settleAppend is given that.
        if (!context.replacingUnit) {
            spliced = appendDatabankInPlace(globalPath, index, unit.get(), report);
        } else if (readGlobalFileIndex(getGlobalAnnoInfoPath(), annotation)) {
            spliced = replaceDatabankInPlace(globalPath, index, unit.get(), report, annotation);
        }
        const int settled = settleAppend(spliced, globalPath, index);
        // A settle result of zero or below ends the merge with that result. Above zero, control
        // falls through to the full parse below.
        if (settled <= 0) {
            return settled;
        }
    }
    XmlDocPtr global(parseLargeXmlFile(globalPath));
    if (!global) {
        return -1;
    }
    // The earlier data is removed before the unit's is merged, so the scan covers only what the
    // global file held.
    if (context.replacingUnit) {
        if (!findAnnotatedUids()) {
            return -1;
        }
        removeEarlierDatabank(global.get(), context.annotatedUids);
    }
    mergeDatabankInMemory(global.get(), unit.get());
    return saveDatabank(global.get(), globalPath);
}

} // namespace

int mergeNotInstrumentedInfo()
{
    const AnnotationContext& context = annotationContext();
    const std::string globalPath = getGlobalNotInstrumentedInfoPath();
    // The unit's file must be readable. Without a global file, the unit's document is saved
    // unchanged as the global one.
    if (!canOpenForReading(context.notInstrumentedInfoPath)) {
        return -1;
    }
    XmlDocPtr global;
    if (!canOpenForReading(globalPath)) {
        global.reset(parseXmlFile(context.notInstrumentedInfoPath));
        if (!global) {
            return -1;
        }
    } else {
        global.reset(parseXmlFile(globalPath));
        // The unit file is parsed only when the global one parsed, so a failed parse of either
        // ends the merge with -1.
        XmlDocPtr unit(global ? parseXmlFile(context.notInstrumentedInfoPath) : nullptr);
        if (!unit) {
            return -1;
        }
        mergeNotInstrumentedEntities(global.get(), unit.get());
    }
    return saveDataFile(xmlDocGetRootElement(global.get()), globalPath);
}

int runGoalDefinition()
{
    const AnnotationContext& context = annotationContext();
    // The number is checked before the script is written, so nothing runs with a bad one.
    if (!isPlainGoalNumber(context.firstGoalNumber)) {
        return printErrorWithPath(
            ("No valid goal number \"" + context.firstGoalNumber + "\" in file ").c_str(),
            context.gdInfoPath);
    }
    const std::string script = getTempDirectory() + "/call6_goaldef.sh";
    // A script cut short by a full disk could run as a harmless stub and pass for success.
    if (!writeWholeFile(script, buildGoalDefinitionScript(currentGoalDefinitionScriptValues()))) {
        return -1;
    }
    // The flag is set before the script runs, and a nonzero result restores the source straight
    // away.
    annotationContext().sourceReplaced = true;
    const int result = runScript(script);
    if (result != 0) {
        restoreSourceAfterFailure();
    }
    return result;
}

int mergeAnalysisDatabank()
{
    // mergeDatabank returns zero or a negative result, and only a negative one restores the
    // source.
    const int result = mergeDatabank();
    if (result < 0) {
        restoreSourceAfterFailure();
    }
    return result;
}

// Releases the three documents the context holds, so the global annotation is no longer kept in
// memory after this.
void freeAnnotationDocuments()
{
    AnnotationContext& context = annotationContext();
    context.globalAnnoInfoDocument.reset();
    context.settingsDocument.reset();
    context.optionsDocument.reset();
}
