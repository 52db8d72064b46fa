#include "AnaDBDesc.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include <libxml/xmlreader.h>

#include <goalcov/xml_namespaces.h>

#include "AttributeNames.h"
#include "CoverageReportException.h"
#include "TestcaseKinds.h"
#include "XmlElements.h"
#include "XmlLookup.h"
#include "XmlSaxReader.h"

namespace {

// An element as either reading road delivers it: a node of the reader's tree, or a start tag from
// the SAX2 reading. Attributes are found by local name in any namespace, the first in document
// order.
class ElementView {
public:
    explicit ElementView(xmlNodePtr node)
        : node(node), local(node->name), uri(node->ns ? node->ns->href : nullptr) {}
    explicit ElementView(const SaxElement& element)
        : local(element.local), uri(element.uri), element(&element) {}

    const char* name() const { return reinterpret_cast<const char*>(local); }
    bool named(const char* localName) const { return std::strcmp(name(), localName) == 0; }
    bool inNamespace(const char* namespaceUri) const {
        return uri && std::strcmp(reinterpret_cast<const char*>(uri), namespaceUri) == 0;
    }
    // Sets text to the attribute's value; false when there is none (text then holds nothing of
    // use).
    bool attribute(const char* attributeName, std::string& text) const {
        if (node)
            return readAttributeWithDefault(node, attributeName, text);
        std::string_view value;
        if (!element->attribute(attributeName, value))
            return false;
        text.assign(value);
        return true;
    }

private:
    xmlNodePtr node = nullptr;
    const xmlChar* local;
    const xmlChar* uri;
    const SaxElement* element = nullptr;
};

// Copies the kind's own databank attributes, where present.
void readKindAttributes(const ElementView& element, Testcase& testcase, std::string& text) {
    switch (testcase.kind()) {
    case KindRelOp:
        if (element.attribute("relation", text))
            static_cast<TestcaseRelOp&>(testcase).setRelation(text);
        break;
    case KindDiv:
        if (element.attribute("surround_uid", text))
            static_cast<TestcaseDbz&>(testcase).setSurroundUid(text);
        break;
    case KindCond:
        if (element.attribute("surround_uid", text))
            static_cast<TestcaseC&>(testcase).setSurroundUid(text);
        break;
    case KindCast:
        if (element.attribute("srcTypeName", text))
            static_cast<TestcaseDc&>(testcase).setSrcTypeName(text);
        if (element.attribute("destTypeName", text))
            static_cast<TestcaseDc&>(testcase).setDestTypeName(text);
        break;
    case KindStm:
        if (element.attribute("stm_num", text))
            static_cast<TestcaseStm&>(testcase).setStmNum(text);
        break;
    default:
        break;
    }
}

// What an element is to the reader, found from its parent's roles: the reader's two queries,
// //ad:AnalysisDatabank/ad:Data/ad:TestCases and //ad:AnalysisDatabank/ad:Data/ad:Subsystem,
// and the children it reads below their results. One element can play several roles.
enum Role : uint32_t {
    RoleDatabank = 1u << 0,
    RoleData = 1u << 1,
    RolePool = 1u << 2,
    RoleItem = 1u << 3,
    RoleInfo = 1u << 4,
    RoleGoal = 1u << 5,
    RolePll = 1u << 6,
    RoleSubsystem = 1u << 7,
    RoleRefs = 1u << 8,
    RoleRef = 1u << 9,
    RoleParents = 1u << 10,
    RoleParentRef = 1u << 11,
};

void holdMessage(void* context, const char* format, ...) {
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    static_cast<std::string*>(context)->append(text);
}

struct ReaderFree {
    void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};

} // namespace

// The one pass over the databank: walks the elements as the parser delivers them and keeps, for
// each element of a role, what the reading steps need of it. Failures of the content are noted
// in their pool, never thrown, so that a file that does not parse is reported first.
class CAnaDBDesc::StreamPass : public SaxContent {
public:
    explicit StreamPass(CAnaDBDesc& databank) : db(databank) {}

    // The SAX2 reading's events; text, comments and CDATA are not read.
    bool startElement(const SaxElement& element) override {
        this->element(ElementView(element), depth++);
        return true;
    }
    bool endElement() override {
        --depth;
        return true;
    }
    bool characters(std::string_view, const xmlChar*) override { return true; }
    bool otherNode() override { return true; }
    bool readsText() const override { return false; }

    // One element at its depth below the root (the root at 0), in document order.
    void element(const ElementView& element, int depth) {
        if (static_cast<size_t>(depth) >= levels.size())
            levels.resize(static_cast<size_t>(depth) + 1);
        Level& level = levels[static_cast<size_t>(depth)];
        level = Level{};
        const Level parent = depth > 0 ? levels[static_cast<size_t>(depth) - 1] : Level{};
        if (element.inNamespace(AnalysisDatabankNamespaceUri)) {
            if (element.named("AnalysisDatabank"))
                level.roles |= RoleDatabank;
            if ((parent.roles & RoleDatabank) && element.named("Data"))
                level.roles |= RoleData;
            if ((parent.roles & RoleData) && element.named("TestCases"))
                startPool(level);
            if ((parent.roles & RoleData) && element.named("Subsystem"))
                startSubsystem(element, level);
        }
        if (parent.roles & RolePool)
            startItem(element, parent, level);
        if ((parent.roles & RoleItem) && live(parent.pool)) {
            if (element.named("Info"))
                readInfo(element, parent);
            else if (element.named("Goal"))
                startGoal(element, parent, level);
        }
        if ((parent.roles & RoleGoal) && live(parent.pool) && element.named("PLL") &&
            element.attribute("pls", text))
            db.goals[parent.goal].addPls(text);
        if (parent.roles & RoleSubsystem) {
            if (element.named("TestCaseRefs")) {
                level.roles |= RoleRefs;
                level.subsystem = parent.subsystem;
            } else if (element.named("Parents")) {
                level.roles |= RoleParents;
                level.subsystem = parent.subsystem;
            }
        }
        if ((parent.roles & RoleRefs) && element.named("TestCaseRef"))
            addLink(element, parent, false, "uid");
        if ((parent.roles & RoleParents) && element.named("SubsystemRef"))
            addLink(element, parent, true, "refID");
    }

private:
    struct Level {
        uint32_t roles = 0;
        size_t pool = 0;
        size_t item = 0;
        size_t goal = 0;
        size_t subsystem = 0;
    };

    bool live(size_t pool) const { return !db.pools[pool].failed; }

    void fail(size_t pool, std::string message) {
        db.pools[pool].failed = true;
        db.pools[pool].failure = std::move(message);
    }

    void startPool(Level& level) {
        level.roles |= RolePool;
        level.pool = db.pools.size();
        db.pools.emplace_back();
    }

    void startItem(const ElementView& element, const Level& parent, Level& level) {
        if (!live(parent.pool))
            return;
        const int32_t kind = Testcase::testcaseKindOf(element.name());
        if (kind == KindInvalid) {
            fail(parent.pool, "Unknown testcase kind.");
            return;
        }
        Testcase* testcase = db.testcases.emplace_back(kind).get();
        readKindAttributes(element, *testcase, text);
        PoolRecord& pool = db.pools[parent.pool];
        level.roles |= RoleItem;
        level.pool = parent.pool;
        level.item = pool.items.size();
        pool.items.push_back(ItemRecord{testcase, db.goals.size(), db.goals.size()});
    }

    void readInfo(const ElementView& element, const Level& parent) {
        Testcase& testcase = *db.pools[parent.pool].items[parent.item].testcase;
        if (element.attribute("uid", text))
            testcase.setUid(text);
        if (element.attribute("srcFile", text))
            testcase.setSrcFile(text);
        if (element.attribute("lineNr", text))
            testcase.setLineNr(text);
        if (element.attribute("expr", text))
            testcase.setExpr(text);
    }

    void startGoal(const ElementView& element, const Level& parent, Level& level) {
        if (!element.attribute("varName", text)) {
            fail(parent.pool, "Goal with no varName attribute.");
            return;
        }
        db.goals.emplace_back(text);
        Goal& goal = db.goals.back();
        if (element.attribute("id", text))
            goal.setId("pr" + text);
        // A goal without a status would have none to show or count; refuse it plainly.
        if (!element.attribute("status", text)) {
            fail(parent.pool, "Goal " + goal.varName() + " with no status attribute.");
            return;
        }
        try {
            goal.setStatus(Goal::parseStatus(text));
        } catch (const ECoverageReportException& e) {
            fail(parent.pool, e.getMessage());
            return;
        }
        if (element.attribute("cfgRef", text))
            goal.setCfgRef(text);
        db.pools[parent.pool].items[parent.item].goalEnd = db.goals.size();
        level.roles |= RoleGoal;
        level.pool = parent.pool;
        level.goal = db.goals.size() - 1;
    }

    void startSubsystem(const ElementView& element, Level& level) {
        SubSystem* subsystem = &db.subsystems.emplace_back(element.name());
        if (element.attribute(AttrId.c_str(), text))
            subsystem->setId(text);
        if (element.attribute(AttrTlPath.c_str(), text))
            subsystem->setTlPath(text);
        if (element.attribute(AttrCFctName.c_str(), text))
            subsystem->setCFctName(text);
        level.roles |= RoleSubsystem;
        level.subsystem = db.subsystemRecords.size();
        db.subsystemRecords.push_back(SubsystemRecord{subsystem, {}});
    }

    void addLink(const ElementView& element, const Level& parent, bool toParent,
                 const char* attribute) {
        const bool present = element.attribute(attribute, text);
        db.subsystemRecords[parent.subsystem].links.push_back(
            SubsystemLink{toParent, present, present ? text : std::string()});
    }

    CAnaDBDesc& db;
    std::vector<Level> levels;
    std::string text;
    int depth = 0; // of the next start tag on the SAX2 road
};

CAnaDBDesc::CAnaDBDesc(const std::string& path, const GoalCoverageMap& goalCoverages)
    : CAnaDBDesc(path) {
    read(goalCoverages);
}

CAnaDBDesc::CAnaDBDesc(const std::string& path) {
    // libxml2 reads "-" from standard input, which cannot be read a second time.
    if (path != "-") {
        StreamPass pass(*this);
        if (readSaxDocument(path, pass))
            return;
        pools.clear();
        goals.clear();
        subsystemRecords.clear();
        subsystems.clear();
        testcases.clear();
    }
    readWithReader(path);
}

void CAnaDBDesc::readWithReader(const std::string& path) {
    // Blank text between elements is never read; the parser need not keep it.
    const int options = XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;
    // Until the first element, libxml2's messages are held back: a file without any element
    // (empty, a folder) is parsed once more as a whole document so that the messages printed are
    // the ones a document parse gives.
    std::string heldMessages;
    xmlSetGenericErrorFunc(&heldMessages, holdMessage);
    bool elementSeen = false;
    int status = -1;
    {
        std::unique_ptr<xmlTextReader, ReaderFree> reader(
            xmlReaderForFile(path.c_str(), nullptr, options));
        StreamPass pass(*this);
        while (reader && (status = xmlTextReaderRead(reader.get())) == 1) {
            if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT)
                continue;
            xmlNodePtr element = xmlTextReaderCurrentNode(reader.get());
            if (!element || element->type != XML_ELEMENT_NODE)
                continue;
            if (!elementSeen) {
                elementSeen = true;
                xmlSetGenericErrorFunc(nullptr, nullptr);
                std::fputs(heldMessages.c_str(), stderr);
            }
            pass.element(ElementView(element), xmlTextReaderDepth(reader.get()));
        }
    }
    if (!elementSeen) {
        xmlSetGenericErrorFunc(nullptr, nullptr);
        if (status != 0)
            xmlFreeDoc(xmlReadFile(path.c_str(), nullptr, options));
        else
            std::fputs(heldMessages.c_str(), stderr);
    }
    if (status != 0)
        throw ECoverageReportException("Failed to parse " + path);
}

void CAnaDBDesc::enterGoalVariables(GoalCoverageMap& goalCoverages) const {
    goalCoverages.reserve(goalCoverages.size() + goals.size());
    for (size_t index = 0; index < goals.size(); ++index)
        goalCoverages.findOrInsert(goals[index].varName(), GoalCoverage::placeholder());
}

void CAnaDBDesc::read(const GoalCoverageMap& coverages) {
    goalCoverages = &coverages;
    readTestCases();
    readSubsystems();
}

CAnaDBDesc::~CAnaDBDesc() = default;

SubSystem* CAnaDBDesc::findSubsystem(const std::string& id) const {
    SubSystem* const* found = subsystemsById.find(id);
    return found ? *found : nullptr;
}

Testcase* CAnaDBDesc::findTestcase(const std::string& uid) const {
    Testcase* const* found = testcasesByUid.find(uid);
    return found ? *found : nullptr;
}

void CAnaDBDesc::applyCoverage() {
    // Nearly every lookup in the big record table misses the cache: each goal's record is
    // prefetched a few goals before it is used.
    constexpr size_t ahead = 16;
    uint64_t hashes[ahead];
    const size_t count = goals.size();
    for (size_t i = 0; i < count + ahead; ++i) {
        Goal* goal = i >= ahead ? &goals[i - ahead] : nullptr;
        if (goal && goal->getStatus() == StatusUnknown) {
            const GoalCoverage* record =
                goalCoverages->find(goal->varName(), hashes[(i - ahead) % ahead]);
            if (record && record->named()) {
                // Being named in the dump is what reaches the goal, whatever the count.
                goal->setStatus(StatusReached);
                goal->addHitCount(record->hitCount());
                if (record->hasTestcaseName())
                    goal->addTestcaseName(record->firstTestcaseName());
            }
        }
        if (i < count) {
            hashes[i % ahead] = GoalCoverageMap::hashOf(goals[i].varName());
            goalCoverages->prefetch(hashes[i % ahead]);
        }
    }
}

void CAnaDBDesc::readTestCases() {
    // Goals take their status from the dump before their test cases count them.
    applyCoverage();
    size_t items = 0;
    for (const PoolRecord& pool : pools)
        items += pool.items.size();
    testcasesByUid.reserve(items);
    for (PoolRecord& pool : pools) {
        for (ItemRecord& item : pool.items) {
            Testcase* testcase = item.testcase;
            for (size_t index = item.firstGoal; index < item.goalEnd; ++index)
                testcase->addGoal(&goals[index]);
            // A repeated uid: the first test case stands for all; this one's goals go unused.
            Testcase*& entry = testcasesByUid.findOrInsert(testcase->uid(), nullptr);
            if (entry)
                continue;
            entry = testcase;
            testcaseList.push_back(testcase);
        }
        if (pool.failed)
            throw ECoverageReportException(pool.failure);
    }
    pools.clear();
    pools.shrink_to_fit();
}

void CAnaDBDesc::readSubsystems() {
    subsystemsById.reserve(subsystemRecords.size());
    subsystemList.reserve(subsystemRecords.size());
    for (SubsystemRecord& record : subsystemRecords) {
        SubSystem* subsystem = record.subsystem;
        for (const SubsystemLink& link : record.links) {
            if (link.toParent) {
                if (!link.present)
                    throw ECoverageReportException("No refID of subsystem");
                SubSystem* parent = findSubsystem(link.value);
                if (!parent)
                    throw ECoverageReportException("Parent not found in repository.");
                subsystem->setParent(parent);
                continue;
            }
            // A reference must name a test case of the pool; anything else is a broken databank.
            if (!link.present)
                throw ECoverageReportException("TestCaseRef with no uid attribute in subsystem " +
                                               subsystem->id() + ".");
            Testcase* testcase = findTestcase(link.value);
            if (!testcase)
                throw ECoverageReportException("TestCaseRef " + link.value + " of subsystem " +
                                               subsystem->id() + " names no testcase.");
            subsystem->addTestcase(testcase);
        }
        // Only now may later subsystems find it as their parent; the first of an id wins.
        subsystemsById.findOrInsert(subsystem->id(), subsystem);
        subsystemList.push_back(subsystem);
    }
    subsystemRecords.clear();
    subsystemRecords.shrink_to_fit();
}
