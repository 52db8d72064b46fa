// Path and string splitting helpers; pure text, no file system access.
#include "FileUtil.h"

#include <cstdlib>
#include <cstring>

namespace {
// Separators that normalizePath replaces, in this order.
const char* const kSeparatorTable[] = {"\\", "/", nullptr};
}  // namespace

char* duplicateOrNull(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    return strdup(text);
}

std::string defaultSeparator()
{
    return "/";
}

std::string normalizePath(const std::string& path, const std::string& separator)
{
    if (path.empty()) {
        return "";
    }
    const std::string wanted = separator.empty() ? defaultSeparator() : separator;
    std::string result = path;
    for (const char* const* entry = kSeparatorTable; *entry != nullptr; ++entry) {
        if (wanted == *entry) {
            continue;
        }
        const char from = (*entry)[0];
        std::string replaced;
        replaced.reserve(result.size());
        for (char c : result) {
            if (c == from) {
                replaced += wanted;
            } else {
                replaced += c;
            }
        }
        result.swap(replaced);
    }
    return result;
}

char* normalizePathCopy(const char* path, const std::string& separator)
{
    return strdup(normalizePath(path, separator).c_str());
}

std::string splitFirstToken(std::string& text, const std::string& separator)
{
    const std::string::size_type pos = text.find(separator);
    if (pos == std::string::npos) {
        std::string token;
        token.swap(text);
        return token;
    }
    std::string token = text.substr(0, pos);
    text.erase(0, pos + separator.size());
    return token;
}

std::string splitLastComponent(std::string& path, const std::string& separator)
{
    const std::string::size_type pos = separator.empty() ? std::string::npos : path.rfind(separator);
    if (pos == std::string::npos) {
        std::string component;
        component.swap(path);
        return component;
    }
    std::string component = path.substr(pos + separator.size());
    path.erase(pos);
    return component;
}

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

bool climbsOutOfFolder(const std::string& relative)
{
    std::string rest = normalizePath(relative);
    while (!rest.empty()) {
        if (splitFirstToken(rest, "/") == "..") {
            return true;
        }
    }
    return false;
}
