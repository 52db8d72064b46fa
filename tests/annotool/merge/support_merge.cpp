/*
 * Helpers for merge tests that run annotool as a child process. makeMergeTools must run first: it
 * links the built annotool into a tool folder, adds stub reportgen and srchtml scripts that write
 * "<r/>" to their third and seventh arguments, and adds a minimal stylesheet under
 * ReportGeneration. runMerge then writes options.xml into the base folder and starts that annotool
 * there in -merge mode with language EN.
 */
#include "support_merge.h"

#include "test_files.h"

#include <filesystem>
#include <stdexcept>

#include <unistd.h>

namespace mergetest {

void makeMergeTools(const std::string& folder)
{
    std::filesystem::create_directories(folder + "/ReportGeneration");
    if (symlink((testsupport::programFolder() + "/annotool").c_str(),
                (folder + "/annotool").c_str()) != 0) {
        // A failed link would leave runMerge with no program to start, so the setup stops here.
        throw std::runtime_error("cannot link annotool into " + folder);
    }
    testsupport::writeFile(folder + "/reportgen", "#!/bin/sh\necho '<r/>' >\"$3\"\n", true);
    testsupport::writeFile(folder + "/srchtml", "#!/bin/sh\necho '<r/>' >\"$7\"\n", true);
    testsupport::writeFile(
        folder + "/ReportGeneration/kivracv_m06_create_anarep_html_ENU.xslt",
        "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:param name='lang'/><xsl:template match='/'><html/></xsl:template>"
        "</xsl:stylesheet>\n");
}

testsupport::ProcessResult runMerge(const std::string& tools, const std::string& base,
                                    const std::vector<std::string>& folders)
{
    std::string options = "<MergeOptions><MergeCoverageInformation>";
    for (const std::string& folder : folders) {
        // Each listed folder yields one File entry naming "x" inside it, in the order given.
        options += "<File absolute_path='" + folder + "/x'/>";
    }
    options += "</MergeCoverageInformation></MergeOptions>\n";
    std::filesystem::create_directories(base);
    testsupport::writeFile(base + "/options.xml", options);
    testsupport::ProcessOptions run;
    run.folder = base;
    return testsupport::runProcess({tools + "/annotool", base, "-merge", "options.xml", "EN"}, run);
}

} // namespace mergetest
