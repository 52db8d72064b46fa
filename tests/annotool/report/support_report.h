// Shared helpers of the report module's tests: a temp folder per test, the run settings the
// report scripts read, file access and XPath looks at the produced XML.
#ifndef GOALCOV_TESTS_ANNOTOOL_REPORT_SUPPORT_REPORT_H
#define GOALCOV_TESTS_ANNOTOOL_REPORT_SUPPORT_REPORT_H

#include <string>

#include <gtest/gtest.h>

#include "test_files.h"

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::replaceAll;
using testsupport::writeFile;

// A fixture of tests/annotool/report/cases/, with @BASE_NS@, @AD_NS@ and @AR_NS@ filled in.
std::string readFixture(const std::string& name);

// Sets base folder B, temp folder D = B + "/tmp" and program folder T in the run settings, puts
// the environment and language settings back to their start values and fills the report paths.
void useFolders(const std::string& base, const std::string& program);

// A fresh folder under /tmp per test (removed afterwards) and clean report settings.
class ReportTest : public ::testing::Test
{
protected:
    testsupport::TempDir folder_{"report_test_"};
    std::string root = folder_.path();
};

// Number of nodes an XPath expression selects in the file (prefixes ar and ad bound), -1 when
// the file does not parse; and the string value of an expression.
int xpathCount(const std::string& path, const std::string& expression);
std::string xpathText(const std::string& path, const std::string& expression);

#endif
