/*
 * Runs child processes for the tests. runProcess executes a program with its standard output and
 * error on pipes and reads both to the end. It can signal the child once the child prints ready,
 * and it reports exit status, signal and peak memory. runWithFileSizeLimit and runWhileLocked
 * instead fork to run a function in the child and return its exit value. runWhileLocked holds an
 * flock and watches /proc/locks until the child queues for it. The other functions locate folders,
 * probe strace, build a traced environment and format a result.
 */
#include "test_process.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The pointers point into the strings of words and stay valid only as long as those strings do.
// The trailing null ends the list, as execv and execve require.
std::vector<char*> pointers(const std::vector<std::string>& words)
{
    std::vector<char*> result;
    for (const std::string& word : words) {
        result.push_back(const_cast<char*>(word.c_str()));
    }
    result.push_back(nullptr);
    return result;
}

} // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options)
{
    if (argv.empty()) {
        throw std::runtime_error("runProcess: no program");
    }
    int outPipe[2];
    int errPipe[2];
    if (::pipe(outPipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (::pipe(errPipe) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        throw std::runtime_error("pipe failed");
    }
    // When options.program is set it is the file executed, while argv[0] is still passed as the
    // name.
    const std::string& program = options.program.empty() ? argv[0] : options.program;
    std::vector<char*> args = pointers(argv);
    std::vector<char*> env;
    // Without options.environment the child inherits the test's environment.
    if (options.environment != nullptr) {
        env = pointers(*options.environment);
    }
    // Whatever the test has buffered must not be written a second time by the child.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
            ::close(fd);
        }
        throw std::runtime_error("fork failed");
    }
    // The child makes the pipe ends its standard output and error and closes all four pipe
    // descriptors, so the reader sees end of file once the child finishes.
    if (pid == 0) {
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
            ::close(fd);
        }
        // 126 marks a failed chdir and 127 a failed exec. Both use _exit, so no exit handler or
        // stdio buffer of the test runs in the child.
        if (!options.folder.empty() && ::chdir(options.folder.c_str()) != 0) {
            ::_exit(126);
        }
        // Soft and hard limits are both set, so the child cannot raise its limit.
        if (options.fileSizeLimit > 0) {
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                               static_cast<rlim_t>(options.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.environment != nullptr) {
            ::execve(program.c_str(), args.data(), env.data());
        } else {
            ::execv(program.c_str(), args.data());
        }
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    ProcessResult result;
    // A signalAfterReady of 0 means no signal is sent.
    bool signalled = options.signalAfterReady == 0;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int openCount = 2;
    // Both pipes are read until each reports end of file, so a child filling standard error cannot
    // block while standard output is being read.
    while (openCount > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP without data still leads to a read that returns 0, which closes that pipe.
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --openCount;
                continue;
            }
            (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
        }
        // The search covers all output so far, so a "ready\n" split across reads is still found.
        // The signal is sent only once.
        if (!signalled && result.out.find("ready\n") != std::string::npos) {
            ::kill(pid, options.signalAfterReady);
            signalled = true;
        }
    }
    // A poll error breaks the loop with pipes still open, so they are closed here.
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) {
            ::close(fd.fd);
        }
    }
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and also returns its resource use. EINTR causes a retry.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // ru_maxrss is given in kilobytes on Linux.
    result.peakKiB = usage.ru_maxrss;
    // Only the field matching how the child ended is filled. The other keeps its default.
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::string ownFolder()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating null, so the length n builds the string. The folder is
    // everything before the last slash.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        throw std::runtime_error("cannot read /proc/self/exe");
    }
    const std::string path(buffer, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/'));
}

// step runs in a forked child with RLIMIT_FSIZE set to limit bytes and standard error on a pipe.
// The test process therefore keeps no limit and reads what step printed.
int runWithFileSizeLimit(const std::function<int()>& step, long limit, std::string& errors)
{
    errors.clear();
    int channel[2];
    if (pipe(channel) != 0) {
        // -100 marks a failure of the harness itself, not of step.
        return -100;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        dup2(channel[1], 2);
        // A write past the limit then fails with EFBIG instead of ending the process.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl;
        rl.rlim_cur = static_cast<rlim_t>(limit);
        rl.rlim_max = static_cast<rlim_t>(limit);
        setrlimit(RLIMIT_FSIZE, &rl);
        const int result = step();
        std::fflush(stderr);
        // The exit status carries result + 100 to fit into 0..255: -1 exits as 99 and comes back
        // as 99 - 100 = -1. Results outside -100..155 do not come back unchanged.
        _exit(result + 100);
    }
    close(channel[1]);
    char buffer[512];
    ssize_t got;
    while ((got = read(channel[0], buffer, sizeof buffer)) > 0) {
        errors.append(buffer, static_cast<std::size_t>(got));
    }
    close(channel[0]);
    int status = 0;
    // A failed fork also ends here with -100. The drain loop above returns at once because the
    // write end is closed.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -100;
    }
    return WEXITSTATUS(status) - 100;
}

namespace {

// True when /proc/locks shows a request waiting for a lock on the file with this inode.
bool someoneWaitsFor(ino_t inode)
{
    std::FILE* locks = std::fopen("/proc/locks", "r");
    if (locks == nullptr) {
        throw std::runtime_error("cannot read /proc/locks");
    }
    // "1: -> FLOCK  ADVISORY  WRITE 1234 fe:00:56789 0 EOF"
    const std::string key = ":" + std::to_string(inode) + " ";
    // A line containing "->" is a waiting request. The key matches the inode after the device's
    // last colon, for example ":56789 " in "fe:00:56789 ".
    bool waiting = false;
    char line[512];
    while (!waiting && std::fgets(line, sizeof line, locks) != nullptr) {
        const std::string text = line;
        waiting = text.find("->") != std::string::npos && text.find(key) != std::string::npos;
    }
    std::fclose(locks);
    return waiting;
}

} // namespace

// The test process takes an exclusive flock and then runs run in a child while polling for the
// child to queue for the same lock. waited then becomes true and whileWaiting runs with the lock
// still held. Closing the descriptor then releases the lock so the child can go on.
int runWhileLocked(const std::string& lockPath, const std::function<int()>& run, bool& waited,
                   const std::function<void()>& whileWaiting)
{
    waited = false;
    // O_CLOEXEC keeps the descriptor out of any program the child executes.
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    struct stat status;
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0 || ::fstat(lock, &status) != 0) {
        throw std::runtime_error("cannot lock " + lockPath);
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // The inherited descriptor would hold the lock for the child as well.
        ::close(lock);
        const int result = run();
        std::fflush(nullptr);
        ::_exit(result);
    }
    int ended = 0;
    // A failed fork skips the watch and gives -100.
    bool done = child < 0;
    while (!done) {
        const pid_t got = ::waitpid(child, &ended, WNOHANG);
        // The loop also ends when the child exits without ever waiting, leaving waited false, or
        // when waitpid fails.
        done = got == child || (got < 0 && errno != EINTR);
        if (!done && someoneWaitsFor(status.st_ino)) {
            waited = true;
            if (whileWaiting) {
                whileWaiting();
            }
            break;
        }
        if (!done) {
            ::usleep(2000);
        }
    }
    ::close(lock);
    // A child found waiting is reaped here, after the lock was released. A child ended by a signal
    // gives -100.
    if (child < 0 || (!done && ::waitpid(child, &ended, 0) != child) || !WIFEXITED(ended)) {
        return -100;
    }
    // Only run results in 0..255 come back unchanged.
    return WEXITSTATUS(ended);
}

std::string programFolder()
{
    // A non-empty GOALCOV_BIN_DIR in the environment wins over the compiled-in value.
    const char* env = std::getenv("GOALCOV_BIN_DIR");
    return env != nullptr && *env != '\0' ? env : GOALCOV_BIN_DIR;
}

bool canTrace()
{
    // strace must be executable and must run /bin/true successfully under tracing.
    return access("/usr/bin/strace", X_OK) == 0 &&
           runProcess({"/usr/bin/strace", "-o", "/dev/null", "/bin/true"}).status == 0;
}

std::vector<std::string> tracedEnvironment()
{
    std::vector<std::string> environment;
    // An existing ASAN_OPTIONS keeps its value with detect_leaks=0 appended, so
    // ASAN_OPTIONS=halt_on_error=1 becomes ASAN_OPTIONS=halt_on_error=1:detect_leaks=0. With none
    // present, this entry is added. Either way the entry goes last.
    std::string sanitizerOptions = "ASAN_OPTIONS=detect_leaks=0";
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("ASAN_OPTIONS=", 0) == 0) {
            sanitizerOptions = text + ":detect_leaks=0";
        } else {
            environment.push_back(text);
        }
    }
    environment.push_back(sanitizerOptions);
    return environment;
}

std::string describeRun(const ProcessResult& run)
{
    // For example "status 1 signal 0\n", followed by standard output and then standard error.
    return "status " + std::to_string(run.status) + " signal " + std::to_string(run.signal) + "\n" +
           run.out + run.err;
}

} // namespace testsupport
