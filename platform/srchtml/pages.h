// The HTML pages of the report copies: every line with its anchor and its coverage mark.
#ifndef GOALCOV_PLATFORM_SRCHTML_PAGES_H
#define GOALCOV_PLATFORM_SRCHTML_PAGES_H

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace srchtml {

// The goals of a statement block that spans several lines.
struct BlockMark
{
    int first = 0, last = 0;
    int handled = 0, total = 0;
};

// Per report copy and line: whether its goals were all, partly or not reached.
struct LineMarks
{
    std::map<int, std::pair<int, int>> goals; // line -> (handled, total)
    std::vector<BlockMark> blocks;
};

// The name of a report copy's page in the source page folder.
std::string pageName(const std::string& copyName);
// Appends that name to out (a link to the page is built in place).
void appendPageName(std::string& out, const std::string& copyName);

// The page replaces the old one only once it is whole; false with the reason otherwise.
bool writeSourcePage(const std::string& path, const std::string& title, const std::string& source,
                     const LineMarks& marks, std::string& reason);

} // namespace srchtml

#endif
