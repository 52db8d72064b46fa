// The analysis databank reader on arbitrary bytes, in reportgen's order: parse, enter the goal
// variables, read a fixed coverage dump of known goals only, read. Its designed failures are
// ECoverageReportException; anything else escaping is a finding.
#include "AnaDBDesc.h"
#include "CoverageInputReaders.h"
#include "CoverageReportException.h"

#include "fuzz_input.h"
#include "test_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static testsupport::TempDir folder("goalcov_fuzz_");
    static const TestcaseNameMap* const names = [] {
        auto* map = new TestcaseNameMap;
        map->set("7", "alpha");
        return map;
    }();
    static char dump[] = "QEV_dummyG0 0 7\nQEV_G1 3 7\nQEV_G2 0 7\nQEV_G3 1\nQEV_G9 2 8\n";
    const std::string path = folder.file("databank.xml");
    fuzzsupport::writeInputFile(path, data, size);
    GoalCoverageMap coverages; // outlives the reader, which refers to its records
    try {
        CAnaDBDesc databank(path);
        databank.enterGoalVariables(coverages);
        FILE* stream = fmemopen(dump, std::strlen(dump), "r");
        readCoverageDump(stream, *names, coverages, true);
        std::fclose(stream);
        databank.read(coverages);
    } catch (const ECoverageReportException&) {
    }
    return 0;
}
