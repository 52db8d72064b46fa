/*
 * Splits C text into tokens that keep their byte offset, end and 1-based line, and records each
 * preprocessor line as a directive instead of tokens. The Lexer holds a reference to the text, a
 * position and a line count. run picks a helper from the current byte, and each helper moves the
 * position forward. Every line feed a helper passes over, including those in comments, splices and
 * directives, raises the line count, so later tokens keep their true lines. An unterminated
 * comment or literal throws UnsupportedConstruct.
 */
#include "c_lexer.h"

#include <cctype>
#include <cstring>

namespace srcmap {

namespace {

// Longest first, so that "<<=" wins over "<<" and "<".
const char* const kPunctuators[] = {"<<=", ">>=", "...", "->", "++", "--", "<<", ">>",
                                    "<=",  ">=",  "==",  "!=", "&&", "||", "+=", "-=",
                                    "*=",  "/=",  "%=",  "&=", "^=", "|=", "##", "::"};

bool isIdentStart(char c)
{
    // '$' is accepted in names as well as letters and '_'.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}
bool isIdentChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

class Lexer
{
public:
    // src_ only refers to the text, so the text must outlive the Lexer. Starting past a byte order
    // mark keeps offsets counted from the true start of the text.
    explicit Lexer(const std::string& s) : src_(s), pos_(byteOrderMarkLength(s)) {}

    LexResult run()
    {
        LexResult result;
        bool lineStart = true; // only blanks since the last line feed
        while (pos_ < src_.size()) {
            char c = src_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
                lineStart = true;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
                continue;
            }
            // A backslash before LF or CR LF joins the lines: it skips 2 or 3 bytes and still
            // counts a line.
            if (c == '\\' && pos_ + 1 < src_.size() &&
                (src_[pos_ + 1] == '\n' || src_[pos_ + 1] == '\r')) {
                pos_ += src_[pos_ + 1] == '\r' && pos_ + 2 < src_.size() && src_[pos_ + 2] == '\n'
                            ? 3
                            : 2;
                ++line_;
                continue;
            }
            if (c == '/' && peek(1) == '*') {
                skipBlockComment();
                continue;
            }
            if (c == '/' && peek(1) == '/') {
                skipToLineEnd();
                continue;
            }
            if (c == '#' && lineStart) {
                result.directives.push_back(readDirective());
                continue;
            }
            lineStart = false;
            result.tokens.push_back(readToken());
        }
        // The End token sits at the text's size with the last line, so a parser can stop at it
        // without reading past the vector.
        result.tokens.push_back(Token{TokenKind::End, "", src_.size(), src_.size(), line_});
        return result;
    }

private:
    char peek(std::size_t ahead) const
    {
        // Returns '\0' past the end, so tests such as peek(1) == '*' just fail near the end of the
        // text.
        return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0';
    }

    // Length of a backslash-newline (line splice) at the position, 0 when there is none.
    std::size_t spliceLength() const
    {
        if (src_[pos_] != '\\')
            return 0;
        if (peek(1) == '\n')
            return 2;
        return peek(1) == '\r' && peek(2) == '\n' ? 3 : 0;
    }

    void skipBlockComment()
    {
        // An error names the line where the comment opened, not the line where the text ran out.
        int startLine = line_;
        pos_ += 2;
        while (pos_ < src_.size() && !(src_[pos_] == '*' && peek(1) == '/')) {
            if (src_[pos_] == '\n')
                ++line_;
            ++pos_;
        }
        if (pos_ >= src_.size())
            throw UnsupportedConstruct{startLine, "unterminated comment"};
        pos_ += 2;
    }

    // Stops at the line feed; a backslash before it continues the line.
    void skipToLineEnd()
    {
        // Stops on the line feed itself and leaves it for run, which counts the line and sets
        // lineStart again.
        while (pos_ < src_.size() && src_[pos_] != '\n') {
            if (src_[pos_] == '\\' && peek(1) == '\n') {
                ++line_;
                ++pos_;
            }
            ++pos_;
        }
    }

    Directive readDirective()
    {
        Directive d{pos_, line_, false};
        std::size_t p = pos_ + 1;
        // Blanks after '#' are skipped, so "#  ifdef X" reads the word ifdef and counts as
        // conditional.
        while (p < src_.size() && (src_[p] == ' ' || src_[p] == '\t'))
            ++p;
        std::size_t q = p;
        while (q < src_.size() && isIdentChar(src_[q]))
            ++q;
        const std::string word = src_.substr(p, q - p);
        d.conditional = word == "if" || word == "ifdef" || word == "ifndef" || word == "elif" ||
                        word == "else" || word == "endif";
        // Comments may run across lines inside a directive; skip them as such.
        while (pos_ < src_.size() && src_[pos_] != '\n') {
            if (src_[pos_] == '/' && peek(1) == '*') {
                skipBlockComment();
            } else if (src_[pos_] == '/' && peek(1) == '/') {
                skipToLineEnd();
            } else if (src_[pos_] == '"' || src_[pos_] == '\'') {
                skipDirectiveLiteral();
            } else if (src_[pos_] == '\\' && peek(1) == '\n') {
                ++line_;
                pos_ += 2;
            } else {
                ++pos_;
            }
        }
        return d;
    }

    // A literal inside a directive, so that "/*" in it opens no comment; stops at the line end.
    void skipDirectiveLiteral()
    {
        // An unclosed quote in a directive ends at the line feed instead of throwing.
        const char quote = src_[pos_++];
        while (pos_ < src_.size() && src_[pos_] != quote && src_[pos_] != '\n') {
            if (std::size_t splice = spliceLength()) {
                pos_ += splice;
                ++line_;
                continue;
            }
            pos_ += src_[pos_] == '\\' ? 2 : 1;
        }
        if (pos_ < src_.size() && src_[pos_] == quote)
            ++pos_;
    }

    Token readToken()
    {
        const std::size_t start = pos_;
        const int line = line_;
        char c = src_[pos_];
        TokenKind kind = TokenKind::Punct;
        // The prefixes L, u, U and u8 become part of the literal's token, whose offset starts at
        // the prefix.
        if ((c == 'L' || c == 'u' || c == 'U') && (peek(1) == '"' || peek(1) == '\'')) {
            ++pos_;
            c = src_[pos_];
        } else if (c == 'u' && peek(1) == '8' && peek(2) == '"') {
            pos_ += 2;
            c = src_[pos_];
        }
        if (c == '"' || c == '\'') {
            kind = c == '"' ? TokenKind::String : TokenKind::Char;
            ++pos_;
            while (pos_ < src_.size() && src_[pos_] != c) {
                // A raw line feed before the closing quote makes the literal unterminated,
                // reported on its first line.
                if (src_[pos_] == '\n')
                    throw UnsupportedConstruct{line, "unterminated literal"};
                if (std::size_t splice = spliceLength()) {
                    // the literal goes on in the next line, which the line count must see
                    pos_ += splice;
                    ++line_;
                    continue;
                }
                // An escape skips two bytes, so in "a\"b" the escaped quote does not close the
                // literal.
                pos_ += src_[pos_] == '\\' ? 2 : 1;
            }
            if (pos_ >= src_.size())
                throw UnsupportedConstruct{line, "unterminated literal"};
            ++pos_;
        } else if (isIdentStart(c)) {
            kind = TokenKind::Identifier;
            while (pos_ < src_.size() && isIdentChar(src_[pos_]))
                ++pos_;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && std::isdigit(static_cast<unsigned char>(peek(1))))) {
            kind = TokenKind::Number;
            // pp-number: digits, letters, dots and signs after an exponent letter
            while (pos_ < src_.size()) {
                char d = src_[pos_];
                // A sign joins the number only after e, E, p or P: "1e+5" is one token, "1+5" is
                // three.
                if ((d == '+' || d == '-') && pos_ > start && std::strchr("eEpP", src_[pos_ - 1])) {
                    ++pos_;
                } else if (isIdentChar(d) || d == '.') {
                    ++pos_;
                } else {
                    break;
                }
            }
        } else {
            // A byte that no punctuator matches becomes a one-byte Punct token, for example '{' or
            // '?'.
            std::size_t length = 1;
            for (const char* p : kPunctuators) {
                std::size_t n = std::strlen(p);
                if (src_.compare(pos_, n, p) == 0) {
                    length = n;
                    break;
                }
            }
            pos_ += length;
        }
        // The text is the exact source slice, so it keeps any prefix and any line splice inside a
        // literal.
        return Token{kind, src_.substr(start, pos_ - start), start, pos_, line};
    }

    const std::string& src_;
    std::size_t pos_;
    int line_ = 1;
};

} // namespace

std::size_t byteOrderMarkLength(const std::string& source)
{
    // compare returns 0 only when the first three bytes match, so a text shorter than three bytes
    // gives 0.
    return source.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

LexResult lexC(const std::string& source)
{
    return Lexer(source).run();
}

} // namespace srcmap
