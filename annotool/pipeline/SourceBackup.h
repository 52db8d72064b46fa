// The backup of the source file that -codecov and -zft keep before they replace it.
#ifndef GOALCOV_ANNOTOOL_PIPELINE_SOURCEBACKUP_H
#define GOALCOV_ANNOTOOL_PIPELINE_SOURCEBACKUP_H

#include <string>

// Copies source over source + ".bak" in one step, after removing the temporary files that killed
// runs of this unit left beside both. 1 on success; 0 after copyTextFile's message, with an older
// backup left as it was.
int backUpSource(const std::string& source);

// Copies source + ".bak" back over source in one step. 1 on success; 0 after copyTextFile's
// message, with source left as it was.
int restoreSourceFromBackup(const std::string& source);

#endif
