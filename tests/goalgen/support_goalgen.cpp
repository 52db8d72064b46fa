/*
 * Builds what goalgen's tests share: the program path, paths into the test data folder, the
 * eleven-word command line of a run, and an XML document with goalgen's three namespace prefixes
 * bound. Paths are joined as plain strings, with no separator checks.
 */
#include "support_goalgen.h"

#include <goalcov/xml_namespaces.h>

namespace goalgen_test {

std::string goalgen_program()
{
    return std::string(GOALCOV_BIN_DIR) + "/goalgen";
}

std::string test_data(const std::string& name)
{
    return std::string(GOALCOV_TEST_DATA_DIR) + "/" + name;
}

std::vector<std::string> goalgen_arguments(const std::string& folder, const std::string& annotation,
                                           const std::string& model, const std::string& first_goal,
                                           const std::string& annotated_code)
{
    // Indices 8 to 10 are the info, databank and code outputs; run_goalgen in the annotation tests
    // overwrites exactly these, so the order must stay.
    return {goalgen_program(),
            annotation,
            model,
            annotated_code,
            first_goal,
            "eval_unit",
            "dump_goal",
            "coverage.txt",
            folder + "/GDInfo.txt",
            folder + "/AnaDBDesc.xml",
            folder + "/unit.c"};
}

GoalgenXml::GoalgenXml(const std::string& path) : testsupport::XmlDocument(path)
{
    // Once bound, XPath queries may use ad:, ma: and ar:.
    bind("ad", AnalysisDatabankNamespaceUri);
    bind("ma", CodeGenerationNamespaceUri);
    bind("ar", AnalysisReportNamespaceUri);
}

} // namespace goalgen_test
