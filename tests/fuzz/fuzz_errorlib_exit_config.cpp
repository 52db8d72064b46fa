// The exit configuration file's scanner, parser and loader on arbitrary bytes.
#include "errorlib.h"

#include "fuzz_input.h"
#include "test_files.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Warnings go to the screen only; no configuration of the fuzzer's own environment applies.
    errorlib_init(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The scanner's buffer does not grow: a token of 16383 bytes or more ends the process by
    // design, and only an input at least that long can hold one.
    if (size >= 16383) {
        return 0;
    }
    static testsupport::TempDir folder("goalcov_fuzz_");
    const std::string path = folder.file("exit.cfg");
    fuzzsupport::writeInputFile(path, data, size);
    errorlib_exit_configuration* configuration = errorlib_load_exit_configuration(path.c_str());
    // What the exits do with the result: look a code up.
    errorlib_exit_configuration_class(configuration, "P", ERRORLIB_FILE_NOT_FOUND);
    errorlib_exit_status(ERRORLIB_FILE_NOT_FOUND, "P", configuration);
    errorlib_exit_configuration_free(configuration);
    return 0;
}
