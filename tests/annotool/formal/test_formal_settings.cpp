// The -zft command line, the lookup of S in the settings' file list, the work folder and the
// evaluation of the Environment elements, in process.
#include "support_formal.h"

#include "CompileSettings.h"
#include "FormalTestingContext.h"
#include "FormalTestingFileList.h"
#include "FormalTestingSettings.h"
#include "ModeEntryPoints.h"
#include "RunSettings.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using testing_formal::parseZftLine;
using testsupport::replaceAll;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Returns the process's current folder, or an empty string when getcwd fails, for example when the
// path does not fit the 4096-byte buffer. Relative source words are resolved against this folder,
// so the expected paths below use {CWD}.
std::string workingFolder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// Each case is one parse of a -zft line. The temporary base folder and the current folder differ
// between runs, so the expected paths hold {B} and {CWD} and the loop fills them in before
// comparing.
struct ArgumentsCase
{
    const char* name;
    std::vector<std::string> pairs; // words 3 to 6
    std::string sourceWord;         // {B} stands for the base folder
    std::string settingsFile;       // relative to B, written before the parse
    std::string settingsPath;       // {B} and {CWD} replaced
    std::string functionListPath;
    std::string sourcePath;
    std::string sourceFolder;
    std::string sourceName;
};

TEST(FormalArguments, PairsAndSourceWord)
{
    // Example from the third case: an absolute -cfg value is appended after a slash, so
    // "/abs/cfg.xml" becomes "{B}//abs/cfg.xml". Backslashes turn into slashes, so "f\l.xml"
    // becomes "{B}/f/l.xml". An absolute source word keeps its own folder "/s" and is not joined
    // to {CWD}.
    const std::vector<ArgumentsCase> cases = {
        {"named pairs, relative source with a folder",
         {"-cfg", "my.xml", "-fct", "list.xml"},
         "src/a.c",
         "my.xml",
         "{B}/my.xml",
         "{B}/list.xml",
         "{CWD}/src/a.c",
         "{CWD}/src",
         "a.c"},
        {"other words take the default names",
         {"x", "y", "x", "y"},
         "a.c",
         "ZTFAnnotationCfg.xml",
         "{B}/ZTFAnnotationCfg.xml",
         "{B}/FctList.xml",
         "{B}/a.c",
         "{B}",
         "a.c"},
        {"an absolute -cfg value stays below B",
         {"-cfg", "/abs/cfg.xml", "-fct", "f\\l.xml"},
         "/s/a.c",
         "abs/cfg.xml",
         "{B}//abs/cfg.xml",
         "{B}/f/l.xml",
         "/s/a.c",
         "/s",
         "a.c"},
        {"a backslash makes the word a path",
         {"-cfg", "c.xml", "-fct", "f.xml"},
         "sub\\a.cpp",
         "c.xml",
         "{B}/c.xml",
         "{B}/f.xml",
         "{CWD}/sub/a.cpp",
         "{CWD}/sub",
         "a.cpp"},
        {"a relative path climbing up",
         {"-cfg", "c.xml", "-fct", "f.xml"},
         "../u/a.c",
         "c.xml",
         "{B}/c.xml",
         "{B}/f.xml",
         "{CWD}/../u/a.c",
         "{CWD}/../u",
         "a.c"},
    };
    for (const ArgumentsCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir base;
        // The folder only serves the third case, whose settings file lies at abs/cfg.xml; the
        // return value is ignored because the folder is unused by the other cases.
        mkdir((base / "abs").c_str(), 0755);
        // The settings file must exist before the parse, because the parse loads it into
        // settingsDocument, which the checks below expect to be non-null.
        writeFile(base / c.settingsFile, "<ZTF/>");
        std::vector<std::string> rest = c.pairs;
        // Only {B} is replaced here, and the source word is always the last word after the four
        // pair words.
        rest.push_back(replaceAll(c.sourceWord, "{B}", base.path()));
        // A return of 0 is success; a program path containing a blank must not disturb the parse.
        ASSERT_EQ(0, parseZftLine("/opt/goal cov/bin/annotool", base.path(), rest));
        const auto expand = [&](const std::string& text) {
            return replaceAll(replaceAll(text, "{B}", base.path()), "{CWD}", workingFolder());
        };
        const FormalTestingContext& context = formalTestingContext();
        EXPECT_EQ(expand(c.settingsPath), context.settingsPath);
        EXPECT_EQ(expand(c.functionListPath), context.functionListPath);
        EXPECT_NE(nullptr, context.settingsDocument.get());
        EXPECT_EQ(expand(c.sourcePath), getSourceFilePath());
        EXPECT_EQ(expand(c.sourceFolder), getSourceFolder());
        EXPECT_EQ(c.sourceName, getSourceFileName());
        EXPECT_EQ(base.path(), getScriptWorkingDirectory());
        // Freeing twice must do no harm, and afterwards the document pointer must be null.
        freeFormalTestingSettings();
        freeFormalTestingSettings();
        EXPECT_EQ(nullptr, context.settingsDocument.get());
    }
}

// The result field is what findSourceInFileList returns. In these cases 1 is a match, 0 is no
// match, and -1 is an entry without any path met before a match.
struct LookupCase
{
    const char* name;
    std::string entries; // the FileList content; {B} stands for the base folder
    int result;
    SourceLanguage language;
    std::string structName, mode, id, model;
};

TEST(FormalFileList, Lookup)
{
    // The "same file under another name" case matches, so paths are resolved, not compared as
    // text. Language values are taken whatever their case, with "C++" as another spelling. An
    // unknown language such as "x" still counts as a match but leaves LANGUAGE_NONE.
    const std::vector<LookupCase> cases = {
        {"absolute path, all values",
         "<File absolute_path='{B}/src/a.c' language='c' struct_name='S' "
         "instrumentation_mode='m' id='u1' model_name='Ctrl'/>",
         1, LANGUAGE_C, "S", "m", "u1", "Ctrl"},
        {"first match wins",
         "<File absolute_path='{B}/src/a.c' language='CPP' id='first'/>"
         "<File absolute_path='{B}/src/a.c' language='C' id='second'/>",
         1, LANGUAGE_CPP, "", "", "first", ""},
        {"struct_name of a C++ entry is ignored",
         "<File absolute_path='{B}/src/a.c' language='C++' struct_name='S'/>", 1, LANGUAGE_CPP, "",
         "", "", ""},
        {"same file under another name", "<File absolute_path='{B}/src/../src/a.c' language='C'/>",
         1, LANGUAGE_C, "", "", "", ""},
        {"relative path with a trailing separator",
         "<File relative_path='src/' tu_name='a.c' language='C'/>", 1, LANGUAGE_C, "", "", "", ""},
        {"relative path with backslashes",
         "<File relative_path='.\\src' tu_name='a.c' language='C'/>", 1, LANGUAGE_C, "", "", "",
         ""},
        {"relative path without tu_name never matches",
         "<File relative_path='src' language='C'/><File relative_path='src' tu_name='' "
         "language='C'/>",
         0, LANGUAGE_NONE, "", "", "", ""},
        {"an entry without a path before the match", "<File/><File absolute_path='{B}/src/a.c'/>",
         -1, LANGUAGE_NONE, "", "", "", ""},
        {"an entry without a path after the match is not looked at",
         "<File absolute_path='{B}/src/a.c' language='x'/><File/>", 1, LANGUAGE_NONE, "", "", "",
         ""},
        {"an empty absolute path never matches",
         "<File absolute_path='' relative_path='src' tu_name='a.c'/>", 0, LANGUAGE_NONE, "", "", "",
         ""},
        {"other element names are skipped",
         "<file absolute_path='{B}/src/a.c'/><File absolute_path='{B}/other.c'/>", 0, LANGUAGE_NONE,
         "", "", "", ""},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir base;
        mkdir((base / "src").c_str(), 0755);
        writeFile(base / "src/a.c", "int a;\n");
        writeFile(base / "ZTFAnnotationCfg.xml", "<ZTF><FileList>" +
                                                     replaceAll(c.entries, "{B}", base.path()) +
                                                     "</FileList></ZTF>");
        // The context and the source language are process-wide, so both are reset. That way the
        // empty values and LANGUAGE_NONE expected after a failed lookup can only come from this
        // case.
        formalTestingContext() = FormalTestingContext();
        setSourceLanguage(LANGUAGE_NONE);
        // None of the pair words is -cfg or -fct, so the default name ZTFAnnotationCfg.xml
        // applies, which is the file written just above.
        ASSERT_EQ(0,
                  parseZftLine("/t/annotool", base.path(), {"x", "y", "x", "y", base / "src/a.c"}));
        EXPECT_EQ(c.result, findSourceInFileList());
        const FormalTestingContext& context = formalTestingContext();
        EXPECT_EQ(c.language, getSourceLanguage());
        EXPECT_EQ(c.structName, context.structName);
        EXPECT_EQ(c.mode, context.instrumentationMode);
        EXPECT_EQ(c.id, context.entryId);
        EXPECT_EQ(c.model, context.modelName);
    }
}

// The first list's absolute path does not match. The FileList nested in Other does match by path,
// yet the expected id is "second", so that nested entry is not the one chosen.
TEST(FormalFileList, SeveralListsAreSearchedInOrder)
{
    TempDir base;
    writeFile(base / "a.c", "int a;\n");
    writeFile(base / "ZTFAnnotationCfg.xml",
              "<ZTF><FileList><File absolute_path='/elsewhere/a.c' id='x'/></FileList>"
              "<Other><FileList><File absolute_path='" +
                  base.path() +
                  "/a.c' id='nested'/></FileList></Other>"
                  "<FileList><File relative_path='' tu_name='a.c' id='second'/></FileList></ZTF>");
    formalTestingContext() = FormalTestingContext();
    // A bare file name with no separator is taken in the base folder, as in the second case of
    // PairsAndSourceWord.
    ASSERT_EQ(0, parseZftLine("/t/annotool", base.path(), {"x", "y", "x", "y", "a.c"}));
    EXPECT_EQ(1, findSourceInFileList());
    EXPECT_EQ("second", formalTestingContext().entryId);
}

// The work folder is B + "/tmp/" + entryId + modelName with nothing between the two, so "u1" and
// "Ctrl" give "tmp/u1Ctrl". When both are empty the result ends in "tmp/".
TEST(FormalWorkFolder, IdAndModelNameWithoutSeparator)
{
    TempDir base;
    writeFile(base / "ZTFAnnotationCfg.xml", "<ZTF/>");
    ASSERT_EQ(0, parseZftLine("/t/annotool", base.path(), {"x", "y", "x", "y", "a.c"}));
    FormalTestingContext& context = formalTestingContext();
    context.entryId = "u1";
    context.modelName = "Ctrl";
    EXPECT_EQ(1, prepareFormalTestingFolders());
    EXPECT_EQ(base.path() + "/tmp/u1Ctrl", context.workFolder);
    EXPECT_TRUE(testsupport::isFolder(context.workFolder));
    context.entryId = "";
    context.modelName = "";
    EXPECT_EQ(1, prepareFormalTestingFolders());
    EXPECT_EQ(base.path() + "/tmp/", context.workFolder);
}

// A later Environment element overrides kind and environment, not the compiler commands.
TEST(FormalEnvironment, LaterElementsOverride)
{
    TempDir base;
    writeFile(base / "a.cpp", "int a;\n");
    writeFile(base / "ZTFAnnotationCfg.xml",
              "<ZTF><Environment name='Cygwin' cppcompiler='c++'/><Environment name='Solaris'/>"
              "<Environment/><Environment name='Linux'/>"
              "<FileList><File relative_path='' tu_name='a.cpp' language='cpp'/></FileList></ZTF>");
    formalTestingContext() = FormalTestingContext();
    ASSERT_EQ(0, parseZftLine(std::string(GOALCOV_BIN_DIR) + "/annotool", base.path(),
                              {"x", "y", "x", "y", "a.cpp"}));
    // The elements are applied in order. The final name "Linux" sets GNU and the Linux
    // environment. The earlier cppcompiler value "c++" survives, because neither the element
    // without attributes nor any later element resets it.
    ASSERT_EQ(0, readFormalTestingSettings());
    EXPECT_EQ(COMPILER_GNU, getCompilerKind());
    EXPECT_EQ(ENVIRONMENT_LINUX, getCompileEnvironment());
    EXPECT_EQ("c++", getCppCompiler());
    // The empty id and model leave the work folder ending in "tmp/", so appending
    // "/targetconfig.xml" gives the double slash.
    EXPECT_EQ(base.path() + "/tmp//targetconfig.xml", getTargetConfigFile());
    EXPECT_TRUE(testsupport::fileExists(getTargetConfigFile()));
    // Reading the settings also leaves a .bak copy beside the source, holding its unchanged
    // content.
    EXPECT_EQ("int a;\n", testsupport::readFile(base / "a.cpp.bak"));
}

} // namespace
