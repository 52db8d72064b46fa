// The instrumenter proper: finds the coverage items of a C unit and rewrites its text.
#ifndef GOALCOV_PLATFORM_SRCMAP_INSTRUMENTER_H
#define GOALCOV_PLATFORM_SRCMAP_INSTRUMENTER_H

#include <string>
#include <vector>

namespace srcmap {

// Item kinds as the code annotation names them.
enum class ItemKind { FC, STM, DC, SC };
const char* itemKindName(ItemKind kind);

struct CoverageItem
{
    ItemKind kind;
    int uid;              // number behind "TC"
    int line;             // user's line
    std::string expr;     // text shown in the report
    std::string function; // enclosing top-level function
    std::string observer; // the item's observer object in the instrumented code: <prefix>obs_o<uid>
    std::vector<int> statementLines; // STM: one entry per statement of the block
    int endLine = 0;                 // STM: the block's last line
};

// A function left as it is; listed in NotInstrumentedInfo.xml.
struct SkippedFunction
{
    std::string name;
    int line;
};

struct InstrumentResult
{
    std::string code; // the instrumented unit, observers first
    std::vector<CoverageItem> items;
    std::vector<std::string> functions; // instrumented top-level functions, in order
    std::vector<SkippedFunction> skipped;
};

struct InstrumentRequest
{
    std::string source;         // the unit's text
    std::string userPath;       // the user's file, named by the #line directives
    std::string observerPrefix; // already a valid C identifier start
    int firstUid = 0;
};

// Throws UnsupportedConstruct (c_lexer.h) for code outside the subset.
InstrumentResult instrument(const InstrumentRequest& request);

// Turns any text into a C identifier prefix ("3.1-a" -> "QEV_3_1_a").
std::string identifierPrefix(const std::string& text);

} // namespace srcmap

#endif
