// srcscan stand-in: the first front-end pass. It checks that the unit compiles with the
// include and macro options of its argument file, so that a broken unit stops the
// annotation before anything is instrumented.
#include "frontend_common.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// gcc's words for the unit's compile environment, in argument-file order.
std::vector<std::string> compilerWords(const frontend::ToolArguments& args) {
  std::vector<std::string> words;
  for (const auto& option : args.options) {
    const std::string& name = option.first;
    if (name == "--sys_include") {
      words.push_back("-isystem");
      words.push_back(option.second);
    } else if (name == "--pre_include") {
      words.push_back("-include");
      words.push_back(option.second);
    } else if (name == "-I" || name == "-D" || name == "-U") {
      words.push_back(name + option.second);
    }
  }
  return words;
}

// Runs the command without a shell, so no value of the argument file is ever interpreted;
// returns the exit status, or -1 when it cannot be started or ends through a signal.
int runCommand(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    execvp(argv[0], argv.data());
    std::perror(argv[0]);
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
  frontend::ToolArguments args;
  frontend::UnitEntry unit;
  std::string error;
  if (!frontend::readToolInputs(argc, argv, args, unit, error)) return frontend::fail("srcscan", error);
  const std::string source = unit.path();
  if (!frontend::fileExists(source)) return frontend::fail("srcscan", "cannot open source file " + source);

  std::vector<std::string> command = {"gcc", "-fsyntax-only"};
  for (auto& word : compilerWords(args)) command.push_back(word);
  command.push_back(source);
  int status = runCommand(command);
  if (status != 0) return frontend::fail("srcscan", "found errors in " + source);

  const std::string outputPath = args.value("--output_xml");
  frontend::DocPtr out = frontend::newDocument("SrcscanOutput");
  xmlNode* root = xmlDocGetRootElement(out.get());
  xmlNewProp(root, BAD_CAST "source", BAD_CAST source.c_str());
  xmlNewProp(root, BAD_CAST "status", BAD_CAST "ok");
  if (outputPath.empty() || !frontend::saveDocument(out.get(), outputPath)) {
    return frontend::fail("srcscan", "cannot write " + outputPath);
  }
  std::printf("srcscan: %s scanned without errors\n", source.c_str());
  return 0;
}
