// Reader of the merged analysis databank: builds the test cases with their goals (applying the
// coverage dump) and the subsystem tree that refers to them.
#ifndef GOALCOV_REPORTGEN_ANADBDESC_H
#define GOALCOV_REPORTGEN_ANADBDESC_H

#include <string>
#include <vector>

#include "BlockStore.h"
#include "FlatStringMap.h"
#include "Goal.h"
#include "GoalCoverage.h"
#include "SubSystem.h"
#include "Testcase.h"
#include "TestcaseKinds.h"

class CAnaDBDesc {
public:
    // Parses and reads the whole file; every failure is an ECoverageReportException and nothing
    // read so far is usable.
    CAnaDBDesc(const std::string& path, const GoalCoverageMap& goalCoverages);
    // The same in steps, so that the goals are known before the coverage dump is read: parse,
    // enterGoalVariables, read the dump into the map, read. Parsing reads the file once as a
    // stream and keeps only what the model needs (a file the parser has anything to say about is
    // read a second time, through the text reader, which prints libxml2's messages); a file that
    // does not parse fails here, every other failure of the databank is kept for read(), in the
    // order reading meets it.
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
    // What the one pass over the file keeps of a test-case pool: its items in order, each with
    // the goals it read (by position in goals), and the first failure found in it, which ends the
    // pool.
    struct ItemRecord {
        Testcase* testcase; // in testcases
        size_t firstGoal;
        size_t goalEnd;
    };
    struct PoolRecord {
        std::vector<ItemRecord> items;
        std::string failure;
        bool failed = false;
    };
    // A subsystem with its references to test cases and parents in document order; a reference
    // without its attribute has no value.
    struct SubsystemLink {
        bool toParent;
        bool present;
        std::string value;
    };
    struct SubsystemRecord {
        SubSystem* subsystem; // in subsystems
        std::vector<SubsystemLink> links;
    };
    class StreamPass;

    // Parses the file as the constructor does, through libxml2's text reader, which prints the
    // parser's messages.
    void readWithReader(const std::string& path);
    // Applies the dump's records to the goals of status "unknown".
    void applyCoverage();
    void readTestCases();
    void readSubsystems();

    std::vector<PoolRecord> pools;
    std::vector<SubsystemRecord> subsystemRecords;
    BlockStore<SubSystem> subsystems; // stable addresses
    std::vector<SubSystem*> subsystemList;
    FlatStringMap<SubSystem*> subsystemsById;
    FlatStringMap<Testcase*> testcasesByUid;
    BlockStore<TestcaseSlot> testcases; // stable addresses; a repeated uid's test case too
    std::vector<Testcase*> testcaseList;
    BlockStore<Goal> goals; // stable addresses
    const GoalCoverageMap* goalCoverages = nullptr;
};

#endif
