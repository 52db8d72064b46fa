#include "support_child.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <poll.h>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace errorlib_test {

namespace {

std::string own_folder()
{
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) throw std::runtime_error("cannot read /proc/self/exe");
    buffer[n] = '\0';
    std::string path(buffer);
    return path.substr(0, path.rfind('/'));
}

} // namespace

std::string driver_path() { return own_folder() + "/errorlib_driver"; }

std::string goalgen_path() { return std::string(GOALCOV_BIN_DIR) + "/goalgen"; }

ChildResult run_child(const std::string &program, const std::vector<std::string> &args, const Environment &env,
                      const std::string &folder, int signal_after_ready)
{
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");

    std::vector<std::string> env_text{"PATH=/usr/bin:/bin"};
    for (const auto &entry : env) env_text.push_back(entry.first + "=" + entry.second);
    // the sanitizer runtime reads its options from the environment; keep them when the test has any
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *value = getenv(name)) env_text.push_back(std::string(name) + "=" + value);
    std::vector<char *> argv, envp;
    for (const auto &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    for (const auto &entry : env_text) envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        close(out_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[0]);
        close(err_pipe[1]);
        if (chdir(folder.c_str()) != 0) _exit(120);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(121);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);

    ChildResult result;
    bool signalled = signal_after_ready == 0;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
                continue;
            }
            (i == 0 ? result.out : result.err).append(buffer, (size_t)n);
        }
        if (!signalled && result.out.find("ready\n") != std::string::npos) {
            kill(pid, signal_after_ready);
            signalled = true;
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
    return result;
}

TempDir::TempDir()
{
    char pattern[] = "/tmp/errorlib_test_XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    nftw(
        path_.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string mask_identity(const std::string &log)
{
    static const std::regex identity(R"(\(PID [0-9]+, [^)]*\))");
    static const std::regex time_line(R"(\)   at [^\n]*\\n\n)");
    static const std::regex folder_line(R"(\)   in [^\n]*\\n\n)");
    static const std::regex user_line(R"(\)   by [^\n]* \(uid [0-9]+\)\\n\n)");
    static const std::regex system_line(R"(\)   on [^\n]*\\n\n)");
    std::string text = std::regex_replace(log, identity, "(PID *, *)");
    text = std::regex_replace(text, time_line, ")   at TIME\\n\n");
    text = std::regex_replace(text, folder_line, ")   in FOLDER\\n\n");
    text = std::regex_replace(text, user_line, ")   by USER\\n\n");
    return std::regex_replace(text, system_line, ")   on SYSTEM\\n\n");
}

} // namespace errorlib_test
