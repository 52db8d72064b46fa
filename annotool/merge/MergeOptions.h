// The entry side of -merge.
#ifndef GOALCOV_ANNOTOOL_MERGE_MERGEOPTIONS_H
#define GOALCOV_ANNOTOOL_MERGE_MERGEOPTIONS_H

#include <string>

// The report language for the command line's language word ("ENU" for unknown words).
std::string reportLanguageFor(const std::string& word);

#endif
