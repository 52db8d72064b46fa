// Helpers of the stand-in tests: a temp folder, files, child runs and XPath checks.
#ifndef GOALCOV_TESTS_SUPPORT_PLATFORM_H
#define GOALCOV_TESTS_SUPPORT_PLATFORM_H

#include <libxml/tree.h>

#include <string>
#include <vector>

namespace platformtest {

// A fresh folder under /tmp, removed with its content at destruction.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string binDir();
void writeFile(const std::string& path, const std::string& text);
std::string readFile(const std::string& path);
bool exists(const std::string& path);
void makeFolder(const std::string& path);

// Runs a /bin/sh command line; returns the exit status (-1 when it did not exit normally).
int runShell(const std::string& command);
// Writes a "#!/bin/sh" script, makes it executable and runs it; returns the exit status.
int runScript(const std::string& path, const std::string& body);
// Wraps a value in double quotes for the shell, escaping what is special inside them.
std::string shellQuote(const std::string& value);

// A parsed XML file with XPath evaluation under registered prefixes.
class XmlFile {
 public:
  // `html` parses with the HTML parser (for the rendered report).
  explicit XmlFile(const std::string& path, bool html = false);
  ~XmlFile();
  XmlFile(const XmlFile&) = delete;
  XmlFile& operator=(const XmlFile&) = delete;
  bool ok() const { return doc_ != nullptr; }
  void bind(const char* prefix, const char* uri);
  int count(const std::string& xpath) const;
  // String value of the expression (as XPath's string()).
  std::string text(const std::string& xpath) const;
  // String values of the nodes the expression selects, in document order.
  std::vector<std::string> texts(const std::string& xpath) const;

 private:
  xmlDoc* doc_ = nullptr;
  std::vector<std::pair<std::string, std::string>> prefixes_;
};

// One translation unit laid out as annotool lays it out for the front-end tools: base
// folder B (with a blank in its name), temp folder D = B/tmp, work folder W = D/<unit id>,
// CodeGeneration.xml and Mapping.xml in W, and per tool an argument file and a call script
// in D whose output goes to D/out<n>_<tool>.txt.
class FrontEndUnit {
 public:
  FrontEndUnit(const std::string& root, const std::string& fileName, const std::string& unitId);

  // Writes the source file, the include folder's config.h and the two XML inputs.
  void writeInputs(const std::string& source, int firstUid);
  int runSrcscan();
  int runSrcweave();
  int runSrcmap();
  // The three passes in order; the status of the first that fails, else 0.
  int runAll();

  std::string base, temp, work, sourceFolder, includeFolder, sourcePath, unitId;
  // Compile-environment lines of every argument file (GNU kind, one include folder, one define).
  std::vector<std::string> optionLines;

  std::string annoInfoPath() const { return work + "/AnnoInfo.xml"; }
  std::string annotatedCodePath() const { return work + "/AnnotatedCode.int.c"; }
  std::string notInstrumentedPath() const { return work + "/NotInstrumentedInfo.xml"; }
  std::string reportCopyPath() const { return temp + "/rc_" + unitId; }

 private:
  int runTool(const std::string& tool, const std::string& argsName, const std::string& outName,
              const std::vector<std::string>& ownLines);
};

}  // namespace platformtest

#endif
