// The options file that the settings name: found, parsed and applied to the compile and run
// settings.
#ifndef GOALCOV_ANNOTOOL_PIPELINE_OPTIONSFILE_H
#define GOALCOV_ANNOTOOL_PIPELINE_OPTIONSFILE_H

#include <libxml/tree.h>

// Finds and parses the options file named by document's first OptionsFile element.
// 1 when done (also without options file), -1 when it opens but does not parse (message printed).
int readOptionsFile(xmlDocPtr document);
// Applies optionsDocument to the compile and run settings: 0 without document, 1 when applied,
// -1 after a message (bad PATH value, unknown compiler name); earlier elements keep their effect.
int readCompileOptions();

#endif
