// The merged data kept in D/covreports/DataFiles for later merges.
#ifndef GOALCOV_ANNOTOOL_MERGE_MERGEDOUTPUT_H
#define GOALCOV_ANNOTOOL_MERGE_MERGEDOUTPUT_H

// Replaces the merged data kept in D/covreports/DataFiles as a whole: the new set is written
// beside it and swapped in. 1, or -1 after the messages when the new set could not be written
// whole (the earlier set then stays).
int keepMergedData();

// Finishes or drops a replacement of the kept data that a stopped merge left, so that
// D/covreports/DataFiles holds one whole set. 0, or -1 after a message.
int recoverKeptData();

#endif
