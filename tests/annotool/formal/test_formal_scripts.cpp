// zftci's argument file and call script, byte for byte: the option lines of the entry's values,
// the Cygwin PATH line, and paths with blanks, "%" and characters the shell must not read.
#include "support_formal.h"

#include "CompileSettings.h"
#include "FormalTestingContext.h"
#include "FormalTestingRun.h"
#include "ModeEntryPoints.h"
#include "FileUtil.h"
#include "FrontEndOptions.h"
#include "RunSettings.h"
#include "test_files.h"
#include "test_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using testing_formal::parseZftLine;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

const std::string kProgram = "/opt/zft 100%/bin/annotool";

// The texts as the run builds them, from the values of the run.
std::string zftciArgumentText()
{
    return buildZftciArgumentText(currentZftciArgumentValues());
}

std::string zftciCallScript()
{
    return buildToolCallScript(currentZftciCallScriptValues());
}

// A -zft run in a base folder holding a blank and "%", with a GNU environment of known lists.
class FormalScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base_ = top_.path() + "/base 100%";
        ASSERT_EQ(0, mkdir(base_.c_str(), 0755));
        writeFile(base_ + "/c.xml", "<ZTF/>");
        source_ = base_ + "/src/a.c";
        ASSERT_EQ(0, parseZftLine(kProgram, base_, {"-cfg", "c.xml", "-fct", "f.xml", source_}));
        FormalTestingContext& context = formalTestingContext();
        context.structName = context.instrumentationMode = context.modelName = "";
        context.workFolder = base_ + "/tmp/u1";
        setTargetConfigFile(context.workFolder + "/targetconfig.xml");
        setCompilerKind(COMPILER_GNU);
        setCompileEnvironment(ENVIRONMENT_LINUX);
        setPredefinedMacroFile("");
        for (StringList* list :
             {&getSystemIncludePaths(), &getPreIncludeFiles(), &getIncludePaths(), &getDefines(),
              &getUndefines(), &getParserOptions()}) {
            list->clear();
        }
        addSystemIncludePath("/usr/include");
        getIncludePaths().push_back(base_);
        addDefine("MODE=2");
        addDefine("__declspec(x)= ");
        getUndefines().push_back("NDEBUG");
    }

    TempDir top_;
    std::string base_;
    std::string source_;
};

struct ArgumentCase
{
    const char* name;
    SourceLanguage language;
    std::string structName, mode, model;
    std::string tail; // the lines after --config_xml's value; {S} stands for the source
};

TEST_F(FormalScripts, ArgumentFileText)
{
    const std::string head = "--display_error_number\n--diag_suppress\n161\n"
                             "--sys_include\n/usr/include\n-I\n" +
                             base_ + "\n-D\nMODE=2\n-D\n__declspec(x)= \n-U\nNDEBUG\n" +
                             "--input_xml\n" + base_ + "/f.xml\n--config_xml\n" + base_ +
                             "/tmp/u1/targetconfig.xml\n";
    const std::vector<ArgumentCase> cases = {
        {"C entry without optional values", LANGUAGE_C, "", "", "", "-o\n{S}.anno.c\n{S}\n"},
        {"C entry with every value", LANGUAGE_C, "RIC", "mcdc", "Ctrl",
         "--ric_struct_name\nRIC\n--mcdc\n--model_name\nCtrl\n-o\n{S}.anno.c\n{S}\n"},
        {"a mode is one line without value", LANGUAGE_C, "", "m", "", "--m\n-o\n{S}.anno.c\n{S}\n"},
        {"C++ entry", LANGUAGE_CPP, "", "", "Model 100%",
         "--model_name\nModel 100%\n-o\n{S}.anno.cpp\n{S}\n"},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        FormalTestingContext& context = formalTestingContext();
        context.structName = c.structName;
        context.instrumentationMode = c.mode;
        context.modelName = c.model;
        setSourceLanguage(c.language);
        EXPECT_EQ(head + testsupport::replaceAll(c.tail, "{S}", source_), zftciArgumentText());
    }
}

TEST_F(FormalScripts, CallScriptText)
{
    const std::string work = base_ + "/tmp/u1";
    const std::string toolLine = "\"/opt/zft 100%/bin/zftci\" --options_file \"" + work +
                                 "/zftci_options.txt\" 1> \"" + work + "/out_zftci.txt\" 2>&1\n";
    const std::string cd = "cd \"" + base_ + "\"\n";
    EXPECT_EQ("#!/bin/sh\n" + cd + toolLine, zftciCallScript());

    // Cygwin: the PATH line stands second, an empty line when none was built.
    setCompileEnvironment(ENVIRONMENT_CYGWIN);
    compileSettings().cygwinPathLine.clear();
    EXPECT_EQ("#!/bin/sh\n\n" + cd + toolLine, zftciCallScript());
    ASSERT_EQ(1, buildCygwinPathLine("C:\\cygwin 100%\\bin"));
    EXPECT_EQ("#!/bin/sh\nPATH=C:\\cygwin 100%\\bin;%PATH%\n" + cd + toolLine, zftciCallScript());

    // Quote characters, "$" and backquotes in a folder stay part of one word.
    setCompileEnvironment(ENVIRONMENT_MINGW);
    formalTestingContext().workFolder = "/w/a \"q\" $(x) `y` \\z";
    const std::string quoted = "/w/a \\\"q\\\" \\$(x) \\`y\\` \\z";
    EXPECT_EQ("#!/bin/sh\n" + cd + "\"/opt/zft 100%/bin/zftci\" --options_file \"" + quoted +
                  "/zftci_options.txt\" 1> \"" + quoted + "/out_zftci.txt\" 2>&1\n",
              zftciCallScript());
}

// zftci reads each line of its argument file as one value, without a shell: blanks, quotes, "$"
// and backquotes stay as they are, and an optional value that is empty leaves its option out.
TEST(FormalScriptValues, ArgumentTextHoldsEveryValueAsItsLine)
{
    const char* const odd[] = {"my  file 100%", "a \"q\" b", "$HOME $(x)", "`y`", "it's \\z"};
    for (const char* value : odd) {
        SCOPED_TRACE(value);
        const std::string v = value;
        ZftciArgumentValues values;
        values.frontEndOptionLines = "-I\n" + v + "\n";
        values.functionListPath = "/f/" + v + ".xml";
        values.targetConfigFile = "/t/" + v + ".xml";
        values.structName = "S" + v;
        values.instrumentationMode = "m" + v;
        values.modelName = "M" + v;
        values.instrumentedFile = "/s/" + v + ".c.anno.c";
        values.sourceFile = "/s/" + v + ".c";
        EXPECT_EQ("-I\n" + v + "\n--input_xml\n/f/" + v + ".xml\n--config_xml\n/t/" + v +
                      ".xml\n--ric_struct_name\nS" + v + "\n--m" + v + "\n--model_name\nM" + v +
                      "\n-o\n/s/" + v + ".c.anno.c\n/s/" + v + ".c\n",
                  buildZftciArgumentText(values));
        values.structName = values.instrumentationMode = values.modelName = "";
        EXPECT_EQ("-I\n" + v + "\n--input_xml\n/f/" + v + ".xml\n--config_xml\n/t/" + v +
                      ".xml\n-o\n/s/" + v + ".c.anno.c\n/s/" + v + ".c\n",
                  buildZftciArgumentText(values));
    }
}

// A disk that fills while the instrumented copy is put in place leaves the source as it was and
// no temporary file beside it.
TEST_F(FormalScripts, FullDiskWhileReplacingKeepsTheSource)
{
    const std::string tools = top_.path() + "/tools";
    const std::string big = top_.path() + "/big.c";
    ASSERT_EQ(0, mkdir(tools.c_str(), 0755));
    ASSERT_EQ(0, mkdir((base_ + "/src").c_str(), 0755));
    writeFile(big, std::string(64 * 1024, ' ') + "\n");
    // A hard link writes no data, so only annotool's own copy meets the file size limit.
    writeFile(tools + "/zftci",
              "#!/bin/sh\nout=$(sed -n '/^-o$/{n;p;q;}' \"$2\")\nln '" + big + "' \"$out\"\n",
              true);
    ASSERT_EQ(
        0, parseZftLine(tools + "/annotool", base_, {"-cfg", "c.xml", "-fct", "f.xml", source_}));
    writeFile(source_, "original\n");
    setSourceLanguage(LANGUAGE_C);
    std::string work = formalTestingContext().workFolder;
    ASSERT_EQ(1, createDirectories(work));

    std::string errors;
    EXPECT_EQ(-3,
              testsupport::runWithFileSizeLimit(runFormalTestingInstrumenter, 16 * 1024, errors));
    EXPECT_NE(std::string::npos, errors.find("Failed to write file " + source_ + "\n")) << errors;
    EXPECT_NE(std::string::npos, errors.find("Failed to copy annotated code file " + source_ +
                                             ".anno.c for build of test application\n"))
        << errors;
    EXPECT_EQ("original\n", testsupport::readFile(source_));
    std::vector<std::string> names;
    DIR* folder = opendir((base_ + "/src").c_str());
    ASSERT_NE(nullptr, folder);
    while (dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.') {
            names.push_back(entry->d_name);
        }
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"a.c", "a.c.anno.c"}), names);
}

} // namespace
