/*
 * Keeps the process's single merge context in a file-local object that callers reach by reference,
 * and holds small helpers the merge steps share. These include the per-source item count check,
 * the NUL-separated item key, and the release of the merged documents. MergedLines packs dump
 * lines into blocks of 1 MiB and can move each full block to a spill file.
 */
#include "MergeContext.h"

#include "ModeEntryPoints.h"

#include <cstdio>

namespace {

MergeContext context;

} // namespace

MergeContext& mergeContext()
{
    return context;
}

void resetMergeContext()
{
    // Assigning a default-built context replaces every member, so the counters start again from
    // their initial values.
    context = MergeContext();
}

void countFolderItems(const FolderMergeState& state, MergeContext& context)
{
    for (const auto& count : state.folderItemCounts) {
        // The first count recorded for a source stays. For example, a.c counted 10 and later 12
        // keeps 10 and is added to mismatchedSources.
        const auto known = context.itemCounts.find(count.first);
        if (known == context.itemCounts.end()) {
            context.itemCounts.insert(count);
        } else if (known->second != count.second) {
            context.mismatchedSources.insert(count.first);
        }
    }
}

void MergedLines::append(std::string_view line)
{
    static const std::size_t kBlockSize = 1 << 20;
    // A block counts as full only when it already holds text and the line would take it past 1 MiB
    // (1,048,570 + 10 > 1,048,576). A line longer than a block therefore still goes into an empty
    // block.
    const bool full = !blocks_.empty() && !blocks_.back().empty() &&
                      blocks_.back().size() + line.size() > kBlockSize;
    if (full && spill_ != nullptr) {
        // The block's memory is used again for the next lines.
        std::string& block = blocks_.back();
        // If this write fails, the spill is dropped and spillFailed_ is set; later full blocks
        // then stay in memory.
        if (std::fwrite(block.data(), 1, block.size(), spill_->file()) != block.size()) {
            spill_.reset();
            spillFailed_ = true;
        }
        block.clear();
    } else if (full || blocks_.empty()) {
        blocks_.emplace_back();
        blocks_.back().reserve(kBlockSize);
    }
    blocks_.back().append(line);
}

void MergedLines::spillTo(std::unique_ptr<FileReplacement> replacement)
{
    // When the replacement has no open file, nothing changes and the lines stay in memory.
    if (replacement->file() == nullptr) {
        return;
    }
    for (const std::string& block : blocks_) {
        if (std::fwrite(block.data(), 1, block.size(), replacement->file()) != block.size()) {
            spillFailed_ = true;
            return;
        }
    }
    blocks_.clear();
    spill_ = std::move(replacement);
}

std::unique_ptr<FileReplacement> MergedLines::takeSpill()
{
    return std::move(spill_);
}

std::string MergedLines::text() const
{
    std::string all;
    // Only the blocks still held are joined; lines already written to a spill file are not part of
    // this text.
    for (const std::string& block : blocks_) {
        all += block;
    }
    return all;
}

std::string mergedItemKey(const std::string& kind, const std::string& lineNr,
                          const std::string& expr)
{
    std::string key = kind;
    // The NUL separators keep the fields apart: ("d","12","x") and ("d","1","2x") would otherwise
    // give the same key.
    key += '\0';
    key += lineNr;
    key += '\0';
    key += expr;
    return key;
}

void freeMergedDocuments()
{
    context.streams.reset();
    context.mergedDatabank.reset();
    context.mergedAnnoInfo.reset();
    context.mergedNotInstrumented.reset();
}

std::vector<xmlNodePtr> queryElements(xmlDocPtr document, const char* prefix, const char* uri,
                                      const std::string& expression)
{
    return selectXPathElements(document, prefix, uri, expression.c_str());
}
