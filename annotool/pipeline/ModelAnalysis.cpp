// The unit's model analysis (one subsystem per source module and per top-level function, numbered
// on from the global databank) and the merge of its code annotation into GlobalAnnoInfo.xml.
#include "AnnotationContext.h"
#include "GlobalFileAppend.h"
#include "PipelineXml.h"

#include "ErrorPrint.h"
#include "FileUtil.h"
#include "ModeEntryPoints.h"
#include "ReportPaths.h"

#include <goalcov/item_ids.h>
#include <goalcov/xml_namespaces.h>

#include <climits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace pipeline;

namespace {

// Raises the counter to the highest "ss" number of the global databank; false when the databank
// is there but does not parse.
bool raiseToHighestSubsystem(std::int32_t& counter)
{
    const std::string databankPath = getGlobalAnaDBDescPath();
    if (!canOpenForReading(databankPath)) {
        return true;
    }
    GlobalFileIndex index;
    // A readable summary gives the highest number without parsing the databank. Otherwise every
    // Subsystem element in the analysis databank namespace is scanned.
    if (readGlobalFileIndex(databankPath, index)) {
        counter = std::max(counter, index.maxNumber);
        return true;
    }
    XmlDocPtr databank(parseLargeXmlFile(databankPath));
    if (!databank) {
        return false;
    }
    for (xmlNodePtr subsystem : selectXPathElements(
             databank.get(), "ad", AnalysisDatabankNamespaceUri, "//ad:Subsystem")) {
        std::string id;
        if (readAttribute(subsystem, "id", id)) {
            counter = std::max(counter, numberAfterPrefix(id));
        }
    }
    return true;
}

// Builds the unit's ModelAnalysis document: one module subsystem per source file path and, nested
// in it, one subsystem per function name. Both are numbered on from the counter it shares by
// reference with the caller.
class ModelAnalysisBuilder
{
public:
    explicit ModelAnalysisBuilder(std::int32_t& counter) : counter_(counter)
    {
        root_ = xmlNewNode(nullptr, BAD_CAST "ModelAnalysis");
        ns_ = xmlNewNs(root_, BAD_CAST CodeGenerationNamespaceUri, BAD_CAST "ma");
        xmlSetNs(root_, ns_);
    }
    // The builder owns the root node and frees it together with everything built under it. Copying
    // is deleted so the tree is never freed twice, and root() only lends the node.
    ~ModelAnalysisBuilder() { xmlFreeNode(root_); }
    ModelAnalysisBuilder(const ModelAnalysisBuilder&) = delete;
    ModelAnalysisBuilder& operator=(const ModelAnalysisBuilder&) = delete;

    xmlNodePtr root() const { return root_; }
    // False once a subsystem could not be numbered (the counter reached the 32-bit limit).
    bool numbered() const { return numbered_; }

    void addFunction(const std::string& sourceFile, const std::string& function)
    {
        // Functions are kept once by name across all source files, so a name already added under
        // one file is skipped when another file lists it.
        if (!functions_.insert(function).second) {
            return;
        }
        // Modules are keyed by the full source path but named by its base name. For
        // "src/io.util.c" the module is "io.util.c" and its tlPath is "io".
        const std::string module = baseName(sourceFile);
        auto found = modules_.find(sourceFile);
        if (found == modules_.end()) {
            xmlNodePtr subsystem =
                newSubsystem(root_, module.substr(0, module.find('.')), "", module);
            xmlNodePtr children = appendElement(subsystem, ns_, "Children");
            found = modules_.emplace(sourceFile, Module{subsystem, children}).first;
        }
        // Once numbering has failed, the module subsystem may still be created, but no function
        // subsystem is added.
        if (!numbered_) {
            return;
        }
        const std::string moduleId = attributeOrEmpty(found->second.subsystem, "id");
        // The function subsystem is a child of its module's element and refers to the module in
        // Parents, and the module's Children gets a ref back to it.
        xmlNodePtr subsystem = newSubsystem(found->second.subsystem, function, function, module);
        xmlNodePtr parents = appendElement(subsystem, ns_, "Parents");
        setAttribute(appendElement(parents, ns_, "SubsystemRef"), "refID", moduleId);
        setAttribute(appendElement(found->second.children, ns_, "SubsystemRef"), "refID",
                     attributeOrEmpty(subsystem, "id"));
    }

private:
    struct Module
    {
        xmlNodePtr subsystem;
        xmlNodePtr children;
    };

    xmlNodePtr newSubsystem(xmlNodePtr parent, const std::string& tlPath,
                            const std::string& stepFct, const std::string& module)
    {
        // Appends a numbered Subsystem with a fixed sampleTime and kind and an empty Interface
        // element.
        xmlNodePtr subsystem = appendElement(parent, ns_, "Subsystem");
        // ss2147483647 is the last number; one more subsystem makes the unit fail.
        numbered_ = numbered_ && !exhausted_;
        setAttribute(subsystem, "id", GOALCOV_SUBSYSTEM_ID_PREFIX + std::to_string(counter_));
        // The counter stops at INT32_MAX instead of overflowing, and exhausted_ marks that this
        // last value is spent.
        if (counter_ == INT32_MAX) {
            exhausted_ = true;
        } else {
            ++counter_;
        }
        setAttribute(subsystem, "tlPath", tlPath);
        setAttribute(subsystem, "sampleTime", "1");
        setAttribute(subsystem, "stepFct", stepFct);
        setAttribute(subsystem, "module", module);
        setAttribute(subsystem, "kind", "SUBSYSTEM");
        appendElement(subsystem, ns_, "Interface");
        return subsystem;
    }

    std::int32_t& counter_;
    bool numbered_ = true;
    bool exhausted_ = false;
    xmlNodePtr root_;
    xmlNsPtr ns_;
    std::set<std::string> functions_;
    std::map<std::string, Module> modules_;
};

void addUnitFunctions(xmlDocPtr annotation, ModelAnalysisBuilder& builder)
{
    // Walks every Info of every item kind and adds each named tlFunction child of an Info that has
    // a srcFile. Functions under an Info without a srcFile are left out.
    forEachItem(xmlDocGetRootElement(annotation), [&builder](xmlNodePtr kind) {
        forEachInfo(kind, [&builder](xmlNodePtr info) {
            const std::string sourceFile = attributeOrEmpty(info, "srcFile");
            for (xmlNodePtr function = firstElement(info); function != nullptr;
                 function = nextElement(function)) {
                std::string name;
                if (isElementNamed(function, "tlFunction") && !sourceFile.empty() &&
                    readAttribute(function, "name", name)) {
                    builder.addFunction(sourceFile, name);
                }
            }
        });
    });
}

// Appends the unit's type definitions (new names only) and coverage item kinds to the global
// annotation document.
void mergeIntoGlobal(xmlDocPtr global, xmlDocPtr unit)
{
    xmlNodePtr globalRoot = xmlDocGetRootElement(global);
    xmlNodePtr definitions = firstChildNamed(globalRoot, "Definitions");
    xmlNodePtr testCases = firstChildNamed(globalRoot, "TestCases");
    std::set<std::string> typeNames;
    // The names already in the global definitions are collected first, so one set insertion
    // rejects duplicates of the global file and duplicates within the unit alike.
    collectTypeNames(definitions, typeNames);
    xmlNodePtr unitRoot = xmlDocGetRootElement(unit);
    for (xmlNodePtr child = firstElement(unitRoot); child != nullptr; child = nextElement(child)) {
        if (isElementNamed(child, "Definitions")) {
            if (definitions == nullptr) {
                definitions = xmlAddChild(globalRoot, xmlDocCopyNode(child, global, 1));
                // Copied whole, its types count as present for the unit's later Definitions.
                collectTypeNames(definitions, typeNames);
                continue;
            }
            for (xmlNodePtr type = firstElement(child); type != nullptr; type = nextElement(type)) {
                if (isElementNamed(type, "TypeDefinition") &&
                    typeNames.insert(attributeOrEmpty(type, "name")).second) {
                    xmlAddChild(definitions, xmlDocCopyNode(type, global, 1));
                }
            }
        } else if (isElementNamed(child, "TestCases")) {
            if (testCases == nullptr) {
                testCases = xmlAddChild(globalRoot, xmlDocCopyNode(child, global, 1));
                continue;
            }
            // Item kinds are appended without any check; the caller has already removed any
            // earlier annotation of the unit.
            for (xmlNodePtr kind = firstElement(child); kind != nullptr; kind = nextElement(kind)) {
                xmlAddChild(testCases, xmlDocCopyNode(kind, global, 1));
            }
        }
    }
}

// Takes an earlier annotation of this unit out of the global annotation: the kind elements whose
// items point to the unit's report copy. True when there was one.
bool removeEarlierAnnotation(xmlDocPtr global, const std::string& reportName)
{
    std::vector<xmlNodePtr> earlier;
    // A kind is taken out when any item under it names the unit's report copy. Removal waits until
    // after the walk, so the walk never meets a freed node.
    forEachItem(xmlDocGetRootElement(global), [&](xmlNodePtr kind) {
        std::set<std::string> names;
        collectReportNames(kind, names);
        if (names.count(reportName) != 0) {
            earlier.push_back(kind);
        }
    });
    for (xmlNodePtr kind : earlier) {
        removeElement(kind);
    }
    return !earlier.empty();
}

// GlobalAnnoInfo.xml with the unit's annotation added (in place of an earlier one of the same
// unit); the unit document is consumed.
int mergeAnnotation(XmlDocPtr unit)
{
    AnnotationContext& context = annotationContext();
    const std::string globalPath = getGlobalAnnoInfoPath();
    const std::string reportName = "rc_" + context.unitId;
    // The in-place splice is tried only while no global document is loaded and
    // globalAnnoInfoIndexed is set. When the summary lists the unit's report copy, the unit was
    // annotated before, so its data is replaced rather than appended.
    if (context.globalAnnoInfoDocument == nullptr && context.globalAnnoInfoIndexed) {
        GlobalFileIndex index;
        if (readGlobalFileIndex(globalPath, index)) {
            const bool earlier = index.unitReports.count(reportName) != 0;
            const Splice spliced =
                earlier ? replaceAnnotationInPlace(globalPath, index, unit.get(), reportName)
                        : appendAnnotationInPlace(globalPath, index, unit.get(), reportName);
            // The databank merge finds the uids of the global annotation itself if it must.
            context.replacingUnit = earlier && spliced == Splice::Done;
            // A result of zero or below ends the merge with that result. A result above zero, or
            // an unreadable summary, leads to parsing the whole file.
            const int settled = settleAppend(spliced, globalPath, index);
            if (settled <= 0) {
                return settled;
            }
        }
        context.globalAnnoInfoDocument.reset(parseLargeXmlFile(globalPath));
        if (context.globalAnnoInfoDocument == nullptr) {
            return -1;
        }
    }
    // A null document here means no parse happened above, so the unit's annotation becomes the
    // global one and is recorded as the first unit after the save.
    const bool first = context.globalAnnoInfoDocument == nullptr;
    if (first) {
        context.globalAnnoInfoDocument = std::move(unit);
    } else {
        // On the in-memory road, replacingUnit is recomputed from what was removed, and the
        // remaining uids are cached for the databank merge.
        context.replacingUnit =
            removeEarlierAnnotation(context.globalAnnoInfoDocument.get(), reportName);
        mergeIntoGlobal(context.globalAnnoInfoDocument.get(), unit.get());
        if (context.replacingUnit) {
            context.annotatedUids = annotatedUids(context.globalAnnoInfoDocument.get());
            context.annotatedUidsKnown = true;
        }
    }
    // The summary is removed before the save so that a failed save leaves none describing the old
    // bytes.
    removeGlobalFileIndex(globalPath);
    if (saveDataFile(xmlDocGetRootElement(context.globalAnnoInfoDocument.get()), globalPath) < 0) {
        return -1;
    }
    writeGlobalFileIndex(globalPath, indexAnnotation(context.globalAnnoInfoDocument.get()));
    if (first) {
        recordFirstUnit(globalPath, context.globalAnnoInfoDocument.get(), reportName);
    }
    return 0;
}

} // namespace

int buildModelAnalysis()
{
    AnnotationContext& context = annotationContext();
    XmlDocPtr unit(parseLargeXmlFile(context.annoInfoPath));
    if (!unit) {
        return -1;
    }
    // The counter is raised to the databank's highest subsystem number and then advanced once.
    // With 41 the highest, the first new subsystem gets 42.
    if (!raiseToHighestSubsystem(context.nextSubsystemNumber)) {
        return -1;
    }
    if (context.nextSubsystemNumber == INT32_MAX) {
        return printError("No subsystem number left after ss2147483647");
    }
    ++context.nextSubsystemNumber;
    {
        ModelAnalysisBuilder builder(context.nextSubsystemNumber);
        addUnitFunctions(unit.get(), builder);
        if (!builder.numbered()) {
            return printError("No subsystem number left after ss2147483647");
        }
        if (saveDataFile(builder.root(), context.modelAnalysisPath) < 0) {
            return -1;
        }
    }
    return mergeAnnotation(std::move(unit));
}
