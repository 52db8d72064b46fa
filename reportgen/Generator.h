// The generation run: checks the inputs, reads mapping, dump and databank, builds and saves the
// report.
#ifndef GOALCOV_REPORTGEN_GENERATOR_H
#define GOALCOV_REPORTGEN_GENERATOR_H

#include <memory>
#include <string>

#include "AnaDBDesc.h"
#include "AnalysisReport.h"
#include "GoalCoverage.h"

class CGenerator {
public:
    // Throws ECoverageReportException("File <path> does not exist") for the first missing input,
    // checked in the order databank, template, mapping, coverage dump. The report path is not
    // checked here.
    CGenerator(const std::string& databankPath, const std::string& templatePath,
               const std::string& reportPath, const std::string& coveragePath,
               const std::string& mappingPath);
    virtual ~CGenerator();
    CGenerator(const CGenerator&) = delete;
    CGenerator& operator=(const CGenerator&) = delete;

    // Runs the whole generation. A failure of the three reading steps is thrown as a text (the
    // step's prefix and the cause); later failures pass through unchanged. A report that cannot
    // be written is a failure too: ECoverageReportException naming the path.
    bool generate();

    // Each reads its file; one that cannot be opened reads as empty after a warning on standard
    // error, and a read error once it is open throws ECoverageReportException naming it.
    void evaluateTestcaseMapping();
    // Keeps only the goals entered from the databank once generate() has entered them.
    void evaluateCoverage();

    const TestcaseNameMap& getTestcaseNames() const { return *testcaseNames; }
    const GoalCoverageMap& getGoalCoverages() const { return *goalCoverages; }

    // True when a status query on the path succeeds (a folder counts).
    static bool fileExists(const std::string& path);

private:
    // The writing half of the run: meta information, subsystems, statistics, save.
    void writeReport();

    std::string databankPath;
    std::string reportPath;
    std::string templatePath;
    std::string mappingPath;
    std::unique_ptr<CAnaDBDesc> databank;
    std::unique_ptr<CAnalysisReport> report;
    std::string coveragePath;
    std::unique_ptr<GoalCoverageMap> goalCoverages;
    std::unique_ptr<TestcaseNameMap> testcaseNames;
    bool goalsEntered = false;
};

#endif
