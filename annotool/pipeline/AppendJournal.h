// The in-place splice of new data into a global file, under a record beside the file while it
// writes, and the repair of a file whose splice was stopped in the middle. globalPath + ".undo"
// holds the old bytes from the item list's end tag on, copied back after a stop; globalPath +
// ".shift" the progress of moving the bytes between the end tags inside the file, and the old
// bytes from the container's end tag on; globalPath + ".rewrite" those of a unit annotated again.
#ifndef GOALCOV_ANNOTOOL_PIPELINE_APPENDJOURNAL_H
#define GOALCOV_ANNOTOOL_PIPELINE_APPENDJOURNAL_H

#include <string>

#include <sys/types.h>

#include "GlobalFileIndex.h"

// What an in-place splice did.
enum class Splice {
    // The new bytes are in, the file synced, its record gone.
    Done,
    // The file is as it was and no record is left: the caller may write it whole instead.
    Untouched,
    // A record stays beside the file (a message says why): the file is not to be written any
    // other way; the next run applies the record.
    RecordLeft,
};

// Splices new elements into the global file in place: listItems right before the item list's end
// tag (when index names one), containerItems right before the end tag of the container that
// closes the root. The space is reserved before anything is overwritten, so a full disk fails
// first; should a write fail all the same, the old file is put back. On Done index follows the
// file; Untouched when index is not hashed, does not describe the file or its end tags do not
// stand where it says, or the write failed and the old file is back.
Splice spliceBeforeEndTags(const std::string& globalPath, GlobalFileIndex& index,
                           const std::string& listItems, const std::string& containerItems);

// Takes the blocks [cutFrom[i], cutTo[i]) out of the global file (at most two, sorted, an empty one
// [-1, -1); none holding an end tag the new elements go before) and splices listItems and
// containerItems in as spliceBeforeEndTags does, as one change under a record (globalPath +
// ".rewrite"). The old bytes between the changed offsets that move by at least 1/1024 of their
// length (AppendFault::maxMoves) move inside the file once, under a progress mark each in the
// record; the record holds the other old bytes from the first changed offset on (the blocks cut
// out, the end tags) and, like the append's records, the file's inode. On Done index follows the
// file, its unit blocks moved (the caller sets the unit's own); Untouched and RecordLeft as for
// spliceBeforeEndTags. The steps of AppendFault::stopAt: 0 before the space is reserved, then after
// it, before each move and before its progress is recorded, after the new end is written, after the
// file is cut to its size, after it was synced; failAt fails a move as for the append.
Splice replaceUnitBlocks(const std::string& globalPath, GlobalFileIndex& index,
                         const off_t cutFrom[2], const off_t cutTo[2], const std::string& listItems,
                         const std::string& containerItems);

// Puts back the end of a global file whose in-place append or replacement was stopped in the
// middle (the process was killed, the power lost), from the record it leaves beside the file while
// it writes. A record is applied only when the file is one that change can have left; otherwise it
// is moved aside (to the record's name + ".rejected", ".rejected1", ...) with a message naming it,
// and the file stays as it is. A no-op when there is no record; prints a message when the file
// cannot be put back.
void finishInterruptedAppend(const std::string& globalPath);

// For tests: an in-place append that moves the bytes between the end tags inside the file exits
// with code 86 at step stopAt, as if killed (0: before the space is reserved, then before each
// move and before its progress is recorded, after the list items, after the rest), or fails the
// move that starts at step failAt (-1: never); moves are at most chunk bytes when chunk is
// positive; lists shorter than 1/maxMoves of the bytes between the end tags go through the undo
// record instead (steps 0: before the space is reserved, then after it, after the list items,
// after the bytes between the end tags, after the rest, after the file was synced).
struct AppendFault
{
    int stopAt = -1;
    int failAt = -1;
    off_t chunk = 0;
    off_t maxMoves = 1024;
    int stopUndoAt = -1; // the steps of the moves that put an interrupted change back
};
void setAppendFaultForTesting(const AppendFault& fault);

#endif
