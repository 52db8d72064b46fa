/*
 * Gives test cases their base report attributes and records goals with a running count by status.
 * It classifies a test case by how many of its goals are reached or handled. It also maps databank
 * element names to kind numbers, and kind numbers to report names.
 */
#include "Testcase.h"

#include "CoverageReportException.h"
#include "Goal.h"

namespace {

GoalClass classify(int64_t counted, int64_t goals) {
    // The zero check comes first, so a test case with no goals is ClassNone. With 3 goals, 0
    // counted gives none, 3 all, 1 or 2 some, and 4 throws.
    if (counted == 0)
        return ClassNone;
    if (counted == goals)
        return ClassAll;
    if (counted < goals)
        return ClassSome;
    throw ECoverageReportException("Invalid coverage data");
}

} // namespace

PropertyMap Testcase::properties() const {
    PropertyMap map;
    // Every kind writes the id attribute, and it is always empty here.
    map["id"] = "";
    map["uid"] = uid_;
    map["file"] = srcFile_;
    map["line"] = lineNr_;
    map["expression"] = expr_;
    return map;
}

void Testcase::addGoal(Goal* goal) {
    goals_.push_back(goal);
    statusCounts_.addGoal(goal->getStatus());
}

GoalClass Testcase::reachClass() const {
    return classify(statusCounts_.reached(), goalCount());
}

GoalClass Testcase::handledClass() const {
    return classify(statusCounts_.handled(), goalCount());
}

int32_t Testcase::testcaseKindOf(const std::string& elementName) {
    static const char* const names[KindCount] = {"RelOp", "Div",  "Cast", "Dec",
                                                 "Cond",  "Func", "Case", "Stm"};
    for (int32_t kind = 0; kind < KindCount; ++kind)
        if (elementName == names[kind])
            return kind;
    return KindInvalid;
}

std::string Testcase::testcaseKindName() const {
    // This table is separate from the element-name table and differs from it. Kind 1, for example,
    // is read from "Div" but reported as "Dbz".
    static const char* const names[KindCount] = {"Relop", "Dbz",    "Cast", "D",
                                                 "C",     "FEntry", "Sc",   "Stm"};
    if (kind_ < 0 || kind_ >= KindCount)
        throw ECoverageReportException("Unknown tetscase kind.");
    return names[kind_];
}
