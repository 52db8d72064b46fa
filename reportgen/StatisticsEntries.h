// The statistics entries of the report, written alike for a subsystem and for the whole report:
// the nine TestCaseStatistics entries and the four CoverageStatistic elements.
#ifndef GOALCOV_REPORTGEN_STATISTICSENTRIES_H
#define GOALCOV_REPORTGEN_STATISTICSENTRIES_H

#include <string>

#include "TestCaseStatistics.h"
#include "Testcase.h"

class XmlStreamWriter;

// The id of each of the nine entries, in the order they are written: RelOp, Div, Cast, Dec, Cond,
// Func, Case, Stm, then the decision/condition kinds together.
struct StatisticsEntryIds {
    std::string ids[KindCount + 1];
};

// Decision, condition, function and case statistics summed; propertyCount is 0.
TestCaseStatistics combinedCdcStatistics(const KindStatistics& records);

// Writes the nine entries into the open TestCaseStatistics element.
void writeStatisticsEntries(XmlStreamWriter& out, const KindStatistics& records,
                            const StatisticsEntryIds& ids);

// Writes the four CoverageStatistic elements "STM", "DEC", "COND", "CDC" into the open
// CoverageStatistics element.
void writeCoverageStatistics(XmlStreamWriter& out, const KindStatistics& records);

#endif
