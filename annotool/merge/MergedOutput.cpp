// The end of a merge: the merged files in D, the report scripts run at once, and the merged data
// kept for later merges (KeptData.h).
#include "KeptData.h"
#include "MergeContext.h"
#include "MergedStreams.h"

#include "CommandLine.h"
#include "ErrorPrint.h"
#include "GlobalFileIndex.h"
#include "ModeEntryPoints.h"
#include "ReportPaths.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

// The files a merge writes into D, each replaced whole or not at all and all synced together.
// Adding stops at the first merged file that cannot be written; finish() then puts the files
// before it in place, so the order of the files is the order in which they become new.
class MergedFiles
{
public:
    // The first folder's meta information and the report copies: a report copy whose source is
    // missing is reported and left out. False after the messages when the meta information could
    // not be copied or a report copy not written.
    bool addInputs(const MergeContext& context)
    {
        bool metaInfosCopied = context.metaInfosSource.empty();
        std::size_t copied = 0;
        if (context.streams && context.streams->inputs) {
            // The copies made while the folders were read go in place first, with their messages.
            PreparedInputs& prepared = *context.streams->inputs;
            std::fputs(prepared.messages.c_str(), stderr);
            prepared.messages.clear();
            prepared.batch.finish();
            std::fputs(prepared.messages.c_str(), stderr);
            std::fflush(stderr);
            metaInfosFailed_ = prepared.metaInfosFailed;
            dataFailed_ = prepared.copyFailed;
            if (metaInfosFailed_ || dataFailed_) {
                return false;
            }
            metaInfosCopied = prepared.metaInfos;
            copied = prepared.copies;
        }
        if (!metaInfosCopied && !addFileCopy(batch_, context.metaInfosSource, getMetaInfosPath(),
                                             [this]() { metaInfosFailed_ = true; })) {
            metaInfosFailed_ = true;
            return false;
        }
        for (std::size_t i = copied; i < context.reportCopies.size(); ++i) {
            const auto& copy = context.reportCopies[i];
            // A unit id with a folder in it names a copy in a folder of D.
            std::string folder = copy.second;
            splitLastComponent(folder, "/");
            createDirectories(folder);
            addFileCopy(batch_, copy.first, copy.second, [this]() { dataFailed_ = true; });
            if (dataFailed_) {
                return false;
            }
        }
        return true;
    }

    // A merged document; spill, when not null, already holds its beginning. False after
    // "Failed to write data file <path>".
    bool addDocument(const std::string& path, std::unique_ptr<FileReplacement> spill,
                     const std::function<bool(FILE*)>& write)
    {
        // The fast append's summary would describe the file this one replaces.
        removeGlobalFileIndex(path);
        const std::string target = normalizePath(path);
        auto failed = [this, path](const std::string&) {
            dataFailed_ = true;
            printErrorWithPath("Failed to write data file ", path);
        };
        // A file the user made read-only stays as it is.
        if (isReadOnlyFile(target)) {
            failed("");
            return false;
        }
        return spill ? batch_.add(std::move(spill), write, failed)
                     : batch_.add(target, write, failed);
    }

    // A merged line file. False after "Failed to write file <path>".
    bool addLines(MergedLines& lines, const std::string& path)
    {
        auto write = [&lines](FILE* file) {
            for (const std::string& block : lines.blocks()) {
                if (std::fwrite(block.data(), 1, block.size(), file) != block.size()) {
                    return false;
                }
            }
            return true;
        };
        auto failed = [this, path](const std::string&) {
            dataFailed_ = true;
            printErrorWithPath("Failed to write file ", path);
        };
        if (lines.spillFailed()) {
            failed("");
            return false;
        }
        std::unique_ptr<FileReplacement> spill = lines.takeSpill();
        return spill ? batch_.add(std::move(spill), write, failed)
                     : batch_.add(path, write, failed);
    }

    // Puts the files in place. 1, or -1 when the meta information or a merged file is not new.
    int finish()
    {
        batch_.finish();
        if (metaInfosFailed_) {
            return printError("Failed to read data from file " + mergeContext().metaInfosSource +
                              ", cannot merge coverage information. ");
        }
        return dataFailed_ ? -1 : 1;
    }

private:
    FileReplacementBatch batch_;
    bool metaInfosFailed_ = false;
    bool dataFailed_ = false;
};

// Writes every merged file of D. 1, or -1 after the messages.
int saveMergedFiles(MergeContext& context)
{
    MergedFiles files;
    const bool added = [&]() {
        if (!files.addInputs(context)) {
            return false;
        }
        if (context.streams) {
            MergedStreams& streams = *context.streams;
            for (const auto& document :
                 {std::make_pair(&streams.databank, getGlobalAnaDBDescPath()),
                  std::make_pair(&streams.annoInfo, getGlobalAnnoInfoPath()),
                  std::make_pair(&streams.notInstrumented, getGlobalNotInstrumentedInfoPath())}) {
                StreamedDocument& text = *document.first;
                if (!files.addDocument(document.second, text.takeSpill(),
                                       [&text](FILE* file) { return text.save(file); })) {
                    return false;
                }
            }
        } else {
            for (const auto& document :
                 {std::make_pair(context.mergedDatabank.get(), getGlobalAnaDBDescPath()),
                  std::make_pair(context.mergedAnnoInfo.get(), getGlobalAnnoInfoPath()),
                  std::make_pair(context.mergedNotInstrumented.get(),
                                 getGlobalNotInstrumentedInfoPath())}) {
                xmlNodePtr root = xmlDocGetRootElement(document.first);
                if (!files.addDocument(document.second, nullptr, [root](FILE* file) {
                        return writeNodeAsDocument(root, file);
                    })) {
                    return false;
                }
            }
        }
        return files.addLines(context.testCaseLines, getInfoFilePath()) &&
               files.addLines(context.coverageLines, getCoverageDataPath());
    }();
    const int finished = files.finish();
    return added ? finished : -1;
}

} // namespace

int writeMergedData()
{
    MergeContext& context = mergeContext();
    if (saveMergedFiles(context) < 0) {
        return -1;
    }
    if (writeCoverageReportScript(true) < 0 || writeSourceHtmlScript(true) < 0 ||
        writeHtmlReportScript(true) < 0) {
        exitCleanup();
        return -1;
    }
    return keepMergedData();
}
