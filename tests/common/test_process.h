// Child processes for the tests: run a program, capture what it prints and how it ended.
#ifndef GOALCOV_TESTS_COMMON_TEST_PROCESS_H
#define GOALCOV_TESTS_COMMON_TEST_PROCESS_H

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult
{
    int status = -1;  // exit status, or -1 when the child did not exit normally
    int signal = 0;   // the signal that ended the child, else 0
    long peakKiB = 0; // the child's peak resident memory (of the test program before its exec too)
    std::string out;
    std::string err;
};

struct ProcessOptions
{
    // The file to run; "" runs argv[0].
    std::string program;
    // Working folder of the child; "" keeps the test's own.
    std::string folder;
    // The child's whole environment as NAME=value entries; unset, it inherits the test's.
    const std::vector<std::string>* environment = nullptr;
    // When not 0, the child gets this signal once its standard output holds "ready\n".
    int signalAfterReady = 0;
    // When above 0, the child's files cannot grow past this many bytes (a full disk); a write
    // beyond ends it with SIGXFSZ.
    long fileSizeLimit = 0;
};

// Runs the program (a path, no PATH search) with argv, standard output and error captured through
// pipes. Throws std::runtime_error when the child cannot be started at all; a child that cannot
// change to the folder or run the program exits with 126 or 127.
ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// The folder the running test program lies in.
std::string ownFolder();

// The folder of the built programs: GOALCOV_BIN_DIR from the environment, else the build's own.
std::string programFolder();

// A run's status, signal and output, for the message of a failed expectation.
std::string describeRun(const ProcessResult& run);

// Runs step in a child process whose files cannot grow past limit bytes, as on a full disk.
// Returns step's result (0, -1 or -2; -100 when the child did not end normally) and fills errors
// with what it printed on standard error.
int runWithFileSizeLimit(const std::function<int()>& step, long limit, std::string& errors);

// Runs run (which starts the program under test and returns its status) in a child process while
// this process holds an exclusive flock on lockPath. Once /proc/locks shows a process waiting for
// that lock, whileWaiting is called (if given) and the lock is released. waited says whether that
// happened before the child ended. Returns run's result as an exit status (0 to 255), or -100 when
// the child did not end normally.
int runWhileLocked(const std::string& lockPath, const std::function<int()>& run, bool& waited,
                   const std::function<void()>& whileWaiting = nullptr);

// Whether programs can run under /usr/bin/strace here (installed, and ptrace allowed).
bool canTrace();
// This process's environment for a program run under strace: the sanitizer build's leak check
// cannot run under ptrace.
std::vector<std::string> tracedEnvironment();

} // namespace testsupport

#endif
