#include "fuzz_exit_hook.h"

extern "C" [[noreturn]] void __real_exit(int status);

namespace {

struct DesignedExit
{
    int status;
};

bool g_insideRun = false;

} // namespace

// Outside runCatchingExit (libFuzzer's own exits, the end of the process) exit() is the real one.
extern "C" [[noreturn]] void __wrap_exit(int status)
{
    if (g_insideRun) {
        g_insideRun = false;
        throw DesignedExit{status};
    }
    __real_exit(status);
}

namespace fuzzsupport {

int runCatchingExit(const std::function<void()>& body)
{
    g_insideRun = true;
    try {
        body();
    } catch (const DesignedExit& designed) {
        return designed.status;
    }
    g_insideRun = false;
    return -1;
}

} // namespace fuzzsupport
