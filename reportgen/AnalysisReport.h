// The analysis report: the document frame, the template's meta information, one Subsystem element
// per written subsystem and the report-wide statistics.
#ifndef REPORTGEN_ANALYSIS_REPORT_H
#define REPORTGEN_ANALYSIS_REPORT_H

#include <memory>
#include <string>

#include "TestCaseStatistics.h"
#include "Testcase.h"
#include "XMLDocument.h"
#include "XMLNode.h"

class CAnaDBDesc;
class SubSystem;

class CAnalysisReport {
public:
    // Builds the frame: root AnalysisReport with GlobalStatistics and DetailedResults.
    explicit CAnalysisReport(const CAnaDBDesc& databank);
    virtual ~CAnalysisReport();
    CAnalysisReport(const CAnalysisReport&) = delete;
    CAnalysisReport& operator=(const CAnalysisReport&) = delete;

    // Appends a deep copy of every MetaInfos child of an AnalysisReport element of the template.
    // Throws ECoverageReportException when the template does not parse or cannot be queried.
    void copyMetaInfos(const std::string& templatePath);

    // Writes the subsystem (which must have a parent) under DetailedResults. The finished element
    // is handed to the document as text at once, which keeps big reports small in memory.
    void writeSubsystem(const SubSystem& subsystem);
    // Notes a parentless subsystem; it shifts the numbers of the subsystems written after it.
    void countSkippedSubsystem() { ++skippedSubsystems; }

    // Counts every test case into the report-wide statistics and writes them.
    void finishStatistics();

    // Writes the document; false when it could not be written, see saveError().
    bool saveReport(const std::string& path);
    const std::string& saveError() const { return document->lastError(); }

    // Report-wide statistics of a kind 0 to 7; null for any other value.
    const TestCaseStatistics* statisticsOf(int32_t kind) const;

    // "Testcase" followed by the kind name of the test case.
    static std::string elementName(const Testcase& testcase);

private:
    void buildDocument();
    void collectStatistics();
    void writeGlobalTestCaseStatistics();
    void writeGlobalCoverageStatistics();
    void writeHierarchicalStatistics();

    KindStatistics statistics;
    std::unique_ptr<XMLDocument> document;
    std::unique_ptr<XMLNode> detailedResults;
    std::unique_ptr<XMLNode> globalStatistics;
    const CAnaDBDesc& databank;
    int32_t skippedSubsystems = 0;
};

#endif
