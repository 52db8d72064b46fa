// Reader of the merged analysis databank: builds the test cases with their goals (applying the
// coverage dump) and the subsystem tree that refers to them.
#ifndef REPORTGEN_ANA_DB_DESC_H
#define REPORTGEN_ANA_DB_DESC_H

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <libxml/tree.h>

#include "Goal.h"
#include "GoalCoverage.h"
#include "SubSystem.h"
#include "Testcase.h"

class CAnaDBDesc {
public:
    // Parses and reads the whole file; every failure is an ECoverageReportException and nothing
    // read so far is usable.
    CAnaDBDesc(const std::string& path, const GoalCoverageMap& goalCoverages);
    // The same in steps, so that the goals are known before the coverage dump is read: parse,
    // enterGoalVariables, read the dump into the map, read.
    explicit CAnaDBDesc(const std::string& path);
    // Enters a placeholder record (GoalCoverage::placeholder) for the variable of every goal of
    // the test-case pool that has no record yet. Throws as reading does when the pool cannot be
    // queried.
    void enterGoalVariables(GoalCoverageMap& goalCoverages) const;
    // Reads test cases and subsystems, applying the named records of goalCoverages, which must
    // outlive the reader. Once only.
    void read(const GoalCoverageMap& goalCoverages);
    virtual ~CAnaDBDesc();
    CAnaDBDesc(const CAnaDBDesc&) = delete;
    CAnaDBDesc& operator=(const CAnaDBDesc&) = delete;

    // Every Subsystem element read, parentless ones included, in document order.
    const std::vector<SubSystem*>& getSubsystems() const { return subsystemList; }
    // The kept test cases (each uid once) in reading order.
    const std::vector<Testcase*>& getTestcases() const { return testcaseList; }

    // The first subsystem with this id, or null.
    SubSystem* findSubsystem(const std::string& id) const;
    // The test case of this uid, or null.
    Testcase* findTestcase(const std::string& uid) const;

private:
    std::vector<xmlNodePtr> testcasePools() const;
    void readTestCases();
    void readSubsystems();
    std::unique_ptr<Testcase> readTestcase(xmlNodePtr element, int32_t kind);
    Goal* readGoal(xmlNodePtr element);
    void readTestCaseRefs(xmlNodePtr element, SubSystem& subsystem);
    void readParents(xmlNodePtr element, SubSystem& subsystem);

    struct DocumentFree {
        void operator()(xmlDocPtr document) const { xmlFreeDoc(document); }
    };
    std::unique_ptr<xmlDoc, DocumentFree> document;
    std::vector<std::unique_ptr<SubSystem>> subsystems;
    std::vector<SubSystem*> subsystemList;
    std::unordered_map<std::string, SubSystem*> subsystemsById;
    std::unordered_map<std::string, Testcase*> testcasesByUid;
    std::vector<std::unique_ptr<Testcase>> testcases;
    std::vector<Testcase*> testcaseList;
    std::deque<Goal> goals;  // stable addresses, one allocation per block of goals
    const GoalCoverageMap* goalCoverages = nullptr;
    std::string attributeBuffer;
};

#endif
