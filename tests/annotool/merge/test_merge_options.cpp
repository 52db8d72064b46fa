// The merge options file: which folders its entries select, in which order, and the report
// language of the command line.
#include "MergeContext.h"
#include "MergeOptions.h"
#include "ModeEntryPoints.h"
#include "ReportPaths.h"
#include "RunSettingsStore.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Folders = std::vector<std::string>;

TEST(MergeOptions, EntriesSelectFoldersInByteOrder)
{
    // The options file's content inside an Options root, the expected readMergeOptions result, and
    // the report folders it must leave, in order.
    struct Case
    {
        const char* name;
        std::string content;
        int result;
        Folders folders;
    } cases[] = {
        // First: the report area is made only when a folder is listed.
        {"nothing usable",
         "<File absolute_path='/a/b.xml'/><MergeCoverageInformation><File/>"
         "</MergeCoverageInformation>",
         0,
         {}},
        {"absolute before relative, byte order",
         "<MergeCoverageInformation><File absolute_path='/r/run2/a.xml' relative_path='x/y.xml'/>"
         "<File relative_path='run1/ODCodeAnnotation.xml'/><File absolute_path='/r/run10/b.xml'/>"
         "<File absolute_path='/r/run2/other.xml'/></MergeCoverageInformation>",
         1,
         {"/r/run10", "/r/run2", "/w/B/run1"}},
        {"report files and backslashes",
         "<x:MergeCoverageInformation xmlns:x='urn:any'><ReportFile "
         "absolute_path='/x/covreports/report.html'/>"
         "<File absolute_path='C:\\runs\\r1\\f.xml'/><Other "
         "absolute_path='/o/p.xml'/></x:MergeCoverageInformation>",
         1,
         {"/x/covreports/DataFiles", "C:/runs/r1"}},
        {"several lists, no usable entry in one",
         "<MergeCoverageInformation><File/></MergeCoverageInformation>"
         "<MergeCoverageInformation><File absolute_path='/a/b/c.xml'/></MergeCoverageInformation>",
         1,
         {"/a/b"}},
        {"an entry whose only slash comes first",
         "<MergeCoverageInformation><File absolute_path='/f.xml'/>"
         "</MergeCoverageInformation>",
         1,
         {""}},
    };
    testsupport::TempDir dir;
    // Relative entries resolve against the stored base folder /w/B, and setReportPaths puts the
    // report area under the temporary folder, so both are set before any case reads options.
    storeBaseDirectory("/w/B");
    storeTempDirectory(dir / "tmp");
    setReportPaths();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetMergeContext();
        testsupport::writeFile(dir / "options.xml", "<Options>" + c.content + "</Options>");
        mergeContext().mergeOptionsPath = dir / "options.xml";
        EXPECT_EQ(readMergeOptions(), c.result);
        // Each folder is the entry's path up to its last separator, with backslashes written as
        // slashes. ReportFile entries give DataFiles beside the report, duplicates collapse, and
        // the list is sorted by bytes, so /r/run10 precedes /r/run2.
        EXPECT_EQ(Folders(mergeContext().reportFolders.begin(), mergeContext().reportFolders.end()),
                  c.folders);
        // The temporary folder outlives the loop, so once covreport/source is made it stays; only
        // the first case can show its absence.
        EXPECT_EQ(testsupport::isFolder(dir / "tmp/covreport/source"), c.result == 1);
    }
    resetMergeContext();
}

TEST(MergeOptions, ReportLanguage)
{
    // Upper-case EN, JA, KO, CN and TW map to their codes; lower case, empty and unknown codes
    // fall back to ENU.
    const char* const table[][2] = {{"EN", "ENU"}, {"JA", "JPN"}, {"KO", "KOR"}, {"CN", "CHS"},
                                    {"TW", "CHT"}, {"ja", "ENU"}, {"", "ENU"},   {"DE", "ENU"}};
    for (const auto& row : table) {
        EXPECT_EQ(reportLanguageFor(row[0]), row[1]) << row[0];
    }
}

} // namespace
