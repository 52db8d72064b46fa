#include "Testcase.h"

#include "CoverageReportException.h"
#include "Goal.h"

namespace {

GoalClass classify(int32_t counted, int32_t goals) {
    if (counted == 0)
        return ClassNone;
    if (counted == goals)
        return ClassAll;
    if (counted < goals)
        return ClassSome;
    throw ECoverageReportException("Invalid coverage data");
}

}  // namespace

PropertyMap Testcase::properties() const {
    PropertyMap map;
    map["id"] = "";
    map["uid"] = uid_;
    map["file"] = srcFile_;
    map["line"] = lineNr_;
    map["expression"] = expr_;
    return map;
}

void Testcase::addGoal(Goal* goal) {
    goals_.push_back(goal);
    switch (goal->getStatus()) {
    case StatusUnknown: ++unknownCount_; break;
    case StatusUndecided: ++undecidedCount_; break;
    case StatusTimeout: ++timeoutCount_; break;
    case StatusInconsistentKivra:
    case StatusInconsistentCv: ++inconsistentCount_; break;
    case StatusUnreachable: ++unreachableCount_; break;
    case StatusReached: ++reachedCount_; break;
    case StatusUnreachableInf: ++unreachableInfCount_; break;
    default: break;
    }
}

GoalClass Testcase::reachClass() const {
    return classify(reachedCount_, goalCount());
}

GoalClass Testcase::handledClass() const {
    // Three counters of at most goalCount each: sum in 64 bits before comparing.
    const int64_t handled =
        int64_t(reachedCount_) + int64_t(unreachableCount_) + int64_t(unreachableInfCount_);
    if (handled > goalCount())
        throw ECoverageReportException("Invalid coverage data");
    return classify(static_cast<int32_t>(handled), goalCount());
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
    static const char* const names[KindCount] = {"Relop", "Dbz",    "Cast", "D",
                                                 "C",     "FEntry", "Sc",   "Stm"};
    if (kind_ < 0 || kind_ >= KindCount)
        throw ECoverageReportException("Unknown tetscase kind.");
    return names[kind_];
}
