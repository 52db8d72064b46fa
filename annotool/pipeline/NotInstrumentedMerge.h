// The merge of not-annotated entities shared by the per-unit merge and by both roads of the merge
// of report folders.
#ifndef GOALCOV_ANNOTOOL_PIPELINE_NOTINSTRUMENTEDMERGE_H
#define GOALCOV_ANNOTOOL_PIPELINE_NOTINSTRUMENTEDMERGE_H

#include <string>
#include <unordered_set>

#include <libxml/tree.h>

// The "FC" entities of a merged list by line, function name and source base name: what decides
// whether an entity of another list joins it.
class NotAnnotatedIndex
{
public:
    // Notes an entity of the merged list, given by its attributes outside any namespace (null
    // when absent): only one of kind "FC" with a line and a function name can match later ones.
    void add(const std::string* kind, const std::string* line, const std::string* function,
             const std::string& filename);
    // Whether an entity of another list joins the merged one: of kind "FC", and none with the
    // same line and function name in a file of the same base name is there. Absent attributes
    // read as "".
    bool joins(const std::string& kind, const std::string& line, const std::string& function,
               const std::string& filename) const;

private:
    std::unordered_set<std::string> keys_;
};

// Appends to the first NotAnnotatedEntities list of global a copy of every entity of added that
// joins it (NotAnnotatedIndex). Does nothing when global has no such list.
void mergeNotInstrumentedEntities(xmlDocPtr global, xmlDocPtr added);

#endif
