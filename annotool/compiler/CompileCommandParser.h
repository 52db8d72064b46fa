// The unit's compile command, as the test add-on hands it on annotool's command line: which words
// change the compiler's built-in macros and include folders, which name front-end settings.
#ifndef GOALCOV_ANNOTOOL_COMPILER_COMPILECOMMANDPARSER_H
#define GOALCOV_ANNOTOOL_COMPILER_COMPILECOMMANDPARSER_H

#include <string>
#include <vector>

// Scans every word of the argument copy with the rules of the current compiler kind and fills
// probeOptions, targetConfigCompileOptions, systemIncludePaths, preIncludeFiles, the strict
// standard switch and the VxWorks RTP flag. Never fails; unknown words are ignored.
void parseCompileCommandOptions();

// True when word is exactly "-" or "/" followed by name (case-sensitive).
bool isOptionNamed(const std::string& word, const std::string& name);

// Sets the strict standard switch when the text behind the first "-std=" of word is a strict ISO
// standard name; otherwise changes nothing.
void checkLanguageStandardOption(const std::string& word);

// True when word has two characters or more, starts with "-" (or "/" for a compiler kind other
// than GNU) and its second character is I, D or U in either case.
bool isIncludeOption(const std::string& word);
bool isDefineOption(const std::string& word);
bool isUndefineOption(const std::string& word);

// The values of the command line's include words, and of its define and undefine words (one
// scan for both), in the order of the words; the program path and annotool's own words are
// scanned as well. A bare two-character option takes the next word, which is then not scanned
// itself; as the last word it gives nothing.
std::vector<std::string> commandLineIncludePaths();
void commandLineMacros(std::vector<std::string>& defines, std::vector<std::string>& undefines);

#endif
