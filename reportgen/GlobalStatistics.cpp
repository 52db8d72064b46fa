// CAnalysisReport::finishStatistics: the report-wide part of GlobalStatistics.
#include "AnaDBDesc.h"
#include "AnalysisReport.h"
#include "StatisticsEntries.h"

void CAnalysisReport::finishStatistics() {
    collectStatistics();
    writeGlobalTestCaseStatistics();
    writeGlobalCoverageStatistics();
    writeHierarchicalStatistics();
}

void CAnalysisReport::collectStatistics() {
    // Each test case once, whichever subsystems refer to it.
    for (const Testcase* testcase : databank.getTestcases())
        statistics[testcase->kind()].addTestcase(*testcase);
}

void CAnalysisReport::writeGlobalTestCaseStatistics() {
    std::unique_ptr<XMLNode> entries =
        globalStatistics->addChild(globalStatistics->namespaceHandle(), "TestCaseStatistics");
    // Not parallel to the subsystem ids: here "DC" is the decision entry.
    const StatisticsEntryIds ids{{"ID:TS:RELOP", "ID:TS:DIV", "ID:TS:CAST", "ID:TS:DC",
                                  "ID:TS:CC", "ID:TS:FC", "ID:TS:SC", "ID:TS:STM", "ID:TS:CDC"}};
    writeStatisticsEntries(*entries, statistics, ids);
}

void CAnalysisReport::writeGlobalCoverageStatistics() {
    std::unique_ptr<XMLNode> coverage =
        globalStatistics->addChild(globalStatistics->namespaceHandle(), "CoverageStatistics");
    coverage->setAttribute("id", "ID:CS:GLOBAL");
    writeCoverageStatistics(*coverage, statistics);
}

void CAnalysisReport::writeHierarchicalStatistics() {
    std::unique_ptr<XMLNode> hierarchy =
        globalStatistics->addChild(globalStatistics->namespaceHandle(), "HierarchicalStatistics");
    for (const SubSystem* subsystem : databank.getSubsystems()) {
        std::unique_ptr<XMLNode> entry =
            hierarchy->addChild(hierarchy->namespaceHandle(), "HierarchicalStatistic");
        entry->setAttribute("id", "ID:HS:" + subsystem->id());
        entry->setAttribute("idref", subsystem->id());
        // Fixed numbers: the report renderers expect these placeholders.
        std::unique_ptr<XMLNode> values =
            entry->addChild(entry->namespaceHandle(), "TestCaseValues");
        values->setAttribute("total", int64_t{101});
        values->setAttribute("reached", int64_t{0});
        values->setAttribute("reached_p", int64_t{0});
        values->setAttribute("notReached", int64_t{0});
        values->setAttribute("handled", int64_t{0});
        values->setAttribute("handled_p", int64_t{0});
        values->setAttribute("notHandled", int64_t{101});
        values->setAttribute("propertyCount", int64_t{33});
    }
}
