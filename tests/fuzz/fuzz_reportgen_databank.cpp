// The analysis databank reader on arbitrary bytes, against a fixed coverage dump. Its designed
// failures are ECoverageReportException; anything else escaping is a finding.
#include "AnaDBDesc.h"
#include "CoverageInputReaders.h"
#include "CoverageReportException.h"

#include "fuzz_input.h"
#include "test_files.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static testsupport::TempDir folder("goalcov_fuzz_");
    static const TestcaseNameMap* const names = [] {
        auto* map = new TestcaseNameMap;
        map->set("7", "alpha");
        return map;
    }();
    static const GoalCoverageMap* const coverages = [] {
        static char dump[] = "QEV_G1 3 7\nQEV_G2 0 7\nQEV_G3 1\n";
        auto* map = new GoalCoverageMap;
        FILE* stream = fmemopen(dump, std::strlen(dump), "r");
        readCoverageDump(stream, *names, *map);
        std::fclose(stream);
        return map;
    }();
    const std::string path = folder.file("databank.xml");
    fuzzsupport::writeInputFile(path, data, size);
    try {
        CAnaDBDesc databank(path, *coverages);
    } catch (const ECoverageReportException&) {
    }
    return 0;
}
