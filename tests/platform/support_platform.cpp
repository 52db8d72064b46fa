/*
 * Runs the front-end tools as child processes for the platform tests: finds their binaries, makes
 * folders, quotes words for /bin/sh and runs commands or scripts through the shared process
 * runner. FrontEndUnit builds its folder tree in the constructor, writeInputs fills it, and every
 * pass goes through runTool, which writes an argument file and a call script into temp and leaves
 * the tool's output in a file beside them. The passes hand files on in work, SrcscanOut.xml to
 * srcweave and CodeBuild.xml, Comments.xml and the woven copy to srcmap, so they run in that
 * order, as runAll does.
 */
#include "support_platform.h"

#include <goalcov/xml_namespaces.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "test_process.h"

namespace platformtest {

std::string binDir()
{
    // An empty GOALCOV_BIN_DIR counts as unset and falls back to the compiled-in default of the
    // same name.
    const char* env = std::getenv("GOALCOV_BIN_DIR");
    return env && *env ? env : GOALCOV_BIN_DIR;
}

void makeFolder(const std::string& path)
{
    std::error_code error;
    // create_directories also makes missing parents and reports no error for a folder that already
    // exists; any other failure becomes an exception carrying the system's message.
    std::filesystem::create_directories(path, error);
    if (error)
        throw std::runtime_error("cannot create " + path + ": " + error.message());
}

// Through the shared child-process runner, so that the command line's own redirections apply.
int runShell(const std::string& command)
{
    return testsupport::runProcess({"/bin/sh", "-c", command}).status;
}

int runScript(const std::string& path, const std::string& body)
{
    writeFile(path, "#!/bin/sh\n" + body, true);
    // The path is quoted because every unit's folders lie under "base dir", whose name holds a
    // blank.
    return runShell(shellQuote(path));
}

std::string shellQuote(const std::string& value)
{
    std::string out = "\"";
    for (char c : value) {
        // Only these four characters keep a special meaning inside double quotes, so escaping them
        // suffices; e.g. a"b$c becomes "a\"b\$c".
        if (c == '"' || c == '\\' || c == '$' || c == '`')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

FrontEndUnit::FrontEndUnit(const std::string& root, const std::string& fileName,
                           const std::string& id)
    : base(root + "/base dir"), temp(base + "/tmp"), work(temp + "/" + id),
      sourceFolder(base + "/src"), includeFolder(base + "/inc"),
      sourcePath(sourceFolder + "/" + fileName), unitId(id)
{
    // Each value sits on the entry right after its flag; SrcscanChecks relies on this when it
    // drops "-I" or "-D" together with the next entry.
    optionLines = {
        "--display_error_number", "--diag_suppress", "161", "-I", includeFolder, "-D", "OFFSET=3"};
    makeFolder(work);
    makeFolder(sourceFolder);
    makeFolder(includeFolder);
}

void FrontEndUnit::writeInputs(const std::string& source, int firstUid)
{
    writeFile(sourcePath, source);
    writeFile(includeFolder + "/config.h", "#define LIMIT 0\n");
    const std::string name = sourcePath.substr(sourceFolder.size() + 1);
    writeFile(work + "/CodeGeneration.xml",
              std::string("<?xml version=\"1.0\"?>\n<cg:CodeGeneration xmlns:cg=\"") +
                  CodeGenerationNamespaceUri +
                  "\">\n  <cg:FileList>\n    <cg:File annotate=\"yes\" name=\"" + name +
                  "\" translation_unit=\"yes\" path=\"" + sourceFolder + "\" od_uid=\"" +
                  std::to_string(firstUid) + "\" rep_file_name=\"rc_" + unitId +
                  "\"/>\n  </cg:FileList>\n</cg:CodeGeneration>\n");
    writeFile(work + "/Mapping.xml",
              std::string("<?xml version=\"1.0\"?>\n<al:AttributeList xmlns:al=\"") +
                  CodeGenerationNamespaceUri + "\"/>\n");
    writeFile(temp + "/targetconfig.xml", "<?xml version=\"1.0\"?>\n<TargetConfiguration/>\n");
}

int FrontEndUnit::runTool(const std::string& tool, const std::string& argsName,
                          const std::string& outName, const std::vector<std::string>& ownLines)
{
    std::string args;
    for (const auto& line : optionLines)
        args += line + "\n";
    for (const auto& line : ownLines)
        args += line + "\n";
    const std::string argsPath = temp + "/" + argsName;
    writeFile(argsPath, args);
    // The cd makes base the tool's working folder. "1> file 2>&1" in this order sends stderr into
    // the same file; the reverse order would leave stderr on the script's own output.
    std::string script = "cd " + shellQuote(base) + "\n" + shellQuote(binDir() + "/" + tool) +
                         " --options_file " + shellQuote(argsPath) + " 1> " +
                         shellQuote(temp + "/" + outName) + " 2>&1\n";
    return runScript(temp + "/call_" + tool + ".sh", script);
}

int FrontEndUnit::runSrcscan()
{
    return runTool("srcscan", "args1_srcscan.txt", "out1_ssc.txt",
                   {"--input_xml", work + "/CodeGeneration.xml", "--config_xml",
                    temp + "/targetconfig.xml", "--output_xml", work + "/SrcscanOut.xml"});
}

int FrontEndUnit::runSrcweave()
{
    return runTool("srcweave", "args2_srcweave.txt", "out2_swv.txt",
                   {"--input_xml", work + "/CodeGeneration.xml", "--config_xml",
                    temp + "/targetconfig.xml", "--srcscan_output", work + "/SrcscanOut.xml",
                    "--output_xml", work + "/CodeBuild.xml", "--comment_xml",
                    work + "/Comments.xml", "--output_dir", work});
}

int FrontEndUnit::runSrcmap()
{
    writeFile(temp + "/tl_functions.txt", "");
    // The final entry, work/__srcweave_1, stands without a flag; --report_c names temp, where the
    // report copy rc_<unitId> appears, and tl_functions.txt starts empty for srcmap to fill.
    return runTool("srcmap", "args4_srcmap.txt", "out4_smp.txt",
                   {"--input_xml",         work + "/CodeGeneration.xml",
                    "--config_xml",        temp + "/targetconfig.xml",
                    "--mapping_xml",       work + "/Mapping.xml",
                    "--tl_functions",      temp + "/tl_functions.txt",
                    "--observer_prefix",   unitId + "_",
                    "--srcmap_output",     annotatedCodePath(),
                    "--output_xml",        annoInfoPath(),
                    "--not_instrumented",  notInstrumentedPath(),
                    "--srcweave_xml",      work + "/CodeBuild.xml",
                    "--comment_xml",       work + "/Comments.xml",
                    "--report_c",          temp,
                    work + "/__srcweave_1"});
}

int FrontEndUnit::runAll()
{
    // Each status lives in its if's own scope; a nonzero one ends the chain, so no later pass runs
    // without the files of the one before.
    if (int status = runSrcscan())
        return status;
    if (int status = runSrcweave())
        return status;
    return runSrcmap();
}

} // namespace platformtest
