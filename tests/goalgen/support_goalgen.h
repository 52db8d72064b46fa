// What goalgen's tests share beyond tests/common: the program, its arguments and its XML prefixes.
#ifndef GOALCOV_TESTS_GOALGEN_SUPPORT_GOALGEN_H
#define GOALCOV_TESTS_GOALGEN_SUPPORT_GOALGEN_H

#include <string>
#include <vector>

#include "test_xml.h"

namespace goalgen_test {

std::string goalgen_program();
// A file of the test folder, e.g. "cases/unit/AnnoInfo.xml".
std::string test_data(const std::string& name);

// The eleven words of a goalgen run in folder: annotation and model as given, the annotated code,
// the outputs GDInfo.txt, AnaDBDesc.xml and unit.c in the folder.
std::vector<std::string> goalgen_arguments(const std::string& folder, const std::string& annotation,
                                           const std::string& model, const std::string& first_goal,
                                           const std::string& annotated_code);

// A saved databank or report with the prefixes ad, ma and ar bound.
class GoalgenXml : public testsupport::XmlDocument
{
public:
    explicit GoalgenXml(const std::string& path);
};

} // namespace goalgen_test

#endif
