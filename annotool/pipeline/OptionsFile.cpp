// The code-coverage options file: the user's include folders, macros, extra options, compiler and
// host environment, a ready target configuration and the tool folders of embedded environments.
#include "AnnotationContext.h"
#include "OptionsFile.h"
#include "PipelineXml.h"

#include "CompileSettings.h"
#include "ErrorPrint.h"
#include "FileUtil.h"
#include "FrontEndOptions.h"
#include "RunSettings.h"

using namespace pipeline;

namespace {

// 1 true, 0 false, -1 for any other text (the setting stays as it is).
int truthValue(const std::string& text)
{
    // Only these three exact spellings count, so "1", "yes" or " true" with a blank all give -1.
    if (text == "true" || text == "True" || text == "TRUE") {
        return 1;
    }
    if (text == "false" || text == "False" || text == "FALSE") {
        return 0;
    }
    return -1;
}

// A missing attribute and an unrecognised text both leave the setter uncalled, so an earlier value
// survives: is32bitCygwinInstallation="False" calls setter(false), "no" calls nothing.
template <typename Setter> void applyTruth(xmlNodePtr element, const char* name, Setter setter)
{
    std::string value;
    if (readAttribute(element, name, value)) {
        const int truth = truthValue(value);
        if (truth >= 0) {
            setter(truth == 1);
        }
    }
}

// Unlike applyTruth, the text is not checked; only the result of readAttribute decides whether the
// setter runs.
template <typename Setter> void applyText(xmlNodePtr element, const char* name, Setter setter)
{
    std::string value;
    if (readAttribute(element, name, value)) {
        setter(value);
    }
}

// The Path children of an include element, each non-empty value normalised into list.
void appendPaths(xmlNodePtr element, StringList& list)
{
    // Children other than Path are skipped, and paths are appended after what list already holds
    // without a duplicate check, so two Path elements with the same path give two entries.
    for (xmlNodePtr child = firstElement(element); child != nullptr; child = nextElement(child)) {
        if (isElementNamed(child, "Path")) {
            const std::string path = attributeOrEmpty(child, "path");
            if (!path.empty()) {
                list.push_back(normalizePath(path));
            }
        }
    }
}

// name alone, or name=value when a value is given.
std::string nameWithValue(xmlNodePtr element, const std::string& name)
{
    std::string value;
    // An empty value counts as none: Define name="X" value="" gives "X", and value="1" gives
    // "X=1".
    if (readAttribute(element, "value", value) && !value.empty()) {
        return name + "=" + value;
    }
    return name;
}

void applyDefines(xmlNodePtr element)
{
    std::string value;
    // pathExists gets its own copy, so the stored and printed path is the normalized text. A
    // missing file clears any earlier macro file to "" instead of keeping it.
    if (readAttribute(element, "predefined_macros_file", value)) {
        std::string path = normalizePath(value);
        std::string probe = path;
        if (pathExists(probe)) {
            setPredefinedMacroFile(path);
        } else {
            printError("Cannot find file " + path + " with predefined macros, ignoring option.");
            setPredefinedMacroFile("");
        }
    }
    // Children without a name are skipped whatever their element name. Defines and undefines are
    // only appended: a Define and an Undefine of the same name both stay in their lists.
    for (xmlNodePtr child = firstElement(element); child != nullptr; child = nextElement(child)) {
        const std::string name = attributeOrEmpty(child, "name");
        if (name.empty()) {
            continue;
        }
        if (isElementNamed(child, "Define")) {
            getDefines().push_back(nameWithValue(child, name));
        } else if (isElementNamed(child, "Undefine")) {
            getUndefines().push_back(name);
        }
    }
}

void applyAdvancedOptions(xmlNodePtr element)
{
    for (xmlNodePtr child = firstElement(element); child != nullptr; child = nextElement(child)) {
        const std::string name = attributeOrEmpty(child, "name");
        if (name.empty()) {
            continue;
        }
        // A ParserOption goes in as two separate entries (name="-x" value="c" gives "-x", "c"),
        // while a CompilerOption joins them with "=" into one entry for both the target-config and
        // probe lists.
        if (isElementNamed(child, "ParserOption")) {
            getParserOptions().push_back(name);
            const std::string value = attributeOrEmpty(child, "value");
            if (!value.empty()) {
                getParserOptions().push_back(value);
            }
        } else if (isElementNamed(child, "CompilerOption")) {
            const std::string option = nameWithValue(child, name);
            getTargetConfigCompilerOptions().push_back(option);
            getProbeCompilerOptions().push_back(option);
        }
    }
}

// Only fills an unknown environment, so a value set earlier wins over a later embedded element. A
// later Compiler or HostToolsEnvironment still overrides unconditionally, so the order of elements
// in the file matters.
void setEnvironmentIfUnset(CompileEnvironment environment)
{
    if (getCompileEnvironment() == ENVIRONMENT_UNKNOWN) {
        setCompileEnvironment(environment);
    }
}

void setKindIfUnset(CompilerKind kind)
{
    if (getCompilerKind() == COMPILER_UNKNOWN) {
        setCompilerKind(kind);
    }
}

// -1 after the message for a name outside the table.
int applyCompiler(xmlNodePtr element)
{
    // Without a name attribute this returns 0 at once, and cppcompiler and ccompiler are not read.
    // An empty name matches no branch and raises no error, so the compilers are still read.
    std::string name;
    if (!readAttribute(element, "name", name)) {
        return 0;
    }
    if (name == "MSVC") {
        setCompilerKind(COMPILER_MSVC);
        setCompileEnvironment(ENVIRONMENT_MICROSOFT);
    } else if (name == "GNU") {
        setCompilerKind(COMPILER_GNU);
    } else if (name == "DIAB") {
        setCompilerKind(COMPILER_DIAB);
    } else if (name == "INTEGRITY") {
        // INTEGRITY keeps a compiler kind that is already set, but always sets the environment.
        setKindIfUnset(COMPILER_GHS);
        setCompileEnvironment(ENVIRONMENT_INTEGRITY);
    } else if (name == "ARM" || name == "ARM_KEIL") {
        setCompilerKind(COMPILER_ARM_KEIL);
        setCompileEnvironment(ENVIRONMENT_ARM);
    } else if (name == "ARM_IAR") {
        setCompilerKind(COMPILER_ARM_IAR);
        setCompileEnvironment(ENVIRONMENT_ARM);
    } else if (name == "ANSI") {
        setCompilerKind(COMPILER_ANSI);
    } else if (!name.empty()) {
        return printError("Invalid compiler name in file " + annotationContext().optionsFilePath);
    }
    std::string value;
    // The C++ compiler takes the clang slot first: cppcompiler="g++" ccompiler="gcc" leaves the
    // clang compiler "g++". ccompiler alone, with no C++ compiler known, puts "gcc" there.
    if (readAttribute(element, "cppcompiler", value)) {
        setCppCompiler(value);
        setClangCompiler(value);
    }
    if (readAttribute(element, "ccompiler", value)) {
        setCCompiler(value);
        if (getCppCompiler().empty()) {
            setClangCompiler(value);
        }
    }
    return 0;
}

void applyTargetConfigFile(xmlNodePtr element)
{
    std::string value;
    std::string path;
    // absolute_path wins over relative_path. A relative path is joined to the base directory, and
    // with neither attribute nothing changes.
    if (readAttribute(element, "absolute_path", value)) {
        path = normalizePath(value);
    } else if (readAttribute(element, "relative_path", value)) {
        path = normalizePath(getBaseDirectory() + "/" + value);
    }
    if (path.empty()) {
        return;
    }
    // The file is parsed only to check that it is XML. Only a file that opens and parses turns
    // automatic target configuration off and becomes the target config file.
    if (canOpenForReading(path)) {
        if (XmlDocPtr(parseXmlFile(path)) != nullptr) {
            setTargetConfigFile(path);
            setAutoTargetConfig(false);
        }
    }
    // The message depends on the auto flag, not on this file. If an earlier TargetConfigFile
    // already turned the flag off, a later unreadable one prints nothing and the earlier path
    // stays.
    if (getAutoTargetConfig()) {
        printError("Failed to read type information from file " + path);
    }
}

void applyHostToolsEnvironment(const std::string& name)
{
    // Environments are set unconditionally, except that GHS forces only the compiler kind and
    // keeps a known environment. Any other name changes nothing and prints no message.
    if (name == "Cygwin") {
        setCompileEnvironment(ENVIRONMENT_CYGWIN);
    } else if (name == "MinGW") {
        setCompileEnvironment(ENVIRONMENT_MINGW);
    } else if (name == "VxWorks") {
        setCompileEnvironment(ENVIRONMENT_VXWORKS);
    } else if (name == "GHS") {
        setCompilerKind(COMPILER_GHS);
        setEnvironmentIfUnset(ENVIRONMENT_INTEGRITY);
    }
}

// A missing or empty install_bin_path is not an error. A failed build returns printError's result,
// which the caller treats as stop when below 0.
int applyPathLine(xmlNodePtr element, bool cygwin)
{
    const std::string value = attributeOrEmpty(element, "install_bin_path");
    if (value.empty()) {
        return 0;
    }
    if (!(cygwin ? buildCygwinPathLine(value) : buildMinGWPathLine(value))) {
        return printError(std::string(cygwin ? "Failed to parse path for cygwin binaries in file "
                                             : "Failed to parse path for MinGW binaries in file ") +
                          annotationContext().optionsFilePath);
    }
    return 0;
}

int applyEnvironmentChild(xmlNodePtr element)
{
    // Only Compiler and a failing path line can return below 0; every other element returns 0.
    if (isElementNamed(element, "Compiler")) {
        return applyCompiler(element);
    }
    if (isElementNamed(element, "TargetConfigFile")) {
        applyTargetConfigFile(element);
    } else if (isElementNamed(element, "HostToolsEnvironment")) {
        std::string name;
        if (readAttribute(element, "name", name)) {
            applyHostToolsEnvironment(name);
        }
    } else if (isElementNamed(element, "Cygwin")) {
        setEnvironmentIfUnset(ENVIRONMENT_CYGWIN);
        if (applyPathLine(element, true) < 0) {
            return -1;
        }
        // This is reached only after the path line succeeded, so a failing path line also leaves
        // the 32-bit flag unapplied.
        applyTruth(element, "is32bitCygwinInstallation", setCygwinInstallation32Bit);
    } else if (isElementNamed(element, "MinGW")) {
        setEnvironmentIfUnset(ENVIRONMENT_MINGW);
        if (applyPathLine(element, false) < 0) {
            return -1;
        }
        const std::string msys = attributeOrEmpty(element, "msys_bin_path");
        if (!msys.empty()) {
            buildMsysPathLine(msys);
        }
        applyTruth(element, "is32bitMinGWInstallation", setMinGWInstallation32Bit);
    } else if (isElementNamed(element, "VxWorks")) {
        setEnvironmentIfUnset(ENVIRONMENT_VXWORKS);
        applyText(element, "wrenv_path", setWrenvPath);
        applyText(element, "package", setWrenvPackage);
        applyText(element, "host_cg_tmp_dir", setHostCgTempDir);
    } else if (isElementNamed(element, "VxWorks653")) {
        setEnvironmentIfUnset(ENVIRONMENT_VXWORKS);
        setVxWorks653(true);
        applyText(element, "host_data_dir", setVxWorks653HostDataDir);
        applyText(element, "target_data_dir", setVxWorks653TargetDataDir);
    } else if (isElementNamed(element, "GHS")) {
        setEnvironmentIfUnset(ENVIRONMENT_INTEGRITY);
        setKindIfUnset(COMPILER_GHS);
        applyText(element, "host_data_dir", setGhsHostDataDir);
        applyText(element, "ghs_compiler_dir", setGhsCompilerDir);
        applyText(element, "os_dir", setGhsOsDir);
        applyText(element, "bsp", setGhsBsp);
    } else if (isElementNamed(element, "ARM") || isElementNamed(element, "ARM_KEIL")) {
        setEnvironmentIfUnset(ENVIRONMENT_ARM);
        setKindIfUnset(COMPILER_ARM_KEIL);
        applyText(element, "compiler_install_dir", setCompilerInstallDir);
        if (isElementNamed(element, "ARM_KEIL")) {
            applyTruth(element, "isClangCompiler", setClangBasedCompiler);
        }
    } else if (isElementNamed(element, "ARM_IAR")) {
        setEnvironmentIfUnset(ENVIRONMENT_ARM);
        setKindIfUnset(COMPILER_ARM_IAR);
        applyText(element, "compiler_install_dir", setCompilerInstallDir);
    }
    return 0;
}

} // namespace

int readOptionsFile(xmlDocPtr document)
{
    AnnotationContext& context = annotationContext();
    // Only the first OptionsFile child of the root is used. Without one, the result is 1 and
    // nothing is read.
    xmlNodePtr element = firstChildNamed(xmlDocGetRootElement(document), "OptionsFile");
    if (element == nullptr) {
        return 1;
    }
    std::string value;
    std::string path;
    // With neither attribute the path stays empty, so the open check below fails. As with an
    // unreadable file, that returns 1 without a message.
    if (readAttribute(element, "absolute_path", value)) {
        path = value;
    } else if (readAttribute(element, "relative_path", value)) {
        path = getBaseDirectory() + "/" + value;
    }
    context.optionsFilePath = normalizePath(path);
    if (!canOpenForReading(context.optionsFilePath)) {
        return 1;
    }
    // The new document replaces any earlier one. On a parse failure it stays null, so a later
    // readCompileOptions returns 0.
    context.optionsDocument.reset(parseXmlFile(context.optionsFilePath));
    if (context.optionsDocument == nullptr) {
        return printError("Failed to read data from file with options for code coverage " +
                          context.optionsFilePath);
    }
    return 1;
}

int readCompileOptions()
{
    // Depends on readOptionsFile having stored the document first.
    xmlDocPtr document = annotationContext().optionsDocument.get();
    if (document == nullptr) {
        return 0;
    }
    xmlNodePtr root = xmlDocGetRootElement(document);
    std::string value;
    // Top-level elements are applied in document order, unknown ones are ignored, and value is
    // reused by each readAttribute call.
    for (xmlNodePtr element = firstElement(root); element != nullptr;
         element = nextElement(element)) {
        if (isElementNamed(element, "CompilerIncludePaths")) {
            // no_auto can only switch the automatic paths off; "false" does not switch them back
            // on.
            if (readAttribute(element, "no_auto", value) && truthValue(value) == 1) {
                setAutoCompilerIncludePaths(false);
            }
            appendPaths(element, getSystemIncludePaths());
        } else if (isElementNamed(element, "IncludePaths")) {
            if (readAttribute(element, "no_auto", value) && truthValue(value) == 1) {
                setAutoBaseIncludePath(false);
            }
            appendPaths(element, getIncludePaths());
        } else if (isElementNamed(element, "Defines")) {
            applyDefines(element);
        } else if (isElementNamed(element, "AdvancedOptions")) {
            applyAdvancedOptions(element);
        } else if (isElementNamed(element, "Environment")) {
            for (xmlNodePtr child = firstElement(element); child != nullptr;
                 child = nextElement(child)) {
                // The first failing Environment child ends the whole walk, so later top-level
                // elements are not read either.
                if (applyEnvironmentChild(child) < 0) {
                    return -1;
                }
            }
        }
    }
    return 1;
}
