// The stream road of the merge: the folders in order.
#include "StreamMerge.h"
#include "StreamReading.h"

#include "MergeContext.h"
#include "MergedStreams.h"

using namespace streamreading;

// Goes through the report folders in order: the first folder with all its files is adopted as the
// merged streams, and each later one is merged into them, with the result bits joined by or.
int mergeFolderStreams(std::vector<std::string>& messages)
{
    MergeContext& context = mergeContext();
    int result = 0;
    for (const std::string& folder : context.reportFolders) {
        // An empty folder name ends the whole merge with -1.
        if (folder.empty()) {
            return -1;
        }
        const FolderFiles files = folderFiles(folder);
        const std::string missing = missingFileMessage(files);
        if (!missing.empty()) {
            messages.push_back(missing);
            // A folder lacking a file is reported and skipped, setting bit 1.
            result |= 1;
            continue;
        }
        if (!context.streams) {
            if (!adoptFirstFolderStreams(files, messages)) {
                return kTakeTreeRoad;
            }
            continue;
        }
        const int merged = mergeLaterFolderStreams(folder, files, messages);
        // -1 or kTakeTreeRoad ends the loop as it stands; otherwise 0 or 2 is or-ed in.
        if (merged < 0) {
            return merged;
        }
        result |= merged;
    }
    return result;
}

void appendStreamedNotMatchingSources(const std::set<std::string>& names)
{
    MergedStreams& streams = *mergeContext().streams;
    // rootPlace is the place marked at the end of the first folder's root element, so the streams
    // must have been adopted first.
    appendNotMatchingSources(streams.notInstrumented.placeWriter(streams.rootPlace), names);
}
