#include "TestCaseStatistics.h"

#include "Counting.h"
#include "TestcaseKinds.h"

namespace {

// Goals per test case of each kind, as the databank writer creates them.
int64_t propertyCountOf(int32_t kind) {
    switch (kind) {
    case KindRelOp: return 5;
    case KindCast:
    case KindDec:
    case KindCond: return 2;
    default: return 1;
    }
}

void bump(int64_t& counter, int64_t amount) {
    counter = saturatingAdd(counter, amount);
}

}  // namespace

void TestCaseStatistics::count(const Testcase& testcase, int64_t weight) {
    bump(total, weight);
    switch (testcase.reachClass()) {
    case ClassAll: bump(reached, weight); break;
    case ClassSome: bump(reached_p, weight); break;
    case ClassNone: bump(notReached, weight); break;
    }
    switch (testcase.handledClass()) {
    case ClassAll: bump(handled, weight); break;
    case ClassSome: bump(handled_p, weight); break;
    case ClassNone: bump(notHandled, weight); break;
    }
    propertyCount = propertyCountOf(testcase.kind());
    bump(propTotal, saturatingMul(testcase.goalCount(), weight));
    bump(propReached, saturatingMul(testcase.reachedCount(), weight));
    bump(propTimeout, saturatingMul(testcase.timeoutCount(), weight));
    bump(propUndecided, saturatingMul(testcase.undecidedCount(), weight));
    bump(propUnknown, saturatingMul(testcase.unknownCount(), weight));
    bump(propUnreachable, saturatingMul(testcase.unreachableCount(), weight));
    bump(propUnreachableInf, saturatingMul(testcase.unreachableInfCount(), weight));
    bump(propInconsistent, saturatingMul(testcase.inconsistentCount(), weight));
}

void TestCaseStatistics::addStmTestcase(const TestcaseStm& testcase) {
    count(testcase, testcase.statementWeight());
}

void TestCaseStatistics::addTestcase(const Testcase& testcase) {
    if (testcase.kind() == KindStm) {
        addStmTestcase(static_cast<const TestcaseStm&>(testcase));
        return;
    }
    count(testcase, 1);
}

TestCaseStatistics& TestCaseStatistics::operator+=(const TestCaseStatistics& other) {
    bump(total, other.total);
    bump(reached, other.reached);
    bump(reached_p, other.reached_p);
    bump(notReached, other.notReached);
    bump(handled, other.handled);
    bump(handled_p, other.handled_p);
    bump(notHandled, other.notHandled);
    bump(propertyCount, other.propertyCount);
    bump(propTotal, other.propTotal);
    bump(propReached, other.propReached);
    bump(propUnreachable, other.propUnreachable);
    bump(propUnreachableInf, other.propUnreachableInf);
    bump(propTimeout, other.propTimeout);
    bump(propInconsistent, other.propInconsistent);
    bump(propUndecided, other.propUndecided);
    bump(propUnknown, other.propUnknown);
    return *this;
}
