// Why here: they know annotool's files and settings, which fileutil does not.
// What the -codecov and -merge modes share beyond fileutil's general XML helpers: the
// strtol-style number reading of ids, paths of the file list, the "Failed to write" messages, and
// the element helpers the merges of the global files share.
#ifndef GOALCOV_ANNOTOOL_PIPELINE_PIPELINEXML_H
#define GOALCOV_ANNOTOOL_PIPELINE_PIPELINEXML_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>

#include <libxml/tree.h>

#include "XmlElements.h"
#include "XmlUtil.h"

namespace pipeline {

// True when the file can be opened for reading.
bool canOpenForReading(const std::string& path);

// Reads text as strtol does in base 10 (blanks, sign, digits up to the first other character,
// 0 without digits), clamped to 32-bit signed.
std::int32_t readDecimal(const char* text);
// An id's number: the text after its first two characters, or 0 when there is none.
std::int32_t numberAfterPrefix(const std::string& id);

// The base name of a path: the text after the last "/" once backslashes are "/".
std::string baseName(const std::string& path);
// B + "/" + folder + "/" + name, for a file list entry's relative_path and tu_name (an empty folder
// is B itself), with "/" separators.
std::string fileInBaseFolder(const std::string& folder, const std::string& name);

// A new element named prefix:name in namespace ns, appended as the last child of parent (or
// free-standing for a null parent).
xmlNodePtr appendElement(xmlNodePtr parent, xmlNsPtr ns, const char* name);

// Saves element with saveNodeAsDocument; on failure prints "Failed to write data file <path>".
// 0 or -1.
int saveDataFile(xmlNodePtr element, const std::string& path);
// Prints "Failed to write file <path>" on standard error.
void reportWriteFailure(const std::string& path);

// The TypeDefinition names below a Definitions element (none for null).
void collectTypeNames(xmlNodePtr definitions, std::set<std::string>& names);
// The report copy names ("rc_" + unit id) that the items of a kind element point to.
void collectReportNames(xmlNodePtr kind, std::set<std::string>& names);
// Per report copy name that the items of a kind element point to, their source files.
void collectUnitSources(xmlNodePtr kind, std::map<std::string, std::set<std::string>>& sources);
// Unlinks and frees element together with the blanks that indent it.
void removeElement(xmlNodePtr element);

// The walks over a databank's items: the kind elements of an annotation info (root, TestCases,
// kind, Info) and the items of an analysis databank (Data, TestCases, item, Info) alike. A visit
// may return bool: false stops the walk, which then returns false.
namespace detail {
template <typename Visit> bool visitGoesOn(Visit& visit, xmlNodePtr node)
{
    if constexpr (std::is_same_v<decltype(visit(node)), bool>) {
        return visit(node);
    } else {
        visit(node);
        return true;
    }
}
} // namespace detail

// Each element inside the TestCases children of parent, in document order (none for null).
template <typename Visit> bool forEachItem(xmlNodePtr parent, Visit visit)
{
    for (xmlNodePtr list = firstElement(parent); list != nullptr; list = nextElement(list)) {
        if (!isElementNamed(list, "TestCases")) {
            continue;
        }
        for (xmlNodePtr item = firstElement(list); item != nullptr; item = nextElement(item)) {
            if (!detail::visitGoesOn(visit, item)) {
                return false;
            }
        }
    }
    return true;
}

// Each Info child of an item or kind element, in document order.
template <typename Visit> bool forEachInfo(xmlNodePtr item, Visit visit)
{
    for (xmlNodePtr info = firstElement(item); info != nullptr; info = nextElement(info)) {
        if (isElementNamed(info, "Info") && !detail::visitGoesOn(visit, info)) {
            return false;
        }
    }
    return true;
}

// The highest uid number of the Info children of an item or kind element, starting from counter.
std::int32_t highestItemUid(xmlNodePtr item, std::int32_t counter);

} // namespace pipeline

#endif
