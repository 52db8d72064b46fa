// zftci stand-in: the formal-testing instrumenter. It checks that the source compiles with the
// include and macro options of its argument file and writes the "-o" file: the source's text
// under a marker line and a #line directive, so compiler messages still name the source's lines.
// The function list and the target configuration are not read.
#include "FileIO.h"
#include "frontend_common.h"

#include <goalcov/formal_marker.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

const char* const kTool = "zftci";

// The file name of a #line directive is a C string literal.
std::string lineDirective(const std::string& source)
{
    std::string text = "#line 1 \"";
    for (char c : source) {
        if (c == '\\' || c == '"')
            text += '\\';
        text += c;
    }
    return text + "\"\n";
}

} // namespace

int main(int argc, char** argv)
{
    frontend::ToolArguments args;
    std::string error;
    if (!frontend::readToolArguments(argc, argv, args, error))
        return frontend::fail(kTool, error);
    if (args.positional.size() != 1) {
        return frontend::fail(kTool, "expected exactly one source file in the argument file");
    }
    const std::string source = args.positional.front();
    const std::string output = args.value("-o");
    if (output.empty())
        return frontend::fail(kTool, "no output file (-o) in the argument file");
    if (source.find_first_of("\r\n") != std::string::npos) {
        return frontend::fail(kTool, "a line break in the source file name cannot be handled");
    }
    std::string text;
    if (!readWholeFile(source, text)) {
        return frontend::fail(kTool,
                              frontend::systemFailure("cannot open source file", source, errno));
    }
    const int status = frontend::checkSyntax(args, source, error);
    if (status < 0)
        return frontend::fail(kTool, error);
    if (status != 0)
        return frontend::fail(kTool, "found errors in " + source);

    const std::string instrumented =
        std::string(GOALCOV_FORMAL_TESTING_MARKER) + "\n" + lineDirective(source) + text;
    if (!frontend::writeTextFile(output, instrumented))
        return frontend::fail(kTool, frontend::systemFailure("cannot write", output, errno));
    std::printf("%s: %s instrumented into %s\n", kTool, source.c_str(), output.c_str());
    return 0;
}
