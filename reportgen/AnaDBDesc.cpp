#include "AnaDBDesc.h"

#include <cstring>

#include <libxml/parser.h>

#include <goalcov/xml_namespaces.h>

#include "AttributeNames.h"
#include "CoverageReportException.h"
#include "TestcaseKinds.h"
#include "XmlLookup.h"

namespace {

bool isElement(xmlNodePtr node, const char* localName) {
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), localName) == 0;
}

// Copies the kind's own databank attributes, where present.
void readKindAttributes(xmlNodePtr element, Testcase& testcase, std::string& text) {
    switch (testcase.kind()) {
    case KindRelOp:
        if (attributeText(element, "relation", text))
            static_cast<TestcaseRelOp&>(testcase).setRelation(text);
        break;
    case KindDiv:
        if (attributeText(element, "surround_uid", text))
            static_cast<TestcaseDbz&>(testcase).setSurroundUid(text);
        break;
    case KindCond:
        if (attributeText(element, "surround_uid", text))
            static_cast<TestcaseC&>(testcase).setSurroundUid(text);
        break;
    case KindCast:
        if (attributeText(element, "srcTypeName", text))
            static_cast<TestcaseDc&>(testcase).setSrcTypeName(text);
        if (attributeText(element, "destTypeName", text))
            static_cast<TestcaseDc&>(testcase).setDestTypeName(text);
        break;
    case KindStm:
        if (attributeText(element, "stm_num", text))
            static_cast<TestcaseStm&>(testcase).setStmNum(text);
        break;
    default:
        break;
    }
}

}  // namespace

CAnaDBDesc::CAnaDBDesc(const std::string& path, const GoalCoverageMap& goalCoverages)
    : CAnaDBDesc(path) {
    read(goalCoverages);
}

CAnaDBDesc::CAnaDBDesc(const std::string& path) {
    // Blank text between elements is never read; dropping it at parse time halves the tree.
    document.reset(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NOBLANKS | XML_PARSE_COMPACT));
    if (!document)
        throw ECoverageReportException("Failed to parse " + path);
}

void CAnaDBDesc::enterGoalVariables(GoalCoverageMap& goalCoverages) const {
    std::string varName;
    for (xmlNodePtr pool : testcasePools())
        for (xmlNodePtr item = pool->children; item; item = item->next)
            for (xmlNodePtr child = item->children; child; child = child->next)
                if (isElement(child, "Goal") && attributeText(child, "varName", varName))
                    goalCoverages.findOrInsert(varName, GoalCoverage::placeholder());
}

void CAnaDBDesc::read(const GoalCoverageMap& coverages) {
    goalCoverages = &coverages;
    readTestCases();
    readSubsystems();
}

CAnaDBDesc::~CAnaDBDesc() = default;

SubSystem* CAnaDBDesc::findSubsystem(const std::string& id) const {
    const auto found = subsystemsById.find(id);
    return found == subsystemsById.end() ? nullptr : found->second;
}

Testcase* CAnaDBDesc::findTestcase(const std::string& uid) const {
    const auto found = testcasesByUid.find(uid);
    return found == testcasesByUid.end() ? nullptr : found->second;
}

std::vector<xmlNodePtr> CAnaDBDesc::testcasePools() const {
    return selectElements(document.get(), "ad", AnalysisDatabankNamespaceUri,
                          "//ad:AnalysisDatabank/ad:Data/ad:TestCases", NamespaceBinding::Throw);
}

void CAnaDBDesc::readTestCases() {
    for (xmlNodePtr pool : testcasePools()) {
        for (xmlNodePtr item = pool->children; item; item = item->next) {
            if (item->type != XML_ELEMENT_NODE)
                continue;
            const int32_t kind =
                Testcase::testcaseKindOf(reinterpret_cast<const char*>(item->name));
            if (kind == KindInvalid)
                throw ECoverageReportException("Unknown testcase kind.");
            const size_t goalsBefore = goals.size();
            std::unique_ptr<Testcase> testcase = readTestcase(item, kind);
            if (testcasesByUid.count(testcase->uid())) {
                // A repeated uid: the first test case stands for all; drop this one's goals.
                while (goals.size() > goalsBefore)
                    goals.pop_back();
                continue;
            }
            testcasesByUid.emplace(testcase->uid(), testcase.get());
            testcaseList.push_back(testcase.get());
            testcases.push_back(std::move(testcase));
        }
    }
}

std::unique_ptr<Testcase> CAnaDBDesc::readTestcase(xmlNodePtr element, int32_t kind) {
    std::unique_ptr<Testcase> testcase = createTestcase(kind);
    std::string& text = attributeBuffer;
    readKindAttributes(element, *testcase, text);
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (isElement(child, "Info")) {
            if (attributeText(child, "uid", text))
                testcase->setUid(text);
            if (attributeText(child, "srcFile", text))
                testcase->setSrcFile(text);
            if (attributeText(child, "lineNr", text))
                testcase->setLineNr(text);
            if (attributeText(child, "expr", text))
                testcase->setExpr(text);
        } else if (isElement(child, "Goal")) {
            testcase->addGoal(readGoal(child));
        }
    }
    return testcase;
}

Goal* CAnaDBDesc::readGoal(xmlNodePtr element) {
    std::string& text = attributeBuffer;
    if (!attributeText(element, "varName", text))
        throw ECoverageReportException("Goal with no varName attribute.");
    goals.emplace_back(text);
    Goal& goal = goals.back();
    if (attributeText(element, "id", text))
        goal.setId("pr" + text);
    // A goal without a status would have none to show or count; refuse it plainly.
    if (!attributeText(element, "status", text))
        throw ECoverageReportException("Goal " + goal.varName() + " with no status attribute.");
    goal.setStatus(Goal::parseStatus(text));
    if (goal.getStatus() == StatusUnknown) {
        const GoalCoverage* record = goalCoverages->find(goal.varName());
        if (record && record->named()) {
            // Being named in the dump is what reaches the goal, whatever the count.
            goal.setStatus(StatusReached);
            goal.addHitCount(record->hitCount());
            if (record->hasTestcaseName())
                goal.addTestcaseName(record->firstTestcaseName());
        }
    }
    if (attributeText(element, "cfgRef", text))
        goal.setCfgRef(text);
    for (xmlNodePtr child = element->children; child; child = child->next)
        if (isElement(child, "PLL") && attributeText(child, "pls", text))
            goal.addPls(text);
    return &goal;
}

void CAnaDBDesc::readSubsystems() {
    const std::vector<xmlNodePtr> elements =
        selectElements(document.get(), "ad", AnalysisDatabankNamespaceUri,
                       "//ad:AnalysisDatabank/ad:Data/ad:Subsystem", NamespaceBinding::Warn);
    subsystems.reserve(elements.size());
    subsystemList.reserve(elements.size());
    std::string text;
    for (xmlNodePtr element : elements) {
        auto subsystem =
            std::make_unique<SubSystem>(reinterpret_cast<const char*>(element->name));
        if (attributeText(element, AttrId.c_str(), text))
            subsystem->setId(text);
        if (attributeText(element, AttrTlPath.c_str(), text))
            subsystem->setTlPath(text);
        if (attributeText(element, AttrCFctName.c_str(), text))
            subsystem->setCFctName(text);
        for (xmlNodePtr child = element->children; child; child = child->next) {
            if (isElement(child, "TestCaseRefs"))
                readTestCaseRefs(child, *subsystem);
            else if (isElement(child, "Parents"))
                readParents(child, *subsystem);
        }
        // Only now may later subsystems find it as their parent; the first of an id wins.
        subsystemsById.emplace(subsystem->id(), subsystem.get());
        subsystemList.push_back(subsystem.get());
        subsystems.push_back(std::move(subsystem));
    }
}

void CAnaDBDesc::readTestCaseRefs(xmlNodePtr element, SubSystem& subsystem) {
    std::string uid;
    for (xmlNodePtr ref = element->children; ref; ref = ref->next) {
        if (!isElement(ref, "TestCaseRef"))
            continue;
        // A reference must name a test case of the pool; anything else is a broken databank.
        if (!attributeText(ref, "uid", uid))
            throw ECoverageReportException("TestCaseRef with no uid attribute in subsystem " +
                                           subsystem.id() + ".");
        Testcase* testcase = findTestcase(uid);
        if (!testcase)
            throw ECoverageReportException("TestCaseRef " + uid + " of subsystem " +
                                           subsystem.id() + " names no testcase.");
        subsystem.addTestcase(testcase);
    }
}

void CAnaDBDesc::readParents(xmlNodePtr element, SubSystem& subsystem) {
    std::string refId;
    for (xmlNodePtr ref = element->children; ref; ref = ref->next) {
        if (!isElement(ref, "SubsystemRef"))
            continue;
        if (!attributeText(ref, "refID", refId))
            throw ECoverageReportException("No refID of subsystem");
        SubSystem* parent = findSubsystem(refId);
        if (!parent)
            throw ECoverageReportException("Parent not found in repository.");
        subsystem.setParent(parent);
    }
}
