// The global files' summaries taken from their parsed documents, and the append of a unit's
// document to a global file in place, with the very bytes the in-memory merge writes.
#ifndef GOALCOV_ANNOTOOL_PIPELINE_GLOBALFILEAPPEND_H
#define GOALCOV_ANNOTOOL_PIPELINE_GLOBALFILEAPPEND_H

#include <string>

#include <libxml/tree.h>

#include "AppendJournal.h"
#include "GlobalFileIndex.h"

// Summaries of a parsed GlobalAnnoInfo.xml and GlobalAnaDBDesc.xml.
GlobalFileIndex indexAnnotation(xmlDocPtr document);
GlobalFileIndex indexDatabank(xmlDocPtr document);

// Append a unit's document to the global file in place, with the very bytes the in-memory merge
// writes, updating index on Done. Untouched (file and index as they were) when the unit does not
// fit the fast road or the write failed: the caller then merges in memory; RecordLeft as
// spliceBeforeEndTags says.
Splice appendAnnotationInPlace(const std::string& globalPath, GlobalFileIndex& index,
                               xmlDocPtr unit);
Splice appendDatabankInPlace(const std::string& globalPath, GlobalFileIndex& index, xmlDocPtr unit);
// The step's result after an in-place append: 0 when it is done (its summary written), -1 when a
// record stays, 1 when the file is untouched and the caller merges in memory.
int settleAppend(Splice spliced, const std::string& globalPath, const GlobalFileIndex& index);

#endif
