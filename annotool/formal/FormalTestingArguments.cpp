// The -zft command line and the module's state: the settings and function-list pairs at their
// fixed positions, the settings document, the source file.
#include "FormalTestingContext.h"

#include "CommandLine.h"
#include "CompileSettings.h"
#include "ErrorPrint.h"
#include "FileUtil.h"
#include "ModeEntryPoints.h"
#include "RunSettings.h"

#include <cstring>

#include <libxml/parser.h>

namespace {

// Both pairs name files below B, even when the value is an absolute path.
std::string fileBelowBase(const char* option, const char* word, const char* expected,
                          const char* defaultName)
{
    if (std::strcmp(option, expected) == 0) {
        return getBaseDirectory() + normalizePath(std::string("/") + word);
    }
    return getBaseDirectory() + "/" + defaultName;
}

} // namespace

FormalTestingContext& formalTestingContext()
{
    static FormalTestingContext context;
    return context;
}

int parseFormalTestingArguments()
{
    FormalTestingContext& context = formalTestingContext();
    char** words = getArgumentVector();
    const int count = getArgumentCount();
    context.settingsPath = fileBelowBase(words[3], words[4], "-cfg", "ZTFAnnotationCfg.xml");
    context.functionListPath = fileBelowBase(words[5], words[6], "-fct", "FctList.xml");

    context.settingsDocument.reset(xmlReadFile(context.settingsPath.c_str(), nullptr, 0));
    if (!context.settingsDocument) {
        printErrorWithPath("Failed to read data from file ", context.settingsPath);
        printError("\nError when reading settings file for formal testing annotation!");
        exitCleanup();
        return -1;
    }

    // A relative path with a folder is made absolute here: zftci reads it after the script's cd
    // to B, annotool from the current folder, and both must mean the same file.
    const std::string word = words[count - 1];
    std::string source;
    if (word.find('/') == std::string::npos && word.find('\\') == std::string::npos) {
        source = getBaseDirectory() + normalizePath("/" + word);
    } else {
        source = absolutePath(normalizePath(word));
    }
    setSourceFilePath(source);
    std::string folder = source;
    const std::string name = splitLastComponent(folder, "/");
    setSourceFolder(folder);
    setSourceFileName(name);
    setScriptWorkingDirectory(getBaseDirectory());
    return 0;
}

void freeFormalTestingSettings()
{
    formalTestingContext().settingsDocument.reset();
}
