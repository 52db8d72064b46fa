/*
 * Runs the GNU probes that give the front end the compiler's built-in include folders and its
 * predefined-macro table, each through a shell script written into the temp folder. Each probe has
 * an inputs struct whose equality decides whether an early start is taken, a probe struct with
 * paths and a reuse key, and a prepare and a write step, all handed to an EarlyProbeSlot held in a
 * function-local static. startGnuIncludeProbe and startGnuMacroTable may start a probe ahead of
 * time; probeGnuIncludePaths and generateGnuMacroTable then take that start or run the probe
 * themselves.
 */
#include "GnuProbing.h"

#include <sys/stat.h>

#include <vector>

#include "CompileSettings.h"
#include "CompilerDefaults.h"
#include "EarlyProbeSlot.h"
#include "ErrorPrint.h"
#include "FileUtil.h"
#include "ProbeReuse.h"
#include "ProbeScripts.h"

namespace {

// Cygwin, MinGW, VxWorks and Linux get wrappers and read the table maker into the shell.
bool usesWrappers(CompileEnvironment environment)
{
    return environment == ENVIRONMENT_CYGWIN || environment == ENVIRONMENT_MINGW ||
           environment == ENVIRONMENT_VXWORKS || environment == ENVIRONMENT_LINUX;
}

// Any environment that is not listed, Linux included, gets the linux names, e.g. cc_linux.sh and
// cpp_linux.sh.
const char* wrapperSuffix(CompileEnvironment environment)
{
    switch (environment) {
    case ENVIRONMENT_CYGWIN:
        return "cygwin";
    case ENVIRONMENT_MINGW:
        return "mingw";
    case ENVIRONMENT_VXWORKS:
        return "vxworks";
    default:
        return "linux";
    }
}

std::string cWrapperName(CompileEnvironment environment)
{
    return std::string("cc_") + wrapperSuffix(environment) + ".sh";
}

std::string cppWrapperName(CompileEnvironment environment)
{
    return std::string("cpp_") + wrapperSuffix(environment) + ".sh";
}

// Makes the command behind it run inside the Wind River environment.
std::string gnuWindRiverPrefix(const GnuScriptValues& values)
{
    // Outside VxWorks the prefix is empty and the commands run directly.
    if (values.environment != ENVIRONMENT_VXWORKS) {
        return "";
    }
    return windRiverPrefix(values.wrenvPath, values.wrenvPackage);
}

std::string environmentLines(const GnuScriptValues& values)
{
    return probeEnvironmentLines(values.environment, values.cygwinPathLine, values.mingwPathLine,
                                 values.msysPathLine);
}

// The preprocessor heads its search list with a line that begins "#include <...>" whatever the
// locale; without it the compiler did not run (missing command, failed start), while a
// compiler that ran may list no folder at all.
bool printedSearchList(const std::string& outputPath)
{
    return probeOutputHasLine(outputPath, [](const std::string& line) {
        // Only the first 14 characters are compared, so any text may follow "#include <...>" on
        // that line.
        return line.compare(0, 14, "#include <...>") == 0;
    });
}

// Only where the scripts run the compiler straight from this process's PATH, with no PATH line,
// environment tool or Windows path conversion between, can the compiler be identified here.
bool probesReusable(CompileEnvironment environment)
{
    return environment == ENVIRONMENT_LINUX && !isVxWorks653();
}

// The search list names folders that exist and, as "ignoring nonexistent directory", folders that
// did not; a folder made or removed since would change the list.
bool searchFoldersAsListed(const std::string& outputPath, const std::string& foldersPath)
{
    bool same = true;
    const std::string ignored = "ignoring nonexistent directory \"";
    readProbeLines(outputPath, [&](std::string& line) {
        // Only lines of the exact form ignoring nonexistent directory "<folder>", with a non-empty
        // folder, are checked, and each such folder must still be missing.
        if (line.compare(0, ignored.size(), ignored) == 0 && line.size() > ignored.size() + 1 &&
            line.back() == '"') {
            struct stat info;
            // Drops the prefix and the closing quote: the line ignoring nonexistent directory "/x"
            // gives the folder "/x".
            const std::string folder =
                line.substr(ignored.size(), line.size() - ignored.size() - 1);
            same = same && stat(folder.c_str(), &info) != 0;
        }
    });
    readProbeLines(foldersPath, [&](std::string& line) {
        struct stat info;
        // Each folder kept from the last run must still exist as a directory; once a check fails,
        // the result stays false.
        same = same && stat(line.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    });
    return same;
}

// What the macro table depends on: the script and wrapper texts, the compilers, their options,
// the installed tools that build and convert the table, and the environment.
bool macroTableKey(const std::string& text, const std::string& cCompiler,
                   const std::string& cppCompiler, const std::string& recordPath, std::string& key)
{
    // The key opens with a label and the whole script text, so a change in paths, environment
    // lines or compiler commands changes the key.
    key = "macro table\n" + text;
    const std::string probeOptions = buildProbeOptionString();
    const std::string programFolder = getProgramDirectory();
    std::vector<std::string> tools = {programFolder + "/make_predef_macro_table"};
    const struct
    {
        const std::string& compiler;
        const char* converter;
    } languages[] = {{cCompiler, "/gcc2c.sh"}, {cppCompiler, "/gpp2cpp.sh"}};
    for (const auto& language : languages) {
        if (language.compiler.empty()) {
            continue;
        }
        key += buildGnuWrapperScript(language.compiler, probeOptions) + "\n";
        // A compiler that cannot be identified makes the table not reusable.
        if (!appendCompilerIdentity(language.compiler, key, recordPath)) {
            return false;
        }
        // The converters count toward the key only when the strict-standard scripts will run.
        if (getStrictLanguageStandard()) {
            tools.push_back(programFolder + language.converter);
        }
    }
    // Probe options that probeOptionsReusable refuses, or tool files whose state cannot be
    // appended, also make the table not reusable; the environment is appended last.
    if (!probeOptionsReusable(getProbeOptions()) ||
        !probeOptionsReusable(getProbeCompilerOptions()) || !appendFileStates(tools, key)) {
        return false;
    }
    appendProbeEnvironment(key);
    return true;
}

} // namespace

GnuScriptValues currentGnuScriptValues()
{
    GnuScriptValues values;
    values.environment = getCompileEnvironment();
    values.wrenvPath = getWrenvPath();
    values.wrenvPackage = getWrenvPackage();
    values.cygwinPathLine = getCygwinPathLine();
    values.mingwPathLine = getMinGWPathLine();
    values.msysPathLine = getMsysPathLine();
    return values;
}

std::string buildGnuIncludeProbeScript(const GnuScriptValues& values, const std::string& tempFolder,
                                       const std::string& compiler, bool cpp, bool vxWorks653,
                                       const std::string& output, const std::string& folders)
{
    const std::string prefix = gnuWindRiverPrefix(values);
    const CompileEnvironment environment = values.environment;
    // MinGW and VxWorks list their folders with drive letters, so the filter keeps lines like "
    // C:..." rather than lines starting " /".
    const bool driveLetters =
        environment == ENVIRONMENT_MINGW || environment == ENVIRONMENT_VXWORKS;

    std::string text = "#!/bin/sh\n" + environmentLines(values);

    text += prefix + "sh -c \"(cd " + shellWordInDouble(tempFolder);
    // VxWorks 653 compiles an empty source file of the language; every other case compiles the
    // empty header foo.h, the same for C and C++.
    if (vxWorks653) {
        text += cpp ? " && touch foo.cpp && " : " && touch foo.c && ";
    } else {
        text += " && touch foo.h && ";
    }
    text += compiler;
    if (vxWorks653) {
        // -Wp,-v makes the preprocessor print its search list, which goes into output together
        // with the error stream.
        text += cpp ? " -Wp,-v foo.cpp" : " -Wp,-v foo.c";
    } else {
        text += " -Wp,-v foo.h";
    }
    text += " 1> " + shellWordInDouble(output) + " 2>&1" + ")\"" + "\n";

    text += prefix;
    text += driveLetters ? "sh -c \"(grep -G ' .:' " : "sh -c \"(grep ' /' ";
    text += shellWordInDouble(output);
    // Cygwin turns the listed folders into mixed Windows paths with cygpath. The drive-letter
    // environments drop the leading blank and any slashes. Elsewhere the leading blank and slashes
    // become one slash, e.g. " //usr/include" becomes "/usr/include".
    if (environment == ENVIRONMENT_CYGWIN) {
        text += " | xargs cygpath -m 1> ";
    } else if (driveLetters) {
        text += " | sed 's/^ \\/*//g' 1> ";
    } else {
        text += " | sed 's/^ \\/*/\\//g' 1> ";
    }
    text += shellWordInDouble(folders) + " 2>&1" + ")\"" + "\n";
    return text;
}

std::string buildGnuWrapperScript(const std::string& compiler, const std::string& probeOptions)
{
    // $* hands the caller's arguments on after the probe options.
    return "#!/bin/sh\n" + compiler + probeOptions + " $*";
}

std::string buildGnuMacroTableScript(const GnuScriptValues& values,
                                     const std::string& programFolder,
                                     const std::string& macroFolder, const std::string& cCompiler,
                                     const std::string& cppCompiler, bool strictStandard)
{
    const CompileEnvironment environment = values.environment;
    const bool wrappers = usesWrappers(environment);
    const std::string folder = shellWordInDouble(macroFolder);

    std::string text = "#!/bin/sh\n" + environmentLines(values);
    text += gnuWindRiverPrefix(values) + "sh -c \"(cd " + folder;
    // With wrappers, the maker is sourced and is given the wrappers as ./ files in the macro
    // folder, where writeGnuWrappers puts them.
    text += wrappers ? " && . " : " && ";
    text += shellWordInDouble(programFolder + "/make_predef_macro_table");
    if (!cCompiler.empty()) {
        text += wrappers ? " --gcc ./" + cWrapperName(environment) : " --gcc " + cCompiler;
    }
    if (!cppCompiler.empty()) {
        text += wrappers ? " --g++ ./" + cppWrapperName(environment) : " --g++ " + cppCompiler;
    }
    text += ")\"\n";

    // The converters run after the maker, each on the macro folder and only for a language whose
    // compiler is set; they are sourced only where wrappers are used.
    if (strictStandard) {
        const std::string dot = wrappers ? "." : "";
        if (!cCompiler.empty()) {
            text += "sh -c \"(" + dot + " " + shellWordInDouble(programFolder + "/gcc2c.sh") + " " +
                    folder + ")\"\n";
        }
        if (!cppCompiler.empty()) {
            text += "sh -c \"(" + dot + " " + shellWordInDouble(programFolder + "/gpp2cpp.sh") +
                    " " + folder + ")\"\n";
        }
    }
    return text;
}

namespace {

// What the include probe runs with: equal inputs give the same script, files and key.
struct IncludeProbeInputs
{
    CompileEnvironment environment = ENVIRONMENT_UNKNOWN;
    bool vxWorks653 = false;
    std::string compiler;
    std::string tempFolder;
    std::string text;

    // Any difference, even in the script text alone, means an early start is not taken.
    bool operator==(const IncludeProbeInputs& other) const
    {
        return environment == other.environment && vxWorks653 == other.vxWorks653 &&
               compiler == other.compiler && tempFolder == other.tempFolder && text == other.text;
    }
};

// The include probe with its reuse decision taken.
struct IncludeProbe
{
    IncludeProbeInputs inputs;
    std::string scriptPath;
    std::string outputPath;
    std::string foldersPath;
    std::string recordPath;
    std::vector<std::string> files;
    std::vector<std::string> byProducts;
    std::string key;
    bool reusable = false;
    bool reused = false;
};

// False when the source language's compiler command is empty.
bool currentIncludeProbeInputs(IncludeProbeInputs& inputs)
{
    const bool cpp = getSourceLanguage() == LANGUAGE_CPP;
    inputs.compiler = cpp ? getCppCompiler() : getCCompiler();
    // For a language other than C or C++, an empty command passes this check.
    if ((getSourceLanguage() == LANGUAGE_C || cpp) && inputs.compiler.empty()) {
        return false;
    }
    inputs.environment = getCompileEnvironment();
    inputs.vxWorks653 = isVxWorks653();
    inputs.tempFolder = getTempDirectory();
    inputs.text = buildGnuIncludeProbeScript(
        currentGnuScriptValues(), inputs.tempFolder, inputs.compiler, cpp, inputs.vxWorks653,
        inputs.tempFolder + "/get_gnu_preincl.txt", inputs.tempFolder + "/get_gnu_preincl2.txt");
    return true;
}

// Decides whether the files of the last probe serve; changes nothing.
bool prepareIncludeProbe(IncludeProbe& probe, bool /*quiet*/)
{
    const IncludeProbeInputs& inputs = probe.inputs;
    const std::string& tempFolder = inputs.tempFolder;
    probe.scriptPath = tempFolder + "/get_gnu_preincl" + ".sh";
    probe.outputPath = tempFolder + "/get_gnu_preincl.txt";
    probe.foldersPath = tempFolder + "/get_gnu_preincl2.txt";
    // The compiler compiles the empty header into foo.h.gch beside it.
    probe.files = {probe.scriptPath, probe.outputPath, probe.foldersPath, tempFolder + "/foo.h",
                   tempFolder + "/foo.h.gch"};
    probe.byProducts = {tempFolder + "/foo.h.gch"};
    probe.recordPath = tempFolder + "/get_gnu_preincl.record";
    probe.key = "include probe\n" + inputs.text;
    // Because of the short-circuit, appendCompilerIdentity runs only on Linux outside VxWorks 653;
    // the environment is appended to the key in every case.
    probe.reusable = inputs.environment == ENVIRONMENT_LINUX && !inputs.vxWorks653 &&
                     appendCompilerIdentity(inputs.compiler, probe.key, probe.recordPath);
    appendProbeEnvironment(probe.key);
    // Reuse needs a matching record and every search folder as the last output listed it; the stat
    // checks run only when the record matches.
    probe.reused = probe.reusable &&
                   probeRecordMatches(probe.recordPath, probe.key, probe.files, probe.byProducts) &&
                   searchFoldersAsListed(probe.outputPath, probe.foldersPath);
    return true;
}

bool writeIncludeProbeScript(const IncludeProbe& probe, bool quiet)
{
    return quiet ? writeWholeFileQuietly(probe.scriptPath, probe.inputs.text)
                 : writeWholeFile(probe.scriptPath, probe.inputs.text);
}

EarlyProbeSlot<IncludeProbe>& includeProbeSlot()
{
    static EarlyProbeSlot<IncludeProbe> slot;
    return slot;
}

// What the macro-table probe runs with.
struct MacroTableInputs
{
    CompileEnvironment environment = ENVIRONMENT_UNKNOWN;
    std::string cCompiler;
    std::string cppCompiler;
    std::string tempFolder;
    std::string probeOptions;
    std::string text;

    bool operator==(const MacroTableInputs& other) const
    {
        return environment == other.environment && cCompiler == other.cCompiler &&
               cppCompiler == other.cppCompiler && tempFolder == other.tempFolder &&
               probeOptions == other.probeOptions && text == other.text;
    }
};

struct MacroTableProbe
{
    MacroTableInputs inputs;
    std::string macroFolder;
    std::string scriptPath;
    std::string recordPath;
    std::string key;
    bool reusable = false;
    bool reused = false;
};

// False when both compiler commands are empty.
bool currentMacroTableInputs(MacroTableInputs& inputs)
{
    inputs.cCompiler = getCCompiler();
    inputs.cppCompiler = getCppCompiler();
    if (inputs.cCompiler.empty() && inputs.cppCompiler.empty()) {
        return false;
    }
    inputs.environment = getCompileEnvironment();
    inputs.tempFolder = getTempDirectory();
    inputs.probeOptions = buildProbeOptionString();
    inputs.text = buildGnuMacroTableScript(currentGnuScriptValues(), getProgramDirectory(),
                                           inputs.tempFolder + "/lib/", inputs.cCompiler,
                                           inputs.cppCompiler, getStrictLanguageStandard());
    return true;
}

// Decides whether the table of the last probe serves; the macro folder must exist.
bool prepareMacroTableProbe(MacroTableProbe& probe, bool /*quiet*/)
{
    const MacroTableInputs& inputs = probe.inputs;
    probe.macroFolder = inputs.tempFolder + "/lib/";
    // The script lives inside the macro folder, while the record sits beside that folder in the
    // temp folder.
    probe.scriptPath = probe.macroFolder + "get_gnu_predef" + ".sh";
    // The table is whatever the tools leave in the folder, so the record covers all of it.
    probe.recordPath = inputs.tempFolder + "/get_gnu_predef.record";
    std::vector<std::string> files;
    // The key is built only where the environment allows reuse, and the folder's file list must be
    // readable; files then holds what the record is compared with.
    probe.reusable = probesReusable(inputs.environment) &&
                     macroTableKey(inputs.text, inputs.cCompiler, inputs.cppCompiler,
                                   probe.recordPath, probe.key) &&
                     listFolderFiles(probe.macroFolder, files);
    probe.reused = probe.reusable && probeRecordMatches(probe.recordPath, probe.key, files);
    return true;
}

// Writes the compiler wrappers the script calls. False after "Failed to write file <path>"
// (quiet: without it).
bool writeGnuWrappers(const MacroTableProbe& probe, bool quiet)
{
    const CompileEnvironment environment = probe.inputs.environment;
    // Environments without wrappers pass the compiler commands to the maker directly, so nothing
    // is written here.
    if (!usesWrappers(environment)) {
        return true;
    }
    const struct
    {
        const std::string& compiler;
        std::string name;
    } wrappers[] = {{probe.inputs.cCompiler, cWrapperName(environment)},
                    {probe.inputs.cppCompiler, cppWrapperName(environment)}};
    for (const auto& wrapper : wrappers) {
        if (wrapper.compiler.empty()) {
            continue;
        }
        const std::string path = probe.macroFolder + wrapper.name;
        const std::string text = buildGnuWrapperScript(wrapper.compiler, probe.inputs.probeOptions);
        if (!(quiet ? writeWholeFileQuietly(path, text) : writeWholeFile(path, text))) {
            return false;
        }
        // The maker calls the wrappers as ./ commands, so they are made executable.
        chmod(path.c_str(), 0755);
    }
    return true;
}

// The wrappers and the script. False after "Failed to write file <path>" (quiet: without it).
bool writeMacroTableScripts(const MacroTableProbe& probe, bool quiet)
{
    return writeGnuWrappers(probe, quiet) &&
           (quiet ? writeWholeFileQuietly(probe.scriptPath, probe.inputs.text)
                  : writeWholeFile(probe.scriptPath, probe.inputs.text));
}

// Records the table the tools left and names D as the macro file.
void finishMacroTable(const MacroTableProbe& probe)
{
    std::vector<std::string> files;
    // The files are listed after the run, so the record covers whatever the tools left in the
    // folder.
    if (probe.reusable && listFolderFiles(probe.macroFolder, files)) {
        writeProbeRecord(probe.recordPath, probe.key, files);
    }
    // Both a fresh and a reused table name the temp folder, not its lib folder, as the predefined
    // macro file.
    setPredefinedMacroFile(probe.inputs.tempFolder);
}

EarlyProbeSlot<MacroTableProbe>& macroTableSlot()
{
    static EarlyProbeSlot<MacroTableProbe> slot;
    return slot;
}

} // namespace

int probeGnuIncludePaths()
{
    IncludeProbeInputs inputs;
    if (!currentIncludeProbeInputs(inputs)) {
        // Dropping waits for any early start, so no started script is left running once this probe
        // cannot go on.
        includeProbeSlot().drop();
        return -1;
    }
    IncludeProbe probe;
    const ProbeTurn turn =
        includeProbeSlot().take(inputs, probe, prepareIncludeProbe, writeIncludeProbeScript);
    if (turn == ProbeTurn::Failed) {
        return -1;
    }
    // The script's status is that of its filter, so a compiler that did not run shows only here.
    if (!printedSearchList(probe.outputPath)) {
        return printErrorWithPath(
            "Failed to read built in include paths of GNU compiler from file ", probe.outputPath);
    }
    StringList folders;
    if (!readProbeLines(probe.foldersPath,
                        [&folders](std::string& line) { folders.push_back(line); })) {
        return printErrorWithPath(
            "Failed to read built in include paths of GNU compiler from file ", probe.foldersPath);
    }
    // The folders are appended to the system include paths in the order the compiler listed them;
    // a reused run reads the same two files again.
    for (const std::string& folder : folders) {
        addSystemIncludePath(folder);
    }
    // Only a run that actually happened and succeeded writes a new record; a reused run keeps the
    // old one.
    if (probe.reusable && turn == ProbeTurn::Ran) {
        writeProbeRecord(probe.recordPath, probe.key, probe.files, probe.byProducts);
    }
    return 0;
}

int generateGnuMacroTable()
{
    MacroTableInputs inputs;
    if (!currentMacroTableInputs(inputs)) {
        macroTableSlot().drop();
        return -1;
    }
    const std::string macroFolder = inputs.tempFolder + "/lib/";
    std::string folderToCreate = macroFolder;
    // The folder must exist before the write step puts the wrappers and the script into it; on
    // failure, any early start is dropped first.
    if (!createDirectories(folderToCreate)) {
        macroTableSlot().drop();
        return printErrorWithPath("Failed to create folder for temporary files ", macroFolder);
    }
    MacroTableProbe probe;
    switch (macroTableSlot().take(inputs, probe, prepareMacroTableProbe, writeMacroTableScripts)) {
    case ProbeTurn::Failed:
        return -1;
    case ProbeTurn::Reused:
        // A reused table still needs the macro file named, as finishMacroTable does after a run.
        setPredefinedMacroFile(inputs.tempFolder);
        return 0;
    case ProbeTurn::Ran:
        break;
    }
    finishMacroTable(probe);
    return 0;
}

void startGnuIncludeProbe()
{
    // Any probe started before is waited for and dropped first, so a failed check below leaves the
    // slot empty.
    includeProbeSlot().drop();
    IncludeProbeInputs inputs;
    // An early start is made only where reuse is possible, that is, Linux outside VxWorks 653;
    // elsewhere the turn runs the probe itself.
    if (!currentIncludeProbeInputs(inputs) || !probesReusable(inputs.environment)) {
        return;
    }
    includeProbeSlot().start(inputs, prepareIncludeProbe, writeIncludeProbeScript);
}

void startGnuMacroTable()
{
    macroTableSlot().drop();
    MacroTableInputs inputs;
    if (!currentMacroTableInputs(inputs) || !probesReusable(inputs.environment)) {
        return;
    }
    std::string folderToCreate = inputs.tempFolder + "/lib/";
    // Without the folder nothing starts; generateGnuMacroTable then tries to create it again and
    // reports any failure.
    if (!createDirectories(folderToCreate)) {
        return;
    }
    macroTableSlot().start(inputs, prepareMacroTableProbe, writeMacroTableScripts);
}

void dropStartedGnuProbes()
{
    includeProbeSlot().drop();
    macroTableSlot().drop();
}
