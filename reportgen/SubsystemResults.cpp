// CAnalysisReport::writeSubsystem: the detailed results of one subsystem.
#include <limits>
#include <stdexcept>

#include "AnalysisReport.h"
#include "AttributeNames.h"
#include "Counting.h"
#include "Goal.h"
#include "StatisticsEntries.h"
#include "SubSystem.h"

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
    return "ss" + std::to_string(number - skipped);
}

void writeTestcase(XMLNode& parent, const Testcase& testcase) {
    std::unique_ptr<XMLNode> element =
        parent.addChild(parent.namespaceHandle(), CAnalysisReport::elementName(testcase));
    for (const auto& [name, text] : testcase.properties())
        element->setAttribute(name, text);
    element->addChild(element->namespaceHandle(), "SharedByFunction");
    for (const Goal* goal : testcase.goals()) {
        std::unique_ptr<XMLNode> property =
            element->addChild(element->namespaceHandle(), "Property");
        property->setAttribute("id", goal->id());
        property->setAttribute("identifier", goal->firstPls());
        if (!goal->getTestcaseNames().empty())
            property->setAttribute("testcase", *goal->getTestcaseNames().begin());
        property->setAttribute("status", Goal::statusName(goal->getStatus()));
    }
}

}  // namespace

void CAnalysisReport::writeSubsystem(const SubSystem& subsystem) {
    std::unique_ptr<XMLNode> element =
        detailedResults->addChild(detailedResults->namespaceHandle(), "Subsystem");
    element->setAttribute(AttrId, reportId(subsystem.id(), skippedSubsystems));
    element->setAttribute(AttrPath, subsystem.tlPath());

    std::unique_ptr<XMLNode> children =
        element->addChild(element->namespaceHandle(), "ChildrenSubsystems");
    for (const SubSystem* child : subsystem.children())
        children->addChild(children->namespaceHandle(), "ChildSubsystem")
            ->setAttribute("idref", child->id());

    for (const Testcase* testcase : subsystem.testcases())
        writeTestcase(*element, *testcase);

    std::unique_ptr<XMLNode> statisticsElement =
        element->addChild(element->namespaceHandle(), "GlobalStatistics");
    std::unique_ptr<XMLNode> entries =
        statisticsElement->addChild(statisticsElement->namespaceHandle(), "TestCaseStatistics");
    const std::string base = "ID:TS:" + subsystem.id();
    const StatisticsEntryIds ids{{base + ":REL", base + ":DBZ", base + ":DC", base + ":D",
                                  base + ":C", base + ":F", base + ":SC", base + ":STM",
                                  base + ":CDC"}};
    writeStatisticsEntries(*entries, subsystem.statistics(), ids);
    std::unique_ptr<XMLNode> coverage =
        statisticsElement->addChild(statisticsElement->namespaceHandle(), "CoverageStatistics");
    coverage->setAttribute("id", base + ":COV");
    writeCoverageStatistics(*coverage, subsystem.statistics());
    document->flushElement(*element);
}
