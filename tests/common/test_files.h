// Temporary folders and whole-file access for the tests.
#ifndef GOALCOV_TESTS_COMMON_TEST_FILES_H
#define GOALCOV_TESTS_COMMON_TEST_FILES_H

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder /tmp/<prefix>XXXXXX, removed with all its content at destruction, parts a test
// made read-only included. Throws std::runtime_error when it cannot be made.
class TempDir
{
public:
    explicit TempDir(const std::string& prefix = "goalcov_test_");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string operator/(const std::string& name) const { return file(name); }

private:
    std::string path_;
};

// Removes a folder and all it holds; false when something stays behind.
bool removeTree(const std::string& path);
// Makes path an empty folder, its missing parents too, removing what it held. Throws
// std::runtime_error when it cannot.
void makeEmptyFolder(const std::string& path);

// The whole content of a file, byte for byte; "" when it cannot be read.
std::string readFile(const std::string& path);
// The whole content of a stream a test wrote (a tmpfile()), from its start; closes the stream.
std::string takeStreamText(std::FILE* stream);
// Replaces the file's content; throws std::runtime_error when it cannot be written.
void writeFile(const std::string& path, const std::string& text, bool executable = false);
bool fileExists(const std::string& path);
bool isFolder(const std::string& path);
// The names of the entries of a folder, sorted; empty when it cannot be read.
std::vector<std::string> folderEntries(const std::string& path);

// text with every occurrence of from replaced by to.
std::string replaceAll(std::string text, const std::string& from, const std::string& to);

} // namespace testsupport

#endif
