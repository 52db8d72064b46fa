/*
 * Implements the helpers declared in support_pipeline.h. XPath queries go through a local
 * XmlDocument subclass that binds the pipeline's prefixes when it is built. A gtest global
 * environment wraps startInProcessRun, so the one in-process run is set up before the first test
 * and its folder is removed after the last. startInProcessRun writes a minimal settings file first
 * and then hands a built argv to parseCommandLine. A parse failure, or a fixture that does not
 * parse, aborts the whole test program rather than failing one test.
 */
#include "support_pipeline.h"

#include <goalcov/xml_namespaces.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include "CommandLine.h"

namespace testing_pipeline {

namespace {

class PipelineXml : public testsupport::XmlDocument
{
public:
    explicit PipelineXml(const std::string& path) : testsupport::XmlDocument(path)
    {
        // ca and ar share one URI, as do cg, al and ma, so either prefix of a pair matches the
        // same nodes.
        bind("ca", BaseNamespaceUri);
        bind("ar", BaseNamespaceUri);
        bind("cg", CodeGenerationNamespaceUri);
        bind("al", CodeGenerationNamespaceUri);
        bind("ma", CodeGenerationNamespaceUri);
        bind("ad", AnalysisDatabankNamespaceUri);
        bind("rep", AnalysisReportNamespaceUri);
    }
};

class InProcessRun : public ::testing::Environment
{
public:
    InProcessRun(std::string programPath, std::string sourceArgument, std::string* base,
                 std::string* temp)
        : programPath_(std::move(programPath)), sourceArgument_(std::move(sourceArgument)),
          base_(base), temp_(temp)
    {
    }
    void SetUp() override
    {
        // The folder lives in folder_ until TearDown resets it, so it outlasts every test of the
        // program.
        folder_ = std::make_unique<testsupport::TempDir>("goalcov-pipeline-");
        startInProcessRun(folder_->path(), programPath_, sourceArgument_);
        *base_ = folder_->path();
        // temp is optional: with nullptr only *base is set.
        if (temp_ != nullptr) {
            *temp_ = folder_->path() + "/tmp";
        }
    }
    void TearDown() override { folder_.reset(); }

private:
    std::string programPath_;
    std::string sourceArgument_;
    std::string* base_;
    std::string* temp_;
    std::unique_ptr<testsupport::TempDir> folder_;
};

} // namespace

std::string binDir()
{
    return GOALCOV_BIN_DIR;
}

int xpathCount(const std::string& file, const std::string& expression)
{
    return PipelineXml(file).count(expression);
}

std::vector<std::string> xpathValues(const std::string& file, const std::string& expression)
{
    return PipelineXml(file).texts(expression);
}

std::vector<std::string> xpathNames(const std::string& file, const std::string& expression)
{
    return PipelineXml(file).names(expression);
}

void startInProcessRun(const std::string& base, const std::string& programPath,
                       const std::string& sourceArgument)
{
    writeFile(base + "/ODCodeAnnotation.xml", "<ODCodeAnnotation/>\n");
    std::vector<std::string> words = {programPath, base, "-codecov", sourceArgument};
    std::vector<char*> argv;
    // argv points into the strings of words, so words must outlive the parseCommandLine call;
    // &word[0] gives the mutable char* that argv needs.
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    // The count passed is the four words, not counting the trailing nullptr.
    if (parseCommandLine(static_cast<int>(words.size()), argv.data(), nullptr) != 0) {
        std::fprintf(stderr, "parseCommandLine failed for %s\n", base.c_str());
        std::abort();
    }
}

bool addInProcessRun(const std::string& programPath, const std::string& sourceArgument,
                     std::string* base, std::string* temp)
{
    ::testing::AddGlobalTestEnvironment(new InProcessRun(programPath, sourceArgument, base, temp));
    // Returning true lets a namespace-scope constant's initialiser make the call, so registration
    // happens before main runs any test.
    return true;
}

xmlDocPtr parseXmlText(const std::string& text)
{
    // The name fixture.xml only labels libxml2's diagnostics; no file is read.
    xmlDocPtr document =
        xmlReadMemory(text.data(), static_cast<int>(text.size()), "fixture.xml", nullptr, 0);
    if (document == nullptr) {
        std::fprintf(stderr, "bad fixture: %s\n", text.c_str());
        std::abort();
    }
    return document;
}

} // namespace testing_pipeline
