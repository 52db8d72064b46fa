// The global files' summaries taken from their parsed documents, and the append of a unit's
// document to a global file in place, with the very bytes the in-memory merge writes.
#ifndef GOALCOV_ANNOTOOL_PIPELINE_GLOBALFILEAPPEND_H
#define GOALCOV_ANNOTOOL_PIPELINE_GLOBALFILEAPPEND_H

#include <set>
#include <string>

#include <libxml/tree.h>

#include "GlobalFileIndex.h"

// Summaries of a parsed GlobalAnnoInfo.xml and GlobalAnaDBDesc.xml.
GlobalFileIndex indexAnnotation(xmlDocPtr document);
GlobalFileIndex indexDatabank(xmlDocPtr document);

// The uids of every item of a global annotation document.
std::set<std::string> annotatedUids(xmlDocPtr global);

// Append a unit's document to the global file in place, with the very bytes the in-memory merge
// writes, updating index. False (file and index untouched) when the unit does not fit the fast
// road or the write fails: the caller then merges in memory.
// report is the unit's report copy name: where its elements stand is recorded under it.
bool appendAnnotationInPlace(const std::string& globalPath, GlobalFileIndex& index, xmlDocPtr unit,
                             const std::string& report);
bool appendDatabankInPlace(const std::string& globalPath, GlobalFileIndex& index, xmlDocPtr unit,
                           const std::string& report);

// A unit annotated again: its earlier blocks are taken out and its document spliced in, in place,
// with the very bytes the in-memory merge writes after taking the unit out. False (file and index
// untouched) when the file does not fit this road: a unit of the file whose place is not known,
// new type definitions, nothing to add; for the databank also when some other unit's items are no
// longer in the global annotation (annotation: its summary as this run left it).
bool replaceAnnotationInPlace(const std::string& globalPath, GlobalFileIndex& index, xmlDocPtr unit,
                              const std::string& report);
bool replaceDatabankInPlace(const std::string& globalPath, GlobalFileIndex& index, xmlDocPtr unit,
                            const std::string& report, const GlobalFileIndex& annotation);

// After the first unit's document was saved as the global file (and its summary written): records
// where the unit's elements stand, so that it can be annotated again in place.
void recordFirstUnit(const std::string& globalPath, xmlDocPtr document, const std::string& report);

#endif
