// main's roads through each mode, driven by recording stand-ins of the mode modules: which steps
// run, what is printed where, and the exit status.
#include "fake_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Drives annotoolMain in-process on each mode's command line, with the fake mode steps from
// fake_modes.cpp, and uses fakeResults to choose what each step returns. Each Road gives the words
// after the program path and base folder, the fake results, and the expected exit status, stdout,
// stderr and step sequence. Every sequence is followed by the five release calls in kReleases,
// whichever way the road ended. Step lists are cut at the failing step with stepsUpTo, since main
// stops the road there.
int annotoolMain(int argc, char** argv, char** envp);

namespace {

// Main calls these five releases, in this order, after every road, even one that failed at its
// first step or made no step.
const std::vector<std::string> kReleases = {
    "releaseReportModule",       "freeAnnotationDocuments",  "freeMergedDocuments",
    "freeFormalTestingSettings", "freeTargetConfigSettings",
};

// The full code-coverage road in the order main takes it. writeCompilerInfo comes after the meta
// infos and before the front-end tools, and each script writer gets false.
const std::vector<std::string> kCodeCoverageSteps = {
    "setReportPaths",
    "parseCodeCoverageArguments",
    "readAnnotationSettings",
    "readPreviousUnitsInfo",
    "writeCodeGeneration",
    "writeMapping",
    "writeMetaInfos",
    "writeCompilerInfo",
    "runSrcscan",
    "runSrcweave",
    "runSrcmap",
    "buildModelAnalysis",
    "mergeNotInstrumentedInfo",
    "runGoalDefinition",
    "mergeAnalysisDatabank",
    "writeCoverageReportScript(false)",
    "writeSourceHtmlScript(false)",
    "writeHtmlReportScript(false)",
};

// The steps of a road up to and including the named one.
std::vector<std::string> stepsUpTo(const std::vector<std::string>& road, const std::string& last)
{
    std::vector<std::string> steps;
    // A name not in the road gives the whole road back; e.g. stepsUpTo(kMergeSteps, "runSrcscan")
    // returns all five merge steps.
    for (const std::string& step : road) {
        steps.push_back(step);
        if (step == last) {
            break;
        }
    }
    return steps;
}

struct Road
{
    // Also serves as the suffix of the test's name.
    const char* name;
    std::vector<std::string> words; // after the program path and the base folder
    std::map<std::string, int> results;
    // Compared with the low byte of annotoolMain's result, so a result of -1 is expected as 255.
    int status;
    std::string out;
    std::string err;
    std::vector<std::string> calls; // without the releases, which must follow every road once
};

// Main prints these on stdout and the failures on stderr; each message has a newline before and
// after it.
const std::string kStartCoverage =
    "\nStarting annotation for computation of code coverage of file unit.c\n";
const std::string kDoneCoverage = "\nAnnotation for code coverage finished successfully.\n";
const std::string kStartFormal = "\nStarting annotation for formal testing of file formal.c\n";
const std::string kDoneFormal = "\nAnnotation for formal testing finished successfully.\n";
// The same message ends every mode whose command line is rejected or too short.
const std::string kParseError =
    "\nError when parsing command line options for coverage annotation!\n";
// Each merge failure after the arguments are parsed prints this and ends with 255.
const std::string kAbortMerge = "\nAborting merging of code coverage reports!\n";
const std::vector<std::string> kMergeSteps = {"setReportPaths", "parseMergeArguments",
                                              "readMergeOptions", "mergeCoverageReports",
                                              "writeMergedData"};
const std::vector<std::string> kFormalSteps = {"parseFormalTestingArguments",
                                               "readFormalTestingSettings", "writeCompilerInfo",
                                               "runFormalTestingInstrumenter"};
// Full command lines for each mode. The -zft form needs -cfg and -fct with their files and then
// the source, six words in all.
const std::vector<std::string> kCodecov = {"-codecov", "-O2", "unit.c"};
const std::vector<std::string> kMerge = {"-merge", "options.xml", "DEU"};
const std::vector<std::string> kZft = {"-zft", "-cfg", "cfg.xml", "-fct", "fct.xml", "formal.c"};

class Roads : public testing::TestWithParam<Road>
{
};

} // namespace

TEST_P(Roads, StepsMessagesAndStatus)
{
    const Road& road = GetParam();
    resetFakes();
    // Loaded after resetFakes, so no result or call from an earlier road carries into this one.
    fakeResults = road.results;
    std::vector<std::string> words = {"/opt/tools/annotool", "/work/base"};
    words.insert(words.end(), road.words.begin(), road.words.end());
    std::vector<char*> argv;
    // argv points into the buffers of words, so words must outlive the call. The list ends with a
    // null pointer as a C argv does, and envp is empty.
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    char* envp[] = {nullptr};

    // Both streams are captured around the call only, so gtest's own output is not compared.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int result = annotoolMain(static_cast<int>(words.size()), argv.data(), envp);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    // & 0xff keeps the byte a process exit status carries, so a result of -1 and an expected 255
    // compare equal.
    EXPECT_EQ(result & 0xff, road.status);
    EXPECT_EQ(out, road.out);
    EXPECT_EQ(err, road.err);
    // The releases are appended here instead of being stored in each Road, so every road's
    // expected calls end with all five.
    std::vector<std::string> expected = road.calls;
    expected.insert(expected.end(), kReleases.begin(), kReleases.end());
    EXPECT_EQ(fakeCalls, expected);
}

// Among the roads: a result of 1 from readAnnotationSettings or readFormalTestingSettings ends the
// road quietly with status 0, and the start message appears only once the settings are read. A
// failing report script keeps the done message, makes the status 1 and skips the scripts after it.
// A finished merge returns what mergeCoverageReports returned. A short -merge line stops after
// setReportPaths, and a short -zft line makes no step.
INSTANTIATE_TEST_SUITE_P(
    Main, Roads,
    testing::Values(
        Road{"codecov_done",
             kCodecov,
             {},
             0,
             kStartCoverage + kDoneCoverage,
             "",
             kCodeCoverageSteps},
        Road{"codecov_not_selected",
             kCodecov,
             {{"readAnnotationSettings", 1}},
             0,
             "",
             "",
             stepsUpTo(kCodeCoverageSteps, "readAnnotationSettings")},
        Road{"codecov_bad_arguments",
             kCodecov,
             {{"parseCodeCoverageArguments", -1}},
             1,
             "",
             kParseError,
             stepsUpTo(kCodeCoverageSteps, "parseCodeCoverageArguments")},
        Road{"codecov_bad_settings",
             kCodecov,
             {{"readAnnotationSettings", -1}},
             1,
             "",
             "\nError when reading settings file for code coverage annotation!\n",
             stepsUpTo(kCodeCoverageSteps, "readAnnotationSettings")},
        Road{"codecov_bad_previous_info",
             kCodecov,
             {{"readPreviousUnitsInfo", -1}},
             1,
             kStartCoverage,
             "\nError when reading info file from annotation of previous translation units!\n",
             stepsUpTo(kCodeCoverageSteps, "readPreviousUnitsInfo")},
        Road{"codecov_tool_fails",
             kCodecov,
             {{"runSrcweave", -2}},
             1,
             kStartCoverage,
             "\nAborting code coverage annotation!\n",
             stepsUpTo(kCodeCoverageSteps, "runSrcweave")},
        Road{"codecov_compiler_info_fails",
             kCodecov,
             {{"writeCompilerInfo", -1}},
             1,
             kStartCoverage,
             "\nAborting code coverage annotation!\n",
             stepsUpTo(kCodeCoverageSteps, "writeCompilerInfo")},
        Road{"codecov_last_merge_fails",
             kCodecov,
             {{"mergeAnalysisDatabank", -1}},
             1,
             kStartCoverage,
             "\nAborting code coverage annotation!\n",
             stepsUpTo(kCodeCoverageSteps, "mergeAnalysisDatabank")},
        Road{"codecov_third_script_fails",
             kCodecov,
             {{"writeHtmlReportScript(false)", -1}},
             1,
             kStartCoverage + kDoneCoverage,
             "",
             kCodeCoverageSteps},
        Road{"codecov_first_script_fails",
             kCodecov,
             {{"writeCoverageReportScript(false)", -1}},
             1,
             kStartCoverage + kDoneCoverage,
             "",
             stepsUpTo(kCodeCoverageSteps, "writeCoverageReportScript(false)")},
        Road{"merge_done",
             kMerge,
             {{"mergeCoverageReports", 3}},
             3,
             "\nMerging of code coverage reports finished successfully.\n",
             "",
             kMergeSteps},
        Road{"merge_done_clean",
             kMerge,
             {},
             0,
             "\nMerging of code coverage reports finished successfully.\n",
             "",
             kMergeSteps},
        Road{"merge_empty_list",
             kMerge,
             {{"readMergeOptions", 0}},
             0,
             "",
             "\nEmpty list of code coverage reports.\n",
             stepsUpTo(kMergeSteps, "readMergeOptions")},
        Road{"merge_bad_options",
             kMerge,
             {{"readMergeOptions", -1}},
             255,
             "",
             kAbortMerge,
             stepsUpTo(kMergeSteps, "readMergeOptions")},
        Road{"merge_folder_fails",
             kMerge,
             {{"mergeCoverageReports", -1}},
             255,
             "",
             kAbortMerge,
             stepsUpTo(kMergeSteps, "mergeCoverageReports")},
        Road{"merge_write_fails",
             kMerge,
             {{"writeMergedData", -1}},
             255,
             "",
             kAbortMerge,
             kMergeSteps},
        Road{"merge_bad_arguments",
             kMerge,
             {{"parseMergeArguments", -1}},
             1,
             "",
             kParseError,
             stepsUpTo(kMergeSteps, "parseMergeArguments")},
        Road{"merge_short_line",
             {"-merge", "options.xml"},
             {},
             1,
             "",
             kParseError,
             {"setReportPaths"}},
        Road{"zft_done", kZft, {}, 0, kStartFormal + kDoneFormal, "", kFormalSteps},
        Road{"zft_nothing_to_do",
             kZft,
             {{"readFormalTestingSettings", 1}},
             0,
             "",
             "",
             stepsUpTo(kFormalSteps, "readFormalTestingSettings")},
        Road{"zft_bad_settings",
             kZft,
             {{"readFormalTestingSettings", -1}},
             1,
             "",
             "\nError when reading settings file for formal testing annotation!\n",
             stepsUpTo(kFormalSteps, "readFormalTestingSettings")},
        Road{"zft_compiler_info_fails",
             kZft,
             {{"writeCompilerInfo", -1}},
             1,
             kStartFormal,
             "\nAborting formal testing annotation!\n",
             stepsUpTo(kFormalSteps, "writeCompilerInfo")},
        Road{"zft_instrumenter_fails",
             kZft,
             {{"runFormalTestingInstrumenter", -3}},
             1,
             kStartFormal,
             "\nAborting formal testing annotation!\n",
             kFormalSteps},
        Road{"zft_bad_arguments",
             kZft,
             {{"parseFormalTestingArguments", -1}},
             1,
             "",
             kParseError,
             stepsUpTo(kFormalSteps, "parseFormalTestingArguments")},
        Road{"zft_short_line",
             {"-zft", "-cfg", "cfg.xml", "-fct", "fct.xml"},
             {},
             1,
             "",
             kParseError,
             {}},
        Road{"targetconfig_done",
             {"-gentargetconfig", "-cfg", "t.xml"},
             {},
             0,
             "\nGeneration of target configuration finished successfully.\n",
             "",
             {"parseTargetConfigArguments", "generateTargetConfiguration(false)"}},
        Road{"targetconfig_fails",
             {"-gentargetconfig", "-cfg", "t.xml"},
             {{"generateTargetConfiguration(false)", -1}},
             1,
             "",
             "\nError when reading settings file for generating target configuration information "
             "for "
             "formal testing annotation!\n",
             {"parseTargetConfigArguments", "generateTargetConfiguration(false)"}},
        Road{"kivra_done",
             {"-gentargetconfigkivra", "-cfg", "t.xml"},
             {},
             0,
             "\nGeneration of target configuration finished successfully.\n",
             "",
             {"parseTargetConfigArguments", "generateTargetConfiguration(true)"}},
        Road{"kivra_fails",
             {"-gentargetconfigkivra", "-cfg", "t.xml"},
             {{"generateTargetConfiguration(true)", -1}},
             1,
             "",
             "\nError when reading settings file for generating target configuration information "
             "for "
             "Zelvane Kivra!\n",
             {"parseTargetConfigArguments", "generateTargetConfiguration(true)"}},
        Road{"targetconfig_bad_arguments",
             {"-gentargetconfig"},
             {{"parseTargetConfigArguments", -1}},
             1,
             "",
             kParseError,
             {"parseTargetConfigArguments"}}),
    [](const testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });
