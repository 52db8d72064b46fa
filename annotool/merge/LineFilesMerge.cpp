// The test-case mapping and the coverage dump of the merge: the first folder's lines as they are,
// a later folder's with its test cases renumbered where they would collide and its dump lines
// naming the merged goal variables.
#include "LineFilesMerge.h"

#include "MergeNumbers.h"

#include "PipelineXml.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

using namespace pipeline;

namespace {

using InputFile = FilePtr;

InputFile openInput(const std::string& path)
{
    InputFile file(std::fopen(path.c_str(), "r"));
    if (file) {
        // Dumps of big test runs: read in large blocks.
        std::setvbuf(file.get(), nullptr, _IOFBF, 1 << 16);
    }
    return file;
}

// The line without its line end: cut at the first carriage return, then at the first line feed.
std::string_view withoutLineEnd(std::string_view line)
{
    line = line.substr(0, line.find('\r'));
    return line.substr(0, line.find('\n'));
}

// Fields 1 to 3 of a test-case mapping line, split at blanks; what follows a third blank is
// dropped.
void mappingFields(std::string line, std::string fields[3])
{
    fields[0] = splitFirstToken(line, " ");
    fields[1] = splitFirstToken(line, " ");
    fields[2] = splitFirstToken(line, " ");
}

// Field 3 of a test-case mapping line as a number; beyond the 64-bit range the nearest end.
std::int64_t testCaseNumber(const std::string& field)
{
    return std::strtoll(field.c_str(), nullptr, 10);
}

// Moves the test-case counter to the number after number; past the top of the range no number
// is left.
void moveCounterPast(MergeContext& context, std::int64_t number)
{
    if (number == INT64_MAX) {
        context.testCaseCounterPastEnd = true;
    } else {
        context.testCaseCounter = number + 1;
    }
}

// Hands take every line of the test-case mapping at path that holds "TESTCASE", as read (with its
// line end), with the fields of the line without its line end. Nothing when the file cannot be
// opened. Stops at the first line for which take returns false; false then.
template <typename Take> bool forEachTestCaseLine(const std::string& path, Take take)
{
    InputFile mapping = openInput(path);
    if (!mapping) {
        return true;
    }
    std::string line;
    while (readLine(mapping.get(), line) != 0) {
        if (line.find("TESTCASE") == std::string::npos) {
            continue;
        }
        std::string fields[3];
        mappingFields(std::string(withoutLineEnd(line)), fields);
        if (!take(line, fields)) {
            return false;
        }
    }
    return true;
}

} // namespace

void adoptFirstLineFiles(const std::string& infoPath, const std::string& coveragePath)
{
    MergeContext& context = mergeContext();
    forEachTestCaseLine(infoPath, [&context](const std::string& line, std::string fields[3]) {
        context.testCaseLines.append(line);
        const std::int64_t number = testCaseNumber(fields[2]);
        if (number > context.testCaseCounter) {
            context.testCaseCounter = number;
        }
        return true;
    });
    moveCounterPast(context, context.testCaseCounter);
    std::string line;
    if (InputFile dump = openInput(coveragePath)) {
        while (readLine(dump.get(), line) != 0) {
            context.coverageLines.append(line);
        }
    }
}

int mergeLaterLineFiles(FolderMergeState& state, const std::string& infoPath,
                        const std::string& coveragePath)
{
    MergeContext& context = mergeContext();
    const bool numbered =
        forEachTestCaseLine(infoPath, [&](const std::string&, std::string fields[3]) {
            const std::int64_t number = testCaseNumber(fields[2]);
            if (!context.testCaseCounterPastEnd && number >= context.testCaseCounter) {
                moveCounterPast(context, number);
            } else if (context.testCaseCounterPastEnd) {
                state.unnumbered = "test case " + fields[2];
                return false;
            } else {
                const std::string renumbered = std::to_string(context.testCaseCounter);
                state.testCaseNumberMap[fields[2]] = renumbered;
                fields[2] = renumbered;
                moveCounterPast(context, context.testCaseCounter);
            }
            context.testCaseLines.append(fields[0] + " " + fields[1] + " " + fields[2] + "\n");
            return true;
        });
    if (!numbered) {
        return -1;
    }
    if (InputFile dump = openInput(coveragePath)) {
        std::string line;
        std::string rewritten;
        while (readLine(dump.get(), line) != 0) {
            const std::string_view rest = withoutLineEnd(line);
            const std::string_view::size_type first = rest.find(' ');
            const std::string_view::size_type last = rest.rfind(' ');
            const std::string_view goalField =
                first == std::string_view::npos ? std::string_view() : rest.substr(0, first);
            const std::string_view middle =
                first == last ? std::string_view() : rest.substr(first + 1, last - first - 1);
            std::string_view testCase =
                last == std::string_view::npos ? rest : rest.substr(last + 1);
            const std::string_view::size_type prefix = goalField.find(kGoalVariablePrefix);
            std::string_view goal = prefix == std::string_view::npos
                                        ? std::string_view()
                                        : goalField.substr(prefix + kGoalVariablePrefix.size());
            if (!state.goalVariableMap.empty()) {
                const auto mapped = state.goalVariableMap.find(std::string(goal));
                if (mapped != state.goalVariableMap.end()) {
                    goal = mapped->second;
                }
            }
            if (!state.testCaseNumberMap.empty()) {
                const auto mapped = state.testCaseNumberMap.find(std::string(testCase));
                if (mapped != state.testCaseNumberMap.end()) {
                    testCase = mapped->second;
                }
            }
            rewritten.assign(kGoalVariablePrefix);
            rewritten.append(goal)
                .append(1, ' ')
                .append(middle)
                .append(1, ' ')
                .append(testCase)
                .append(1, '\n');
            context.coverageLines.append(rewritten);
        }
    }
    return 0;
}
