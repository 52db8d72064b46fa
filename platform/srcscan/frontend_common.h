// Shared plumbing of the front-end stand-ins: the argument file, the unit entry of
// CodeGeneration.xml, small XML and file helpers.
#ifndef GOALCOV_PLATFORM_SRCSCAN_FRONTEND_COMMON_H
#define GOALCOV_PLATFORM_SRCSCAN_FRONTEND_COMMON_H

#include <libxml/tree.h>

#include <cstdio>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace frontend {

// The tokens of an argument file: option/value pairs in file order, flags, bare lines.
struct ToolArguments
{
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
struct UnitEntry
{
    std::string name;         // file name
    std::string folder;       // its folder
    std::string firstUid;     // od_uid
    std::string reportName;   // rep_file_name
    std::string path() const; // folder + "/" + name
};
bool readUnitEntry(const std::string& codeGenerationPath, UnitEntry& unit, std::string& error);
// Both of the above: the argument file, then the unit entry its --input_xml names.
bool readToolInputs(int argc, char** argv, ToolArguments& args, UnitEntry& unit,
                    std::string& error);

// gcc's words for the compile environment of an argument file (--sys_include, --pre_include,
// -I, -D, -U), in file order.
std::vector<std::string> compilerWords(const ToolArguments& args);
// Runs the command without a shell, so no value of an argument file is ever interpreted; returns
// the exit status, or -1 with the reason in error when it cannot be started or ends through a
// signal: that is no fault of the user's code.
int runCommand(const std::vector<std::string>& words, std::string& error);
// gcc -fsyntax-only on source with the argument file's compile environment: 0 when it accepts
// the unit, its status when it refuses it, -1 (reason in error) when gcc could not run.
int checkSyntax(const ToolArguments& args, const std::string& source, std::string& error);

// Prints "<tool>: <message>" on standard error and returns 1, the stand-ins' failure status.
int fail(const char* tool, const std::string& message);

// "<what> <path>: <the system's message for error>", for a failure that is not the user's
// code (full disk, unreadable input): the tool's output file then tells the user what to mend.
std::string systemFailure(const std::string& what, const std::string& path, int error);

struct DocFree
{
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

DocPtr parseXmlFile(const std::string& path);
// parseXmlFile that tells why it failed: null with the system's message, or "not well-formed
// XML", in reason.
DocPtr readXmlFile(const std::string& path, std::string& reason);
// Saves indented with version "1.0"; false, with errno set, when the file cannot be written.
bool saveDocument(xmlDoc* doc, const std::string& path);
// The same save onto an open stream (a file being replaced whole); false, with errno set, when a
// write fails.
bool saveDocument(xmlDoc* doc, FILE* file);
// A new document whose root carries `name` (no namespace).
DocPtr newDocument(const char* rootName);

// Whole-file write (created or truncated; fileutil's readWholeFile reads); false, with errno set,
// on any failure.
bool writeTextFile(const std::string& path, const std::string& text);
bool fileExists(const std::string& path);

} // namespace frontend

#endif
