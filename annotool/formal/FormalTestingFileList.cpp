// The lookup of S in the FileList entries of the formal-testing settings.
#include "FormalTestingFileList.h"

#include "FormalTestingContext.h"

#include "FileUtil.h"
#include "PipelineXml.h"
#include "RunSettings.h"

using pipeline::fileInBaseFolder;

namespace {

// Only an exact local name counts; other element children are skipped.
xmlNodePtr nextChildNamed(xmlNodePtr node, const char* name)
{
    // Starts at node itself, so callers pass children for the first match and the previous match's
    // next for the following one. Returns null when no sibling matches.
    while (node != nullptr && !isElementNamed(node, name)) {
        node = node->next;
    }
    return node;
}

SourceLanguage languageOf(xmlNodePtr entry)
{
    std::string language;
    // Any name outside sourceLanguageNamed's list gives LANGUAGE_NONE, which
    // readFormalTestingSettings refuses.
    readAttribute(entry, "language", language);
    return sourceLanguageNamed(language);
}

// 1 when the entry names S, 0 when not, -1 for an entry that names no file at all.
int entryMatches(xmlNodePtr entry, const std::string& source)
{
    std::string path;
    // absolute_path wins over relative_path. A path that normalises to empty never matches, but it
    // is not an error either.
    if (readAttribute(entry, "absolute_path", path)) {
        path = normalizePath(path);
        return !path.empty() && isSameFile(source, path) ? 1 : 0;
    }
    std::string folder;
    // Only an entry with neither path attribute gives -1. The scan stops there, even if a later
    // entry would have matched.
    if (!readAttribute(entry, "relative_path", folder)) {
        return -1;
    }
    std::string name;
    // A missing or empty tu_name means no match, not an error.
    if (!readAttribute(entry, "tu_name", name) || name.empty()) {
        return 0;
    }
    return isSameFile(source, fileInBaseFolder(folder, name)) ? 1 : 0;
}

void takeEntry(xmlNodePtr entry)
{
    // struct_name is read only for C. The other three fields are overwritten only when their
    // attribute is present. The language is stored even when it is LANGUAGE_NONE.
    FormalTestingContext& context = formalTestingContext();
    const SourceLanguage language = languageOf(entry);
    setSourceLanguage(language);
    if (language == LANGUAGE_C) {
        readAttribute(entry, "struct_name", context.structName);
    }
    std::string value;
    if (readAttribute(entry, "instrumentation_mode", value)) {
        context.instrumentationMode = value;
    }
    if (readAttribute(entry, "id", value)) {
        context.entryId = value;
    }
    if (readAttribute(entry, "model_name", value)) {
        context.modelName = value;
    }
}

} // namespace

int findSourceInFileList()
{
    const FormalTestingContext& context = formalTestingContext();
    xmlNodePtr root = xmlDocGetRootElement(context.settingsDocument.get());
    // A document without a root counts as "not listed", which readFormalTestingSettings turns into
    // 1.
    if (root == nullptr) {
        return 0;
    }
    const std::string source = getSourceFilePath();
    // Every FileList under the root is searched in document order. The first matching File wins,
    // and later duplicates are never looked at.
    for (xmlNodePtr list = nextChildNamed(root->children, "FileList"); list != nullptr;
         list = nextChildNamed(list->next, "FileList")) {
        for (xmlNodePtr entry = nextChildNamed(list->children, "File"); entry != nullptr;
             entry = nextChildNamed(entry->next, "File")) {
            const int matched = entryMatches(entry, source);
            if (matched < 0) {
                return -1;
            }
            if (matched > 0) {
                takeEntry(entry);
                return 1;
            }
        }
    }
    return 0;
}
