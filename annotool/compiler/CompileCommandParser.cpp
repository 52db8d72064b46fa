/*
 * Reads the process's argument words and sorts them by the rules of the current compiler kind.
 * parseCompileCommandOptions hands each recognized switch to addToPair, which puts it into both
 * the probe option list and the target configuration compile option list; some rules also add
 * system include folders, pre-include files, the strict standard switch or the VxWorks RTP flag.
 * commandLineIncludePaths and commandLineMacros scan the same words again with one rule set for
 * all kinds, except that "/" counts as an option prefix only when the kind is not GNU. Each scan
 * rebuilds the word list from getArgumentVector, so calls keep no state between them.
 */
#include "CompileCommandParser.h"

#include <cstddef>

#include "CompileSettings.h"
#include "RunSettings.h"

namespace {

// Copies the argument vector into strings, stopping at the count or at the first null entry,
// whichever comes first; a null vector gives an empty list.
std::vector<std::string> argumentWords()
{
    std::vector<std::string> words;
    const int count = getArgumentCount();
    char** vector = getArgumentVector();
    if (vector == nullptr) {
        return words;
    }
    for (int i = 0; i < count && vector[i] != nullptr; ++i) {
        words.emplace_back(vector[i]);
    }
    return words;
}

// Matches anywhere in the word, not only at its start, so contains("--std=c99", "-std=") is true
// as well as contains("-std=c99", "-std=").
bool contains(const std::string& word, const char* text)
{
    return word.find(text) != std::string::npos;
}

// Everything after the first '=' only: "--sys_include=a=b" gives "a=b", and a word without '='
// gives an empty string.
std::string afterFirstEquals(const std::string& word)
{
    const std::size_t pos = word.find('=');
    return pos == std::string::npos ? std::string() : word.substr(pos + 1);
}

// In this file each recognized switch reaches the probe list and the target configuration list
// only through here, so the two lists always receive the same entries in the same order.
void addToPair(const std::string& option)
{
    addProbeOption(option);
    addTargetConfigCompileOption(option);
}

// Takes the word after index i as a value, if there is one, and moves i past it.
bool takeNextWord(const std::vector<std::string>& words, std::size_t& i, std::string& value)
{
    // On the last word, i is left unchanged and value keeps whatever it held before.
    if (i + 1 >= words.size()) {
        return false;
    }
    value = words[++i];
    return true;
}

void parseMsvcWord(const std::string& word)
{
    // "/std:" passes the word through unchanged, e.g. "/std:c++17"; TP and TC must match exactly,
    // and "-TP" is recorded in its slash form "/TP".
    if (contains(word, "/std:")) {
        addToPair(word);
    } else if (isOptionNamed(word, "TP")) {
        addToPair("/TP");
    } else if (isOptionNamed(word, "TC")) {
        addToPair("/TC");
    }
    // The run-time library choice also decides predefined macros, independently of the above.
    if (isOptionNamed(word, "MTd")) {
        addToPair("/MTd");
    } else if (isOptionNamed(word, "MT")) {
        addToPair("/MT");
    } else if (isOptionNamed(word, "MDd")) {
        addToPair("/MDd");
    } else if (isOptionNamed(word, "MD")) {
        addToPair("/MD");
    }
}

// The rules that GNU, GHS and ARM Keil share. True when one matched.
bool parseGnuLikeWord(const std::string& word)
{
    // "-ansi" always sets the strict switch, while a "-std=" word sets it only for names in
    // checkLanguageStandardOption's list: "-std=c99" does, "-std=gnu99" does not.
    if (isOptionNamed(word, "m32")) {
        addToPair("-m32");
    } else if (isOptionNamed(word, "m64")) {
        addToPair("-m64");
    } else if (isOptionNamed(word, "ansi")) {
        addToPair("-ansi");
        setStrictLanguageStandard(true);
    } else if (contains(word, "-std=")) {
        addToPair(word);
        checkLanguageStandardOption(word);
    } else {
        return false;
    }
    return true;
}

void parseVxWorksGnuWord(const std::string& word)
{
    if (isOptionNamed(word, "mtune=i486")) {
        addToPair("-mtune=i486");
    } else if (isOptionNamed(word, "march=i486")) {
        addToPair("-march=i486");
    }
    // Independent of the tuning chain above, so one word can match one rule from each.
    if (isOptionNamed(word, "mvthreads")) {
        addToPair("-mvthreads");
    } else if (isOptionNamed(word, "mrtp")) {
        addToPair("-mrtp");
        setVxWorksRtp(true);
    } else if (contains(word, "-mcpu=")) {
        addToPair(word);
    }
}

void parseGnuWords(const std::vector<std::string>& words)
{
    const bool vxWorks = getCompileEnvironment() == ENVIRONMENT_VXWORKS;
    std::string value;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // For both -isystem and -include the value is taken from the following word, which the
        // loop then skips because takeNextWord advances i.
        if (contains(word, "-isystem")) {
            if (takeNextWord(words, i, value)) {
                addSystemIncludePath(value);
            }
        } else if (contains(word, "-include")) {
            if (takeNextWord(words, i, value)) {
                getPreIncludeFiles().push_back(value);
            }
        } else if (!parseGnuLikeWord(word) && vxWorks) {
            parseVxWorksGnuWord(word);
        }
    }
}

// The --sys_include and --preinclude rules of DIAB, GHS and ARM Keil. True when one matched.
bool parseSysIncludeWord(const std::vector<std::string>& words, std::size_t& i)
{
    const std::string word = words[i];
    std::string value;
    // The "=" forms must be tested first, because contains() would also match "--sys_include=x"
    // against the bare "--sys_include" rule and take the next word instead.
    if (contains(word, "--sys_include=")) {
        addSystemIncludePath(afterFirstEquals(word));
    } else if (contains(word, "--sys_include")) {
        if (takeNextWord(words, i, value)) {
            addSystemIncludePath(value);
        }
    } else if (contains(word, "--preinclude=")) {
        getPreIncludeFiles().push_back(afterFirstEquals(word));
    } else if (contains(word, "--preinclude")) {
        if (takeNextWord(words, i, value)) {
            getPreIncludeFiles().push_back(value);
        }
    } else {
        return false;
    }
    return true;
}

void parseDiabWords(const std::vector<std::string>& words)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (parseSysIncludeWord(words, i)) {
            continue;
        }
        const std::string& word = words[i];
        if (isOptionNamed(word, "Xansi")) {
            addToPair("-Xansi");
            setStrictLanguageStandard(true);
        }
        // -t selects the target, and an RTP target builds a VxWorks real-time process.
        if (word.size() >= 2 && word[0] == '-' && word[1] == 't') {
            addToPair(word);
            // Only all-lower or all-upper "rtp" is recognized; a mixed spelling such as "Rtp"
            // records the target option but leaves the RTP flag alone.
            if (contains(word, "rtp") || contains(word, "RTP")) {
                setVxWorksRtp(true);
            }
        }
    }
}

void parseGhsOrKeilWords(const std::vector<std::string>& words)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        // If a sys_include or preinclude rule took the next word, i has already moved past it;
        // otherwise i is unchanged and the same word goes to the GNU-like rules, whose result is
        // not needed here.
        if (!parseSysIncludeWord(words, i)) {
            parseGnuLikeWord(words[i]);
        }
    }
}

bool isOptionWordWithLetter(const std::string& word, char upper, char lower)
{
    if (word.size() < 2) {
        return false;
    }
    // When the compiler kind is GNU, a word starting with "/" never counts as an option, so
    // "/Ifoo" is an include option for MSVC but not for GNU.
    const bool prefixOk = word[0] == '-' || (word[0] == '/' && getCompilerKind() != COMPILER_GNU);
    return prefixOk && (word[1] == upper || word[1] == lower);
}

// Value of a define or undefine word: the next word for a bare option, else the text behind the
// first upper-case letter (empty when the word holds none).
std::string macroWordValue(const std::vector<std::string>& words, std::size_t& i, char letter,
                           bool& found)
{
    const std::string& word = words[i];
    std::string value;
    // A two-character word is a bare "-D" or "-U"; found is false only when it is the last word.
    // The letter search is case-sensitive: "-DFOO=1" gives "FOO=1", while "-dfoo" holds no 'D' and
    // gives an empty value with found true.
    if (word.size() == 2) {
        found = takeNextWord(words, i, value);
        return value;
    }
    found = true;
    const std::size_t pos = word.find(letter);
    return pos == std::string::npos ? value : word.substr(pos + 1);
}

} // namespace

bool isOptionNamed(const std::string& word, const std::string& name)
{
    if (word.empty() || (word[0] != '-' && word[0] != '/')) {
        return false;
    }
    // Compares everything after the prefix, so this is an exact match: "-MTd" matches "MTd" but
    // not "MT", and "/TP" and "-TP" both match "TP".
    return word.compare(1, std::string::npos, name) == 0;
}

void checkLanguageStandardOption(const std::string& word)
{
    static const char* const strictStandards[] = {
        "c89", "c90",          "iso9899:1990", "iso9899:199409", "c99",   "iso9899:1999",
        "c11", "iso9899:2011", "c++98",        "c++03",          "c++11", "c++14"};
    const std::size_t pos = word.find("-std=");
    if (pos == std::string::npos) {
        return;
    }
    // The offset 5 is the length of "-std=": "-std=c++11" gives "c++11". Names missing from the
    // list, such as "c++17" or "gnu11", leave the switch as it is, and this function never clears
    // it.
    const std::string standard = word.substr(pos + 5);
    for (const char* strict : strictStandards) {
        if (standard == strict) {
            setStrictLanguageStandard(true);
            return;
        }
    }
}

bool isIncludeOption(const std::string& word)
{
    return isOptionWordWithLetter(word, 'I', 'i');
}

bool isDefineOption(const std::string& word)
{
    return isOptionWordWithLetter(word, 'D', 'd');
}

bool isUndefineOption(const std::string& word)
{
    return isOptionWordWithLetter(word, 'U', 'u');
}

void parseCompileCommandOptions()
{
    const std::vector<std::string> words = argumentWords();
    // Compiler kinds without a case here, such as ARM IAR, record nothing from the command line.
    switch (getCompilerKind()) {
    case COMPILER_MSVC:
        for (const std::string& word : words) {
            parseMsvcWord(word);
        }
        break;
    case COMPILER_GNU:
        parseGnuWords(words);
        break;
    case COMPILER_DIAB:
        parseDiabWords(words);
        break;
    case COMPILER_GHS:
    case COMPILER_ARM_KEIL:
        parseGhsOrKeilWords(words);
        break;
    default:
        break;
    }
}

std::vector<std::string> commandLineIncludePaths()
{
    const std::vector<std::string> words = argumentWords();
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!isIncludeOption(words[i])) {
            continue;
        }
        // A bare "-I" takes the next word as the folder; a joined form drops the two leading
        // characters, so "-Iinc" gives "inc" and "/Iinc" gives "inc".
        if (words[i].size() == 2) {
            std::string value;
            if (takeNextWord(words, i, value)) {
                folders.push_back(value);
            }
        } else {
            folders.push_back(words[i].substr(2));
        }
    }
    return folders;
}

void commandLineMacros(std::vector<std::string>& defines, std::vector<std::string>& undefines)
{
    const std::vector<std::string> words = argumentWords();
    // One word adds at most one entry, and defines and undefines keep their command-line order in
    // separate vectors, which are appended to and not cleared first.
    for (std::size_t i = 0; i < words.size(); ++i) {
        bool found = false;
        if (isDefineOption(words[i])) {
            std::string value = macroWordValue(words, i, 'D', found);
            if (found) {
                defines.push_back(value);
            }
        } else if (isUndefineOption(words[i])) {
            std::string value = macroWordValue(words, i, 'U', found);
            if (found) {
                undefines.push_back(value);
            }
        }
    }
}
