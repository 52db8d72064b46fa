// A coverage item of the databank (a test case in the report's words) with its goals, counted by
// status as they are added.
#ifndef GOALCOV_REPORTGEN_TESTCASE_H
#define GOALCOV_REPORTGEN_TESTCASE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "GoalStatusCounts.h"

class Goal;

enum TestcaseKind : int32_t {
    KindRelOp = 0,
    KindDiv = 1,
    KindCast = 2,
    KindDec = 3,
    KindCond = 4,
    KindFunc = 5,
    KindCase = 6,
    KindStm = 7,
    KindCount = 8,
    KindInvalid = 9, // what testcaseKindOf gives for an unknown element name
};

// Classification of a test case by how many of its goals are reached or handled.
enum GoalClass : int32_t { ClassAll = 0, ClassSome = 1, ClassNone = 2 };

using PropertyMap = std::map<std::string, std::string>;

class Testcase {
public:
    // The report attributes of the item, ordered by name; the caller owns the map.
    virtual PropertyMap properties() const;
    virtual ~Testcase() = default;

    int32_t kind() const { return kind_; }
    const std::string& uid() const { return uid_; }
    void setUid(std::string value) { uid_ = std::move(value); }
    const std::string& srcFile() const { return srcFile_; }
    void setSrcFile(std::string value) { srcFile_ = std::move(value); }
    const std::string& lineNr() const { return lineNr_; }
    void setLineNr(std::string value) { lineNr_ = std::move(value); }
    const std::string& expr() const { return expr_; }
    void setExpr(std::string value) { expr_ = std::move(value); }

    // Appends the goal (not owned) and counts it under its current status; a status outside the
    // table is counted nowhere.
    void addGoal(Goal* goal);
    const std::vector<Goal*>& goals() const { return goals_; }
    int32_t goalCount() const { return static_cast<int32_t>(goals_.size()); }

    // The goals by the status each had when it was added; a later change of a goal's status does
    // not change them.
    const GoalStatusCounts& statusCounts() const { return statusCounts_; }

    // All, some or none of the goals reached (status 7) / handled (status 6, 7 or 8). Throws
    // ECoverageReportException("Invalid coverage data") when the counts outnumber the goals,
    // which addGoal never lets happen.
    GoalClass reachClass() const;
    GoalClass handledClass() const;

    // Kind of a databank item element name; KindInvalid for any other name.
    static int32_t testcaseKindOf(const std::string& elementName);
    // "Relop", "Dbz", ...; throws ECoverageReportException("Unknown tetscase kind.") for a kind
    // outside 0 to 7.
    std::string testcaseKindName() const;

protected:
    explicit Testcase(int32_t kind) : kind_(kind) {}

private:
    int32_t kind_;
    std::string uid_;
    std::string srcFile_;
    std::string lineNr_;
    std::string expr_;
    std::vector<Goal*> goals_;
    GoalStatusCounts statusCounts_;
};

#endif
