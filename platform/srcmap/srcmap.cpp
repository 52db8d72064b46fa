// srcmap stand-in: the third front-end pass. It instruments the woven unit (see README.md
// for the C subset it understands) and writes the code annotation, the list of functions
// left uninstrumented, the report copy of the source and the top-level function list.
#include "FileIO.h"
#include "XmlElements.h"
#include "XmlUtil.h"
#include "c_lexer.h"
#include "frontend_common.h"
#include "instrumenter.h"

#include <goalcov/item_ids.h>
#include <goalcov/xml_namespaces.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Takes the text after the last dot and compares it case-sensitively, so "a.cpp" and "a.C" count
// as C++ while "a.c" and "a.CC" do not; a name with no dot is never C++.
bool isCppFileName(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string ext = name.substr(dot + 1);
    return ext == "cpp" || ext == "cc" || ext == "cxx" || ext == "c++" || ext == "C" ||
           ext == "cp" || ext == "CPP";
}

// The user's file that the woven copy stands for, as srcweave recorded it.
std::string userSourcePath(const std::string& codeBuildPath, const frontend::UnitEntry& unit)
{
    frontend::DocPtr doc = frontend::parseXmlFile(codeBuildPath);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    // The first Unit element with a non-empty source attribute wins; when the file cannot be
    // parsed, has no root or holds no such element, the path built from the code-generation
    // entry's folder and name is used instead.
    for (xmlNode* child = root ? root->children : nullptr; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && xmlStrcmp(child->name, BAD_CAST "Unit") == 0) {
            std::string source = attributeOrDefault(child, "source");
            if (!source.empty())
                return source;
        }
    }
    return unit.path();
}

// Each item becomes an element named by its kind under TestCases, whose Info carries the prefixed
// uid, the user's file and line, the report text, the observer and the enclosing function, plus a
// Position that names the report copy rather than the user's file.
frontend::DocPtr buildAnnoInfo(const srcmap::InstrumentResult& result, const std::string& userPath,
                               const std::string& reportName)
{
    frontend::DocPtr doc(xmlNewDoc(BAD_CAST "1.0"));
    xmlNode* root = xmlNewNode(nullptr, BAD_CAST "CodeAnnotation");
    xmlDocSetRootElement(doc.get(), root);
    xmlNs* ca = xmlNewNs(root, BAD_CAST BaseNamespaceUri, BAD_CAST "ca");
    xmlSetNs(root, ca);
    xmlNewChild(root, ca, BAD_CAST "Definitions", nullptr);
    xmlNode* testCases = xmlNewChild(root, ca, BAD_CAST "TestCases", nullptr);
    for (const srcmap::CoverageItem& item : result.items) {
        xmlNode* kind =
            xmlNewChild(testCases, ca, BAD_CAST srcmap::itemKindName(item.kind), nullptr);
        xmlNode* info = xmlNewChild(kind, ca, BAD_CAST "Info", nullptr);
        setAttribute(info, "uid", GOALCOV_ITEM_UID_PREFIX + std::to_string(item.uid));
        setAttribute(info, "srcFile", userPath);
        setAttribute(info, "lineNr", std::to_string(item.line));
        setAttribute(info, "expr", item.expr);
        setAttribute(info, "obsName", item.observer);
        setAttribute(xmlNewChild(info, ca, BAD_CAST "tlFunction", nullptr), "name", item.function);
        xmlNode* position = xmlNewChild(info, ca, BAD_CAST "Position", nullptr);
        setAttribute(position, "srcFile", reportName);
        // the report pages colour a block's lines down to its last one
        if (item.kind == srcmap::ItemKind::STM)
            setAttribute(position, "endLineNr", std::to_string(item.endLine));
        // Statement children sit beside Info under the kind element, one per entry of
        // statementLines; the line numbers themselves are not written.
        for (std::size_t n = 0; n < item.statementLines.size(); ++n) {
            xmlNewChild(kind, ca, BAD_CAST "Statement", nullptr);
        }
    }
    return doc;
}

frontend::DocPtr buildNotInstrumented(const srcmap::InstrumentResult& result,
                                      const std::string& userPath)
{
    frontend::DocPtr doc(xmlNewDoc(BAD_CAST "1.0"));
    xmlNode* root = xmlNewNode(nullptr, BAD_CAST "NotInstrumentedInfo");
    xmlDocSetRootElement(doc.get(), root);
    xmlNs* ar = xmlNewNs(root, BAD_CAST BaseNamespaceUri, BAD_CAST "ar");
    xmlSetNs(root, ar);
    // Always present: the first unit's list is where later units' entities are merged.
    xmlNode* list = xmlNewChild(root, ar, BAD_CAST "NotAnnotatedEntities", nullptr);
    // Each skipped function becomes one entity of kind FC with its line, name and the user's path;
    // with nothing skipped the list stays empty.
    for (const srcmap::SkippedFunction& skipped : result.skipped) {
        xmlNode* entity = xmlNewChild(list, ar, BAD_CAST "NotAnnotatedEntity", nullptr);
        setAttribute(entity, "kind", "FC");
        setAttribute(entity, "line", std::to_string(skipped.line));
        setAttribute(entity, "functionname", skipped.name);
        setAttribute(entity, "filename", userPath);
    }
    return doc;
}

int failWith(const std::string& message)
{
    return frontend::fail("srcmap", message);
}

} // namespace

int main(int argc, char** argv)
{
    frontend::ToolArguments args;
    frontend::UnitEntry unit;
    std::string error;
    if (!frontend::readToolInputs(argc, argv, args, unit, error))
        return failWith(error);
    // The woven unit is the last positional line of the argument file; earlier positional lines
    // are ignored.
    if (args.positional.empty())
        return failWith("no woven unit given");
    const std::string wovenPath = args.positional.back();
    const std::string userPath = userSourcePath(args.value("--srcweave_xml"), unit);
    if (isCppFileName(unit.name)) {
        return failWith(userPath +
                        ": C++ units are not supported, only C units can be instrumented");
    }
    // Without a rep_file_name the report copy is named after the unit, e.g. "uart.c" becomes
    // "rc_uart.c"; the same name goes into every Position element.
    const std::string reportName = unit.reportName.empty() ? "rc_" + unit.name : unit.reportName;

    srcmap::InstrumentRequest request;
    if (!readWholeFile(wovenPath, request.source)) {
        return failWith(frontend::systemFailure("cannot open", wovenPath, errno));
    }
    request.userPath = userPath;
    request.observerPrefix = srcmap::identifierPrefix(args.value("--observer_prefix"));
    // od_uid is read as decimal: an empty or non-numeric value gives 0, and text after the digits
    // is ignored.
    request.firstUid = static_cast<int>(std::strtol(unit.firstUid.c_str(), nullptr, 10));

    srcmap::InstrumentResult result;
    try {
        // Unsupported code ends the pass with a message of the form path:line: text, naming the
        // user's file rather than the woven one.
        result = srcmap::instrument(request);
    } catch (const srcmap::UnsupportedConstruct& refused) {
        return failWith(userPath + ":" + std::to_string(refused.line) + ": " + refused.message);
    }

    std::string functionList;
    for (const std::string& name : result.functions)
        functionList += name + "\n";
    const std::string codePath = args.value("--srcmap_output");
    const std::string annoPath = args.value("--output_xml");
    const std::string notInstrumentedPath = args.value("--not_instrumented");
    const std::string reportPath = args.value("--report_c") + "/" + reportName;
    const std::string tlPath = args.value("--tl_functions");
    // Outputs are written one after another and the first failure ends the run, so files written
    // before it stay on disk; the report copy holds the woven text that was read, not the
    // instrumented code.
    if (!frontend::writeTextFile(codePath, result.code))
        return failWith(frontend::systemFailure("cannot write", codePath, errno));
    if (!frontend::saveDocument(buildAnnoInfo(result, userPath, reportName).get(), annoPath)) {
        return failWith(frontend::systemFailure("cannot write", annoPath, errno));
    }
    if (!frontend::saveDocument(buildNotInstrumented(result, userPath).get(),
                                notInstrumentedPath)) {
        return failWith(frontend::systemFailure("cannot write", notInstrumentedPath, errno));
    }
    if (!frontend::writeTextFile(reportPath, request.source)) {
        return failWith(frontend::systemFailure("cannot write", reportPath, errno));
    }
    // The function list is written only when --tl_functions was given; the four outputs before it
    // are attempted in every run that reaches this point.
    if (!tlPath.empty() && !frontend::writeTextFile(tlPath, functionList)) {
        return failWith(frontend::systemFailure("cannot write", tlPath, errno));
    }
    std::printf("srcmap: %s instrumented, %zu coverage items\n", userPath.c_str(),
                result.items.size());
    return 0;
}
