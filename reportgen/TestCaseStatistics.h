// Counts of the test cases of one kind and of their goals by status. Statement test cases count
// with their statement weight. Counters are 64 bits wide and saturate, since weights multiply.
#ifndef REPORTGEN_TEST_CASE_STATISTICS_H
#define REPORTGEN_TEST_CASE_STATISTICS_H

#include <cstdint>

#include "Testcase.h"

class TestcaseStm;

class TestCaseStatistics {
public:
    TestCaseStatistics() = default;
    TestCaseStatistics(const TestCaseStatistics&) = default;
    TestCaseStatistics& operator=(const TestCaseStatistics&) = default;

    // Counts one statement test case with its weight w (which may be -1 or 0).
    virtual void addStmTestcase(const TestcaseStm& testcase);
    // Counts one test case; a statement test case goes on to addStmTestcase. Passes on
    // "Invalid coverage data" from the classification, with total already raised.
    virtual void addTestcase(const Testcase& testcase);
    virtual ~TestCaseStatistics() = default;

    // Sums every counter of other into this one; propertyCount is summed too, callers that
    // combine kinds set it themselves.
    TestCaseStatistics& operator+=(const TestCaseStatistics& other);

    // Test-case values.
    int64_t total = 0;
    int64_t reached = 0;
    int64_t reached_p = 0;
    int64_t notReached = 0;
    int64_t handled = 0;
    int64_t handled_p = 0;
    int64_t notHandled = 0;
    int64_t propertyCount = 0;  // goals per test case of the kind: set, not summed
    // Property values.
    int64_t propTotal = 0;
    int64_t propReached = 0;
    int64_t propUnreachable = 0;
    int64_t propUnreachableInf = 0;
    int64_t propTimeout = 0;
    int64_t propInconsistent = 0;
    int64_t propUndecided = 0;
    int64_t propUnknown = 0;

private:
    void count(const Testcase& testcase, int64_t weight);
};

// One record per kind, in kind order.
using KindStatistics = TestCaseStatistics[KindCount];

#endif
