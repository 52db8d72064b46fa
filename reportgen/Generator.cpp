#include "Generator.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <sys/stat.h>

#include "CoverageInputReaders.h"
#include "CoverageReportException.h"
#include "FileIO.h"

namespace {

// A text input that cannot be opened reads as empty, with a warning naming it.
FilePtr openTextInput(const std::string& path) {
    FilePtr stream(std::fopen(path.c_str(), "r"));
    if (!stream) {
        const int reason = errno;
        std::cerr << "Warning: cannot open file " << path << ": " << std::strerror(reason)
                  << "; read as empty" << std::endl;
    }
    return stream;
}

// A read that failed once the file was open would silently drop what the file holds.
void requireWholeRead(FILE* stream, const std::string& path) {
    if (stream && std::ferror(stream)) {
        const int reason = errno;
        throw ECoverageReportException("Failed to read file " + path + ": " +
                                       std::strerror(reason));
    }
}

void requireExisting(const std::string& path) {
    if (!CGenerator::fileExists(path))
        throw ECoverageReportException("File " + path + " does not exist");
}

// Runs one reading step; whatever leaves it becomes a text with the step's prefix.
template <typename Step> void runWrapped(const char* prefix, Step step) {
    try {
        step();
    } catch (const ECoverageReportException& e) {
        throw std::string(prefix) + e.getMessage();
    } catch (const std::exception& e) {
        const char* text = e.what();
        throw std::string(prefix) + (text && *text ? text : "Unknown exception");
    } catch (...) {
        throw std::string(prefix);
    }
}

} // namespace

bool CGenerator::fileExists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

CGenerator::CGenerator(const std::string& databankPath, const std::string& templatePath,
                       const std::string& reportPath, const std::string& coveragePath,
                       const std::string& mappingPath) {
    requireExisting(databankPath);
    this->databankPath = databankPath;
    this->reportPath = reportPath;
    requireExisting(templatePath);
    this->templatePath = templatePath;
    requireExisting(mappingPath);
    this->mappingPath = mappingPath;
    requireExisting(coveragePath);
    this->coveragePath = coveragePath;
    testcaseNames = std::make_unique<TestcaseNameMap>();
    goalCoverages = std::make_unique<GoalCoverageMap>();
}

CGenerator::~CGenerator() = default;

void CGenerator::evaluateTestcaseMapping() {
    const FilePtr stream = openTextInput(mappingPath);
    readTestcaseMapping(stream.get(), *testcaseNames);
    requireWholeRead(stream.get(), mappingPath);
}

void CGenerator::evaluateCoverage() {
    const FilePtr stream = openTextInput(coveragePath);
    readCoverageDump(stream.get(), *testcaseNames, *goalCoverages, goalsEntered);
    requireWholeRead(stream.get(), coveragePath);
}

void CGenerator::writeReport() {
    report->copyMetaInfos(templatePath);
    report->openReport(reportPath);
    for (const SubSystem* subsystem : databank->getSubsystems()) {
        std::cout << subsystem->name() << '\n';
        if (subsystem->parent())
            report->writeSubsystem(*subsystem);
        else
            report->countSkippedSubsystem();
    }
    std::cout.flush();
    report->finishStatistics();

    const std::string path = reportPath;
    // A report that cannot be written must not pass for success.
    if (!report->saveReport(path))
        throw ECoverageReportException("Failed to write report " + path + ": " +
                                       report->saveError());
}

bool CGenerator::generate() {
    const char* const databankStep = "Failed to evaluate test description file.\n";
    runWrapped("Failed to evaluate testcase mapping.\n", [this] { evaluateTestcaseMapping(); });
    // The databank's goals are entered before the dump is read, so that dump lines naming no
    // goal are skipped: memory follows the databank, not the dump. Reading the dump cannot fail
    // but for memory, so the failures seen stay those of the mapping, dump, databank order.
    runWrapped(databankStep, [this] {
        databank = std::make_unique<CAnaDBDesc>(databankPath);
        databank->enterGoalVariables(*goalCoverages);
        goalsEntered = true;
    });
    runWrapped("Failed to evaluate coverage.\n", [this] { evaluateCoverage(); });
    runWrapped(databankStep, [this] { databank->read(*goalCoverages); });

    report = std::make_unique<CAnalysisReport>(*databank);
    try {
        writeReport();
    } catch (...) {
        // The run ends here and nothing is torn down: leave no half report behind.
        report->discard();
        throw;
    }
    return true;
}
