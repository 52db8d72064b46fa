// A summary kept beside each global file (path + ".idx"), so that a unit can read the counters
// of the global files and append its data to them without parsing files that grow with every
// unit of a project. The summary counts while the global file is unchanged since it was written
// (same size, modification time and inode), or, when only its inode or time changed (a copied
// temp folder), once one pass over the file finds the very bytes the summary describes;
// otherwise the callers parse the file. A summary whose check line (a hash of all its other
// lines) does not match, changed by hand or cut short, counts as none.
#ifndef GOALCOV_ANNOTOOL_PIPELINE_GLOBALFILEINDEX_H
#define GOALCOV_ANNOTOOL_PIPELINE_GLOBALFILEINDEX_H

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include <sys/types.h>

#include "ContentHash.h"

// Where one unit's data stands in a global file: the bytes an in-memory merge takes out when the
// unit is annotated again (its elements with the blanks that indent them). Annotation: blocks[0]
// its coverage item kinds. Databank: blocks[0] its coverage items, blocks[1] its subsystems. A
// block without bytes is [-1, -1). lowUid to highUid: the uid numbers of its items; count: how
// many. hash: the hash of each block's bytes, so that a unit annotated again need not read the
// blocks behind its own; one whose length is not its block's (kept by an older build) is unknown.
struct UnitBlocks
{
    off_t from[2] = {-1, -1};
    off_t to[2] = {-1, -1};
    std::int32_t lowUid = 0;
    std::int32_t highUid = 0;
    std::int32_t count = 0;
    ContentHash hash[2];

    bool hashKnown(int block) const
    {
        return from[block] >= 0 && to[block] >= from[block] &&
               hash[block].length == static_cast<std::uint64_t>(to[block] - from[block]);
    }
};

struct GlobalFileIndex
{
    // Highest coverage item uid number (annotation) or subsystem number (databank).
    std::int32_t maxNumber = 0;
    // True when new data can be spliced in: the list that grows is the only one of its name, is
    // not empty (so it has an end tag), closes the file, the root has a Definitions element, and
    // the file was saved from a parse that kept its blanks (so new elements are written
    // unindented).
    bool appendable = false;
    std::string rootName;      // qualified names as written in the file
    std::string containerName; // annotation: TestCases; databank: Data
    std::string itemListName;  // databank: the TestCases element in Data
    std::set<std::string> typeNames;
    // Annotation: the report copy names ("rc_" + unit id) of the units whose items it holds.
    std::set<std::string> unitReports;
    // Per report copy name, the blocks of the units whose data was added in one piece that holds
    // nothing of another unit (see UnitBlocks).
    std::map<std::string, UnitBlocks> unitBlocks;
    // True while the blocks cover every unit's data in the file.
    bool blocksComplete = false;
    // Annotation: per report copy name, the source files ("srcFile") of the unit's items, which
    // tell whose unit id it is.
    std::map<std::string, std::set<std::string>> unitSources;
    // The byte offsets of the item list's end tag (of the container's when there is no item
    // list) and of the container's end tag; both the file size when the file is not appendable.
    off_t listEnd = -1;
    off_t containerEnd = -1;
    // Hashes of the bytes before listEnd, from there to containerEnd, and from there on; when
    // hashed is false writeGlobalFileIndex finds the offsets and hashes in the file.
    ContentHash parts[3];
    bool hashed = false;
};

// True when the summary of globalPath exists and the file is still the one it describes. A file
// whose identity changed is read once; when its bytes are the ones described, the summary is
// written again for it.
bool readGlobalFileIndex(const std::string& globalPath, GlobalFileIndex& index);
// Records the summary for the file as it is on disk now; on failure no summary is left. Where
// index is not hashed, the offsets and hashes are taken from the file.
void writeGlobalFileIndex(const std::string& globalPath, const GlobalFileIndex& index);
void removeGlobalFileIndex(const std::string& globalPath);

// True when the end tags of the open file of size bytes stand where index says: the item list's
// end tag at listEnd, and from containerEnd on only the container's and the root's end tags with
// blanks.
bool endTagsInPlace(int descriptor, off_t size, const GlobalFileIndex& index);

#endif
