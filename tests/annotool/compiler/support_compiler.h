// Shared helpers of the compiler module's tests: a clean settings store per test, a temp folder,
// file access and child processes.
#ifndef GOALCOV_TESTS_ANNOTOOL_COMPILER_SUPPORT_COMPILER_H
#define GOALCOV_TESTS_ANNOTOOL_COMPILER_SUPPORT_COMPILER_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunSettings.h"
#include "test_files.h"
#include "test_process.h"

// Puts the run and compile settings back to their start values.
void resetSettings();

// Stores words as the argument copy (program path first) and its count.
void setArguments(const std::vector<std::string>& words);
// Stores entries as the environment copy.
void setEnvironment(const std::vector<std::string>& entries);
// Stores the base folder, temp folder D = base + "/tmp" and the program folder.
void setFolders(const std::string& base, const std::string& program);

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::writeFile;

// The lines of a file without their line feeds.
std::vector<std::string> readLines(const std::string& path);

using ChildResult = testsupport::ProcessResult;

// Runs program with arguments in folder, stdout and stderr captured.
ChildResult runChild(const std::vector<std::string>& arguments, const std::string& folder);

// A fresh temp folder per test, removed afterwards; the settings are reset before each test.
class CompilerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    testsupport::TempDir folder_{"compiler_test_"};
    std::string dir = folder_.path(); // the test's own folder
};

// Captures standard error around a call.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    std::string finish();

private:
    int savedFd_ = -1;
    std::string path_;
    bool done_ = false;
};

using testsupport::runWithFileSizeLimit;

#endif
