/*
 * Helpers shared by the errorlib process tests. They find the driver and goalgen programs, start a
 * child with a small environment and copy the process runner's result into a ChildResult. They
 * also rewrite the parts of log text that differ from run to run, so logs from different runs
 * compare equal.
 */
#include "support_child.h"

#include <cstdlib>
#include <regex>

#include "test_process.h"

namespace errorlib_test {

std::string driver_path()
{
    return testsupport::ownFolder() + "/errorlib_driver";
}

std::string goalgen_path()
{
    // GOALCOV_BIN_DIR has to be a string literal defined at build time, or this line does not
    // compile.
    return std::string(GOALCOV_BIN_DIR) + "/goalgen";
}

ChildResult run_child(const std::string& program, const std::vector<std::string>& args,
                      const Environment& env, const std::string& folder, int signal_after_ready)
{
    // The list starts with a fixed PATH, and each test pair follows as NAME=value text, so {"A",
    // "b"} becomes "A=b".
    std::vector<std::string> env_text{"PATH=/usr/bin:/bin"};
    for (const auto& entry : env)
        env_text.push_back(entry.first + "=" + entry.second);
    // the sanitizer runtime reads its options from the environment; keep them when the test has any
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = getenv(name))
            env_text.push_back(std::string(name) + "=" + value);
    testsupport::ProcessOptions options;
    options.program = program;
    options.folder = folder;
    // options holds only a pointer to env_text. That is fine because env_text lives until
    // runProcess has returned.
    options.environment = &env_text;
    options.signalAfterReady = signal_after_ready;
    const testsupport::ProcessResult run = testsupport::runProcess(args, options);
    ChildResult result;
    result.exit_status = run.status;
    result.term_signal = run.signal;
    result.out = run.out;
    result.err = run.err;
    return result;
}

std::string mask_identity(const std::string& log)
{
    // Each pattern is compiled once per process. The line patterns match the ')' that ends an
    // identity, three spaces, a keyword, and the text up to a literal backslash-n followed by a
    // real line feed. So ")   at 12:00\n" plus a line feed becomes ")   at TIME\n" plus a line
    // feed.
    static const std::regex identity(R"(\(PID [0-9]+, [^)]*\))");
    static const std::regex time_line(R"(\)   at [^\n]*\\n\n)");
    static const std::regex folder_line(R"(\)   in [^\n]*\\n\n)");
    // A "by" line is masked only when it ends in " (uid N)" before the escaped line end; any other
    // form stays as it was.
    static const std::regex user_line(R"(\)   by [^\n]* \(uid [0-9]+\)\\n\n)");
    static const std::regex system_line(R"(\)   on [^\n]*\\n\n)");
    // The identity is replaced first. The later patterns begin at its closing ')', so they still
    // match once it reads "(PID *, *)".
    std::string text = std::regex_replace(log, identity, "(PID *, *)");
    text = std::regex_replace(text, time_line, ")   at TIME\\n\n");
    text = std::regex_replace(text, folder_line, ")   in FOLDER\\n\n");
    text = std::regex_replace(text, user_line, ")   by USER\\n\n");
    return std::regex_replace(text, system_line, ")   on SYSTEM\\n\n");
}

} // namespace errorlib_test
