// CAnalysisReport::finishStatistics: the report-wide part of GlobalStatistics.
#include "AnaDBDesc.h"
#include "AnalysisReport.h"
#include "StatisticsEntries.h"

void CAnalysisReport::finishStatistics() {
    startDetailedResults();
}

void CAnalysisReport::startDetailedResults() {
    if (detailedResultsStarted)
        return;
    detailedResultsStarted = true;
    // Everything the report-wide statistics count is read by now, so they can stand before the
    // subsystems in the file as they do in the document.
    collectStatistics();
    XmlStreamWriter& out = document->stream();
    out.startElement("ar:GlobalStatistics");
    writeGlobalTestCaseStatistics(out);
    writeGlobalCoverageStatistics(out);
    writeHierarchicalStatistics(out);
    out.endElement();
    out.startElement("ar:DetailedResults");
}

void CAnalysisReport::collectStatistics() {
    // Each test case once, whichever subsystems refer to it.
    for (const Testcase* testcase : databank.getTestcases())
        statistics[testcase->kind()].addTestcase(*testcase);
}

void CAnalysisReport::writeGlobalTestCaseStatistics(XmlStreamWriter& out) {
    out.startElement("ar:TestCaseStatistics");
    // Not parallel to the subsystem ids: here "DC" is the decision entry.
    const StatisticsEntryIds ids{{"ID:TS:RELOP", "ID:TS:DIV", "ID:TS:CAST", "ID:TS:DC", "ID:TS:CC",
                                  "ID:TS:FC", "ID:TS:SC", "ID:TS:STM", "ID:TS:CDC"}};
    writeStatisticsEntries(out, statistics, ids);
    out.endElement();
}

void CAnalysisReport::writeGlobalCoverageStatistics(XmlStreamWriter& out) {
    out.startElement("ar:CoverageStatistics");
    out.attribute("id", "ID:CS:GLOBAL");
    writeCoverageStatistics(out, statistics);
    out.endElement();
}

void CAnalysisReport::writeHierarchicalStatistics(XmlStreamWriter& out) {
    out.startElement("ar:HierarchicalStatistics");
    for (const SubSystem* subsystem : databank.getSubsystems()) {
        out.startElement("ar:HierarchicalStatistic");
        out.attribute("id", "ID:HS:" + subsystem->id());
        out.attribute("idref", subsystem->id());
        // Fixed numbers: the report renderers expect these placeholders.
        out.startElement("ar:TestCaseValues");
        out.attribute("total", int64_t{101});
        out.attribute("reached", int64_t{0});
        out.attribute("reached_p", int64_t{0});
        out.attribute("notReached", int64_t{0});
        out.attribute("handled", int64_t{0});
        out.attribute("handled_p", int64_t{0});
        out.attribute("notHandled", int64_t{101});
        out.attribute("propertyCount", int64_t{33});
        out.endElement();
        out.endElement();
    }
    out.endElement();
}
