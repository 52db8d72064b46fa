// srchtml stand-in: renders the report copies of the sources as HTML pages with line
// anchors and coverage marks, and writes the analysis report again with a link from
// every coverage item to its line (CovReportWithLinks.xml), ready for the style sheet.
//
// Command line: annotation info, analysis report, not-instrumented info, temp folder,
// status file, source page folder, report with links, then four display words that this
// stand-in accepts and ignores.
//
// Ends with 0 and status="ok" with the number of pages in the status file; with 1 and
// status="failed" with the reason when an input cannot be read or an output cannot be written.
// A report copy that is gone only costs its page, with a warning.
#include "not_instrumented.h"
#include "pages.h"
#include "places.h"
#include "report_stream.h"
#include "tree_links.h"

#include "FileIO.h"
#include "FileReplacement.h"
#include "frontend_common.h"

#include <libxml/parser.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

namespace {

// Ends a failed run: the reason on standard error and in the status file, so that whoever
// looks at the report finds out why it is not complete.
int failRun(const std::string& statusPath, const std::string& reason)
{
    frontend::fail("srchtml", reason);
    frontend::DocPtr status = frontend::newDocument("SourceHtmlStatus");
    xmlNode* root = xmlDocGetRootElement(status.get());
    xmlNewProp(root, BAD_CAST "status", BAD_CAST "failed");
    xmlNewProp(root, BAD_CAST "reason", BAD_CAST reason.c_str());
    if (!frontend::saveDocument(status.get(), statusPath))
        frontend::fail("srchtml", frontend::systemFailure("cannot write", statusPath, errno));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 8) {
        std::fprintf(
            stderr,
            "usage: srchtml <annotation info> <report> <not-instrumented info> <temp folder> "
            "<status file> <source folder> <report with links> [display words]\n");
        return 1;
    }
    const std::string annoPath = argv[1], reportPath = argv[2], notInstrumentedPath = argv[3];
    const std::string tempFolder = argv[4], statusPath = argv[5], sourceFolder = argv[6];
    const std::string outputPath = argv[7];

    std::string reason = "no root element";
    std::string folderName = sourceFolder;
    while (!folderName.empty() && folderName.back() == '/')
        folderName.pop_back();
    folderName = folderName.substr(folderName.find_last_of('/') + 1);

    // The annotation is read while the report is copied; its messages stay after the report's.
    xmlInitParser();
    srchtml::PlaceMap places;
    std::string annoText;
    bool annoReported = false;
    std::string annoReason;
    bool placesRead = false;
    std::thread annotation([&] {
        placesRead = srchtml::readPlacesFast(annoPath, places) ||
                     srchtml::readPlaces(annoPath, places, annoReason, annoText, annoReported);
        if (!placesRead)
            places.clear();
    });

    // A report is copied as a stream; one that the copy does not write exactly goes through a tree.
    srchtml::ReportStream stream(folderName);
    const bool streamed = stream.copy(reportPath);
    annotation.join();
    frontend::DocPtr report;
    if (!streamed) {
        report = frontend::readXmlFile(reportPath, reason);
        if (!report || !xmlDocGetRootElement(report.get()))
            return failRun(statusPath,
                           "cannot read the analysis report " + reportPath + ": " + reason);
    }
    srchtml::reportAnnotationMessages(annoPath, annoText, annoReported);
    // Without its places the report would lose every source link and page.
    if (!placesRead)
        return failRun(statusPath,
                       "cannot read the annotation info " + annoPath + ": " + annoReason);

    // Link every test case to its line and gather the line marks of each report copy.
    std::map<std::string, srchtml::LineMarks> marks;
    std::map<std::string, std::string> titles;
    if (streamed) {
        stream.link(places);
        stream.gatherMarks(marks, titles);
        stream.startWriting(outputPath);
    } else {
        srchtml::linkTree(report.get(), places, folderName, marks, titles);
    }
    srchtml::addUnlinkedTitles(places, titles);

    int pages = 0;
    for (const auto& entry : titles) {
        std::string source;
        const std::string copyPath = tempFolder + "/" + entry.first;
        if (!readWholeFile(copyPath, source)) {
            const int error = errno;
            const std::string failure =
                frontend::systemFailure("cannot read report copy", copyPath, error);
            // A unit whose copy is gone still has its links; a copy that is there must be read.
            if (error != ENOENT && error != ENOTDIR)
                return failRun(statusPath, failure);
            std::fprintf(stderr, "srchtml: warning: %s\n", failure.c_str());
            continue;
        }
        const std::string page = sourceFolder + "/" + srchtml::pageName(entry.first);
        std::string failure;
        if (!srchtml::writeSourcePage(page, entry.second.empty() ? entry.first : entry.second,
                                      source, marks[entry.first], failure))
            return failRun(statusPath, "cannot write " + page + ": " + failure);
        ++pages;
    }

    // Read only now: its messages come after those of the source pages.
    std::string unread = "no root element";
    frontend::DocPtr notInstrumented = frontend::readXmlFile(notInstrumentedPath, unread);
    if (!notInstrumented || !xmlDocGetRootElement(notInstrumented.get()))
        return failRun(statusPath, "cannot read the not-instrumented info " + notInstrumentedPath +
                                       ": " + unread);
    if (streamed) {
        std::string failure;
        if (!stream.finish(notInstrumented.get(), failure))
            return failRun(statusPath, "cannot write " + outputPath + ": " + failure);
    } else {
        srchtml::appendNotInstrumented(report.get(), notInstrumented.get());
        // Replaced only once whole, as the streamed copy is.
        std::string failure;
        if (!replaceFile(
                outputPath,
                [&report](FILE* file) { return frontend::saveDocument(report.get(), file); },
                ReplaceFallback::WriteInPlace, failure))
            return failRun(statusPath, "cannot write " + outputPath + ": " + failure);
    }
    frontend::DocPtr status = frontend::newDocument("SourceHtmlStatus");
    xmlNewProp(xmlDocGetRootElement(status.get()), BAD_CAST "status", BAD_CAST "ok");
    xmlNewProp(xmlDocGetRootElement(status.get()), BAD_CAST "sourcePages",
               BAD_CAST std::to_string(pages).c_str());
    if (!frontend::saveDocument(status.get(), statusPath)) {
        return frontend::fail("srchtml",
                              frontend::systemFailure("cannot write", statusPath, errno));
    }
    std::printf("srchtml: %d source pages written to %s\n", pages, sourceFolder.c_str());
    return 0;
}
