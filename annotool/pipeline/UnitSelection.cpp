// Finds the file-list entry of the source file and fixes the unit id, work folder, evaluation
// function, language and second file of the translation unit.
#include "AnnotationContext.h"
#include "GlobalFileAppend.h"
#include "PipelineXml.h"
#include "UnitSelection.h"

#include "CompileSettings.h"
#include "ErrorPrint.h"
#include "FileUtil.h"
#include "ReportPaths.h"
#include "RunSettings.h"

using namespace pipeline;

namespace {

// The entry's location; false when the entry has neither path attribute. An empty location
// matches nothing.
bool entryLocation(xmlNodePtr file, std::string& location, bool& byRelativePath)
{
    // absolute_path wins over relative_path; a relative entry without tu_name still returns true,
    // with the empty location that the caller skips.
    std::string value;
    location.clear();
    byRelativePath = false;
    if (readAttribute(file, "absolute_path", value)) {
        location = normalizePath(value);
        return true;
    }
    if (!readAttribute(file, "relative_path", value)) {
        return false;
    }
    byRelativePath = true;
    const std::string unitName = attributeOrEmpty(file, "tu_name");
    if (unitName.empty()) {
        return true;
    }
    location = fileInBaseFolder(value, unitName);
    return true;
}

// A name for which sourceLanguageNamed gives LANGUAGE_NONE leaves the current language as it is.
void applyLanguage(const std::string& language)
{
    const SourceLanguage named = sourceLanguageNamed(language);
    if (named != LANGUAGE_NONE) {
        setSourceLanguage(named);
    }
}

// Applies a matching translation-unit entry; -1 after its message.
int applyUnitEntry(xmlNodePtr file)
{
    AnnotationContext& context = annotationContext();
    std::string id;
    // With an id attribute, the unit id is the source file name plus the id, with its first dot
    // turned into an underscore: ctrl.c with id 2 gives ctrl_c2. Only the first dot is replaced.
    if (readAttribute(file, "id", id)) {
        context.unitId = getSourceFileName() + id;
        const std::string::size_type dot = context.unitId.find('.');
        if (dot != std::string::npos) {
            context.unitId[dot] = '_';
        }
    }
    context.evaluationFunctionName = attributeOrEmpty(file, "tu_eval_function");
    if (context.evaluationFunctionName.empty()) {
        return printError("Error in internal annotation data, no evaluation function defined for "
                          "translation unit " +
                          getSourceFileName());
    }
    // When no id set the unit id, it comes from the evaluation function's name, split on a copy so
    // that evaluationFunctionName stays as read.
    if (context.unitId.empty()) {
        std::string function = context.evaluationFunctionName;
        context.unitId = splitFirstToken(function, "_");
    }
    // The id also becomes a line of srcmap's argument file and part of several script lines.
    if (!fitsOnScriptLine(context.unitId)) {
        return printError("Translation unit id holds a line break or other control character: " +
                          context.unitId);
    }
    // Both checks come before the id is joined to the temp folder, since it names the work folder
    // created below.
    if (climbsOutOfFolder(context.unitId)) {
        return printError(
            "Translation unit id names a folder outside the folder for temporary files: " +
            context.unitId);
    }
    // workFolder is set before the folder is made, so the error message can name it.
    std::string folder = normalizePath(getTempDirectory() + "/" + context.unitId);
    context.workFolder = folder;
    if (!createDirectories(folder)) {
        return printError("Failed to create folder for temporary files " + context.workFolder);
    }
    applyLanguage(attributeOrEmpty(file, "language"));
    return 0;
}

} // namespace

// Reads one FileList after another; within a list, every File entry that matches the source and is
// marked annotate=yes is applied, so the last such entry decides the unit's values. The first list
// with an applied entry ends the search with 1, and later lists are not read.
int selectTranslationUnit()
{
    AnnotationContext& context = annotationContext();
    const std::string source = getSourceFilePath();
    xmlNodePtr root = xmlDocGetRootElement(context.settingsDocument.get());
    for (xmlNodePtr list = firstElement(root); list != nullptr; list = nextElement(list)) {
        if (!isElementNamed(list, "FileList")) {
            continue;
        }
        bool applied = false;
        for (xmlNodePtr file = firstElement(list); file != nullptr; file = nextElement(file)) {
            if (!isElementNamed(file, "File")) {
                continue;
            }
            std::string location;
            bool byRelativePath = false;
            // An entry without either path attribute ends the search, even when it belongs to
            // another file.
            if (!entryLocation(file, location, byRelativePath)) {
                return -1;
            }
            if (location.empty() || !isSameFile(source, location)) {
                continue;
            }
            std::string annotate;
            if (!readAttribute(file, "annotate", annotate) || annotate != "yes") {
                continue;
            }
            // Only relative entries need translation_unit=yes; one without it (an absent flag
            // counts as no) is the unit's second file, whose name is kept for CodeGeneration.xml.
            if (byRelativePath) {
                std::string unitFlag;
                if (!readAttribute(file, "translation_unit", unitFlag)) {
                    unitFlag = "no";
                }
                if (unitFlag != "yes") {
                    context.secondFileName = attributeOrEmpty(file, "name");
                    continue;
                }
            }
            if (applyUnitEntry(file) < 0) {
                return -1;
            }
            applied = true;
        }
        if (applied) {
            return 1;
        }
    }
    return 0;
}

// Returns 0 without checking when there is no global annotation file yet or when it cannot be
// parsed.
int refuseUnitIdOfOtherSource()
{
    AnnotationContext& context = annotationContext();
    const std::string globalPath = getGlobalAnnoInfoPath();
    if (!canOpenForReading(globalPath)) {
        return 0;
    }
    GlobalFileIndex index;
    // As in readPreviousUnitsInfo, the index summary stands in for the file only while no parsed
    // document is held; otherwise the index is built from the document.
    if (context.globalAnnoInfoDocument != nullptr || !readGlobalFileIndex(globalPath, index)) {
        if (context.globalAnnoInfoDocument == nullptr) {
            context.globalAnnoInfoDocument.reset(parseLargeXmlFile(globalPath));
        }
        // A file that cannot be read is reported where its counters are read.
        if (context.globalAnnoInfoDocument == nullptr) {
            return 0;
        }
        index = indexAnnotation(context.globalAnnoInfoDocument.get());
    }
    // Units are keyed by rc_ plus the unit id, the same form writeCodeGeneration writes as
    // rep_file_name.
    const auto held = index.unitSources.find("rc_" + context.unitId);
    if (held == index.unitSources.end() || held->second.empty()) {
        return 0;
    }
    const std::string source = getSourceFilePath();
    // The id is accepted when any source held under it is this same file, so annotating a file
    // again passes.
    for (const std::string& other : held->second) {
        if (isSameFile(other, source)) {
            return 0;
        }
    }
    return printError("Translation unit id " + context.unitId + " of file " + source +
                      " is already the id of file " + *held->second.begin() +
                      "; an id attribute in the File entry of either tells them apart");
}
