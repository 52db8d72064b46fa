// Quoting values for the /bin/sh scripts annotool writes.
#include "ShellQuote.h"

#include <cstring>

std::string shellQuoteDouble(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        const char c = text[i];
        bool escape = c == '"' || c == '$' || c == '`';
        if (c == '\\') {
            // Elsewhere the shell keeps a backslash inside "..." as it is, so Windows paths stay
            // readable; before these it would escape the next character or the closing quote.
            const char next = i + 1 < text.size() ? text[i + 1] : '"';
            escape = next == '$' || next == '`' || next == '"' || next == '\\' || next == '\n';
        }
        if (escape) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string shellQuoteSingle(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out;
}

std::string shellQuoteSingleInDouble(const std::string& text)
{
    // The outer shell removes the double-quote level first, the inner one then sees '...'.
    return shellQuoteDouble(shellQuoteSingle(text));
}

bool fitsOnScriptLine(const std::string& text)
{
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            return false;
        }
    }
    return true;
}

std::string shellWord(const std::string& text)
{
    return "\"" + shellQuoteDouble(text) + "\"";
}

std::string shellWordInDouble(const std::string& text)
{
    return "'" + shellQuoteSingleInDouble(text) + "'";
}

std::string shellRedirectBoth(const std::string& path)
{
    return " 1> " + shellWord(path) + " 2>&1";
}

std::string shellRedirectBothJoined(const std::string& path)
{
    return " 1>" + shellWord(path) + " 2>&1";
}

std::string shellRedirectBothInDouble(const std::string& path)
{
    return " 1> " + shellWordInDouble(path) + " 2>&1";
}
bool isShellLiteral(const std::string& text)
{
    for (char c : text) {
        const bool literal = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') ||
                             (c != '\0' && std::strchr("_-./,:=+@%", c) != nullptr);
        if (!literal) {
            return false;
        }
    }
    return true;
}

std::string shellWordWhereNeeded(const std::string& value)
{
    return isShellLiteral(value) ? value : shellWord(value);
}

std::string quotedCommandWord(const std::string& folderPart, const std::string& command)
{
    if (!folderPart.empty() && folderPart[0] == '"') {
        // The user quoted the folder already: the text is theirs, only a missing end is added.
        std::string word = folderPart + command;
        if (word.find('"', 1) == std::string::npos) {
            word += '"';
        }
        return word;
    }
    std::string word = "\"" + shellQuoteDouble(folderPart) + command;
    if (command.find('"') == std::string::npos) {
        word += '"';
    }
    return word;
}
