// The analysis report: the document frame, the template's meta information, one Subsystem element
// per written subsystem and the report-wide statistics.
#ifndef GOALCOV_REPORTGEN_ANALYSISREPORT_H
#define GOALCOV_REPORTGEN_ANALYSISREPORT_H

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

    // Where saveReport will write, when known before the subsystems are written: they then go
    // straight into the file that replaces the report.
    void openReport(const std::string& path) { document->openStream(path); }

    // Writes the subsystem (which must have a parent) under DetailedResults. The element goes to
    // the output as text at once, which keeps big reports small in memory; the report-wide
    // statistics before it are written with the first subsystem, since the model is complete.
    void writeSubsystem(const SubSystem& subsystem);
    // Notes a parentless subsystem; it shifts the numbers of the subsystems written after it.
    void countSkippedSubsystem() { ++skippedSubsystems; }

    // Counts every test case into the report-wide statistics and writes them, unless the first
    // subsystem has done so.
    void finishStatistics();

    // Writes the document; false when it could not be written, see saveError().
    bool saveReport(const std::string& path);
    // Gives up the report after a failure: nothing opened by openReport is left behind.
    void discard() { document->discard(); }
    const std::string& saveError() const { return document->lastError(); }

    // Report-wide statistics of a kind 0 to 7; null for any other value.
    const TestCaseStatistics* statisticsOf(int32_t kind) const;

    // "Testcase" followed by the kind name of the test case.
    static std::string elementName(const Testcase& testcase);

private:
    void buildDocument();
    // GlobalStatistics, then the start of DetailedResults, once.
    void startDetailedResults();
    void collectStatistics();
    void writeGlobalTestCaseStatistics(XmlStreamWriter& out);
    void writeGlobalCoverageStatistics(XmlStreamWriter& out);
    void writeHierarchicalStatistics(XmlStreamWriter& out);

    KindStatistics statistics;
    std::unique_ptr<XMLDocument> document;
    const CAnaDBDesc& databank;
    int32_t skippedSubsystems = 0;
    bool detailedResultsStarted = false;
};

#endif
