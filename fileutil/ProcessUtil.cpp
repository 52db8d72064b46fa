// Starting child processes: generated scripts on Linux, command lines on Windows.
#include "FileUtil.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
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
    const std::string command = shellWord(scriptPath);
    // Our own buffered output must come before the child's in shared streams.
    std::fflush(nullptr);
    const int status = std::system(command.c_str());
    if (status == -1) {
        return -1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -2;
    }
    return 0;
}

#endif
