// The HTML pages of the report copies, each line marked by whether its goals were reached.
#include "pages.h"

#include "srchtml_common.h"

#include "FileReplacement.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace srchtml {

namespace {

// "" for a line without goals: nothing was there to reach.
const char* markClass(int handled, int total)
{
    if (total == 0)
        return "";
    return handled == total ? "full" : handled > 0 ? "partial" : "none";
}

// A line's own goals decide its mark; a line without any takes the innermost statement block
// around it (the innermost per line is found once for the page), so an unreached statement
// shows on its own line.
const char* lineClass(const LineMarks& marks, const std::vector<const BlockMark*>& innermost,
                      int line)
{
    auto own = marks.goals.find(line);
    if (own != marks.goals.end() && own->second.second > 0)
        return markClass(own->second.first, own->second.second);
    const BlockMark* inner = innermost[static_cast<std::size_t>(line)];
    return inner ? markClass(inner->handled, inner->total) : "";
}

// Per line 1..lines: the innermost block with goals around it; of equal blocks the first one.
std::vector<const BlockMark*> innermostBlocks(const LineMarks& marks, int lines)
{
    std::vector<const BlockMark*> innermost(static_cast<std::size_t>(lines) + 1, nullptr);
    for (const BlockMark& block : marks.blocks) {
        if (block.total == 0)
            continue;
        for (int line = std::max(block.first, 1); line <= std::min(block.last, lines); ++line) {
            const BlockMark*& inner = innermost[static_cast<std::size_t>(line)];
            if (!inner || block.first > inner->first ||
                (block.first == inner->first && block.last < inner->last)) {
                inner = &block;
            }
        }
    }
    return innermost;
}

// Appends text with the HTML markup characters escaped.
void appendEscapedHtml(std::string& out, std::string_view text)
{
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        default:
            continue;
        }
        out.append(text.data() + plain, i - plain);
        out.append(entity);
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
}

} // namespace

std::string pageName(const std::string& copyName)
{
    std::string name;
    appendPageName(name, copyName);
    return name;
}

void appendPageName(std::string& out, const std::string& copyName)
{
    // A copy in a subfolder has its page in the one page folder, its separators made "_".
    for (char c : copyName)
        out += (c == '/' || c == '\\') ? '_' : c;
    out += ".html";
}

bool writeSourcePage(const std::string& path, const std::string& title, const std::string& source,
                     const LineMarks& marks, std::string& reason)
{
    std::string html;
    // about the source and the markup of its lines
    html.reserve(source.size() + source.size() / 2 + 1024);
    html += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n<title>";
    appendEscapedHtml(html, title);
    html += "</title>\n";
    html +=
        "<style>body{font-family:monospace}table{border-collapse:collapse}td{padding:0 "
        "6px;white-space:pre}"
        "td.n{color:#888;text-align:right}tr.full{background:#d8f5d0}tr.partial{background:#fbeec0}"
        "tr.none{background:#f8d0d0}</style>\n</head>\n<body>\n";
    html += "<h1>";
    appendEscapedHtml(html, title);
    html += "</h1>\n<table>\n";
    int lines = 0;
    for (std::size_t at = 0; at < source.size(); ++lines) {
        const std::size_t end = source.find('\n', at);
        at = end == std::string::npos ? source.size() : end + 1;
    }
    const std::vector<const BlockMark*> innermost = innermostBlocks(marks, lines);
    int line = 1;
    std::size_t start = 0;
    while (start < source.size()) {
        std::size_t end = source.find('\n', start);
        if (end == std::string::npos)
            end = source.size();
        std::string_view text(source.data() + start, end - start);
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        const char* cls = lineClass(marks, innermost, line);
        html += "<tr id=\"L";
        appendNumber(html, line);
        html += '"';
        if (*cls) {
            html += " class=\"";
            html += cls;
            html += '"';
        }
        html += "><td class=\"n\">";
        appendNumber(html, line);
        html += "</td><td>";
        appendEscapedHtml(html, text);
        html += "</td></tr>\n";
        start = end + 1;
        ++line;
    }
    html += "</table>\n</body>\n</html>\n";
    return replaceFile(
        path,
        [&html](FILE* file) {
            return std::fwrite(html.data(), 1, html.size(), file) == html.size();
        },
        ReplaceFallback::WriteInPlace, reason, ReplaceSync::Unsynced);
}

} // namespace srchtml
