// Starting child processes: generated scripts on Linux, command lines on Windows.
#include "ProcessUtil.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifdef _WIN32

int runScript(const std::string& scriptPath)
{
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&startup, sizeof startup);
    ZeroMemory(&process, sizeof process);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    // CreateProcessA may write into the command line buffer.
    std::string commandLine = scriptPath;
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "Failed to invoke annotation helper tool %s\n", scriptPath.c_str());
        std::fflush(stderr);
        return -1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    if (exitCode != 0) {
        std::fprintf(stderr, "An error happened during annotation of source code. \n");
        std::fflush(stderr);
        return -2;
    }
    return 0;
}

#else

int runAndCapture(const std::string& command, std::string& output)
{
    output.clear();
    std::fflush(nullptr);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    const bool readAll = std::ferror(pipe) == 0;
    const int status = pclose(pipe);
    if (!readAll || status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return 0;
}

StartedScript startScript(const std::string& scriptPath, ScriptOutput output)
{
    StartedScript started;
    if (chmod(scriptPath.c_str(), 0755) != 0) {
        return started;
    }
    // The shell runs the script itself, so one shell starts instead of two (system() would add
    // "sh -c" in front). The path goes as an argument, never as shell text; "./" keeps a bare
    // name from being looked up along PATH and a leading "-" from being read as an option.
    const bool bare = scriptPath.find('/') == std::string::npos || scriptPath[0] == '-';
    const std::string script = bare ? "./" + scriptPath : scriptPath;
    char shell[] = "sh";
    char* const arguments[] = {shell, const_cast<char*>(script.c_str()), nullptr};

    // The child starts with the caller's signal mask and dispositions, as under system(); what
    // the caller ignores stays ignored in the child.
    sigset_t mask;
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    // Held output goes to unnamed files outside every folder the script works in.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    bool ready = true;
    if (output == ScriptOutput::Held) {
        started.heldOutput_ = std::tmpfile();
        started.heldError_ = std::tmpfile();
        ready = started.heldOutput_ != nullptr && started.heldError_ != nullptr &&
                fcntl(fileno(started.heldOutput_), F_SETFD, FD_CLOEXEC) == 0 &&
                fcntl(fileno(started.heldError_), F_SETFD, FD_CLOEXEC) == 0 &&
                posix_spawn_file_actions_adddup2(&actions, fileno(started.heldOutput_), 1) == 0 &&
                posix_spawn_file_actions_adddup2(&actions, fileno(started.heldError_), 2) == 0;
    }

    // Our own buffered output must come before the child's in shared streams.
    std::fflush(nullptr);
    pid_t child = -1;
    if (ready && posix_spawn(&child, "/bin/sh", &actions, &attributes, arguments, environ) == 0) {
        started.child_ = child;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return started;
}

StartedScript::StartedScript(StartedScript&& other) noexcept
    : child_(other.child_), result_(other.result_), heldOutput_(other.heldOutput_),
      heldError_(other.heldError_)
{
    other.child_ = -1;
    other.heldOutput_ = nullptr;
    other.heldError_ = nullptr;
}

StartedScript& StartedScript::operator=(StartedScript&& other) noexcept
{
    if (this != &other) {
        finish(false);
        child_ = other.child_;
        result_ = other.result_;
        heldOutput_ = other.heldOutput_;
        heldError_ = other.heldError_;
        other.child_ = -1;
        other.heldOutput_ = nullptr;
        other.heldError_ = nullptr;
    }
    return *this;
}

StartedScript::~StartedScript()
{
    finish(false);
}

int StartedScript::wait()
{
    return finish(true);
}

namespace {

// Copies what a held stream received to target and closes it.
void releaseHeld(FILE*& held, FILE* target, bool print)
{
    if (held == nullptr) {
        return;
    }
    if (print && std::fseek(held, 0, SEEK_SET) == 0) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, held)) > 0) {
            std::fwrite(buffer, 1, got, target);
        }
        std::fflush(target);
    }
    std::fclose(held);
    held = nullptr;
}

} // namespace

int StartedScript::finish(bool printHeld)
{
    if (child_ <= 0) {
        releaseHeld(heldOutput_, stdout, false);
        releaseHeld(heldError_, stderr, false);
        return result_;
    }
    // While the script runs, the terminal's interrupt and quit reach the child only; a handler
    // of SIGCHLD must not take the child's status away.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction oldInterrupt = {};
    struct sigaction oldQuit = {};
    sigaction(SIGINT, &ignore, &oldInterrupt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    sigset_t childBlocked;
    sigset_t oldMask;
    sigemptyset(&childBlocked);
    sigaddset(&childBlocked, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childBlocked, &oldMask);

    int status = 0;
    pid_t ended;
    do {
        ended = waitpid(child_, &status, 0);
    } while (ended == -1 && errno == EINTR);

    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);

    if (ended != child_) {
        result_ = -1;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result_ = -2;
    } else {
        result_ = 0;
    }
    child_ = -1;
    releaseHeld(heldOutput_, stdout, printHeld);
    releaseHeld(heldError_, stderr, printHeld);
    return result_;
}

int runScript(const std::string& scriptPath)
{
    return startScript(scriptPath).wait();
}

#endif
