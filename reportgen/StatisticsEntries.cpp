#include "StatisticsEntries.h"

#include "XMLNode.h"

namespace {

const char* const entryElements[KindCount + 1] = {
    "RelStatistics", "DbzStatistics",    "DcStatistics", "DStatistics",         "CStatistics",
    "FEntryStatistics", "ScStatistics", "StmStatistics", "CDCandMCDCStatistics"};

void writeEntry(XMLNode& parent, const char* element, const std::string& id,
                const TestCaseStatistics& record) {
    std::unique_ptr<XMLNode> entry = parent.addChild(parent.namespaceHandle(), element);
    entry->setAttribute("id", id);
    std::unique_ptr<XMLNode> values = entry->addChild(entry->namespaceHandle(), "TestCaseValues");
    values->setAttribute("total", record.total);
    values->setAttribute("reached", record.reached);
    values->setAttribute("reached_p", record.reached_p);
    values->setAttribute("notReached", record.notReached);
    values->setAttribute("handled", record.handled);
    values->setAttribute("handled_p", record.handled_p);
    values->setAttribute("notHandled", record.notHandled);
    values->setAttribute("propertyCount", record.propertyCount);
    std::unique_ptr<XMLNode> properties =
        entry->addChild(entry->namespaceHandle(), "PropertyValues");
    properties->setAttribute("total", record.propTotal);
    properties->setAttribute("reached", record.propReached);
    properties->setAttribute("unreachable", record.propUnreachable);
    properties->setAttribute("unreachable_inf", record.propUnreachableInf);
    properties->setAttribute("timeout", record.propTimeout);
    properties->setAttribute("inconsistent", record.propInconsistent);
    properties->setAttribute("undecided", record.propUndecided);
    properties->setAttribute("unknown", record.propUnknown);
}

void writeCoverageStatistic(XMLNode& parent, const char* kind, const TestCaseStatistics& record) {
    std::unique_ptr<XMLNode> entry = parent.addChild(parent.namespaceHandle(), "CoverageStatistic");
    entry->setAttribute("kind", kind);
    entry->setAttribute("total", record.propTotal);
    entry->setAttribute("handled", record.handled);  // counts test cases, the others goals
    entry->setAttribute("reached", record.propReached);
    entry->setAttribute("unreachable", record.propUnreachable);
}

}  // namespace

TestCaseStatistics combinedCdcStatistics(const KindStatistics& records) {
    TestCaseStatistics sum;
    for (int32_t kind : {KindDec, KindCond, KindFunc, KindCase})
        sum += records[kind];
    sum.propertyCount = 0;
    return sum;
}

void writeStatisticsEntries(XMLNode& parent, const KindStatistics& records,
                            const StatisticsEntryIds& ids) {
    for (int32_t kind = 0; kind < KindCount; ++kind)
        writeEntry(parent, entryElements[kind], ids.ids[kind], records[kind]);
    writeEntry(parent, entryElements[KindCount], ids.ids[KindCount],
               combinedCdcStatistics(records));
}

void writeCoverageStatistics(XMLNode& parent, const KindStatistics& records) {
    writeCoverageStatistic(parent, "STM", records[KindStm]);
    writeCoverageStatistic(parent, "DEC", records[KindDec]);
    writeCoverageStatistic(parent, "COND", records[KindCond]);
    writeCoverageStatistic(parent, "CDC", combinedCdcStatistics(records));
}
