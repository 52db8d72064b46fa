// The links from the report's test cases to their lines, made in a report read as a tree.
#include "tree_links.h"

#include "srchtml_common.h"

#include "frontend_common.h"
#include "XmlElements.h"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace srchtml {

namespace {

std::string sourceLink(const std::string& folderName, const ItemPlace& where)
{
    std::string link;
    appendSourceLink(link, folderName, where);
    return link;
}

} // namespace

void addItem(const ItemPlace& where, int handled, int total,
             std::map<std::string, LineMarks>& marks, std::map<std::string, std::string>& titles)
{
    titles[where.copyName] = where.userFile;
    LineMarks& copyMarks = marks[where.copyName];
    auto& counts = copyMarks.goals[where.line];
    counts.first += handled;
    counts.second += total;
    if (where.endLine > where.line)
        copyMarks.blocks.push_back(BlockMark{where.line, where.endLine, handled, total});
}

void appendSourceLink(std::string& link, const std::string& folderName, const ItemPlace& where)
{
    link += folderName;
    link += '/';
    appendPageName(link, where.copyName);
    link += "#L";
    appendNumber(link, where.line);
}

void linkTree(xmlDoc* report, const PlaceMap& places, const std::string& folderName,
              std::map<std::string, LineMarks>& marks, std::map<std::string, std::string>& titles)
{
    std::vector<xmlNode*> pending = {xmlDocGetRootElement(report)};
    while (!pending.empty()) {
        xmlNode* current = pending.back();
        pending.pop_back();
        for (xmlNode* child = current->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            if (!startsWith(reinterpret_cast<const char*>(child->name), "Testcase")) {
                pending.push_back(child);
                continue;
            }
            auto place = places.find(attributeOrDefault(child, "uid"));
            if (place == places.end())
                continue;
            const ItemPlace& where = place->second;
            xmlSetProp(child, BAD_CAST "sourceLink",
                       BAD_CAST sourceLink(folderName, where).c_str());
            int handled = 0, total = 0;
            for (xmlNode* goal = child->children; goal; goal = goal->next) {
                if (!isElement(goal, "Property"))
                    continue;
                ++total;
                if (isHandled(attributeOrDefault(goal, "status")))
                    ++handled;
            }
            addItem(where, handled, total, marks, titles);
        }
    }
}

void addUnlinkedTitles(const PlaceMap& places, std::map<std::string, std::string>& titles)
{
    std::unordered_map<std::string_view, const PlaceMap::value_type*> first;
    for (const PlaceMap::value_type& entry : places) {
        auto known = first.emplace(entry.second.copyName, &entry);
        if (!known.second && entry.first < known.first->second->first)
            known.first->second = &entry;
    }
    for (const auto& entry : first)
        titles.emplace(entry.second->second.copyName, entry.second->second.userFile);
}

} // namespace srchtml
