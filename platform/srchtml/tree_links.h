// The links from the report's test cases to their lines, and the marks and titles they give the
// pages.
#ifndef GOALCOV_PLATFORM_SRCHTML_TREE_LINKS_H
#define GOALCOV_PLATFORM_SRCHTML_TREE_LINKS_H

#include "pages.h"
#include "places.h"

#include <libxml/tree.h>

#include <map>
#include <string>

namespace srchtml {

// Where a linked item goes: its mark on its line and, for a block, on the lines it spans.
void addItem(const ItemPlace& where, int handled, int total,
             std::map<std::string, LineMarks>& marks, std::map<std::string, std::string>& titles);

// The link from an item to its line: folder/page#Lline, appended to link.
void appendSourceLink(std::string& link, const std::string& folderName, const ItemPlace& where);

// The report read as a tree: every test case linked in place, its marks gathered.
void linkTree(xmlDoc* report, const PlaceMap& places, const std::string& folderName,
              std::map<std::string, LineMarks>& marks, std::map<std::string, std::string>& titles);

// Sources with items but none in the report still get their page, titled by the item with the
// smallest uid.
void addUnlinkedTitles(const PlaceMap& places, std::map<std::string, std::string>& titles);

} // namespace srchtml

#endif
