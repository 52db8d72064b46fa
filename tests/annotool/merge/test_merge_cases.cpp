// -merge's merged files for the report folders under cases/, byte for byte. Each case folder holds
// report folders 1, 2, ... (merged in that order) and, under expected/, the exit status and the
// files the merge leaves in its temporary folder. Every case is also merged in forms of the same
// meaning: a comment before the root, a byte-order mark, CRLF line ends, each with and without a
// document type line; a document type leaves the merge to the tree road, so that every case runs
// on both roads.
#include "support_merge.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace {

using testsupport::readFile;

const std::string kCases = std::string(GOALCOV_TEST_DATA_DIR) + "/cases";
const char* const kMergedDocuments[] = {"GlobalAnaDBDesc.xml", "GlobalAnnoInfo.xml",
                                        "GlobalNotInstrumentedInfo.xml"};

std::vector<std::string> subfolders(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : testsupport::folderEntries(folder)) {
        if (testsupport::isFolder(folder + "/" + name)) {
            names.push_back(name);
        }
    }
    return names;
}

// Where text goes that may stand before the root: after the XML declaration, if any.
std::string::size_type prologEnd(const std::string& document)
{
    return document.compare(0, 5, "<?xml") == 0 ? document.find("?>") + 2 : 0;
}

std::string insertInProlog(const std::string& document, const std::string& text)
{
    const std::string::size_type at = prologEnd(document);
    return document.substr(0, at) + text + document.substr(at);
}

struct Form
{
    const char* name;
    std::string (*apply)(const std::string& document);
};

const Form kForms[] = {
    {"as_written", [](const std::string& document) { return document; }},
    {"comment",
     [](const std::string& document) { return insertInProlog(document, "\n<!-- run 1 -->"); }},
    {"byte_order_mark", [](const std::string& document) { return "\xEF\xBB\xBF" + document; }},
    {"crlf",
     [](const std::string& document) { return testsupport::replaceAll(document, "\n", "\r\n"); }},
};

std::string withDocumentType(const std::string& document)
{
    return insertInProlog(document, "\n<!DOCTYPE x>\n");
}

using Param = std::tuple<std::string, int, bool>; // case, form, document type

class MergeCase : public ::testing::TestWithParam<Param>
{
};

TEST_P(MergeCase, MergedFilesAreTheExpectedOnes)
{
    const std::string input = kCases + "/" + std::get<0>(GetParam());
    const Form& form = kForms[std::get<1>(GetParam())];
    const bool documentType = std::get<2>(GetParam());
    testsupport::TempDir dir("goalcov_merge_case_");
    mergetest::makeMergeTools(dir / "tools");

    // The report folders, copied with their documents in the form of this run.
    std::vector<std::string> folders;
    for (const std::string& name : subfolders(input)) {
        if (name == "expected") {
            continue;
        }
        const std::string folder = dir / ("in/" + name);
        std::filesystem::create_directories(folder);
        std::filesystem::copy(input + "/" + name, folder, std::filesystem::copy_options::recursive);
        for (const char* document : kMergedDocuments) {
            const std::string path = folder + "/tmp/" + document;
            const std::string text = readFile(path);
            testsupport::writeFile(path, form.apply(documentType ? withDocumentType(text) : text));
        }
        folders.push_back(folder);
    }
    ASSERT_GE(folders.size(), 2u) << input;

    const testsupport::ProcessResult run =
        mergetest::runMerge(dir / "tools", dir / "base", folders);
    const std::string expected = input + "/expected/";
    EXPECT_EQ(std::to_string(run.status) + "\n", readFile(expected + "status")) << run.err;
    std::vector<std::string> copies;
    for (const std::string& name : testsupport::folderEntries(dir / "base/tmp")) {
        if (name.compare(0, 3, "rc_") == 0) {
            copies.push_back(name);
        }
    }
    std::vector<std::string> expectedCopies;
    for (const std::string& name : testsupport::folderEntries(expected)) {
        if (name == "status") {
            continue;
        }
        if (name.compare(0, 3, "rc_") == 0) {
            expectedCopies.push_back(name);
        }
        EXPECT_EQ(readFile(dir / ("base/tmp/" + name)), readFile(expected + name)) << name;
    }
    EXPECT_EQ(copies, expectedCopies);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeCase,
    ::testing::Combine(::testing::ValuesIn(subfolders(kCases)),
                       ::testing::Range(0, static_cast<int>(std::size(kForms))), ::testing::Bool()),
    [](const ::testing::TestParamInfo<Param>& info) {
        std::string name = testsupport::replaceAll(std::get<0>(info.param), "-", "_") + "_" +
                           kForms[std::get<1>(info.param)].name;
        return std::get<2>(info.param) ? name + "_document_type" : name;
    });

TEST(MergeCases, FolderIsFound)
{
    EXPECT_GE(subfolders(kCases).size(), 10u) << kCases;
}

} // namespace
