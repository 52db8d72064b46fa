// CAnalysisReport::writeSubsystem: the detailed results of one subsystem.
#include <limits>
#include <stdexcept>

#include "AnalysisReport.h"
#include "AttributeNames.h"
#include "Counting.h"
#include "Goal.h"
#include "StatisticsEntries.h"
#include "SubSystem.h"
#include "XmlStreamWriter.h"

#include <goalcov/item_ids.h>

namespace {

// The Subsystem element's id: the databank number renumbered past the parentless subsystems
// before it. The number is read as an int is read, saturating instead of undefined.
std::string reportId(const std::string& databankId, int32_t skipped) {
    if (databankId.size() < 2)
        throw std::out_of_range("invalid string position");
    int64_t number = parseDecimalPrefix(std::string_view(databankId).substr(2));
    if (number > std::numeric_limits<int32_t>::max())
        number = std::numeric_limits<int32_t>::max();
    if (number < std::numeric_limits<int32_t>::min())
        number = std::numeric_limits<int32_t>::min();
    return GOALCOV_SUBSYSTEM_ID_PREFIX + std::to_string(number - skipped);
}

void writeTestcase(XmlStreamWriter& out, const Testcase& testcase) {
    out.startElement("ar:" + CAnalysisReport::elementName(testcase));
    for (const auto& [name, text] : testcase.properties())
        out.attribute(name, text);
    out.startElement("ar:SharedByFunction");
    out.endElement();
    for (const Goal* goal : testcase.goals()) {
        out.startElement("ar:Property");
        out.attribute("id", goal->id());
        out.attribute("identifier", goal->firstPls().c_str());
        if (!goal->getTestcaseNames().empty())
            out.attribute("testcase", *goal->getTestcaseNames().begin());
        out.attribute("status", Goal::statusName(goal->getStatus()));
        out.endElement();
    }
    out.endElement();
}

} // namespace

void CAnalysisReport::writeSubsystem(const SubSystem& subsystem) {
    const std::string id = reportId(subsystem.id(), skippedSubsystems);
    startDetailedResults();
    XmlStreamWriter& out = document->stream();
    out.startElement("ar:Subsystem");
    out.attribute(AttrId, id);
    out.attribute(AttrPath, subsystem.tlPath());

    out.startElement("ar:ChildrenSubsystems");
    for (const SubSystem* child : subsystem.children()) {
        out.startElement("ar:ChildSubsystem");
        out.attribute("idref", child->id());
        out.endElement();
    }
    out.endElement();

    for (const Testcase* testcase : subsystem.testcases())
        writeTestcase(out, *testcase);

    out.startElement("ar:GlobalStatistics");
    out.startElement("ar:TestCaseStatistics");
    const std::string base = "ID:TS:" + subsystem.id();
    const StatisticsEntryIds ids{{base + ":REL", base + ":DBZ", base + ":DC", base + ":D",
                                  base + ":C", base + ":F", base + ":SC", base + ":STM",
                                  base + ":CDC"}};
    writeStatisticsEntries(out, subsystem.statistics(), ids);
    out.endElement();
    out.startElement("ar:CoverageStatistics");
    out.attribute("id", base + ":COV");
    writeCoverageStatistics(out, subsystem.statistics());
    out.endElement();
    out.endElement();
    out.endElement();
}
