// What the readers of the stream road share: the open elements of a reader, the rule for blanks
// between elements, and the names of a report folder's files. Only for annotool/merge.
#ifndef GOALCOV_ANNOTOOL_MERGE_STREAMREADING_H
#define GOALCOV_ANNOTOOL_MERGE_STREAMREADING_H

#include "MergeRules.h"
#include "MergedStreams.h"
#include "ReportPaths.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace streamreading {

inline const char* text(const xmlChar* value)
{
    return reinterpret_cast<const char*>(value);
}

inline bool named(const xmlChar* local, const char* name)
{
    return std::strcmp(text(local), name) == 0;
}

inline bool inNamespace(const xmlChar* uri, const char* name)
{
    return uri != nullptr && std::strcmp(text(uri), name) == 0;
}

// The attribute's text as the tree road reads it, "" when absent; present tells which.
std::string attributeOf(const SaxElement& element, const char* name, bool* present = nullptr);

// The frame of a reader: an element open in the document.
struct Frame
{
    const xmlChar* local = nullptr;
    const xmlChar* uri = nullptr;
    bool hasChild = false;
    // What the reader made of the element.
    int role = 0;
    int place = -1;
    int record = -1;           // an item or Info record of the first folder
    std::size_t goalStart = 0; // where its Goal children's variables start in the scratch list
    int captured = -1;         // its element in the captured tree
    bool sawTestCases = false;
    bool wantsPlace = false;
    std::string name; // with its prefix, for an element that wants a place
};

// Keeps the open elements and takes blanks between elements as the tree road's parser drops
// them: a piece of blanks that ends at a line end or at a tag, unless it ends at the end tag of
// an element without children. Any other text would be a node of the tree.
class FrameReader : public SaxContent
{
public:
    bool characters(std::string_view value, const xmlChar* next) override
    {
        if (!textMatters()) {
            return true;
        }
        return !frames_.empty() && isDroppedBlank(value, next, frames_.back().hasChild);
    }
    bool otherNode() override { return !textMatters(); }

protected:
    // Whether text and comments at the current place would reach a merged document.
    virtual bool textMatters() const = 0;

    Frame& push(const SaxElement& element)
    {
        if (!frames_.empty()) {
            frames_.back().hasChild = true;
        }
        frames_.emplace_back();
        frames_.back().local = element.local;
        frames_.back().uri = element.uri;
        return frames_.back();
    }
    int depth() const { return static_cast<int>(frames_.size()) - 1; }
    Frame* parent() { return frames_.size() >= 2 ? &frames_[frames_.size() - 2] : nullptr; }

    std::vector<Frame> frames_;
};

// What a reader made of an element, in Frame::role.
enum Role {
    kData = 1,
    kTargetData = 2,
    kCountedItems = 4,
    kTargetItems = 8,
    kCountedItem = 16,
};

bool isEntityList(const Frame& frame);
// Notes a not-annotated entity of the merged list (attributes are never prefixed on this road).
void addEntity(NotAnnotatedIndex& index, const MergeElement& entity);
// A NotAnnotatedEntity of the base namespace in such a list.
bool isListedEntity(const SaxElement& element, const Frame* list);

} // namespace streamreading

// The first folder's documents become the merged ones (MergeContext::streams). False when the
// tree road is to take them.
bool adoptFirstFolderStreams(const FolderFiles& files, std::vector<std::string>& messages);

// A later folder merged into the merged documents: 0 or 2 as mergeReportFolder, -1 with the
// message last in messages, or kTakeTreeRoad.
int mergeLaterFolderStreams(const std::string& folder, const FolderFiles& files,
                            std::vector<std::string>& messages);

#endif
