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
#include <set>
#include <string>

#include <sys/types.h>

#include <libxml/tree.h>

#include "ContentHash.h"

struct GlobalFileIndex {
    // Highest coverage item uid number (annotation) or subsystem number (databank).
    std::int32_t maxNumber = 0;
    // True when new data can be spliced in: the list that grows is the only one of its name, is
    // not empty (so it has an end tag), closes the file, the root has a Definitions element, and
    // the file was saved from a parse that kept its blanks (so new elements are written unindented).
    bool appendable = false;
    std::string rootName;       // qualified names as written in the file
    std::string containerName;  // annotation: TestCases; databank: Data
    std::string itemListName;   // databank: the TestCases element in Data
    std::set<std::string> typeNames;
    // Annotation: the report copy names ("rc_" + unit id) of the units whose items it holds.
    std::set<std::string> unitReports;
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

// Summaries of a parsed GlobalAnnoInfo.xml and GlobalAnaDBDesc.xml.
GlobalFileIndex indexAnnotation(xmlDocPtr document);
GlobalFileIndex indexDatabank(xmlDocPtr document);

// Append a unit's document to the global file in place, with the very bytes the in-memory merge
// writes, updating index. False (file and index untouched) when the unit does not fit the fast
// road or the write fails: the caller then merges in memory.
bool appendAnnotationInPlace(const std::string& globalPath, GlobalFileIndex& index, xmlDocPtr unit);
bool appendDatabankInPlace(const std::string& globalPath, GlobalFileIndex& index, xmlDocPtr unit);

// Puts back the end of a global file whose in-place append was stopped in the middle (the
// process was killed, the power lost), from the record the append leaves beside the file while it
// writes. A record is applied only when the file is one its append can have left; otherwise it is
// moved aside (to the record's name + ".rejected", ".rejected1", ...) with a message naming it,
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
    int stopUndoAt = -1; // the steps of the moves that put an interrupted append back
};
void setAppendFaultForTesting(const AppendFault& fault);

// Shared by the merges of the global files.
// The TypeDefinition names below a Definitions element (none for null).
void collectTypeNames(xmlNodePtr definitions, std::set<std::string>& names);
// The report copy names ("rc_" + unit id) that the items of a kind element point to.
void collectReportNames(xmlNodePtr kind, std::set<std::string>& names);
// Unlinks and frees element together with the blanks that indent it.
void removeElement(xmlNodePtr element);

#endif
