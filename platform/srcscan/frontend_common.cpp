/*
 * Shared plumbing for the front-end tools: each tool reads its options from a line-based argument
 * file, finds the one unit to annotate in the code-generation XML, then uses the helpers here to
 * run gcc, parse and save libxml2 documents and write plain files. readToolInputs comes first,
 * since the unit entry is found through the --input_xml value that argument parsing stored.
 * Failures come back as false or -1 with a message in an error string, or with errno left set for
 * systemFailure to turn into text. fail prints a tool-prefixed message and yields exit code 1.
 */
#include "frontend_common.h"

#include "FileIO.h"
#include "XmlElements.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace frontend {

namespace {

// Options followed by a value line; every other line starting with "-" is a flag.
const std::set<std::string>& optionsWithValue()
{
    // A line equal to one of these names takes the next line whole as its value, so "-I" and its
    // directory sit on separate lines; "-Iinc" on one line is kept as a flag.
    static const std::set<std::string> names = {"--diag_suppress",
                                                "--edg_base_dir",
                                                "--sys_include",
                                                "--pre_include",
                                                "-I",
                                                "-D",
                                                "-U",
                                                "--input_xml",
                                                "--config_xml",
                                                "--output_xml",
                                                "--srcscan_output",
                                                "--comment_xml",
                                                "--output_dir",
                                                "--mapping_xml",
                                                "--tl_functions",
                                                "--observer_prefix",
                                                "--srcmap_output",
                                                "--not_instrumented",
                                                "--srcweave_xml",
                                                "--report_c",
                                                "--ric_struct_name",
                                                "--model_name",
                                                "-o"};
    return names;
}

bool hasLocalName(xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

} // namespace

std::string ToolArguments::value(const std::string& option) const
{
    // Every entry is scanned and the last match kept, so a repeated option yields its final value;
    // an absent option gives an empty string, which callers treat as not given.
    std::string found;
    for (const auto& entry : options) {
        if (entry.first == option)
            found = entry.second;
    }
    return found;
}

bool ToolArguments::has(const std::string& option) const
{
    for (const auto& entry : options) {
        if (entry.first == option)
            return true;
    }
    return false;
}

bool parseArgumentFile(const std::string& path, ToolArguments& args, std::string& error)
{
    std::string text;
    if (!readWholeFile(path, text)) {
        error = systemFailure("cannot open argument file", path, errno);
        return false;
    }
    std::string pending; // an option waiting for its value line
    bool waiting = false;
    // Walks the text line by line, dropping a trailing CR: e.g. the lines "-I", "inc",
    // "--verbose", "", "unit.c" give option ("-I","inc"), flag "--verbose" and positional
    // "unit.c", the empty line being skipped. A last line without a newline is still read, and a
    // final newline adds no empty line.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The value line is taken verbatim, even when empty or starting with "-".
        if (waiting) {
            args.options.emplace_back(pending, line);
            waiting = false;
        } else if (optionsWithValue().count(line) != 0) {
            pending = line;
            waiting = true;
        } else if (!line.empty() && line[0] == '-') {
            args.flags.push_back(line);
        } else if (!line.empty()) {
            args.positional.push_back(line);
        }
    }
    // Text ending right after an option name leaves that option without a value, which fails the
    // whole parse.
    if (waiting) {
        error = "option " + pending + " has no value in " + path;
        return false;
    }
    return true;
}

bool readToolArguments(int argc, char** argv, ToolArguments& args, std::string& error)
{
    if (argc != 3 || std::string(argv[1]) != "--options_file") {
        error = "usage: " + std::string(argc > 0 ? argv[0] : "tool") +
                " --options_file <argument file>";
        return false;
    }
    return parseArgumentFile(argv[2], args, error);
}

std::string UnitEntry::path() const
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

bool readUnitEntry(const std::string& codeGenerationPath, UnitEntry& unit, std::string& error)
{
    std::string reason;
    DocPtr doc = readXmlFile(codeGenerationPath, reason);
    if (!doc) {
        error = "cannot read " + codeGenerationPath + ": " + reason;
        return false;
    }
    xmlNode* root = xmlDocGetRootElement(doc.get());
    // Only FileList elements directly under the root are searched, and the first File marked
    // annotate="yes" decides: if it has no name the read fails without trying later files. Missing
    // attributes read as empty strings.
    for (xmlNode* list = root ? root->children : nullptr; list; list = list->next) {
        if (!hasLocalName(list, "FileList"))
            continue;
        for (xmlNode* file = list->children; file; file = file->next) {
            if (!hasLocalName(file, "File") || attributeOrDefault(file, "annotate") != "yes")
                continue;
            unit.name = attributeOrDefault(file, "name");
            unit.folder = attributeOrDefault(file, "path");
            unit.firstUid = attributeOrDefault(file, "od_uid");
            unit.reportName = attributeOrDefault(file, "rep_file_name");
            if (unit.name.empty()) {
                error = "the file to annotate has no name in " + codeGenerationPath;
                return false;
            }
            return true;
        }
    }
    error = "no file to annotate in " + codeGenerationPath;
    return false;
}

bool readToolInputs(int argc, char** argv, ToolArguments& args, UnitEntry& unit, std::string& error)
{
    return readToolArguments(argc, argv, args, error) &&
           readUnitEntry(args.value("--input_xml"), unit, error);
}

// Translates include and macro options, in their given order, into gcc words: ("-I","inc") gives
// "-Iinc" and ("--sys_include","/opt/h") gives "-isystem" and "/opt/h"; all other options are
// dropped.
std::vector<std::string> compilerWords(const ToolArguments& args)
{
    std::vector<std::string> words;
    for (const auto& option : args.options) {
        const std::string& name = option.first;
        if (name == "--sys_include") {
            words.push_back("-isystem");
            words.push_back(option.second);
        } else if (name == "--pre_include") {
            words.push_back("-include");
            words.push_back(option.second);
        } else if (name == "-I" || name == "-D" || name == "-U") {
            words.push_back(name + option.second);
        }
    }
    return words;
}

// Returns the command's exit status, or -1 with a message when it could not be started or waited
// for or was ended by a signal; words must hold at least the program name.
int runCommand(const std::vector<std::string>& words, std::string& error)
{
    std::vector<char*> argv;
    for (const auto& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // Flushed so output this process has buffered reaches its destination before anything the
    // child prints.
    std::fflush(stdout);
    std::fflush(stderr);
    // The child reports a failed exec through this pipe, read once it has ended: waiting for the
    // pipe's end would hang for good should the parent's copy of the write end fail to close.
    int channel[2];
    // With O_CLOEXEC a successful exec closes the child's write end, so nothing arrives and only a
    // failed exec writes its errno; O_NONBLOCK lets the later read return at once when nothing was
    // sent.
    if (pipe2(channel, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = "cannot run " + words[0] + ": " + std::strerror(errno);
        return -1;
    }
    pid_t child = fork();
    if (child < 0) {
        error = "cannot run " + words[0] + ": " + std::strerror(errno);
        close(channel[0]);
        close(channel[1]);
        return -1;
    }
    if (child == 0) {
        close(channel[0]);
        execvp(argv[0], argv.data());
        const int failure = errno;
        ssize_t ignored = write(channel[1], &failure, sizeof failure);
        (void)ignored;
        // The pipe, not this exit code, tells the parent that exec failed, so a program that
        // itself exits with 127 is not mistaken for one that could not be run.
        _exit(127);
    }
    close(channel[1]);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    int failure = 0;
    ssize_t got;
    do {
        got = read(channel[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(channel[0]);
    // A complete errno value in the pipe means exec failed, and that outranks whatever the wait
    // reported.
    if (got == static_cast<ssize_t>(sizeof failure)) {
        error = "cannot run " + words[0] + ": " + std::strerror(failure);
        return -1;
    }
    if (waited < 0) {
        error = "cannot wait for " + words[0] + ": " + std::strerror(errno);
        return -1;
    }
    if (!WIFEXITED(status)) {
        error = words[0] + " ended through signal " + std::to_string(WTERMSIG(status));
        return -1;
    }
    return WEXITSTATUS(status);
}

int checkSyntax(const ToolArguments& args, const std::string& source, std::string& error)
{
    // Runs gcc -fsyntax-only with the translated include and macro options; the result is
    // runCommand's, so 0 means the file compiled.
    std::vector<std::string> command = {"gcc", "-fsyntax-only"};
    for (auto& word : compilerWords(args))
        command.push_back(word);
    command.push_back(source);
    return runCommand(command, error);
}

int fail(const char* tool, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    return 1;
}

std::string systemFailure(const std::string& what, const std::string& path, int error)
{
    return what + " " + path + ": " + std::strerror(error);
}

DocPtr parseXmlFile(const std::string& path)
{
    // NONET forbids network access while loading and NOBLANKS drops whitespace-only text nodes, so
    // child loops meet elements rather than indentation; a missing file and bad XML both give
    // null.
    return DocPtr(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS));
}

DocPtr readXmlFile(const std::string& path, std::string& reason)
{
    // The file is read first so an open failure can be reported with errno's text, apart from a
    // parse failure.
    std::string text;
    if (!readWholeFile(path, text)) {
        reason = std::strerror(errno);
        return nullptr;
    }
    DocPtr doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), path.c_str(), nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOBLANKS));
    if (!doc)
        reason = "not well-formed XML";
    return doc;
}

namespace {

// Where libxml2's save hands its buffered output: straight to the file, keeping the first
// failure's errno for the caller.
struct SaveTarget
{
    int fd = -1;
    int error = 0;
};

int writeToFile(void* context, const char* data, int size)
{
    auto* target = static_cast<SaveTarget*>(context);
    // writeAll yields 0 on success or an errno value; returning -1 tells libxml2 the write failed.
    target->error = writeAll(target->fd, data, static_cast<std::size_t>(size));
    return target->error == 0 ? size : -1;
}

} // namespace

// Written as the save produces it, not gathered in memory first: a report runs to tens of MB.
bool saveDocument(xmlDoc* doc, const std::string& path)
{
    SaveTarget target;
    target.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (target.fd < 0)
        return false;
    xmlSaveCtxtPtr save = xmlSaveToIO(writeToFile, nullptr, &target, "UTF-8", XML_SAVE_FORMAT);
    if (!save) {
        close(target.fd);
        errno = ENOMEM;
        return false;
    }
    const long saved = xmlSaveDoc(save, doc);
    const int closed = xmlSaveClose(save);
    // A write failure's errno is kept first; otherwise a libxml2 failure is reported as ENOMEM,
    // and a failing close counts only when nothing failed before it.
    if (target.error == 0 && (saved < 0 || closed < 0))
        target.error = ENOMEM;
    if (close(target.fd) != 0 && target.error == 0)
        target.error = errno;
    if (target.error != 0) {
        errno = target.error;
        return false;
    }
    return true;
}

namespace {

int writeToStream(void* context, const char* data, int size)
{
    // The pair holds the stream and the write error; errno is cleared before fwrite so that a
    // short write without errno is reported as EIO rather than as a stale value.
    auto* target = static_cast<std::pair<FILE*, int>*>(context);
    errno = 0;
    if (std::fwrite(data, 1, static_cast<std::size_t>(size), target->first) !=
        static_cast<std::size_t>(size)) {
        target->second = errno != 0 ? errno : EIO;
        return -1;
    }
    return size;
}

} // namespace

bool saveDocument(xmlDoc* doc, FILE* file)
{
    std::pair<FILE*, int> target(file, 0);
    xmlSaveCtxtPtr save = xmlSaveToIO(writeToStream, nullptr, &target, "UTF-8", XML_SAVE_FORMAT);
    if (!save) {
        errno = ENOMEM;
        return false;
    }
    const long saved = xmlSaveDoc(save, doc);
    const int closed = xmlSaveClose(save);
    if (target.second == 0 && (saved < 0 || closed < 0))
        target.second = ENOMEM;
    // errno is set on success too, to 0; the stream is neither flushed nor closed here.
    errno = target.second;
    return target.second == 0;
}

DocPtr newDocument(const char* rootName)
{
    DocPtr doc(xmlNewDoc(BAD_CAST "1.0"));
    xmlDocSetRootElement(doc.get(), xmlNewNode(nullptr, BAD_CAST rootName));
    return doc;
}

bool writeTextFile(const std::string& path, const std::string& text)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const int error = writeAll(fd, text.data(), text.size());
    // The write error is put back into errno after close, which may change errno before the caller
    // reads it.
    if (error != 0) {
        close(fd);
        errno = error;
        return false;
    }
    return close(fd) == 0;
}

bool fileExists(const std::string& path)
{
    struct stat info;
    // Only regular files count: a directory or a missing path gives false, and stat follows
    // symbolic links.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace frontend
