// Child processes: generated scripts run through the shell, command output captured.
#ifndef GOALCOV_FILEUTIL_PROCESSUTIL_H
#define GOALCOV_FILEUTIL_PROCESSUTIL_H

#include <string>

#ifndef _WIN32
// Runs command through the shell and reads its standard output into output, waiting for its end.
// 0 when the command ended with status 0, else -1 (output then holds what it printed).
// (Not in the Windows build.)
int runAndCapture(const std::string& command, std::string& output);
#endif

// Makes the script executable (0755) and runs it through the shell, waiting for it.
// Returns -1 when the mode cannot be set or no shell can start, -2 when the script ends with a
// non-zero status or a signal, 0 otherwise. (Windows: runs a command line directly.)
int runScript(const std::string& scriptPath);

#ifndef _WIN32
// Where a started script's standard output and error go: to ours as it runs, or held aside until
// its wait, so that a script started early prints at the point where it would have run.
enum class ScriptOutput { Shared, Held };

// A script started by startScript and not yet waited for. Whoever holds it owns the child: a
// holder destroyed or overwritten before wait() waits for the child first and drops its held
// output, so no started script outlives its holder. (Not in the Windows build.)
class StartedScript
{
public:
    StartedScript() = default;
    StartedScript(StartedScript&& other) noexcept;
    StartedScript& operator=(StartedScript&& other) noexcept;
    StartedScript(const StartedScript&) = delete;
    StartedScript& operator=(const StartedScript&) = delete;
    ~StartedScript();

    // True while a child was started and not yet waited for.
    bool running() const { return child_ > 0; }
    // Waits for the script's end with runScript's codes: -1 when it could not start (or the wait
    // failed), -2 after a non-zero status or a signal, 0 otherwise; then prints its held output,
    // standard output first. Later calls give the same code and print nothing.
    int wait();

private:
    friend StartedScript startScript(const std::string& scriptPath, ScriptOutput output);
    int finish(bool printHeld);
    int child_ = -1;
    int result_ = -1;
    FILE* heldOutput_ = nullptr;
    FILE* heldError_ = nullptr;
};

// runScript's start without its wait: makes the script executable (0755) and starts it through
// the shell. The result's wait() gives runScript's codes, -1 at once when nothing could start
// (also when no file could hold its output).
StartedScript startScript(const std::string& scriptPath,
                          ScriptOutput output = ScriptOutput::Shared);
#endif

#endif
