// Designed exits inside a fuzz run. Some readers end the process on bad input; libFuzzer would
// report that as a finding. Targets linked with --wrap=exit get exit() turned into DesignedExit
// while runCatchingExit runs their body, so such an input simply ends its run.
#ifndef GOALCOV_TESTS_FUZZ_FUZZ_EXIT_HOOK_H
#define GOALCOV_TESTS_FUZZ_FUZZ_EXIT_HOOK_H

#include <functional>

namespace fuzzsupport {

// Runs body; returns the status an exit() inside it was called with, or -1 when body returned.
int runCatchingExit(const std::function<void()>& body);

} // namespace fuzzsupport

#endif
