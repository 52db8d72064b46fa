/*
 * Holds a subsystem's test cases, its per-kind statistics and its links to parent and children.
 */
#include "SubSystem.h"

#include <cassert>

#include "CoverageReportException.h"

// The kind indexes statistics_, so it must be below KindCount.
void SubSystem::addTestcase(Testcase* testcase) {
    assert(testcase && testcase->kind() >= 0 && testcase->kind() < KindCount);
    testcases_.push_back(testcase);
    statistics_[testcase->kind()].addTestcase(*testcase);
}

// Only the first parent is accepted. addChild, below, does no such check.
void SubSystem::setParent(SubSystem* parent) {
    if (parent_)
        throw ECoverageReportException("Subsystem already has parent.");
    parent_ = parent;
    parent->children_.push_back(this);
}

void SubSystem::addChild(SubSystem* child) {
    children_.push_back(child);
    child->parent_ = this;
}

// Null for any kind outside the per-kind array.
const TestCaseStatistics* SubSystem::statisticsOf(int32_t kind) const {
    if (kind < 0 || kind >= KindCount)
        return nullptr;
    return &statistics_[kind];
}
