#include "CoverageInputReaders.h"

#include <FileUtil.h>

#include "Counting.h"

namespace {

const std::string_view mappingWord = "TESTCASE ";

}  // namespace

void applyMappingLine(std::string_view line, TestcaseNameMap& names) {
    if (line.size() <= mappingWord.size() || line.substr(0, mappingWord.size()) != mappingWord)
        return;
    const std::string_view rest = line.substr(mappingWord.size());
    const size_t nameEnd = rest.find(' ');
    if (nameEnd == std::string_view::npos)
        return;
    std::string_view key = rest.substr(nameEnd + 1);
    const size_t keyEnd = key.find(' ');
    if (keyEnd != std::string_view::npos)
        key = key.substr(0, keyEnd);
    if (key.empty())
        return;
    names[std::string(key)] = std::string(rest.substr(0, nameEnd));
}

void CoverageLineReader::apply(std::string_view line) {
    const size_t nameEnd = line.find(' ');
    keyBuffer.assign(line.data(), nameEnd == std::string_view::npos ? line.size() : nameEnd);
    auto found = goalCoverages.find(keyBuffer);
    if (found == goalCoverages.end())
        found = goalCoverages.emplace(keyBuffer, GoalCoverage(keyBuffer)).first;
    GoalCoverage& record = found->second;
    if (nameEnd == std::string_view::npos) {
        record.addHitCount(1);
        return;
    }
    const std::string_view rest = line.substr(nameEnd + 1);
    const size_t countEnd = rest.find(' ');
    if (countEnd != std::string_view::npos && !testcaseNames.empty()) {
        keyBuffer.assign(rest.data() + countEnd + 1, rest.size() - countEnd - 1);
        const auto mapped = testcaseNames.find(keyBuffer);
        if (mapped != testcaseNames.end())
            record.addTestcaseName(mapped->second);
    }
    record.addHitCount(parseDecimalPrefix(rest.substr(0, countEnd)));
}

void readTestcaseMapping(FILE* stream, TestcaseNameMap& names) {
    if (!stream)
        return;
    std::string line;
    while (readLine(stream, line))
        applyMappingLine(line, names);
}

void readCoverageDump(FILE* stream, const TestcaseNameMap& names, GoalCoverageMap& coverages) {
    if (!stream)
        return;
    CoverageLineReader reader{names, coverages, {}};
    std::string line;
    while (readLine(stream, line))
        reader.apply(line);
}
