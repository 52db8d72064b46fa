// Shared plumbing of the front-end stand-ins: the argument file, the unit entry of
// CodeGeneration.xml, small XML and file helpers.
#ifndef GOALCOV_FRONTEND_COMMON_H
#define GOALCOV_FRONTEND_COMMON_H

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace frontend {

// The tokens of an argument file: option/value pairs in file order, flags, bare lines.
struct ToolArguments {
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> flags;
  std::vector<std::string> positional;

  // Value of the last occurrence of an option, or "" when it is absent.
  std::string value(const std::string& option) const;
  bool has(const std::string& option) const;
};

// Reads "--options_file <file>" from the command line and parses that file (one token a
// line). On failure returns false with a message in `error`.
bool readToolArguments(int argc, char** argv, ToolArguments& args, std::string& error);
bool parseArgumentFile(const std::string& path, ToolArguments& args, std::string& error);

// The annotated file of a CodeGeneration.xml (the first File with annotate="yes").
struct UnitEntry {
  std::string name;          // file name
  std::string folder;        // its folder
  std::string firstUid;      // od_uid
  std::string reportName;    // rep_file_name
  std::string path() const;  // folder + "/" + name
};
bool readUnitEntry(const std::string& codeGenerationPath, UnitEntry& unit, std::string& error);
// Both of the above: the argument file, then the unit entry its --input_xml names.
bool readToolInputs(int argc, char** argv, ToolArguments& args, UnitEntry& unit, std::string& error);

// gcc's words for the compile environment of an argument file (--sys_include, --pre_include,
// -I, -D, -U), in file order.
std::vector<std::string> compilerWords(const ToolArguments& args);
// Runs the command without a shell, so no value of an argument file is ever interpreted; returns
// the exit status, or -1 when it cannot be started or ends through a signal.
int runCommand(const std::vector<std::string>& words);
// 0 when gcc -fsyntax-only accepts source with the argument file's compile environment.
int checkSyntax(const ToolArguments& args, const std::string& source);

// Prints "<tool>: <message>" on standard error and returns 1, the stand-ins' failure status.
int fail(const char* tool, const std::string& message);

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

DocPtr parseXmlFile(const std::string& path);
// Attribute text, "" when absent.
std::string attribute(xmlNode* node, const char* name);
// Saves indented with version "1.0"; false when the file cannot be written.
bool saveDocument(xmlDoc* doc, const std::string& path);
// A new document whose root carries `name` (no namespace).
DocPtr newDocument(const char* rootName);

bool readTextFile(const std::string& path, std::string& text);
bool writeTextFile(const std::string& path, const std::string& text);
bool fileExists(const std::string& path);

}  // namespace frontend

#endif
