// The state of a -merge run (MergeContext, one per process) and of the merge of one later report
// folder (FolderMergeState), shared by the merge steps.
#ifndef GOALCOV_ANNOTOOL_MERGE_MERGECONTEXT_H
#define GOALCOV_ANNOTOOL_MERGE_MERGECONTEXT_H

#include "FileUtil.h"
#include "NotInstrumentedMerge.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <libxml/tree.h>

// Lines kept one after the other in large blocks: a merged dump holds many millions of short lines,
// which as strings of their own would take several times their size.
class MergedLines
{
public:
    // line is taken byte for byte, with its line end.
    void append(std::string_view line);
    // The blocks in order; together they are every line in order (after those in the spill file).
    const std::vector<std::string>& blocks() const { return blocks_; }
    // All lines held as one text.
    std::string text() const;

    // From now on each full block goes into the file of replacement instead of staying here, so
    // that the lines take about one block of memory.
    void spillTo(std::unique_ptr<FileReplacement> replacement);
    // The replacement the full blocks went to, null when none; its file lacks the blocks still
    // held. Null as well once a block could not be written (failed() then says so).
    std::unique_ptr<FileReplacement> takeSpill();
    bool spillFailed() const { return spillFailed_; }

private:
    std::vector<std::string> blocks_;
    std::unique_ptr<FileReplacement> spill_;
    bool spillFailed_ = false;
};

struct MergedStreams;

// The report folders to merge, in byte-wise order of their path texts.
using ReportFolderSet = std::set<std::string>;

// The coverage items of the merged databank by what identifies an item across runs: the key of
// kind, line and expression (mergedItemKey) leads, per source base name, to the uid of the first
// Info in document order and to its item's goal variables. Kept up to date as items are appended,
// so each item is looked up once.
struct MergedItems
{
    struct Entry
    {
        std::string uid;
        std::size_t item; // in goals
    };
    std::unordered_map<std::string, std::map<std::string, Entry>> byKey;
    // The goal variable numbers of each item's Goal elements, in order.
    std::vector<std::vector<std::string>> goals;
};

struct MergeContext
{
    std::string mergeOptionsPath;
    ReportFolderSet reportFolders;
    XmlDocPtr mergedDatabank;
    XmlDocPtr mergedAnnoInfo;
    XmlDocPtr mergedNotInstrumented;
    MergedLines testCaseLines;
    MergedLines coverageLines;
    std::map<std::string, std::int32_t> itemCounts;
    std::map<std::string, std::string> copiedReports;
    std::set<std::string> mismatchedSources;
    // The next free numbers. The numbers themselves are 32 bits; a counter one past that range
    // says that no number is left.
    std::int64_t subsystemCounter = 1;
    std::int64_t uidCounter = 1;
    std::int64_t goalIdCounter = 1;
    // Goal variable numbers are counted apart from goal ids: within a unit they can differ.
    std::int64_t goalVariableCounter = 1;
    // 64 bits: harnesses may number test cases beyond 32 bits, and the counter moves past them.
    std::int64_t testCaseCounter = 0;
    // The counter moved past the largest 64-bit number: no test-case number is left.
    bool testCaseCounterPastEnd = false;
    // Copied into D only once every folder is merged, so that a merge that stops before leaves
    // D as it was: the first folder's meta information and the report copies (source, target).
    std::string metaInfosSource;
    std::vector<std::pair<std::string, std::string>> reportCopies;
    MergedItems items;
    // The merged "FC" not-annotated entities.
    NotAnnotatedIndex entities;
    std::unordered_set<std::string> subsystemPaths; // tlPath of every merged subsystem
    // The merged documents of the stream road (MergedStreams.h), in place of the three trees.
    std::shared_ptr<MergedStreams> streams;
};

struct FolderMergeState
{
    std::map<std::string, std::string> subsystemIdMap;
    std::map<std::string, std::string> uidMap;
    // The folder's goal variable number to the merged one, as decimal texts: the dump names goals
    // by variable, and a variable number need not equal its goal's id.
    std::unordered_map<std::string, std::string> goalVariableMap;
    std::set<std::string> newUids;
    std::unordered_map<std::string, std::string> testCaseNumberMap;
    std::map<std::string, std::int32_t> folderItemCounts;
    // The tree road's new subsystems and items (the stream road keeps its own copies).
    std::vector<xmlNodePtr> newSubsystems;
    std::vector<xmlNodePtr> newItems;
    // What could not be given a number ("subsystem ss4"), set when a step fails for want of one.
    std::string unnumbered;
};

MergeContext& mergeContext();
// Back to the initial values, documents freed (a new merge in the same process).
void resetMergeContext();

// Takes a merged folder's item count per source: a source counted with another number before
// did not come from the same sources.
void countFolderItems(const FolderMergeState& state, MergeContext& context);

// The index key of an item: kind, line and expression.
std::string mergedItemKey(const std::string& kind, const std::string& lineNr,
                          const std::string& expr);

// The elements that expression selects in document, with prefix bound to uri; none when the
// expression cannot be evaluated.
std::vector<xmlNodePtr> queryElements(xmlDocPtr document, const char* prefix, const char* uri,
                                      const std::string& expression);

#endif
