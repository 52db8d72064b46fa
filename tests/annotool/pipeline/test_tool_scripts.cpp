// The call scripts of the front-end tools and of goalgen, byte for byte, with values that the
// shell must keep as one word; the argument files; a tool that fails.
#include "support_pipeline.h"

#include "AnnotationContext.h"
#include "CodeCoverageSettings.h"
#include "CompileSettings.h"
#include "FileUtil.h"
#include "FrontEndOptions.h"
#include "ModeEntryPoints.h"
#include "RunSettings.h"
#include "ToolScripts.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace testing_pipeline;

namespace {

// Filled through the pointer given to addInProcessRun below; the tests use g_temp as the folder
// that receives argument, call and output files such as out4_smp.txt and out6_gd.txt.
std::string g_base;
std::string g_temp;

// The program path holds a blank, so every expected script below quotes the tool path, as in
// "/opt/goal cov/bin/srcscan"; g_run exists only so that the registration happens while statics
// are initialised.
const bool g_run = addInProcessRun("/opt/goal cov/bin/annotool", "unit.c", &g_base, &g_temp);

// Holds the characters the shell still reads inside double quotes, plus a backslash before a plain
// letter and a percent sign.
const std::string kOddFolder = "/w/a \"q\" $(x) `y` \\z 100%";
// The expected quoted form: a backslash goes before each ", $ and `, as in "q" becoming \"q\",
// while \z and 100% stay as written because the shell leaves them alone inside double quotes.
const std::string kOddFolderQuoted = "/w/a \\\"q\\\" \\$(x) \\`y\\` \\z 100%";

// The scripts as the runs build them, from the values of the run.
std::string toolCallScript(const std::string& tool, const std::string& argumentFile,
                           const std::string& outputFile)
{
    // Takes the values from the current run settings, so the text compared is the text a run would
    // write.
    return buildToolCallScript(currentToolCallScriptValues(tool, argumentFile, outputFile));
}

std::string goalDefinitionScript()
{
    // Like toolCallScript, this builds from the current context and settings, so each change a
    // test makes shows up in the next call.
    return buildGoalDefinitionScript(currentGoalDefinitionScriptValues());
}

TEST(ToolScripts, CallScriptText)
{
    // The folder is used both for the cd line and inside the argument file path, so both must come
    // out escaped the same way.
    setScriptWorkingDirectory(kOddFolder);
    setCompileEnvironment(ENVIRONMENT_LINUX);
    EXPECT_EQ("#!/bin/sh\n"
              "cd \"" +
                  kOddFolderQuoted +
                  "\"\n"
                  "\"/opt/goal cov/bin/srcscan\" --options_file \"" +
                  kOddFolderQuoted + "/args1_srcscan.txt\" 1> \"/d/out1_ssc.txt\" 2>&1\n",
              toolCallScript("srcscan", kOddFolder + "/args1_srcscan.txt", "/d/out1_ssc.txt"));

    // Under Cygwin with no path line built yet, an empty line stands between "#!/bin/sh" and the
    // cd line.
    setScriptWorkingDirectory("/b");
    setCompileEnvironment(ENVIRONMENT_CYGWIN);
    EXPECT_EQ("#!/bin/sh\n\ncd \"/b\"\n\"/opt/goal cov/bin/srcmap\" --options_file \"/d/a\" 1> "
              "\"/d/o\" 2>&1\n",
              toolCallScript("srcmap", "/d/a", "/d/o"));
    // Once a path line has been built, its text fills that empty line, as the next expectation
    // shows.
    ASSERT_EQ(1, buildCygwinPathLine("C:\\cygwin\\bin"));
    EXPECT_EQ(
        "#!/bin/sh\n" + getCygwinPathLine() +
            "\ncd \"/b\"\n\"/opt/goal cov/bin/srcmap\" --options_file \"/d/a\" 1> \"/d/o\" 2>&1\n",
        toolCallScript("srcmap", "/d/a", "/d/o"));
    // Puts the environment back to Linux so later tests in this process do not build Cygwin
    // scripts.
    setCompileEnvironment(ENVIRONMENT_LINUX);
}

TEST(ToolScripts, GoalDefinitionScriptText)
{
    AnnotationContext& context = annotationContext();
    context.annoInfoPath = "/d/u/AnnoInfo.xml";
    context.modelAnalysisPath = "/d/ModelAnalysis.xml";
    context.annotatedCodePath = "/d/u/AnnotatedCode.int.c";
    context.firstGoalNumber = "250";
    context.evaluationFunctionName = "u_eval";
    context.gdInfoPath = "/d/GDInfo.txt";
    context.anaDbDescPath = "/d/u/AnaDBDesc.xml";
    setGoalDumpFunction("zoc_goal_dumptofile");
    // The source path sits in the odd folder, so the last argument of the goalgen call must appear
    // escaped.
    setSourceFilePath(kOddFolder + "/u.c");
    setVxWorks653(false);
    // Plain identifiers and the goal number go in unquoted, while the file paths and
    // "coverage.txt" are quoted; output and errors go to out6_gd.txt in the temp folder.
    const std::string tail =
        " u_eval zoc_goal_dumptofile \"coverage.txt\" \"/d/GDInfo.txt\" \"/d/u/AnaDBDesc.xml\" \"" +
        kOddFolderQuoted + "/u.c\" 1> \"" + g_temp + "/out6_gd.txt\" 2>&1\n";
    EXPECT_EQ(
        "#!/bin/sh\n\"/opt/goal cov/bin/goalgen\" \"/d/u/AnnoInfo.xml\" \"/d/ModelAnalysis.xml\" "
        "\"/d/u/AnnotatedCode.int.c\" 250" +
            tail,
        goalDefinitionScript());

    // A goal number text carrying more than a number reaches the shell as that number.
    context.firstGoalNumber = "7;touch x";
    // Only the leading number of "7;touch x" is kept, so the text after it never reaches the
    // script.
    EXPECT_NE(std::string::npos,
              goalDefinitionScript().find("\"/d/u/AnnotatedCode.int.c\" 7 u_eval "));

    // Function names from the settings file that are no C identifiers stay one word each.
    context.firstGoalNumber = "250";
    context.evaluationFunctionName = "u_eval;touch x";
    setGoalDumpFunction("$(d) `e`");
    // A name that is not a C identifier is quoted, with $ and ` escaped as in the folder name.
    EXPECT_NE(std::string::npos,
              goalDefinitionScript().find(
                  " 250 \"u_eval;touch x\" \"\\$(d) \\`e\\`\" \"coverage.txt\" "));
    // An empty dump function still gives an empty quoted word, so the arguments after it keep
    // their places.
    setGoalDumpFunction("");
    EXPECT_NE(std::string::npos,
              goalDefinitionScript().find(" 250 \"u_eval;touch x\" \"\" \"coverage.txt\" "));
    context.evaluationFunctionName = "u_eval";
    setGoalDumpFunction("zoc_goal_dumptofile");

    // On VxWorks 653, the target data folder \t\data is written with forward slashes and
    // "coverage.txt" is added, giving "/t/data/coverage.txt".
    setVxWorks653(true);
    setVxWorks653TargetDataDir("\\t\\data");
    EXPECT_NE(std::string::npos,
              goalDefinitionScript().find(" zoc_goal_dumptofile \"/t/data/coverage.txt\" "));
    // Puts the flag back so later tests build scripts without the VxWorks 653 data folder.
    setVxWorks653(false);
}

// Values from outside that the shell would read: each must reach the program as the one
// argument it is, and nothing in it may run.
struct OddValueCase
{
    const char* name;
    const char* value;
};

// Each value becomes part of a folder and file names; any "touch ran" that the shell executed
// would leave a file named ran, which the tests look for afterwards.
const OddValueCase kOddValues[] = {
    {"blanks", "my  folder 100%"},
    {"double quotes", "a \"q\" b"},
    {"dollar", "$HOME $(touch ran) ${x}"},
    {"backquotes", "`touch ran`"},
    {"single quote and semicolon", "it's;touch ran"},
    {"backslashes", "\\$x \\` \\\" end\\"},
};

// A program that prints its folder and then each argument on a line of its own.
void writeArgumentPrinter(const std::string& path)
{
    // The first output line is the working folder, which shows where the script's cd went; printf
    // with %s prints each argument exactly as received.
    writeFile(path, "#!/bin/sh\npwd\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n", true);
}

// Ends every line with a newline, matching the printer's output; an empty list gives an empty
// string.
std::string linesOf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST(ToolScripts, CallScriptKeepsEveryValueOneWord)
{
    for (const OddValueCase& c : kOddValues) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir top;
        // The folder is named by the odd value itself, so the cd line has to carry it intact.
        const std::string folder = top / c.value;
        ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
        // The program folder is a path, made "/"-separated; only the values are odd.
        const std::string programs = top / "bin";
        ASSERT_EQ(0, mkdir(programs.c_str(), 0755));
        writeArgumentPrinter(programs + "/srcscan");
        ToolCallScriptValues values;
        values.environment = ENVIRONMENT_LINUX;
        values.workingFolder = folder;
        values.programFolder = programs;
        values.toolName = "srcscan";
        // The argument and output files add a blank to the odd value, so each path must stay one
        // word through quoting.
        values.argumentFile = folder + "/args " + c.value;
        values.outputFile = folder + "/out " + c.value;
        const std::string script = top / "call.sh";
        writeFile(script, buildToolCallScript(values));
        // On failure the script text is printed to show how the value was quoted.
        ASSERT_EQ(0, runScript(script)) << readFile(script);
        // The output appears at values.outputFile only if the redirection target stayed one word,
        // and the argument file is printed as a single line only if it reached the program as one
        // argument.
        EXPECT_EQ(linesOf({folder, "--options_file", values.argumentFile}),
                  readFile(values.outputFile));
        // The call script changes into the folder first, so a command substitution that ran would
        // have created ran there.
        EXPECT_FALSE(std::filesystem::exists(folder + "/ran"));
    }
}

TEST(ToolScripts, GoalDefinitionScriptKeepsEveryValueOneWord)
{
    for (const OddValueCase& c : kOddValues) {
        for (const bool vxWorks653 : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (vxWorks653 ? ", VxWorks 653" : ""));
            const testsupport::TempDir top;
            const std::string folder = top / c.value;
            ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
            const std::string programs = top / "bin";
            ASSERT_EQ(0, mkdir(programs.c_str(), 0755));
            writeArgumentPrinter(programs + "/goalgen");
            const std::string v = c.value;
            GoalDefinitionScriptValues values;
            values.programFolder = programs;
            values.annoInfoPath = folder + "/AnnoInfo " + v;
            // Relative paths and names with blanks check that goalgen arguments other than file
            // paths are quoted too.
            values.modelAnalysisPath = "ModelAnalysis " + v;
            values.annotatedCodePath = "AnnotatedCode " + v;
            values.firstGoalNumber = "250";
            values.evaluationFunctionName = "eval " + v;
            values.goalDumpFunction = "dump " + v;
            values.vxWorks653 = vxWorks653;
            values.vxWorks653TargetDataDir = "/data/" + v;
            values.gdInfoPath = "GDInfo " + v;
            values.anaDbDescPath = "AnaDBDesc " + v;
            values.sourceFilePath = "S " + v;
            // The temp folder decides where out6_gd.txt is written, which is where the output is
            // read from below.
            values.tempFolder = folder;
            const std::string script = top / "call6_goaldef.sh";
            writeFile(script, buildGoalDefinitionScript(values));
            ASSERT_EQ(0, runScript(script)) << readFile(script);
            // The dump file argument is the normalized data-folder path plus coverage.txt on
            // VxWorks 653, and the bare "coverage.txt" otherwise.
            const std::string dump =
                vxWorks653 ? normalizePath("/data/" + v + "/coverage.txt") : "coverage.txt";
            // The first printed line is the test's own working folder, because the goalgen script
            // has no cd line.
            EXPECT_EQ(linesOf({std::filesystem::current_path().string(), values.annoInfoPath,
                               values.modelAnalysisPath, values.annotatedCodePath, "250",
                               values.evaluationFunctionName, values.goalDumpFunction, dump,
                               values.gdInfoPath, values.anaDbDescPath, values.sourceFilePath}),
                      readFile(folder + "/out6_gd.txt"));
            // With no cd line, a touch that ran would create ran in the test's working folder.
            EXPECT_FALSE(std::filesystem::exists("ran"));
        }
    }
}

TEST(ToolScripts, ArgumentFilesAndFailingTool)
{
    AnnotationContext& context = annotationContext();
    const std::string w = g_temp + "/u1";
    std::filesystem::create_directories(w);
    context.workFolder = w;
    context.unitId = "u1";
    // Derives the per-unit file paths from workFolder and unitId; the argument tail below shows
    // paths such as u1/Mapping.xml and the observer prefix u1_.
    setWorkFilePaths();
    setTargetConfigFile(g_temp + "/targetconfig.xml");
    setScriptWorkingDirectory(g_base);
    // Filled beforehand so that the empty content checked after runSrcmap shows the file was
    // rewritten.
    writeFile(context.tlFunctionsPath, "stale\n");
    // The last unit's longer files are replaced whole.
    const std::string stale(5000, 's');
    writeFile(g_temp + "/args4_srcmap.txt", stale);
    writeFile(g_temp + "/call4_srcmap.sh", stale);
    writeFile(g_temp + "/out4_smp.txt", stale);

    // The program folder holds no tools, so the shell cannot find srcmap: the tool failed.
    ::testing::internal::CaptureStderr();
    // -2 marks a tool that ran and failed, as opposed to the -1 returned below when a file cannot
    // be written.
    EXPECT_EQ(-2, runSrcmap());
    EXPECT_EQ("\nFound errors when annotating source code. Please check code errors in file " +
                  g_temp + "/out4_smp.txt\n",
              ::testing::internal::GetCapturedStderr());
    EXPECT_EQ("", readFile(context.tlFunctionsPath));
    // The argument file holds one option or value per line; only its tail is compared.
    const std::string expectedTail =
        "--input_xml\n" + w + "/CodeGeneration.xml\n--config_xml\n" + g_temp +
        "/targetconfig.xml\n--mapping_xml\n" + w + "/Mapping.xml\n--tl_functions\n" + g_temp +
        "/tl_functions.txt\n--observer_prefix\nu1_\n--srcmap_output\n" + w +
        "/AnnotatedCode.int.c\n--output_xml\n" + w + "/AnnoInfo.xml\n--not_instrumented\n" + w +
        "/NotInstrumentedInfo.xml\n--srcweave_xml\n" + w + "/CodeBuild.xml\n--comment_xml\n" + w +
        "/Comments.xml\n--report_c\n" + g_temp + "\n" + w + "/__srcweave_1\n";
    const std::string arguments = readFile(g_temp + "/args4_srcmap.txt");
    // Ensures the file is long enough before substr takes its last expectedTail.size() characters.
    ASSERT_GE(arguments.size(), expectedTail.size());
    EXPECT_EQ(expectedTail, arguments.substr(arguments.size() - expectedTail.size()));
    // The script written to disk must match the text built from the same values byte for byte.
    EXPECT_EQ(toolCallScript("srcmap", g_temp + "/args4_srcmap.txt", g_temp + "/out4_smp.txt"),
              readFile(g_temp + "/call4_srcmap.sh"));
    // Checks only the first 100 stale characters, enough to show the old content is gone.
    EXPECT_EQ(std::string::npos, readFile(g_temp + "/out4_smp.txt").find(stale.substr(0, 100)));

    ::testing::internal::CaptureStderr();
    // The captured error text is discarded; only srcweave's argument file is checked.
    EXPECT_EQ(-2, runSrcweave());
    ::testing::internal::GetCapturedStderr();
    const std::string weaveTail =
        "--input_xml\n" + w + "/CodeGeneration.xml\n--config_xml\n" + g_temp +
        "/targetconfig.xml\n--srcscan_output\n" + w + "/SrcscanOut.xml\n--output_xml\n" + w +
        "/CodeBuild.xml\n--comment_xml\n" + w + "/Comments.xml\n--output_dir\n" + w + "\n";
    const std::string weave = readFile(g_temp + "/args2_srcweave.txt");
    ASSERT_GE(weave.size(), weaveTail.size());
    EXPECT_EQ(weaveTail, weave.substr(weave.size() - weaveTail.size()));

    // A temp folder that cannot be written stops the step before anything runs.
    context.tlFunctionsPath = g_temp + "/missing/tl_functions.txt";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-1, runSrcmap());
    EXPECT_EQ("Failed to write file " + g_temp + "/missing/tl_functions.txt\n",
              ::testing::internal::GetCapturedStderr());
}

// An argument file cut short by a full disk stops the step: the tool must not run on half its
// options.
TEST(ToolScripts, ArgumentFileCutShortIsAFailure)
{
    AnnotationContext& context = annotationContext();
    context.codeGenerationPath = g_temp + "/CodeGeneration.xml";
    context.srcscanOutputPath = g_temp + "/SrcscanOut.xml";
    setTargetConfigFile(g_temp + "/targetconfig.xml");
    std::filesystem::create_directories(g_temp);
    std::string errors;
    // With a 10-byte file size limit the argument file cannot be written in full, and the step
    // reports it instead of running srcscan.
    EXPECT_EQ(-1, runWithFileSizeLimit(runSrcscan, 10, errors));
    EXPECT_EQ("Failed to write file " + g_temp + "/args1_srcscan.txt\n", errors);
}

// A goalgen call script cut short by a full disk would run as a bare "#!/bin/sh" and succeed.
TEST(ToolScripts, GoalDefinitionScriptCutShortIsAFailure)
{
    std::filesystem::create_directories(g_temp);
    std::string errors;
    // The same limit applies to the goalgen call script; a truncated script counts as a write
    // failure.
    EXPECT_EQ(-1, runWithFileSizeLimit(runGoalDefinition, 10, errors));
    EXPECT_EQ("Failed to write file " + g_temp + "/call6_goaldef.sh\n", errors);
}

} // namespace
