// A subsystem of the databank: its identity, the test cases it refers to, its place in the tree
// and per-kind statistics over its own test cases (ancestors are not updated).
#ifndef GOALCOV_REPORTGEN_SUBSYSTEM_H
#define GOALCOV_REPORTGEN_SUBSYSTEM_H

#include <string>
#include <vector>

#include "TestCaseStatistics.h"
#include "Testcase.h"

class SubSystem {
public:
    explicit SubSystem(std::string name) : name_(std::move(name)) {}
    virtual ~SubSystem() = default;
    SubSystem(const SubSystem&) = delete;
    SubSystem& operator=(const SubSystem&) = delete;

    const std::string& id() const { return id_; }
    void setId(std::string value) { id_ = std::move(value); }
    const std::string& tlPath() const { return tlPath_; }
    void setTlPath(std::string value) { tlPath_ = std::move(value); }
    const std::string& cFctName() const { return cFctName_; }
    void setCFctName(std::string value) { cFctName_ = std::move(value); }
    const std::string& name() const { return name_; }

    const std::vector<Testcase*>& testcases() const { return testcases_; }
    const std::vector<SubSystem*>& children() const { return children_; }
    SubSystem* parent() const { return parent_; }

    // Appends the test case (not owned) and counts it in the statistics of its kind, with the
    // goals it has now. The test case is in the list even when the count fails.
    void addTestcase(Testcase* testcase);
    // Throws ECoverageReportException("Subsystem already has parent.") and changes nothing when a
    // parent is set already.
    void setParent(SubSystem* parent);
    // Links without the check of setParent.
    void addChild(SubSystem* child);

    // Statistics of a kind 0 to 7; null for any other value.
    const TestCaseStatistics* statisticsOf(int32_t kind) const;
    const KindStatistics& statistics() const { return statistics_; }

private:
    std::string id_;
    std::string tlPath_;
    std::string cFctName_;
    KindStatistics statistics_;
    std::string name_;
    std::vector<Testcase*> testcases_;
    std::vector<SubSystem*> children_;
    SubSystem* parent_ = nullptr;
};

#endif
