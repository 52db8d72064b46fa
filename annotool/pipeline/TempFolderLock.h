// The lock that makes runs in one base folder wait for each other.
#ifndef GOALCOV_ANNOTOOL_PIPELINE_TEMPFOLDERLOCK_H
#define GOALCOV_ANNOTOOL_PIPELINE_TEMPFOLDERLOCK_H

// Makes runs in one base folder (units annotated, merges, -zft runs) wait for each other: an
// exclusive lock on D/annotool.lock, held until the process ends; then puts back a global file
// whose in-place append a stopped run left half-written. 0, or -1 after a message.
int lockTempFolder();

#endif
