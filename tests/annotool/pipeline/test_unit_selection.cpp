// The file-list entry of the source file: matching by location, unit id, work folder, evaluation
// function, language and second file, on a table of settings documents.
#include "support_pipeline.h"

#include "AnnotationContext.h"
#include "CompileSettings.h"
#include "RunSettings.h"
#include "UnitSelection.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace testing_pipeline;

namespace {

std::string g_base;

// The cases write their source files and the link folder below g_base, which is filled by this
// registration.
const bool g_run = addInProcessRun("/opt/goalcov/bin/annotool", "unit.c", &g_base);

struct SelectionCase
{
    const char* name;
    const char* source;   // path below B
    const char* fileList; // children of the root; {B} is the base folder
    // 1 when the entry is selected, 0 when none is selected, -1 for an error; with -1, fields set
    // before the error stay set.
    int result;
    // For example, Foo.cpp with id 3 gives Foo_cpp3, and Foo with id 1.2 gives Foo1_2, because
    // only the first dot is replaced; with no id, the evaluation function up to its underscore is
    // used (Foo_evaluate gives Foo).
    const char* unitId;
    const char* evaluationFunction;
    // 'C' and 'c' give LANGUAGE_C, 'C++' and 'cpp' give LANGUAGE_CPP, and an unlisted name such as
    // 'C99' gives LANGUAGE_NONE.
    SourceLanguage language;
    const char* secondFile;
};

// Matching accepts backslash separators and a symbolic link to the source folder; annotate='no' or
// a missing annotate selects nothing; when two entries match, the later one replaces the
// evaluation function and language, while the unit id a_c1 from the first entry stays.
const SelectionCase kCases[] = {
    {"IdAppendedToFileName", "src/Foo.cpp",
     "<FileList><File absolute_path='{B}/src/Foo.cpp' annotate='yes' id='3' "
     "tu_eval_function='Foo_eval' "
     "language='C++'/></FileList>",
     1, "Foo_cpp3", "Foo_eval", LANGUAGE_CPP, ""},
    {"OnlyFirstDotReplaced", "src/Foo.cpp",
     "<FileList><File absolute_path='{B}/src/Foo.cpp' annotate='yes' id='3.1' tu_eval_function='e' "
     "language='cpp'/></FileList>",
     1, "Foo_cpp3.1", "e", LANGUAGE_CPP, ""},
    {"DotInIdOfNameWithoutDot", "src/Foo",
     "<FileList><File absolute_path='{B}/src/Foo' annotate='yes' id='1.2' tu_eval_function='e' "
     "language='c'/></FileList>",
     1, "Foo1_2", "e", LANGUAGE_C, ""},
    {"IdFromEvaluationFunction", "src/a.c",
     "<FileList><File absolute_path='{B}/src/a.c' annotate='yes' tu_eval_function='Foo_evaluate' "
     "language='C'/></FileList>",
     1, "Foo", "Foo_evaluate", LANGUAGE_C, ""},
    {"EvaluationFunctionWithoutUnderscore", "src/a.c",
     "<FileList><File absolute_path='{B}/src/a.c' annotate='yes' tu_eval_function='Evaluate' "
     "language='C'/></FileList>",
     1, "Evaluate", "Evaluate", LANGUAGE_C, ""},
    {"EmptyRelativePath", "a.c",
     "<FileList><File relative_path='' tu_name='a.c' translation_unit='yes' annotate='yes' "
     "tu_eval_function='u_e' "
     "language='C'/></FileList>",
     1, "u", "u_e", LANGUAGE_C, ""},
    {"RelativePathEndingInSlash", "src/a.c",
     "<FileList><File relative_path='src/' tu_name='a.c' translation_unit='yes' annotate='yes' "
     "tu_eval_function='u_e' "
     "language='C'/></FileList>",
     1, "u", "u_e", LANGUAGE_C, ""},
    {"AbsolutePathWinsOverTuName", "src/a.c",
     "<FileList><File absolute_path='{B}\\src\\a.c' tu_name='other.c' annotate='yes' "
     "tu_eval_function='u_e' "
     "language='C'/></FileList>",
     1, "u", "u_e", LANGUAGE_C, ""},
    {"SymbolicLinkMatches", "src/a.c",
     "<FileList><File absolute_path='{B}/link/a.c' annotate='yes' tu_eval_function='u_e' "
     "language='C'/></FileList>",
     1, "u", "u_e", LANGUAGE_C, ""},
    {"SecondFileAloneIsNotAnnotated", "src/a.c",
     "<FileList><File relative_path='src' tu_name='a.c' translation_unit='no' name='a.h' "
     "annotate='yes' "
     "tu_eval_function='u_e'/></FileList>",
     0, "", "", LANGUAGE_NONE, "a.h"},
    {"SecondFileBeforeUnit", "src/a.c",
     "<FileList><File relative_path='src' tu_name='a.c' name='a.h' annotate='yes'/>"
     "<File absolute_path='{B}/src/a.c' annotate='yes' tu_eval_function='u_e' "
     "language='C'/></FileList>",
     1, "u", "u_e", LANGUAGE_C, "a.h"},
    {"SecondFileAfterUnit", "src/a.c",
     "<FileList><File absolute_path='{B}/src/a.c' annotate='yes' tu_eval_function='u_e' "
     "language='C'/>"
     "<File relative_path='src' tu_name='a.c' translation_unit='no' name='a.h' "
     "annotate='yes'/></FileList>",
     1, "u", "u_e", LANGUAGE_C, "a.h"},
    {"NotMarkedForAnnotation", "src/a.c",
     "<FileList><File absolute_path='{B}/src/a.c' annotate='no' tu_eval_function='u_e' "
     "language='C'/>"
     "<File absolute_path='{B}/src/a.c' tu_eval_function='u_e' language='C'/></FileList>",
     0, "", "", LANGUAGE_NONE, ""},
    {"UnlistedLanguageSetsNone", "src/a.c",
     "<FileList><File absolute_path='{B}/src/a.c' annotate='yes' tu_eval_function='u_e' "
     "language='C99'/></FileList>",
     1, "u", "u_e", LANGUAGE_NONE, ""},
    {"EntryWithoutPathAfterUnit", "src/a.c",
     "<FileList><File absolute_path='{B}/src/a.c' annotate='yes' tu_eval_function='u_e' "
     "language='C'/>"
     "<File annotate='yes'/></FileList>",
     -1, "u", "u_e", LANGUAGE_C, ""},
    {"LaterFileListNotVisited", "src/a.c",
     "<FileList><File absolute_path='{B}/src/a.c' annotate='yes' tu_eval_function='u_e' "
     "language='C'/></FileList>"
     "<FileList><File annotate='yes'/></FileList>",
     1, "u", "u_e", LANGUAGE_C, ""},
    {"SecondFileListSearched", "src/a.c",
     "<FileList><File absolute_path='{B}/src/other.c' annotate='yes' "
     "tu_eval_function='o_e'/></FileList>"
     "<FileList><File absolute_path='{B}/src/a.c' annotate='yes' tu_eval_function='u_e' "
     "language='C'/></FileList>",
     1, "u", "u_e", LANGUAGE_C, ""},
    {"LaterEntriesReplaceEarlier", "src/a.c",
     "<FileList><File absolute_path='{B}/src/a.c' annotate='yes' id='1' tu_eval_function='first_e' "
     "language='C'/>"
     "<File absolute_path='{B}/src/a.c' annotate='yes' tu_eval_function='second_e' "
     "language='C++'/></FileList>",
     1, "a_c1", "second_e", LANGUAGE_CPP, ""},
    {"EmptyEvaluationFunction", "src/a.c",
     "<FileList><File absolute_path='{B}/src/a.c' annotate='yes' tu_eval_function='' "
     "language='C'/></FileList>",
     -1, "", "", LANGUAGE_NONE, ""},
};

class UnitSelection : public ::testing::TestWithParam<SelectionCase>
{
};

TEST_P(UnitSelection, Entry)
{
    const SelectionCase& c = GetParam();
    std::filesystem::create_directories(g_base + "/src");
    // create_directory_symlink throws if the link already exists, so the link from the previous
    // case is removed first.
    std::filesystem::remove(g_base + "/link");
    std::filesystem::create_directory_symlink(g_base + "/src", g_base + "/link");
    const std::string source = g_base + "/" + c.source;
    // The source file is created on disk so that the paths in the file list can be matched against
    // it.
    writeFile(source, "int x;\n");
    setSourceFilePath(source);
    // The file name is the part after the last slash, such as Foo.cpp.
    setSourceFileName(source.substr(source.rfind('/') + 1));
    // Resets the language so a case expecting LANGUAGE_NONE does not see the value left by an
    // earlier case.
    setSourceLanguage(LANGUAGE_NONE);
    AnnotationContext& context = annotationContext();
    context = AnnotationContext();
    context.settingsDocument.reset(parseXmlText(
        "<ODCodeAnnotation>" + replaceAll(c.fileList, "{B}", g_base) + "</ODCodeAnnotation>"));

    EXPECT_EQ(c.result, selectTranslationUnit());
    EXPECT_EQ(c.unitId, context.unitId);
    EXPECT_EQ(c.evaluationFunction, context.evaluationFunctionName);
    EXPECT_EQ(c.language, getSourceLanguage());
    EXPECT_EQ(c.secondFile, context.secondFileName);
    if (c.result == 1) {
        // A selected unit gets a work folder of base/tmp/<unit id>, and that folder must exist
        // afterwards.
        EXPECT_EQ(g_base + "/tmp/" + c.unitId, context.workFolder);
        EXPECT_TRUE(fileExists(context.workFolder));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnitSelection, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) {
                             // Each case's name becomes its test name, so a failure names the
                             // case.
                             return info.param.name;
                         });

} // namespace
