// Quoting for the /bin/sh scripts annotool writes.
#ifndef GOALCOV_FILEUTIL_SHELLQUOTE_H
#define GOALCOV_FILEUTIL_SHELLQUOTE_H

#include <string>

// Quoting for generated /bin/sh scripts. Each returns the text to place between quotes that the
// script line already has; ordinary paths come back unchanged.
// Inside "...": escapes " $ and the backquote, and a backslash only where the shell would take it
// as an escape (before one of those, another backslash or a line break, or at the end).
std::string shellQuoteDouble(const std::string& text);
// Inside '...': each ' becomes '\''.
std::string shellQuoteSingle(const std::string& text);
// True when every character of text is one the shell takes literally in a word (also when text is
// empty): letters, digits and "_-./,:=+@%".
bool isShellLiteral(const std::string& text);
// A value as one unquoted script word: unchanged when isShellLiteral, otherwise shellWord's
// double-quoted form.
std::string shellWordWhereNeeded(const std::string& value);
// folderPart + command as one word in double quotes: an opening quote goes in front unless
// folderPart begins with one (otherwise the folder part is escaped by shellQuoteDouble), and a
// closing quote is added when the word holds no second one. The command is taken as given.
std::string quotedCommandWord(const std::string& folderPart, const std::string& command);
// Inside '...' that itself stands inside a double-quoted sh -c "..." argument.
std::string shellQuoteSingleInDouble(const std::string& text);

// False when text holds a line break or another control character: quoting keeps such a value one
// word, but it would still split the line of a script or argument file it is written into.
bool fitsOnScriptLine(const std::string& text);

// Script words built from the quoting above: use these rather than adding quotes by hand.
// "text", escaped for double quotes.
std::string shellWord(const std::string& text);
// 'text' for a word inside a double-quoted sh -c "..." argument.
std::string shellWordInDouble(const std::string& text);
// " 1> "path" 2>&1": both output streams of a command into path.
std::string shellRedirectBoth(const std::string& path);
// " 1>"path" 2>&1": the same with the file name directly behind "1>" (the report scripts' form).
std::string shellRedirectBothJoined(const std::string& path);
// " 1> 'path' 2>&1" for a command inside a double-quoted sh -c "..." argument.
std::string shellRedirectBothInDouble(const std::string& path);

#endif
