/*
 * Builds an in-process -zft command line and a program folder that mirrors the build's one through
 * symbolic links, with chosen files swapped for given text. parseZftLine places program, base and
 * "-zft" before the extra words and passes them to parseCommandLine with no environment.
 * makeProgramFolder starts linkFolder at the build folder, and linkFolder descends only into
 * subfolders that contain a replaced path, so everything else stays one link.
 */
#include "support_formal.h"

#include "CommandLine.h"
#include "test_files.h"

#include <dirent.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_formal {

int parseZftLine(const std::string& program, const std::string& base,
                 const std::vector<std::string>& rest)
{
    std::vector<std::string> words = {program, base, "-zft"};
    words.insert(words.end(), rest.begin(), rest.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        // The pointers aim into words, which outlives the parse call.
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    return parseCommandLine(static_cast<int>(words.size()), argv.data(), nullptr);
}

namespace {

void linkFolder(const std::string& source, const std::string& folder,
                const std::map<std::string, std::string>& replaced)
{
    if (mkdir(folder.c_str(), 0755) != 0) {
        throw std::runtime_error("cannot make " + folder);
    }
    DIR* listing = opendir(source.c_str());
    if (listing == nullptr) {
        throw std::runtime_error("cannot list " + source);
    }
    while (dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        // A replaced top-level name gets no link, leaving room for the file written at the end.
        if (name == "." || name == ".." || replaced.count(name) != 0) {
            continue;
        }
        std::map<std::string, std::string> inner;
        for (const auto& file : replaced) {
            // rfind at position 0 is a prefix test: for entry "CodeCoverage", the key
            // "CodeCoverage/TargetConfiguration/src/targetconf.c" becomes
            // "TargetConfiguration/src/targetconf.c" for the next level.
            if (file.first.rfind(name + "/", 0) == 0) {
                inner[file.first.substr(name.size() + 1)] = file.second;
            }
        }
        if (inner.empty()) {
            if (symlink((source + "/" + name).c_str(), (folder + "/" + name).c_str()) != 0) {
                throw std::runtime_error("cannot link " + name);
            }
        } else {
            linkFolder(source + "/" + name, folder + "/" + name, inner);
        }
    }
    closedir(listing);
    for (const auto& file : replaced) {
        // Only names without "/" are written here; deeper ones are written by the recursive call
        // for their folder, with the true flag making them executable.
        if (file.first.find('/') == std::string::npos) {
            testsupport::writeFile(folder + "/" + file.first, file.second, true);
        }
    }
}

} // namespace

void makeProgramFolder(const std::string& folder,
                       const std::map<std::string, std::string>& replaced)
{
    linkFolder(GOALCOV_BIN_DIR, folder, replaced);
}

} // namespace testing_formal
