// The stream road of the merge: the folders in order.
#include "StreamMerge.h"
#include "StreamReading.h"

#include "MergeContext.h"
#include "MergedStreams.h"

#include "ErrorPrint.h"
#include "FileUtil.h"
#include "PipelineXml.h"
#include "ReportPaths.h"

#include <goalcov/xml_namespaces.h>

using namespace pipeline;

namespace streamreading {

std::string attributeOf(const SaxElement& element, const char* name, bool* present)
{
    std::string_view value;
    const bool found = element.attribute(name, value);
    if (present != nullptr) {
        *present = found;
    }
    return found ? std::string(value) : std::string();
}

void addEntity(NotAnnotatedIndex& index, const MergeElement& entity)
{
    bool present[3] = {};
    const std::string kind = entity.attribute("kind", &present[0]);
    const std::string line = entity.attribute("line", &present[1]);
    const std::string function = entity.attribute("functionname", &present[2]);
    index.add(present[0] ? &kind : nullptr, present[1] ? &line : nullptr,
              present[2] ? &function : nullptr, entity.attribute("filename"));
}

bool isEntityList(const Frame& frame)
{
    return inNamespace(frame.uri, BaseNamespaceUri) && named(frame.local, "NotAnnotatedEntities");
}

bool isListedEntity(const SaxElement& element, const Frame* list)
{
    return list != nullptr && isEntityList(*list) && inNamespace(element.uri, BaseNamespaceUri) &&
           named(element.local, "NotAnnotatedEntity");
}

} // namespace streamreading

using namespace streamreading;

int mergeFolderStreams(std::vector<std::string>& messages)
{
    MergeContext& context = mergeContext();
    int result = 0;
    for (const std::string& folder : context.reportFolders) {
        if (folder.empty()) {
            return -1;
        }
        const FolderFiles files = folderFiles(folder);
        const std::string missing = missingFileMessage(files);
        if (!missing.empty()) {
            messages.push_back(missing);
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
    appendNotMatchingSources(streams.notInstrumented.placeWriter(streams.rootPlace), names);
}
