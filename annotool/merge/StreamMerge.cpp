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

const std::string& SourceNames::base(std::string_view path)
{
    if (!known_ || path != path_) {
        path_.assign(path);
        base_ = baseName(path_);
        known_ = true;
        count_ = counts_.end();
    }
    return base_;
}

void SourceNames::count(std::string_view path)
{
    base(path);
    if (count_ == counts_.end()) {
        count_ = counts_.try_emplace(base_, 0).first;
    }
    ++count_->second;
}

std::string entityKey(const std::string& line, const std::string& function, const std::string& base)
{
    std::string key = line;
    key += '\0';
    key += function;
    key += '\0';
    key += base;
    return key;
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

FolderFiles folderFiles(const std::string& folder)
{
    FolderFiles files{folder + "/tmp", {}, folder + "/coverage.txt", folder + "/zocinfo.txt"};
    files.layout = fixedReportPaths(normalizePath(files.temp));
    return files;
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
        bool missing = false;
        for (const std::string* path :
             {&files.layout.globalAnaDBDescPath, &files.layout.globalAnnoInfoPath,
              &files.layout.metaInfosPath, &files.layout.globalNotInstrumentedInfoPath,
              &files.coverage, &files.info}) {
            if (!canOpenForReading(*path)) {
                messages.push_back("Cannot find file " + *path +
                                   ", skip merging of coverage information. ");
                missing = true;
                break;
            }
        }
        if (missing) {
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
    XmlStreamWriter& writer = streams.notInstrumented.placeWriter(streams.rootPlace);
    writer.startElement("NotMatchingSources");
    for (const std::string& name : names) {
        writer.startElement("NotMatchingSourceFile");
        writer.attribute("filename", name);
        writer.endElement();
    }
    writer.endElement();
}
