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
    values->setAttribute("total", record.total());
    values->setAttribute("reached", record.reached());
    values->setAttribute("reached_p", record.reached_p());
    values->setAttribute("notReached", record.notReached());
    values->setAttribute("handled", record.handled());
    values->setAttribute("handled_p", record.handled_p());
    values->setAttribute("notHandled", record.notHandled());
    values->setAttribute("propertyCount", record.propertyCount());
    const GoalStatusCounts& goals = record.goals();
    std::unique_ptr<XMLNode> properties =
        entry->addChild(entry->namespaceHandle(), "PropertyValues");
    properties->setAttribute("total", goals.goals());
    properties->setAttribute("reached", goals.reached());
    properties->setAttribute("unreachable", goals.of(StatusUnreachable));
    properties->setAttribute("unreachable_inf", goals.of(StatusUnreachableInf));
    properties->setAttribute("timeout", goals.of(StatusTimeout));
    properties->setAttribute("inconsistent", goals.inconsistent());
    properties->setAttribute("undecided", goals.of(StatusUndecided));
    properties->setAttribute("unknown", goals.of(StatusUnknown));
}

void writeCoverageStatistic(XMLNode& parent, const char* kind, const TestCaseStatistics& record) {
    std::unique_ptr<XMLNode> entry = parent.addChild(parent.namespaceHandle(), "CoverageStatistic");
    entry->setAttribute("kind", kind);
    entry->setAttribute("total", record.goals().goals());
    entry->setAttribute("handled", record.handled());  // counts test cases, the others goals
    entry->setAttribute("reached", record.goals().reached());
    entry->setAttribute("unreachable", record.goals().of(StatusUnreachable));
}

}  // namespace

TestCaseStatistics combinedCdcStatistics(const KindStatistics& records) {
    TestCaseStatistics sum;  // propertyCount stays 0
    for (int32_t kind : {KindDec, KindCond, KindFunc, KindCase})
        sum += records[kind];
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
