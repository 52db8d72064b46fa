/*
 * Backs the compiler tests' shared helpers. resetSettings puts every run and compile setting back,
 * and CompilerTest calls it both before and after each test, so no test sees another's settings.
 * setArguments and setEnvironment hand the settings store fresh heap copies of their words.
 * StderrCapture points file descriptor 2 at a temp file from construction until finish, which puts
 * the saved descriptor back and returns what was written.
 */
#include "support_compiler.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "CompileSettings.h"
#include "RunSettingsStore.h"

namespace {

char** copyVector(const std::vector<std::string>& words)
{
    // calloc zeroes every slot, so the entry after the last word is already the null that ends the
    // vector; an empty list gives a vector holding only that null.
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
    // The stored argument and environment copies are released here, before the count goes to zero.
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
    setCompilerInstallDir("");
    setGhsCompilerDir("");
    setGhsOsDir("");
    setGhsBsp("");
}

void setArguments(const std::vector<std::string>& words)
{
    storeArgumentCount(static_cast<int>(words.size()));
    // The count and the vector come from the same words, so a test passing {"a", "b"} sets the
    // count to 2 with the program path as word 0.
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

std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(readFile(path));
    std::string line;
    // getline drops each line feed; a last line without one is still kept, and an empty file gives
    // no lines.
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

ChildResult runChild(const std::vector<std::string>& arguments, const std::string& folder)
{
    testsupport::ProcessOptions options;
    options.folder = folder;
    return testsupport::runProcess(arguments, options);
}

void CompilerTest::SetUp()
{
    resetSettings();
}

void CompilerTest::TearDown()
{
    resetSettings();
    // Settings are reset first, so a failed removal still leaves the next test a clean store.
    if (!testsupport::removeTree(dir)) {
        ADD_FAILURE() << "could not remove " << dir;
    }
}

StderrCapture::StderrCapture()
{
    char pattern[] = "/tmp/compiler_stderr_XXXXXX";
    const int fd = mkstemp(pattern);
    path_ = pattern;
    // Text that stdio still buffers for stderr is flushed first, so it goes to the old target and
    // not into the capture.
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
    // A second finish, including the one in the destructor, returns "" and touches no descriptors.
    if (done_) {
        return "";
    }
    done_ = true;
    // Flushing before the descriptor is put back keeps buffered text inside the captured file.
    std::fflush(stderr);
    dup2(savedFd_, 2);
    close(savedFd_);
    const std::string text = readFile(path_);
    unlink(path_.c_str());
    return text;
}
