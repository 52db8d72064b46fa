#include "instrumenter.h"

#include "c_lexer.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace srcmap {

const char* itemKindName(ItemKind kind)
{
    switch (kind) {
    case ItemKind::FC:
        return "FC";
    case ItemKind::STM:
        return "STM";
    case ItemKind::DC:
        return "DC";
    case ItemKind::SC:
        return "SC";
    }
    return "";
}

std::string identifierPrefix(const std::string& text)
{
    std::string prefix;
    for (char c : text) {
        prefix += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
    }
    if (prefix.empty() || std::isdigit(static_cast<unsigned char>(prefix[0])))
        prefix = "QEV_" + prefix;
    return prefix;
}

namespace {

// Words that open a declaration rather than a statement.
const std::set<std::string> kDeclarationWords = {
    "void",         "char",    "short",         "int",      "long",           "float",
    "double",       "signed",  "unsigned",      "_Bool",    "_Complex",       "struct",
    "union",        "enum",    "const",         "volatile", "static",         "extern",
    "register",     "auto",    "typedef",       "inline",   "__inline",       "__inline__",
    "restrict",     "_Atomic", "_Thread_local", "_Alignas", "_Static_assert", "__extension__",
    "__attribute__"};

const std::set<std::string> kStatementWords = {"if",       "else", "while",   "do",     "for",
                                               "switch",   "case", "default", "return", "break",
                                               "continue", "goto", "sizeof"};

const std::set<std::string> kInlineWords = {"inline", "__inline", "__inline__"};

// Words whose parenthesised group qualifies a declaration.
const std::set<std::string> kAttributeWords = {"__attribute__", "__attribute", "__declspec",
                                               "__asm__",       "__asm",       "asm"};

struct Insertion
{
    std::size_t offset;
    std::string text;
};

std::string collapseBlanks(const std::string& text)
{
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            blank = true;
            continue;
        }
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::string quoteForLine(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

class Parser
{
public:
    Parser(const InstrumentRequest& request, const LexResult& lex)
        : request_(request), tokens_(lex.tokens), directives_(lex.directives),
          nextUid_(request.firstUid)
    {
        std::size_t start = 0;
        for (std::size_t p = 0; p <= request.source.size(); ++p) {
            if (p == request.source.size() || request.source[p] == '\n') {
                lines_.push_back(request.source.substr(start, p - start));
                start = p + 1;
            }
        }
    }

    InstrumentResult run()
    {
        rejectCpp();
        fileScope();
        InstrumentResult result;
        result.items = items_;
        result.functions = functions_;
        result.skipped = skipped_;
        result.code = assemble();
        return result;
    }

private:
    [[noreturn]] void fail(int line, const std::string& message) const
    {
        throw UnsupportedConstruct{line, message};
    }

    const Token& tok(std::size_t i) const { return tokens_[std::min(i, tokens_.size() - 1)]; }
    const Token& cur() const { return tok(i_); }
    bool isIdent(std::size_t i) const { return tok(i).kind == TokenKind::Identifier; }

    void expect(const char* text)
    {
        if (!cur().is(text))
            fail(cur().line, std::string("expected '") + text + "'");
    }

    void rejectCpp() const
    {
        for (std::size_t i = 0; i + 1 < tokens_.size(); ++i) {
            const Token& t = tokens_[i];
            bool cpp =
                t.is("::") || (t.is("namespace") && (isIdent(i + 1) || tok(i + 1).is("{"))) ||
                (t.is("template") && tok(i + 1).is("<")) ||
                (t.is("class") && isIdent(i + 1) && (tok(i + 2).is("{") || tok(i + 2).is(":")));
            if (cpp)
                fail(t.line, "C++ code is not supported, only C units can be instrumented");
        }
    }

    // Index of the bracket that closes the one at `open`.
    std::size_t matching(std::size_t open) const
    {
        int depth = 0;
        for (std::size_t i = open; i < tokens_.size(); ++i) {
            const Token& t = tokens_[i];
            if (t.kind != TokenKind::Punct)
                continue;
            if (t.is("(") || t.is("[") || t.is("{"))
                ++depth;
            if (t.is(")") || t.is("]") || t.is("}")) {
                if (--depth == 0)
                    return i;
            }
        }
        fail(tok(open).line, "unbalanced '" + tok(open).text + "'");
    }

    void skipBalanced() { i_ = matching(i_) + 1; }

    std::string lineText(int line) const
    {
        std::string text = line >= 1 && line <= static_cast<int>(lines_.size())
                               ? collapseBlanks(lines_[line - 1])
                               : "";
        return text.size() > 80 ? text.substr(0, 77) + "..." : text;
    }

    std::string sourceText(std::size_t first, std::size_t last) const
    {
        return collapseBlanks(
            request_.source.substr(tok(first).offset, tok(last).end - tok(first).offset));
    }

    std::size_t newItem(ItemKind kind, int line, const std::string& expr)
    {
        CoverageItem item;
        item.kind = kind;
        item.uid = nextUid_++;
        item.line = line;
        item.expr = expr;
        item.function = function_;
        item.observer = request_.observerPrefix + "obs_o" + std::to_string(item.uid);
        items_.push_back(item);
        return items_.size() - 1;
    }

    const std::string& observer(std::size_t item) const { return items_[item].observer; }

    void insert(std::size_t offset, const std::string& text)
    {
        insertions_.push_back(Insertion{offset, text});
    }

    // --- file scope -------------------------------------------------------------------------

    bool segmentHasAssignment(std::size_t first, std::size_t last) const
    {
        int depth = 0;
        for (std::size_t i = first; i < last; ++i) {
            const Token& t = tokens_[i];
            if (t.is("(") || t.is("[") || t.is("{"))
                ++depth;
            if (t.is(")") || t.is("]") || t.is("}"))
                --depth;
            if (depth == 0 && t.is("="))
                return true;
        }
        return false;
    }

    // `extern "C" {`: the C++ linkage block of a header guard, whose contents are file scope.
    bool opensLinkageBlock(std::size_t segment, std::size_t brace) const
    {
        return brace == segment + 2 && tok(segment).is("extern") &&
               tok(segment + 1).kind == TokenKind::String && tok(segment + 1).text == "\"C\"";
    }

    // What the tokens before a "{" declare.
    struct Declarator
    {
        enum Kind { NotFunction, Unnamed, Named } kind;
        std::size_t name; // Named: the index of the function's name
    };

    // An identifier that can name a function or stand for a macro.
    bool isPlainName(std::size_t i) const
    {
        return isIdent(i) && !kStatementWords.count(tok(i).text) &&
               !kDeclarationWords.count(tok(i).text) && !kAttributeWords.count(tok(i).text);
    }

    // Index of the "(" or "[" that closes at `close`, npos when it would lie before `first`.
    std::size_t opening(std::size_t first, std::size_t close) const
    {
        int depth = 0;
        for (std::size_t open = close;; --open) {
            if (tok(open).is(")") || tok(open).is("]"))
                ++depth;
            if ((tok(open).is("(") || tok(open).is("[")) && --depth == 0)
                return open;
            if (open == first)
                return std::string::npos;
        }
    }

    // What the tokens first..brace-1 declare when the "{" at `brace` follows them. The function's
    // name is its declarator's: its parameter list is the last parenthesised group, so a group
    // that more of the declaration follows (a word, "*", another group) is a macro call or an
    // attribute. Plain words and attributes between the parameter list and the body are macros.
    Declarator declaratorBefore(std::size_t first, std::size_t brace) const
    {
        std::size_t k = brace;
        while (k > first) {
            if (isPlainName(k - 1)) {
                --k;
                continue;
            }
            if (!tok(k - 1).is(")"))
                break;
            const std::size_t open = opening(first, k - 1);
            if (open == std::string::npos || open == first || !isIdent(open - 1) ||
                !kAttributeWords.count(tok(open - 1).text))
                break;
            k = open - 1;
        }
        return declaratorEndingAt(first, k, false);
    }

    // The declarator whose tokens end before `end`: a name and its parameter list, or a
    // parenthesised declarator and what it returns ("int (*f(int x))(int)", "int (*f(void))[2]"),
    // whose name is the one inside, by the same rule. Inside parentheses a name may stand alone.
    Declarator declaratorEndingAt(std::size_t first, std::size_t end, bool inner) const
    {
        for (;; inner = true) {
            const Declarator none{inner ? Declarator::Unnamed : Declarator::NotFunction, 0};
            std::size_t k = end;
            bool returned = false; // what stands before k is a declarator that returns something
            while (k > first && tok(k - 1).is("]")) {
                k = opening(first, k - 1);
                if (k == std::string::npos)
                    return {Declarator::Unnamed, 0};
                returned = true;
            }
            if (k == first || !tok(k - 1).is(")")) {
                if (!returned && inner && k > first && isPlainName(k - 1))
                    return {Declarator::Named, k - 1};
                return none; // an array, or no declarator
            }
            std::size_t open = opening(first, k - 1);
            if (open == std::string::npos || (!returned && open == first))
                return none;
            if (!returned) {
                if (isPlainName(open - 1)) {
                    // Right after "struct", "union" or "enum" stands a tag, or a macro in its
                    // place.
                    if (!inner && open - 1 > first &&
                        (tok(open - 2).is("struct") || tok(open - 2).is("union") ||
                         tok(open - 2).is("enum")))
                        return none;
                    return {Declarator::Named, open - 1};
                }
                if (!tok(open - 1).is(")"))
                    return {Declarator::Unnamed, 0};
                k = open;
                open = opening(first, k - 1);
                if (open == std::string::npos)
                    return {Declarator::Unnamed, 0};
            }
            first = open + 1;
            end = k - 1;
        }
    }

    // A block passed over at file scope is no place for a function: its goals would be lost
    // without a word, so the unit is refused instead.
    void skipBlockWithoutFunctions()
    {
        const std::size_t open = i_;
        const std::size_t close = matching(open);
        for (std::size_t i = open + 1; i < close; ++i) {
            if (!tok(i).is("{"))
                continue;
            const Declarator declarator = declaratorBefore(open + 1, i);
            if (declarator.kind == Declarator::Named) {
                const std::size_t name = declarator.name;
                const char* what = tok(open).is("{")   ? "block"
                                   : tok(open).is("(") ? "parentheses"
                                                       : "brackets";
                fail(tok(name).line, "function " + tok(name).text + " defined inside the " + what +
                                         " at file scope opened on line " +
                                         std::to_string(tok(open).line) + " is not supported");
            }
        }
        i_ = close + 1;
    }

    void fileScope()
    {
        std::size_t segment = i_;
        std::vector<std::size_t> linkageBlocks; // the open `extern "C" {` braces
        while (cur().kind != TokenKind::End) {
            const Token& t = cur();
            if (t.is("(") || t.is("[")) {
                skipBlockWithoutFunctions();
            } else if (t.is(";")) {
                segment = ++i_;
            } else if (t.is("}") && !linkageBlocks.empty()) {
                linkageBlocks.pop_back();
                segment = ++i_;
            } else if (t.is(")") || t.is("]") || t.is("}")) {
                fail(t.line, "unbalanced '" + t.text + "' at file scope");
            } else if (t.is("{")) {
                if (i_ == segment)
                    fail(t.line, "a block at file scope; old-style (K&R) function definitions are "
                                 "not supported");
                if (opensLinkageBlock(segment, i_)) {
                    linkageBlocks.push_back(i_);
                    segment = ++i_;
                } else if (!segmentHasAssignment(segment, i_) &&
                           declaratorBefore(segment, i_).kind != Declarator::NotFunction) {
                    functionDefinition(segment);
                    segment = i_;
                } else {
                    skipBlockWithoutFunctions(); // struct, union or enum body, or an initializer
                }
            } else {
                ++i_;
            }
        }
        if (!linkageBlocks.empty())
            fail(tok(linkageBlocks.back()).line, "unbalanced '{'");
    }

    void functionDefinition(std::size_t segment)
    {
        const std::size_t body = i_;
        const std::size_t close = matching(body);
        const Declarator declarator = declaratorBefore(segment, body);
        if (declarator.kind != Declarator::Named)
            fail(tok(body).line, "unsupported function declarator");
        const Token& name = tok(declarator.name);
        auto d = std::lower_bound(
            directives_.begin(), directives_.end(), tok(body).offset,
            [](const Directive& x, std::size_t offset) { return x.offset < offset; });
        for (; d != directives_.end() && d->offset < tok(close).offset; ++d) {
            if (d->conditional) {
                fail(d->line, "preprocessor conditional inside the body of function " + name.text +
                                  " is not supported");
            }
        }
        bool isInline = false;
        for (std::size_t i = segment; i < body; ++i) {
            if (isIdent(i) && kInlineWords.count(tok(i).text))
                isInline = true;
        }
        if (isInline) {
            // Inline functions are usually shared through headers; they stay as written.
            skipped_.push_back(SkippedFunction{name.text, name.line});
            i_ = close + 1;
            return;
        }
        function_ = name.text;
        functions_.push_back(name.text);
        std::size_t entry = newItem(ItemKind::FC, name.line, name.text);
        compound(observer(entry) + ".prop1 = 1; ");
        function_.clear();
    }

    // --- statements -------------------------------------------------------------------------

    // A block with its statement observer; `entryText` goes first (the function entry).
    void compound(const std::string& entryText)
    {
        expect("{");
        const Token& open = cur();
        std::size_t block = newItem(ItemKind::STM, open.line, "{ }");
        insert(open.end, " " + entryText + observer(block) + ".prop1++;");
        ++i_;
        if (!cur().is("}"))
            items_[block].expr = lineText(cur().line); // the block shows as its first line
        while (!cur().is("}")) {
            if (cur().kind == TokenKind::End)
                fail(open.line, "unbalanced '{'");
            int line = cur().line;
            if (blockItem())
                items_[block].statementLines.push_back(line);
        }
        items_[block].endLine = cur().line;
        ++i_;
    }

    bool startsDeclaration(std::size_t i) const
    {
        if (!isIdent(i) || kStatementWords.count(tok(i).text))
            return false;
        if (kDeclarationWords.count(tok(i).text))
            return true;
        if (isIdent(i + 1))
            return true; // a typedef name and a declarator
        std::size_t j = i + 1;
        while (tok(j).is("*"))
            ++j;
        return j > i + 1 && isIdent(j) &&
               (tok(j + 1).is("=") || tok(j + 1).is(";") || tok(j + 1).is(",") ||
                tok(j + 1).is("["));
    }

    // One item of a block; true when it counts as a statement (declarations only with an
    // initializer).
    bool blockItem()
    {
        if (startsDeclaration(i_))
            return simpleStatement();
        statement();
        return true;
    }

    // Up to and over the next ';' at this level; true when an '=' stands at that level.
    bool simpleStatement()
    {
        const int line = cur().line;
        bool assignment = false;
        while (!cur().is(";")) {
            if (cur().kind == TokenKind::End || cur().is("}"))
                fail(line, "statement without ';'");
            if (cur().is("(") || cur().is("[") || cur().is("{")) {
                skipBalanced();
                continue;
            }
            if (cur().is("="))
                assignment = true;
            ++i_;
        }
        ++i_;
        return assignment;
    }

    void statement()
    {
        const Token& t = cur();
        if (t.is("{")) {
            compound("");
        } else if (t.is("if")) {
            ifStatement();
        } else if (t.is("while")) {
            ++i_;
            i_ = parenthesisedDecision() + 1;
            body();
        } else if (t.is("do")) {
            ++i_;
            body();
            expect("while");
            ++i_;
            i_ = parenthesisedDecision() + 1;
            expect(";");
            ++i_;
        } else if (t.is("for")) {
            forStatement();
        } else if (t.is("switch")) {
            ++i_;
            expect("(");
            skipBalanced();
            if (!cur().is("{"))
                fail(t.line, "switch without a block is not supported");
            switchBody();
        } else if (t.is("case") || (t.is("default") && tok(i_ + 1).is(":"))) {
            caseLabel();
            if (!cur().is("}"))
                statement();
        } else if (isIdent(i_) && tok(i_ + 1).is(":") && !kStatementWords.count(t.text)) {
            i_ += 2; // a label
            if (!cur().is("}"))
                statement();
        } else if (t.is(";")) {
            ++i_;
        } else {
            simpleStatement();
        }
    }

    void ifStatement()
    {
        ++i_;
        i_ = parenthesisedDecision() + 1;
        body();
        if (cur().is("else")) {
            ++i_;
            if (cur().is("if")) {
                ifStatement(); // else-if chains add no block of their own
            } else {
                body();
            }
        }
    }

    void forStatement()
    {
        const int line = cur().line;
        ++i_;
        expect("(");
        const std::size_t open = i_;
        const std::size_t close = matching(open);
        std::size_t semicolons[2] = {0, 0};
        int found = 0;
        int depth = 0;
        for (std::size_t i = open + 1; i < close && found < 2; ++i) {
            if (tok(i).is("(") || tok(i).is("[") || tok(i).is("{"))
                ++depth;
            if (tok(i).is(")") || tok(i).is("]") || tok(i).is("}"))
                --depth;
            if (depth == 0 && tok(i).is(";"))
                semicolons[found++] = i;
        }
        if (found != 2)
            fail(line, "unsupported for header");
        if (semicolons[1] > semicolons[0] + 1)
            decision(semicolons[0] + 1, semicolons[1] - 1);
        i_ = close + 1;
        body();
    }

    // At "(": instruments the condition inside; returns the index of ")".
    std::size_t parenthesisedDecision()
    {
        expect("(");
        const std::size_t close = matching(i_);
        if (close == i_ + 1)
            fail(cur().line, "empty condition");
        decision(i_ + 1, close - 1);
        return close;
    }

    // The condition tokens first..last: prop2 records the true outcome, prop1 the false one.
    void decision(std::size_t first, std::size_t last)
    {
        std::size_t item = newItem(ItemKind::DC, tok(first).line, sourceText(first, last));
        const std::string& o = observer(item);
        insert(tok(first).offset, "((");
        insert(tok(last).end, ") ? (" + o + ".prop2 = 1, 1) : (" + o + ".prop1 = 1, 0))");
    }

    // The body of a branch or loop; a single statement becomes a block of its own.
    void body()
    {
        if (cur().is("{")) {
            compound("");
            return;
        }
        const Token& first = cur();
        std::size_t block = newItem(ItemKind::STM, first.line, lineText(first.line));
        items_[block].statementLines.push_back(first.line);
        insert(first.offset, "{ " + observer(block) + ".prop1++; ");
        statement();
        items_[block].endLine = tok(i_ - 1).line;
        insert(tok(i_ - 1).end, " }");
    }

    // A switch body: its case labels are items; jumps skip its start, so it is no block.
    void switchBody()
    {
        const int line = cur().line;
        ++i_;
        while (!cur().is("}")) {
            if (cur().kind == TokenKind::End)
                fail(line, "unbalanced '{'");
            blockItem();
        }
        ++i_;
    }

    void caseLabel()
    {
        const Token& label = cur();
        const std::size_t first = i_ + 1;
        std::size_t i = first;
        int pendingQuestions = 0;
        while (!(tok(i).is(":") && pendingQuestions == 0)) {
            if (tok(i).kind == TokenKind::End || tok(i).is(";"))
                fail(label.line, "unsupported case label");
            if (tok(i).is("(") || tok(i).is("[")) {
                i = matching(i) + 1;
                continue;
            }
            if (tok(i).is("?"))
                ++pendingQuestions;
            if (tok(i).is(":"))
                --pendingQuestions;
            ++i;
        }
        std::string expr = label.is("default") ? "default" : "case " + sourceText(first, i - 1);
        std::size_t item = newItem(ItemKind::SC, label.line, expr);
        std::string text = " " + observer(item) + ".prop1 = 1;";
        // An empty case that runs into the next label did not fall through a statement before.
        if (tok(i + 1).is("case") || (tok(i + 1).is("default") && tok(i + 2).is(":")))
            text += " /* fall through */";
        insert(tok(i).end, text);
        i_ = i + 1;
    }

    // --- output -----------------------------------------------------------------------------

    std::string assemble() const
    {
        std::vector<Insertion> sorted = insertions_;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Insertion& a, const Insertion& b) {
            return a.offset < b.offset;
        });
        // A byte order mark must stay the first bytes of the file.
        std::size_t copied = byteOrderMarkLength(request_.source);
        std::string out = request_.source.substr(0, copied);
        out += "/* Code coverage observers of this unit */\n";
        out += "typedef unsigned int QEV_UINT32;\n";
        out += "struct QEV_Observer { QEV_UINT32 prop1, prop2, prop3, prop4, prop5; };\n";
        // One object per item, each a plain identifier the goal block can name. Marked unused for
        // GNU compilers: a function in a branch of #if that the compiler leaves out never counts.
        if (!items_.empty()) {
            out += "#if defined(__GNUC__)\n"
                   "#define QEV_OBSERVER static __attribute__((unused)) struct QEV_Observer\n"
                   "#else\n"
                   "#define QEV_OBSERVER static struct QEV_Observer\n"
                   "#endif\n";
            for (const CoverageItem& item : items_)
                out += "QEV_OBSERVER " + item.observer + ";\n";
        }
        const std::string file = quoteForLine(request_.userPath);
        out += "#line 1 \"" + file + "\"\n";
        for (const Insertion& insertion : sorted) {
            out.append(request_.source, copied, insertion.offset - copied);
            out += insertion.text;
            copied = insertion.offset;
        }
        out.append(request_.source, copied, std::string::npos);
        if (!out.empty() && out.back() != '\n')
            out += '\n';
        // What follows (the goal block) is numbered by its own lines again.
        std::size_t lines = std::count(out.begin(), out.end(), '\n');
        out += "#line " + std::to_string(lines + 2) + " \"" + file + "\"\n";
        return out;
    }

    const InstrumentRequest& request_;
    const std::vector<Token>& tokens_;
    const std::vector<Directive>& directives_;
    std::vector<std::string> lines_;
    std::size_t i_ = 0;
    int nextUid_;
    std::string function_;
    std::vector<CoverageItem> items_;
    std::vector<std::string> functions_;
    std::vector<SkippedFunction> skipped_;
    std::vector<Insertion> insertions_;
};

} // namespace

InstrumentResult instrument(const InstrumentRequest& request)
{
    LexResult lex = lexC(request.source);
    return Parser(request, lex).run();
}

} // namespace srcmap
