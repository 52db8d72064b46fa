// The merge of not-annotated entities shared by the per-unit merge and the merge of report folders.
#ifndef GOALCOV_ANNOTOOL_PIPELINE_NOTINSTRUMENTEDMERGE_H
#define GOALCOV_ANNOTOOL_PIPELINE_NOTINSTRUMENTEDMERGE_H

#include <libxml/tree.h>

// Appends to the first NotAnnotatedEntities list of global a copy of every "FC" entity of added
// that global lacks: none with the same kind, line and function name in a file of the same base
// name. Entities of other kinds are not taken. Does nothing when global has no such list.
void mergeNotInstrumentedEntities(xmlDocPtr global, xmlDocPtr added);

#endif
