// One coverage goal as the report knows it: its variable, its status and what the test run
// recorded for it.
#ifndef GOALCOV_REPORTGEN_GOAL_H
#define GOALCOV_REPORTGEN_GOAL_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Goal status numbers; there is no status 2.
enum GoalStatus : int32_t {
    StatusUnknown = 0,
    StatusUndecided = 1,
    StatusTimeout = 3,
    StatusInconsistentKivra = 4,
    StatusInconsistentCv = 5,
    StatusUnreachable = 6,
    StatusReached = 7,
    StatusUnreachableInf = 8,
};

class Goal {
public:
    explicit Goal(std::string varName);

    const std::string& id() const { return id_; }
    void setId(std::string value) { id_ = std::move(value); }
    const std::string& cfgRef() const { return cfgRef_; }
    void setCfgRef(std::string value) { cfgRef_ = std::move(value); }
    const std::string& varName() const { return varName_; }
    void setVarName(std::string value) { varName_ = std::move(value); }

    // Not checked: the reader only stores numbers that parseStatus gave.
    void setStatus(int32_t number) { status_ = number; }
    int32_t getStatus() const { return status_; }

    // The first hit of a goal of status "unknown" makes it reached. Sums saturate.
    void addHitCount(int64_t n);
    int64_t getHitCount() const { return hitCount_; }

    // A name is referred to, not copied: it must outlive the goal (names come from the test-case
    // mapping, which does), so that a long name costs its length once, not once per goal. The
    // names are kept unique in byte order.
    void addTestcaseName(std::string_view name);
    const std::vector<std::string_view>& getTestcaseNames() const { return testcaseNames_; }

    void addPls(std::string text);
    // Every pls label in reading order.
    std::vector<std::string> plsEntries() const;
    // The first pls label, or "" without any.
    const std::string& firstPls() const { return firstPls_; }

    // Report name of a status number; throws ECoverageReportException("Unknown status") for a
    // number outside the table.
    static std::string statusName(int32_t number);
    // Status number of a databank status text (digit or name, exact); throws
    // ECoverageReportException("Unknown status") for any other text.
    static int32_t parseStatus(const std::string& text);

private:
    std::string id_;
    std::string cfgRef_;
    std::string varName_;
    // Nearly every goal has one pls label: it is kept inline, any later ones on the heap.
    std::string firstPls_;
    std::vector<std::string> laterPls_;
    int32_t status_ = StatusUnknown;
    bool hasPls_ = false;
    int64_t hitCount_ = 0;
    // A goal has one name or none but in tests: a sorted vector costs a fraction of a tree.
    std::vector<std::string_view> testcaseNames_;
};

#endif
