// srcweave stand-in: the second front-end pass. It hands the unit on unchanged: a copy
// named __srcweave_1 in the output folder, and CodeBuild.xml telling srcmap which user
// file the copy stands for.
#include "frontend_common.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  frontend::ToolArguments args;
  std::string error;
  frontend::UnitEntry unit;
  if (!frontend::readToolArguments(argc, argv, args, error) ||
      !frontend::readUnitEntry(args.value("--input_xml"), unit, error)) {
    std::fprintf(stderr, "srcweave: %s\n", error.c_str());
    return 1;
  }
  // srcscan's result must be there: without it the unit was never checked.
  const std::string scanPath = args.value("--srcscan_output");
  if (!frontend::parseXmlFile(scanPath)) {
    std::fprintf(stderr, "srcweave: cannot read the srcscan output %s\n", scanPath.c_str());
    return 1;
  }
  const std::string outputDir = args.value("--output_dir");
  if (outputDir.empty()) {
    std::fprintf(stderr, "srcweave: no --output_dir given\n");
    return 1;
  }
  const std::string source = unit.path();
  const std::string woven = outputDir + "/__srcweave_1";
  std::string text;
  if (!frontend::readTextFile(source, text)) {
    std::fprintf(stderr, "srcweave: cannot open source file %s\n", source.c_str());
    return 1;
  }
  if (!frontend::writeTextFile(woven, text)) {
    std::fprintf(stderr, "srcweave: cannot write %s\n", woven.c_str());
    return 1;
  }

  frontend::DocPtr build = frontend::newDocument("CodeBuild");
  xmlNode* entry = xmlNewChild(xmlDocGetRootElement(build.get()), nullptr, BAD_CAST "Unit", nullptr);
  xmlNewProp(entry, BAD_CAST "source", BAD_CAST source.c_str());
  xmlNewProp(entry, BAD_CAST "woven", BAD_CAST woven.c_str());
  frontend::DocPtr comments = frontend::newDocument("Comments");
  xmlNewProp(xmlDocGetRootElement(comments.get()), BAD_CAST "source", BAD_CAST source.c_str());

  const std::string buildPath = args.value("--output_xml");
  const std::string commentPath = args.value("--comment_xml");
  if (buildPath.empty() || !frontend::saveDocument(build.get(), buildPath)) {
    std::fprintf(stderr, "srcweave: cannot write %s\n", buildPath.c_str());
    return 1;
  }
  if (commentPath.empty() || !frontend::saveDocument(comments.get(), commentPath)) {
    std::fprintf(stderr, "srcweave: cannot write %s\n", commentPath.c_str());
    return 1;
  }
  std::printf("srcweave: %s woven into %s\n", source.c_str(), woven.c_str());
  return 0;
}
