// Parsing annotool's command line into the run settings, and the clean-up on every exit path.
#include "CommandLine.h"

#include "FileUtil.h"
#include "ModeEntryPoints.h"
#include "RunSettingsStore.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

char** copyVector(char** vector, int count)
{
    char** copy = static_cast<char**>(std::calloc(static_cast<size_t>(count) + 1, sizeof(char*)));
    if (copy == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        copy[i] = duplicateOrNull(vector[i]);
    }
    return copy;
}

RunMode runModeFromWord(const char* word)
{
    if (std::strcmp(word, "-zft") == 0) {
        return RUN_MODE_FORMAL_TESTING;
    }
    if (std::strcmp(word, "-gentargetconfig") == 0) {
        return RUN_MODE_TARGET_CONFIG;
    }
    if (std::strcmp(word, "-gentargetconfigkivra") == 0) {
        return RUN_MODE_TARGET_CONFIG_KIVRA;
    }
    if (std::strcmp(word, "-merge") == 0) {
        return RUN_MODE_MERGE;
    }
    return RUN_MODE_CODE_COVERAGE;
}

// The generated scripts change folder before they use B, so B must not depend on where the
// script happens to run.
std::string absoluteFolder(const std::string& folder)
{
    if (!folder.empty() && folder[0] == '/') {
        return folder;
    }
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return folder;
        }
        buffer.resize(buffer.size() * 2);
    }
    std::string working = buffer.data();
    if (folder.empty()) {
        return working;
    }
    if (working.empty() || working.back() != '/') {
        working += '/';
    }
    return working + folder;
}

// folder without "." parts and doubled "/", and without ".." parts: those are resolved on disk
// when the folder exists, as the system did when it started the program (a ".." after a linked
// folder leads elsewhere than the text says), else by dropping the part before them. The root
// folder gives "", as the program path "/annotool" does.
std::string withoutDotParts(const std::string& folder)
{
    std::string rest = folder;
    std::string result; // the anchor: "" for "/...", the drive for "C:/..."
    const bool drive = folder.size() >= 2 && folder[1] == ':';
    const bool anchored = drive || (!folder.empty() && folder[0] == '/');
    if (drive) {
        result = splitFirstToken(rest, "/");
    }
    std::vector<std::string> parts;
    bool upward = false;
    while (!rest.empty()) {
        const std::string part = splitFirstToken(rest, "/");
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            upward = true;
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
                continue;
            }
            if (anchored) {
                continue; // above the root is the root
            }
        }
        parts.push_back(part);
    }
    std::vector<char> resolved(PATH_MAX);
    if (upward && anchored && !drive && realpath(folder.c_str(), resolved.data()) != nullptr) {
        const std::string physical = resolved.data();
        return physical == "/" ? "" : physical;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        result += (anchored || i > 0 ? "/" : "") + parts[i];
    }
    return result.empty() && !anchored ? "." : result;
}

// The sibling tools are found in T from scripts that change folder first, so a relative T is made
// absolute; a program started through PATH has no folder in its name, then the running image
// tells where it lies.
std::string programFolder(const std::string& programPath)
{
    std::string folder = programPath;
    splitLastComponent(folder, "/");
    if (programPath.find('/') == std::string::npos) {
        std::vector<char> buffer(4096);
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
        if (length <= 0) {
            return withoutDotParts(absoluteFolder(folder));
        }
        std::string image(buffer.data(), static_cast<size_t>(length));
        splitLastComponent(image, "/");
        return image;
    }
    const bool hasDrive = folder.size() >= 2 && folder[1] == ':';
    if (folder.empty() || folder[0] == '/' || hasDrive) {
        return folder.empty() ? folder : withoutDotParts(folder);
    }
    return withoutDotParts(absoluteFolder(folder));
}

} // namespace

std::string absolutePath(const std::string& path)
{
    const bool hasDrive = path.size() >= 2 && path[1] == ':';
    return hasDrive ? path : absoluteFolder(path);
}

int parseCommandLine(int argc, char** argv, char** envp)
{
    if (argc < 3) {
        return -1;
    }
    storeArgumentCount(argc);
    char** arguments = copyVector(argv, argc);
    if (arguments == nullptr) {
        return -1;
    }
    storeArgumentVector(arguments);
    if (envp != nullptr) {
        int count = 0;
        while (envp[count] != nullptr) {
            ++count;
        }
        storeEnvironmentVector(copyVector(envp, count));
    }

    storeProgramDirectory(programFolder(normalizePath(arguments[0])));

    const RunMode mode = runModeFromWord(arguments[2]);
    storeRunMode(mode);

    const std::string baseFolder = absoluteFolder(normalizePath(arguments[1]));
    storeBaseDirectory(baseFolder);
    storeTempDirectory(baseFolder + "/tmp");

    switch (mode) {
    case RUN_MODE_CODE_COVERAGE:
        setReportPaths();
        if (parseCodeCoverageArguments() < 0) {
            return -1;
        }
        break;
    case RUN_MODE_MERGE:
        setReportPaths();
        if (argc < 5 || parseMergeArguments() < 0) {
            return -1;
        }
        break;
    case RUN_MODE_FORMAL_TESTING:
        if (argc < 8 || parseFormalTestingArguments() < 0) {
            return -1;
        }
        break;
    case RUN_MODE_TARGET_CONFIG:
    case RUN_MODE_TARGET_CONFIG_KIVRA:
        if (parseTargetConfigArguments() < 0) {
            return -1;
        }
        break;
    case RUN_MODE_NONE:
        break;
    }
    return 0;
}

void exitCleanup()
{
    releaseCommandLineCopies();
    releaseReportModule();
    freeAnnotationDocuments();
    freeMergedDocuments();
    freeFormalTestingSettings();
    freeTargetConfigSettings();
#if defined(__GLIBC__)
    // glibc's fcloseall flushes every stream and leaves them open, so stdout and stderr stay
    // usable.
    fcloseall();
#else
    std::fflush(nullptr);
#endif
}
