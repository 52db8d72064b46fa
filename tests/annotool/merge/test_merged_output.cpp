// Writing the merged files: a merge that cannot write every byte (a full disk) leaves the files of
// the earlier merge whole, and says which file failed.
#include "MergeContext.h"
#include "AnnoInfoMerge.h"
#include "FolderMerge.h"
#include "KeptData.h"
#include "ModeEntryPoints.h"
#include "ReportPaths.h"
#include "RunSettingsStore.h"

#include "test_files.h"
#include "test_process.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <goalcov/xml_namespaces.h>

namespace {

XmlDocPtr parse(const std::string& text)
{
    return XmlDocPtr(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0));
}

TEST(MergedOutput, FullDiskLeavesTheEarlierFiles)
{
    testsupport::TempDir dir;
    storeTempDirectory(dir.path());
    setReportPaths();
    setCoverageDataPath(dir / "coverage.txt");
    setInfoFilePath(dir / "zocinfo.txt");
    resetMergeContext();
    MergeContext& context = mergeContext();
    std::string big = "<ad:AnalysisDatabank xmlns:ad='urn:x'>";
    for (int i = 0; i < 200; ++i) {
        big += "<ad:Subsystem id='ss" + std::to_string(i) +
               "' tlPath='a/rather/long/path/of/the/model'/>";
    }
    context.mergedDatabank = parse(big + "</ad:AnalysisDatabank>");
    context.mergedAnnoInfo = parse("<a/>");
    context.mergedNotInstrumented = parse("<n/>");
    for (int i = 0; i < 200; ++i) {
        context.coverageLines.append("QEV_G" + std::to_string(i) + " 1 1\n");
    }
    const char* const files[] = {"GlobalAnaDBDesc.xml", "coverage.txt"};
    for (const char* name : files) {
        testsupport::writeFile(dir / name, std::string("earlier ") + name + "\n");
    }

    std::string errors;
    EXPECT_EQ(testsupport::runWithFileSizeLimit(writeMergedData, 1000, errors), -1);
    // libxml2 names the I/O error first.
    const std::string expected =
        "Failed to write data file " + (dir / "GlobalAnaDBDesc.xml") + "\n";
    ASSERT_GE(errors.size(), expected.size()) << errors;
    EXPECT_EQ(errors.substr(errors.size() - expected.size()), expected);
    EXPECT_EQ(testsupport::readFile(dir / "GlobalAnaDBDesc.xml"), "earlier GlobalAnaDBDesc.xml\n");

    // The documents fit, the dump does not.
    context.mergedDatabank = parse("<ad:AnalysisDatabank xmlns:ad='urn:x'/>");
    EXPECT_EQ(testsupport::runWithFileSizeLimit(writeMergedData, 1000, errors), -1);
    EXPECT_EQ(errors, "Failed to write file " + (dir / "coverage.txt") + "\n");
    EXPECT_EQ(testsupport::readFile(dir / "coverage.txt"), "earlier coverage.txt\n");
    EXPECT_FALSE(testsupport::fileExists(dir / "GlobalAnaDBDesc.xml.idx"));
    resetMergeContext();
}

} // namespace

namespace {

// What a merge stopped while replacing the kept data leaves, with and without folder exchange:
// the next merge's recovery leaves one whole set under the kept name and nothing beside it.
TEST(MergedOutput, StoppedReplacementOfKeptDataIsPutRight)
{
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> folders; // suffix of DataFiles to its set
        const char* kept;                           // the set kept afterwards, "" for none
    } cases[] = {
        {"new set unfinished", {{"", "earlier"}, {".new", "unfinished"}}, "earlier"},
        {"first merge unfinished", {{".new", "unfinished"}}, ""},
        {"after the exchange", {{"", "new"}, {".new", "earlier"}}, "new"},
        {"between two renames", {{".old", "earlier"}, {".new", "new"}}, "new"},
        {"after two renames", {{"", "new"}, {".old", "earlier"}}, "new"},
        {"only the earlier set moved", {{".old", "earlier"}}, "earlier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        storeTempDirectory(dir.path());
        const std::string kept = dir / "covreports/DataFiles";
        for (const auto& folder : c.folders) {
            std::filesystem::create_directories(kept + folder.first + "/tmp");
            testsupport::writeFile(kept + folder.first + "/coverage.txt", folder.second);
        }
        EXPECT_EQ(recoverKeptData(), 0);
        EXPECT_EQ(testsupport::readFile(kept + "/coverage.txt"), c.kept);
        EXPECT_EQ(testsupport::folderEntries(dir / "covreports"),
                  std::vector<std::string>(*c.kept ? 1 : 0, "DataFiles"));
    }
}

// Report copy names come from a report folder's own data: a name that climbs out of the folder
// is refused, the others are to be copied into D.
TEST(MergedOutput, ReportCopiesStayInsideTheTemporaryFolder)
{
    testsupport::TempDir dir;
    const std::string folderTemp = dir / "run1/tmp";
    const std::string merged = dir / "merged/tmp";
    std::filesystem::create_directories(folderTemp);
    std::filesystem::create_directories(merged);
    testsupport::writeFile(folderTemp + "/rc_unit.c", "copy\n");
    testsupport::writeFile(dir / "run1/secret.c", "outside\n");
    storeTempDirectory(merged);
    resetMergeContext();
    mergeContext().mergedAnnoInfo =
        parse("<ca:AnnoInfo xmlns:ca='" GOALCOV_BASE_NAMESPACE_URI "'><ca:Info srcFile='unit.c'>"
              "<ca:Position srcFile='rc_unit.c'/><ca:Position srcFile='../secret.c'/>"
              "<ca:Position srcFile='/etc/passwd'/></ca:Info></ca:AnnoInfo>");

    testing::internal::CaptureStderr();
    adoptFirstReportFiles(folderTemp);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Report copy name leaves the temporary folder, not copied: ../secret.c\n"
              "Report copy name leaves the temporary folder, not copied: /etc/passwd\n");
    const std::vector<std::pair<std::string, std::string>> copies = {
        {folderTemp + "/rc_unit.c", merged + "/rc_unit.c"}};
    EXPECT_EQ(mergeContext().reportCopies, copies);
    resetMergeContext();
}

} // namespace
