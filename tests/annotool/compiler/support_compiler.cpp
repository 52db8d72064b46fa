#include "support_compiler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "CompileSettings.h"
#include "RunSettingsStore.h"

namespace {

char** copyVector(const std::vector<std::string>& words)
{
    char** vector = static_cast<char**>(std::calloc(words.size() + 1, sizeof(char*)));
    for (std::size_t i = 0; i < words.size(); ++i) {
        vector[i] = strdup(words[i].c_str());
    }
    return vector;
}

} // namespace

void resetSettings()
{
    compileSettings() = CompileSettings();
    releaseCommandLineCopies();
    storeArgumentCount(0);
    storeRunMode(RUN_MODE_NONE);
    storeProgramDirectory("");
    storeBaseDirectory("");
    storeTempDirectory("");
    setSourceLanguage(LANGUAGE_NONE);
    setCompileEnvironment(ENVIRONMENT_UNKNOWN);
    setCompilerKind(COMPILER_UNKNOWN);
    setScriptWorkingDirectory("");
    setClangBasedCompiler(false);
    setVxWorksRtp(false);
    setVxWorks653(false);
    setWrenvPath("");
    setWrenvPackage("");
}

void setArguments(const std::vector<std::string>& words)
{
    storeArgumentCount(static_cast<int>(words.size()));
    storeArgumentVector(copyVector(words));
}

void setEnvironment(const std::vector<std::string>& entries)
{
    storeEnvironmentVector(copyVector(entries));
}

void setFolders(const std::string& base, const std::string& program)
{
    storeBaseDirectory(base);
    storeTempDirectory(base + "/tmp");
    storeProgramDirectory(program);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text, bool executable)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (executable) {
        chmod(path.c_str(), 0755);
    }
}

bool fileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(readFile(path));
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

ChildResult runChild(const std::vector<std::string>& arguments, const std::string& folder)
{
    ChildResult result;
    const std::string outPath = folder + "/.child_out";
    const std::string errPath = folder + "/.child_err";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        char** argv = copyVector(arguments);
        execv(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return result;
}

void CompilerTest::SetUp()
{
    resetSettings();
    char pattern[] = "/tmp/compiler_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
}

void CompilerTest::TearDown()
{
    resetSettings();
    if (!dir.empty()) {
        const std::string command = "rm -rf '" + dir + "'";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "could not remove " << dir;
        }
    }
}

StderrCapture::StderrCapture()
{
    char pattern[] = "/tmp/compiler_stderr_XXXXXX";
    const int fd = mkstemp(pattern);
    path_ = pattern;
    std::fflush(stderr);
    savedFd_ = dup(2);
    dup2(fd, 2);
    close(fd);
}

StderrCapture::~StderrCapture()
{
    finish();
}

std::string StderrCapture::finish()
{
    if (done_) {
        return "";
    }
    done_ = true;
    std::fflush(stderr);
    dup2(savedFd_, 2);
    close(savedFd_);
    const std::string text = readFile(path_);
    unlink(path_.c_str());
    return text;
}
