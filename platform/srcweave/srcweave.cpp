// srcweave stand-in: the second front-end pass. It hands the unit on unchanged: a copy
// named __srcweave_1 in the output folder, and CodeBuild.xml telling srcmap which user
// file the copy stands for.
#include "FileIO.h"
#include "frontend_common.h"

#include <cerrno>
#include <cstdio>
#include <string>

// Reads the argument file and its unit entry, then requires srcscan's output to parse. It copies
// the unit's text to <output_dir>/__srcweave_1 and saves a CodeBuild.xml Unit that pairs the
// source with that copy, plus a Comments root naming the source. Returns 0, or fail's status 1 at
// the first failure.
int main(int argc, char** argv)
{
    frontend::ToolArguments args;
    frontend::UnitEntry unit;
    std::string error;
    if (!frontend::readToolInputs(argc, argv, args, unit, error))
        return frontend::fail("srcweave", error);
    // srcscan's result must be there: without it the unit was never checked.
    const std::string scanPath = args.value("--srcscan_output");
    // The parsed document is freed at once by DocPtr's destructor; only whether the file reads as
    // XML decides.
    if (!frontend::readXmlFile(scanPath, error)) {
        return frontend::fail("srcweave",
                              "cannot read the srcscan output " + scanPath + ": " + error);
    }
    const std::string outputDir = args.value("--output_dir");
    if (outputDir.empty())
        return frontend::fail("srcweave", "no --output_dir given");
    const std::string source = unit.path();
    // For example, --output_dir "out" gives "out/__srcweave_1".
    const std::string woven = outputDir + "/__srcweave_1";
    std::string text;
    if (!readWholeFile(source, text)) {
        return frontend::fail("srcweave",
                              frontend::systemFailure("cannot open source file", source, errno));
    }
    // The copy is written before the output options are checked, so a missing --output_xml or
    // --comment_xml is reported after the copy already exists.
    if (!frontend::writeTextFile(woven, text)) {
        return frontend::fail("srcweave", frontend::systemFailure("cannot write", woven, errno));
    }

    frontend::DocPtr build = frontend::newDocument("CodeBuild");
    xmlNode* entry =
        xmlNewChild(xmlDocGetRootElement(build.get()), nullptr, BAD_CAST "Unit", nullptr);
    xmlNewProp(entry, BAD_CAST "source", BAD_CAST source.c_str());
    xmlNewProp(entry, BAD_CAST "woven", BAD_CAST woven.c_str());
    frontend::DocPtr comments = frontend::newDocument("Comments");
    xmlNewProp(xmlDocGetRootElement(comments.get()), BAD_CAST "source", BAD_CAST source.c_str());

    const std::string buildPath = args.value("--output_xml");
    const std::string commentPath = args.value("--comment_xml");
    // Both paths are checked before either save, so neither XML file is written when one option is
    // missing.
    if (buildPath.empty())
        return frontend::fail("srcweave", "no --output_xml given");
    if (commentPath.empty())
        return frontend::fail("srcweave", "no --comment_xml given");
    if (!frontend::saveDocument(build.get(), buildPath)) {
        return frontend::fail("srcweave",
                              frontend::systemFailure("cannot write", buildPath, errno));
    }
    // When this save fails, CodeBuild.xml has already been written.
    if (!frontend::saveDocument(comments.get(), commentPath)) {
        return frontend::fail("srcweave",
                              frontend::systemFailure("cannot write", commentPath, errno));
    }
    std::printf("srcweave: %s woven into %s\n", source.c_str(), woven.c_str());
    return 0;
}
