// The backup of S: a copy beside it, replaced whole or not at all.
#include "SourceBackup.h"

#include "FileUtil.h"

int backUpSource(const std::string& source)
{
    // Only this unit's own: the runs of other units in S's folder are not kept out by our lock.
    removeStaleReplacementsOf(source);
    removeStaleReplacementsOf(source + ".bak");
    return copyTextFileAtomically(source, source + ".bak");
}

int restoreSourceFromBackup(const std::string& source)
{
    return copyTextFileAtomically(source + ".bak", source);
}
