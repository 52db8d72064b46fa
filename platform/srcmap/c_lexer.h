// A small C tokenizer for the instrumenter: tokens keep their byte offset and line so that
// insertions can be placed into the untouched source text.
#ifndef GOALCOV_PLATFORM_SRCMAP_C_LEXER_H
#define GOALCOV_PLATFORM_SRCMAP_C_LEXER_H

#include <cstddef>
#include <string>
#include <vector>

namespace srcmap {

enum class TokenKind { Identifier, Number, String, Char, Punct, End };

struct Token
{
    TokenKind kind;
    std::string text;
    std::size_t offset; // first byte in the source
    std::size_t end;    // one past the last byte
    int line;           // 1-based
    bool is(const char* s) const
    {
        return text == s && kind != TokenKind::String && kind != TokenKind::Char;
    }
};

// A preprocessor line; `conditional` for #if, #ifdef, #ifndef, #elif, #else, #endif.
struct Directive
{
    std::size_t offset;
    int line;
    bool conditional;
};

struct LexResult
{
    std::vector<Token> tokens; // ends with an End token
    std::vector<Directive> directives;
};

// Length of a UTF-8 byte order mark at the start of the text (0 or 3).
std::size_t byteOrderMarkLength(const std::string& source);

// Splits C source into tokens; comments and preprocessor lines are not tokens.
// Throws UnsupportedConstruct on an unterminated comment or literal.
LexResult lexC(const std::string& source);

// A construct outside the instrumenter's subset, with the user's line.
struct UnsupportedConstruct
{
    int line;
    std::string message;
};

} // namespace srcmap

#endif
