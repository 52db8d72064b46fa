/*
 * Writes the statistics entries for one set of per-kind records. Each entry holds the test-case
 * values and the per-status goal values. After one entry per kind comes a final entry that sums
 * the decision, condition, function and case records. The four coverage elements then reuse the
 * statement, decision and condition records and that same sum.
 */
#include "StatisticsEntries.h"

#include "XmlStreamWriter.h"

namespace {

// Indexed by kind. The extra last slot names the combined decision/condition element.
const char* const entryElements[KindCount + 1] = {
    "ar:RelStatistics", "ar:DbzStatistics", "ar:DcStatistics",
    "ar:DStatistics",   "ar:CStatistics",   "ar:FEntryStatistics",
    "ar:ScStatistics",  "ar:StmStatistics", "ar:CDCandMCDCStatistics"};

// Writes one entry: the test-case values from the record, then its goal counts by status. The two
// kinds of inconsistency are reported together as one number.
void writeEntry(XmlStreamWriter& out, const char* element, const std::string& id,
                const TestCaseStatistics& record) {
    out.startElement(element);
    out.attribute("id", id);
    out.startElement("ar:TestCaseValues");
    out.attribute("total", record.total());
    out.attribute("reached", record.reached());
    out.attribute("reached_p", record.reached_p());
    out.attribute("notReached", record.notReached());
    out.attribute("handled", record.handled());
    out.attribute("handled_p", record.handled_p());
    out.attribute("notHandled", record.notHandled());
    out.attribute("propertyCount", record.propertyCount());
    out.endElement();
    const GoalStatusCounts& goals = record.goals();
    out.startElement("ar:PropertyValues");
    out.attribute("total", goals.goals());
    out.attribute("reached", goals.reached());
    out.attribute("unreachable", goals.of(StatusUnreachable));
    out.attribute("unreachable_inf", goals.of(StatusUnreachableInf));
    out.attribute("timeout", goals.of(StatusTimeout));
    out.attribute("inconsistent", goals.inconsistent());
    out.attribute("undecided", goals.of(StatusUndecided));
    out.attribute("unknown", goals.of(StatusUnknown));
    out.endElement();
    out.endElement();
}

// total, reached and unreachable come from the goal counts, while handled comes from the record
// itself.
void writeCoverageStatistic(XmlStreamWriter& out, const char* kind,
                            const TestCaseStatistics& record) {
    out.startElement("ar:CoverageStatistic");
    out.attribute("kind", kind);
    out.attribute("total", record.goals().goals());
    out.attribute("handled", record.handled()); // counts test cases, the others goals
    out.attribute("reached", record.goals().reached());
    out.attribute("unreachable", record.goals().of(StatusUnreachable));
    out.endElement();
}

} // namespace

// Only these four kinds are summed. RelOp, Div, Cast and Stm records stay out of the combined
// figure.
TestCaseStatistics combinedCdcStatistics(const KindStatistics& records) {
    TestCaseStatistics sum; // propertyCount stays 0
    for (int32_t kind : {KindDec, KindCond, KindFunc, KindCase})
        sum += records[kind];
    return sum;
}

// The loop writes one entry per kind. The slot at KindCount then holds the combined entry, giving
// nine entries in all.
void writeStatisticsEntries(XmlStreamWriter& out, const KindStatistics& records,
                            const StatisticsEntryIds& ids) {
    for (int32_t kind = 0; kind < KindCount; ++kind)
        writeEntry(out, entryElements[kind], ids.ids[kind], records[kind]);
    writeEntry(out, entryElements[KindCount], ids.ids[KindCount], combinedCdcStatistics(records));
}

// Written in this fixed order, and the "CDC" element uses the same sum as the ninth entry.
void writeCoverageStatistics(XmlStreamWriter& out, const KindStatistics& records) {
    writeCoverageStatistic(out, "STM", records[KindStm]);
    writeCoverageStatistic(out, "DEC", records[KindDec]);
    writeCoverageStatistic(out, "COND", records[KindCond]);
    writeCoverageStatistic(out, "CDC", combinedCdcStatistics(records));
}
