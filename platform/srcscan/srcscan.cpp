// srcscan stand-in: the first front-end pass. It checks that the unit compiles with the
// include and macro options of its argument file, so that a broken unit stops the
// annotation before anything is instrumented.
#include "frontend_common.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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
// returns the exit status, or -1 with the reason in `error` when the compiler cannot be
// started or ends through a signal: that is no fault of the user's code.
int runCommand(const std::vector<std::string>& words, std::string& error) {
  std::vector<char*> argv;
  for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  // The child reports a failed exec through this pipe; a successful exec closes it.
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) {
    error = "cannot run " + words[0] + ": " + std::strerror(errno);
    return -1;
  }
  pid_t child = fork();
  if (child < 0) {
    error = "cannot run " + words[0] + ": " + std::strerror(errno);
    close(channel[0]);
    close(channel[1]);
    return -1;
  }
  if (child == 0) {
    close(channel[0]);
    execvp(argv[0], argv.data());
    const int failure = errno;
    ssize_t ignored = write(channel[1], &failure, sizeof failure);
    (void)ignored;
    _exit(127);
  }
  close(channel[1]);
  int failure = 0;
  ssize_t got;
  do {
    got = read(channel[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(channel[0]);
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    error = "cannot run " + words[0] + ": " + std::strerror(failure);
    return -1;
  }
  if (waited < 0) {
    error = "cannot wait for " + words[0] + ": " + std::strerror(errno);
    return -1;
  }
  if (!WIFEXITED(status)) {
    error = words[0] + " ended through signal " + std::to_string(WTERMSIG(status));
    return -1;
  }
  return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
  frontend::ToolArguments args;
  frontend::UnitEntry unit;
  std::string error;
  if (!frontend::readToolInputs(argc, argv, args, unit, error)) return frontend::fail("srcscan", error);
  const std::string source = unit.path();
  std::string text;
  if (!frontend::readTextFile(source, text)) {
    return frontend::fail("srcscan", frontend::systemFailure("cannot open source file", source, errno));
  }

  std::vector<std::string> command = {"gcc", "-fsyntax-only"};
  for (auto& word : compilerWords(args)) command.push_back(word);
  command.push_back(source);
  int status = runCommand(command, error);
  if (status < 0) return frontend::fail("srcscan", error);
  if (status != 0) return frontend::fail("srcscan", "found errors in " + source);

  const std::string outputPath = args.value("--output_xml");
  frontend::DocPtr out = frontend::newDocument("SrcscanOutput");
  xmlNode* root = xmlDocGetRootElement(out.get());
  xmlNewProp(root, BAD_CAST "source", BAD_CAST source.c_str());
  xmlNewProp(root, BAD_CAST "status", BAD_CAST "ok");
  if (outputPath.empty()) return frontend::fail("srcscan", "no --output_xml given");
  if (!frontend::saveDocument(out.get(), outputPath)) {
    return frontend::fail("srcscan", frontend::systemFailure("cannot write", outputPath, errno));
  }
  std::printf("srcscan: %s scanned without errors\n", source.c_str());
  return 0;
}
