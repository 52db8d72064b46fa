// The rules of the merge, once for both roads: how the first folder's databank sets the counters
// and the index of merged items, how a later folder's subsystems, items and goals are matched and
// renumbered, how its new subsystems' references follow, and which of its annotation info items
// join. The roads only read their documents into MergeElement views and write what the rules
// decide.
#ifndef GOALCOV_ANNOTOOL_MERGE_MERGERULES_H
#define GOALCOV_ANNOTOOL_MERGE_MERGERULES_H

#include "MergeContext.h"
#include "MergeElement.h"

#include "ReportPaths.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The base names of a document's source files, and their item counts in counts. The items of one
// source stand together, so a name is made and its count found again only when the source changes.
class SourceNames
{
public:
    explicit SourceNames(std::map<std::string, std::int32_t>& counts) : counts_(counts) {}
    // The base name of the source file at path.
    const std::string& base(std::string_view path);
    // Counts one more item of the source file at path.
    void count(std::string_view path);

private:
    std::map<std::string, std::int32_t>& counts_;
    std::string path_;
    std::string base_;
    bool known_ = false;
    std::map<std::string, std::int32_t>::iterator count_; // counts_.end() until counted
};

// What a rule decided on a later folder's subsystem or item.
enum class Decision {
    Left,       // matched or dropped: nothing of it is appended
    Added,      // new: the road appends it as it now is
    Unnumbered, // no number is left for it (FolderMergeState::unnumbered says which)
};

// The first databank's Subsystem, Info of an item of kind, and Goal elements of the databank's
// namespace, at any depth and in document order: they raise the counters, name the merged
// subsystem paths and fill the index. record is the Info's item in MergedItems::goals (-1 for an
// Info whose parent is outside the namespace, which only counts). Then finishFirstDatabank moves
// each counter one above the highest number.
void noteFirstSubsystem(MergeContext& context, const MergeElement& subsystem);
void noteFirstInfo(MergeContext& context, const MergeElement& info, const std::string& kind,
                   int record);
void noteFirstGoal(MergeContext& context, const MergeElement& goal);
void finishFirstDatabank(MergeContext& context);
// A new record of MergedItems::goals for an item whose Info is noted; its goals follow once the
// item is read (goalVariables).
int newItemRecord(MergeContext& context);
// The goal variable numbers of an item's Goal children, in order.
std::vector<std::string> goalVariables(const MergeElement& item);

// A later folder's subsystem: Added when no merged subsystem has its tlPath (its id is renumbered
// in subsystemIdMap where taken).
Decision mergeSubsystem(MergeContext& context, FolderMergeState& state,
                        const MergeElement& subsystem);
// A later folder's item: its Info elements counted in sources (the folder's item counts) and
// matched against the merged items; a new item gets
// its uid, goal ids, goal variables and labels renumbered where taken (the element is changed),
// a matched one maps its uid and goal variables onto the merged item's.
Decision mergeItem(MergeContext& context, FolderMergeState& state, SourceNames& sources,
                   MergeElement item);
// A new subsystem's id and references, once all of the folder's subsystems and items are merged.
void rewriteSubsystemReferences(const FolderMergeState& state, MergeElement subsystem);

// An appended item as the index keeps it until the folder's databank is merged: later folders
// match against it, the folder itself does not.
struct IndexedItem
{
    struct Info
    {
        std::string key;
        std::string base;
        std::string uid;
    };
    std::vector<Info> infos;
    std::vector<std::string> goals;
};
IndexedItem indexedItem(const MergeElement& item);
void addToIndex(MergeContext& context, IndexedItem item);

// A later folder's annotation info Info element: true when its item joins the merged annotation
// info (the item of a new coverage item): its uid is renumbered, its report copies recorded or
// redirected to the copy already there; a copy that cannot be taken adds a message.
bool mergeAnnoInfoEntry(MergeContext& context, const FolderMergeState& state, MergeElement info,
                        const std::string& folderTemp, std::vector<std::string>& messages);
// The first folder's annotation info Info element of source base whose Position children name
// positions: records the report copies of a source not seen before.
void noteFirstReportCopies(MergeContext& context, const std::string& base,
                           const std::vector<std::string>& positions, const std::string& folderTemp,
                           std::vector<std::string>& messages);

// A report folder's files, as the layout of the merge names them.
struct FolderFiles
{
    std::string temp; // F/tmp
    ReportPaths layout;
    std::string coverage;
    std::string info;
};
FolderFiles folderFiles(const std::string& folder);
// The message for the first of the six files of the layout that cannot be opened, in the order
// they are checked; "" when all can.
std::string missingFileMessage(const FolderFiles& files);

// Appends the NotMatchingSources element (no namespace) that names the sources counted with
// different numbers of items, through sink's startElement, attribute and endElement.
template <typename Sink>
void appendNotMatchingSources(Sink& sink, const std::set<std::string>& names)
{
    sink.startElement("NotMatchingSources");
    for (const std::string& name : names) {
        sink.startElement("NotMatchingSourceFile");
        sink.attribute("filename", name);
        sink.endElement();
    }
    sink.endElement();
}

// The message of a later folder's merge that stopped for want of a number.
std::string unnumberedMessage(const std::string& folder, const FolderMergeState& state);

#endif
