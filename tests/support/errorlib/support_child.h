// Runs errorlib's test programs as child processes with a clean environment.
#ifndef GOALCOV_TESTS_SUPPORT_ERRORLIB_SUPPORT_CHILD_H
#define GOALCOV_TESTS_SUPPORT_ERRORLIB_SUPPORT_CHILD_H

#include <string>
#include <utility>
#include <vector>

#include "test_files.h"

namespace errorlib_test {

struct ChildResult
{
    int exit_status = -1; // the status when the child exited, else -1
    int term_signal = 0;  // the signal that ended the child, else 0
    std::string out;
    std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs program with args (argv[0] is the program path) in folder, with only PATH and env set.
// With signal_after_ready != 0 the child's standard output is read up to its first "ready\n", then
// the child receives that signal.
ChildResult run_child(const std::string& program, const std::vector<std::string>& args,
                      const Environment& env, const std::string& folder,
                      int signal_after_ready = 0);

// The driver program built beside the test programs.
std::string driver_path();
std::string goalgen_path();

// A fresh temporary folder, removed by the destructor.
class TempDir : public testsupport::TempDir
{
public:
    TempDir() : testsupport::TempDir("errorlib_test_") {}
};

inline std::string read_file(const std::string& path)
{
    return testsupport::readFile(path);
}
inline void write_file(const std::string& path, const std::string& text)
{
    testsupport::writeFile(path, text);
}

// Masks the run identity in log text: "(PID 12, host)" becomes "(PID *, *)", and the start-up
// record's time, folder, user and system lines become placeholders.
std::string mask_identity(const std::string& log);

} // namespace errorlib_test

#endif
