// Shared helpers of the reportgen tests: temporary folders, fixtures with the namespace URIs
// filled in, running the program, and structural looks at XML output.
#ifndef REPORTGEN_TEST_SUPPORT_FIXTURES_H
#define REPORTGEN_TEST_SUPPORT_FIXTURES_H

#include <string>
#include <vector>

#include <libxml/tree.h>

// A fresh folder under /tmp, removed with its content at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Fixture texts spell the namespaces as @AD_NS@ and @AR_NS@; these fill in the real URIs.
std::string withNamespaces(std::string text);
// The text of tests/reportgen/cases/<name>, namespaces filled in.
std::string readFixture(const std::string& name);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

struct RunResult {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};
// Runs build/bin/reportgen with the arguments in folder, capturing both output streams.
RunResult runReportgen(const std::vector<std::string>& args, const std::string& folder);

// Canonical form of an XML text with blank-only text nodes dropped; "" when it does not parse.
std::string canonicalXml(const std::string& text);

// An XML document with XPath helpers; prefixes ar and ad are bound to the report and databank
// namespaces.
class XmlProbe {
public:
    explicit XmlProbe(const std::string& path);
    ~XmlProbe();
    XmlProbe(const XmlProbe&) = delete;
    XmlProbe& operator=(const XmlProbe&) = delete;
    bool ok() const { return document_ != nullptr; }
    // Number of nodes the expression selects.
    int count(const std::string& expression) const;
    // string() of the expression's result.
    std::string text(const std::string& expression) const;
    // Names of the attributes of the first selected element, in document order.
    std::vector<std::string> attributeNames(const std::string& expression) const;

private:
    xmlDocPtr document_ = nullptr;
};

#endif
