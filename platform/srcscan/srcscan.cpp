// srcscan stand-in: the first front-end pass. It checks that the unit compiles with the
// include and macro options of its argument file, so that a broken unit stops the
// annotation before anything is instrumented.
#include "FileIO.h"
#include "frontend_common.h"

#include <cerrno>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    frontend::ToolArguments args;
    frontend::UnitEntry unit;
    std::string error;
    if (!frontend::readToolInputs(argc, argv, args, unit, error))
        return frontend::fail("srcscan", error);
    const std::string source = unit.path();
    std::string text;
    if (!readWholeFile(source, text)) {
        return frontend::fail("srcscan",
                              frontend::systemFailure("cannot open source file", source, errno));
    }

    const int status = frontend::checkSyntax(args, source, error);
    if (status < 0)
        return frontend::fail("srcscan", error);
    if (status != 0)
        return frontend::fail("srcscan", "found errors in " + source);

    const std::string outputPath = args.value("--output_xml");
    frontend::DocPtr out = frontend::newDocument("SrcscanOutput");
    xmlNode* root = xmlDocGetRootElement(out.get());
    xmlNewProp(root, BAD_CAST "source", BAD_CAST source.c_str());
    xmlNewProp(root, BAD_CAST "status", BAD_CAST "ok");
    if (outputPath.empty())
        return frontend::fail("srcscan", "no --output_xml given");
    if (!frontend::saveDocument(out.get(), outputPath)) {
        return frontend::fail("srcscan",
                              frontend::systemFailure("cannot write", outputPath, errno));
    }
    std::printf("srcscan: %s scanned without errors\n", source.c_str());
    return 0;
}
