// The global files' summaries taken from their parsed documents, and the append of a unit's
// document to a global file in place, with the very bytes the in-memory merge writes.
#ifndef GOALCOV_ANNOTOOL_PIPELINE_GLOBALFILEAPPEND_H
#define GOALCOV_ANNOTOOL_PIPELINE_GLOBALFILEAPPEND_H

#include <set>
#include <string>

#include <libxml/tree.h>

#include "AppendJournal.h"
#include "GlobalFileIndex.h"

// Summaries of a parsed GlobalAnnoInfo.xml and GlobalAnaDBDesc.xml.
GlobalFileIndex indexAnnotation(xmlDocPtr document);
GlobalFileIndex indexDatabank(xmlDocPtr document);

// The uids of every item of a global annotation document.
std::set<std::string> annotatedUids(xmlDocPtr global);

// Append a unit's document to the global file in place, with the very bytes the in-memory merge
// writes, updating index on Done. Untouched (file and index as they were) when the unit does not
// fit the fast road or the write failed: the caller then merges in memory; RecordLeft as
// spliceBeforeEndTags says. report is the unit's report copy name: where its elements stand is
// recorded under it.
Splice appendAnnotationInPlace(const std::string& globalPath, GlobalFileIndex& index,
                               xmlDocPtr unit, const std::string& report);
Splice appendDatabankInPlace(const std::string& globalPath, GlobalFileIndex& index, xmlDocPtr unit,
                             const std::string& report);

// A unit annotated again: its earlier blocks are taken out and its document spliced in, in place,
// with the very bytes the in-memory merge writes after taking the unit out. Untouched (file and
// index as they were) when the file does not fit this road: a unit of the file whose place is not
// known, new type definitions, nothing to add; for the databank also when some other unit's items
// are no longer in the global annotation (annotation: its summary as this run left it); or as
// replaceUnitBlocks says.
Splice replaceAnnotationInPlace(const std::string& globalPath, GlobalFileIndex& index,
                                xmlDocPtr unit, const std::string& report);
Splice replaceDatabankInPlace(const std::string& globalPath, GlobalFileIndex& index, xmlDocPtr unit,
                              const std::string& report, const GlobalFileIndex& annotation);

// The step's result after an in-place append or replacement: 0 when it is done (its summary
// written), -1 when a record stays, 1 when the file is untouched and the caller merges in memory.
int settleAppend(Splice spliced, const std::string& globalPath, const GlobalFileIndex& index);

// After the first unit's document was saved as the global file (and its summary written): records
// where the unit's elements stand, so that it can be annotated again in place.
void recordFirstUnit(const std::string& globalPath, xmlDocPtr document, const std::string& report);

#endif
