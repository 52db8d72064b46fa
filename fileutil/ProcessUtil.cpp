// Starting child processes: generated scripts on Linux, command lines on Windows.
#include "FileUtil.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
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

int runScript(const std::string& scriptPath)
{
    if (chmod(scriptPath.c_str(), 0755) != 0) {
        return -1;
    }
    // The shell runs the script itself, so one shell starts instead of two (system() would add
    // "sh -c" in front). The path goes as an argument, never as shell text; "./" keeps a bare
    // name from being looked up along PATH and a leading "-" from being read as an option.
    const bool bare = scriptPath.find('/') == std::string::npos || scriptPath[0] == '-';
    const std::string script = bare ? "./" + scriptPath : scriptPath;
    char shell[] = "sh";
    char* const arguments[] = {shell, const_cast<char*>(script.c_str()), nullptr};

    // While the script runs, the terminal's interrupt and quit reach the child only, and the
    // child starts with the caller's signal mask, as under system().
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

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // What the caller already ignored stays ignored in the child.
    sigset_t defaults;
    sigemptyset(&defaults);
    if (oldInterrupt.sa_handler != SIG_IGN) {
        sigaddset(&defaults, SIGINT);
    }
    if (oldQuit.sa_handler != SIG_IGN) {
        sigaddset(&defaults, SIGQUIT);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &oldMask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // Our own buffered output must come before the child's in shared streams.
    std::fflush(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, "/bin/sh", nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    int status = 0;
    bool waited = false;
    if (spawned == 0) {
        pid_t ended;
        do {
            ended = waitpid(child, &status, 0);
        } while (ended == -1 && errno == EINTR);
        waited = ended == child;
    }

    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);

    if (spawned != 0 || !waited) {
        return -1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -2;
    }
    return 0;
}

#endif
