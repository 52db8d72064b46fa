// Helpers of goalgen's tests: temporary folders, files, child processes and XPath over saved XML.
#ifndef GOALGEN_TEST_SUPPORT_H
#define GOALGEN_TEST_SUPPORT_H

#include <libxml/tree.h>

#include <string>
#include <vector>

namespace goalgen_test {

// A new folder under /tmp, removed with its content when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // The names of the entries in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

struct Outcome {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs program with the arguments (argv[0] is the program) in folder and waits for it. A file
// size limit above 0 is set in the child before it starts.
Outcome run_program(const std::vector<std::string> &argv, const std::string &folder,
                    long file_size_limit = 0);

std::string read_text(const std::string &path);
void write_text(const std::string &path, const std::string &text);
bool file_exists(const std::string &path);

std::string goalgen_program();
std::string test_data(const std::string &name);

// The ten arguments of a goalgen run in folder: annotation and model as given, the annotated
// code copied there, the outputs GDInfo.txt, AnaDBDesc.xml and unit.c beside them.
std::vector<std::string> goalgen_arguments(const std::string &folder, const std::string &annotation,
                                           const std::string &model, const std::string &first_goal,
                                           const std::string &annotated_code);

// A parsed document with the prefix ad, ma, ar bound for queries; freed with the object.
class XmlFile {
public:
    explicit XmlFile(const std::string &path);
    ~XmlFile();
    XmlFile(const XmlFile &) = delete;
    XmlFile &operator=(const XmlFile &) = delete;
    bool ok() const { return doc_ != nullptr; }
    // Number of nodes the expression selects (its number value for a number expression).
    int count(const std::string &xpath) const;
    // The string value of the expression; for a node set the values of its nodes joined by ",".
    std::string text(const std::string &xpath) const;
    // The string values of the selected nodes, in document order.
    std::vector<std::string> texts(const std::string &xpath) const;

private:
    xmlDocPtr doc_ = nullptr;
};

} // namespace goalgen_test

#endif
