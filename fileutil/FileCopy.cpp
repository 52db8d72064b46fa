// Copies of files and folders.
#include "FileCopy.h"

#include "FileIO.h"
#include "FileReplacement.h"
#include "PathUtil.h"
#include "ShellQuote.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#ifdef _WIN32

int copyTextFile(const std::string& source, const std::string& destination)
{
    const std::string from = normalizePath(source);
    const std::string to = normalizePath(destination);
    return CopyFileA(from.c_str(), to.c_str(), FALSE) ? 1 : 0;
}

int copyTextFileQuietly(const std::string& source, const std::string& destination)
{
    return copyTextFile(source, destination);
}

#else

namespace {

void printPathMessage(const char* text, const std::string& path)
{
    std::fprintf(stderr, "%s%s\n", text, path.c_str());
    std::fflush(stderr);
}

// Why a copy failed, for the caller that reports it.
enum class CopyFailure { None, OpenSource, OpenDestination, Write, Read };

#ifdef __linux__
// Copies in to out inside the kernel, without passing the bytes through this process; both
// streams are fresh (nothing read or written through them yet). False, with nothing copied, when
// the file systems cannot; failure says why it failed otherwise.
bool copyInKernel(FILE* in, FILE* out, CopyFailure& failure)
{
    failure = CopyFailure::None;
    bool copiedAny = false;
    for (;;) {
        const ssize_t copied =
            copy_file_range(fileno(in), nullptr, fileno(out), nullptr, std::size_t{1} << 30, 0);
        if (copied > 0) {
            copiedAny = true;
        } else if (copied == 0) {
            return true;
        } else if (errno != EINTR) {
            if (!copiedAny && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                               errno == EOPNOTSUPP || errno == EBADF)) {
                return false;
            }
            failure = CopyFailure::Write;
            return true;
        }
    }
}
#endif

// Copies in to out: text and binary mode are the same here, so the bytes stay unchanged. None,
// Write or Read; out is neither flushed nor closed.
CopyFailure copyBlocks(FILE* in, FILE* out)
{
#ifdef __linux__
    CopyFailure failure;
    if (copyInKernel(in, out, failure)) {
        return failure;
    }
#endif
    switch (copyStream(in, out)) {
    case StreamCopy::Done:
        return CopyFailure::None;
    case StreamCopy::WriteFailed:
        return CopyFailure::Write;
    case StreamCopy::ReadFailed:
        break;
    }
    return CopyFailure::Read;
}

CopyFailure copyTextFileSilently(const std::string& source, const std::string& destination)
{
    FILE* in = std::fopen(source.c_str(), "r");
    if (in == nullptr) {
        return CopyFailure::OpenSource;
    }
    FILE* out = std::fopen(destination.c_str(), "w+");
    if (out == nullptr) {
        std::fclose(in);
        return CopyFailure::OpenDestination;
    }
    CopyFailure failure = copyBlocks(in, out);
    std::fclose(in);
    // A full disk often shows only when the last buffer is flushed.
    if (std::fclose(out) != 0) {
        failure = CopyFailure::Write;
    }
    return failure;
}

// Copies source over destination through a FileReplacement: destination keeps its old content
// unless the whole copy reached the disk.
CopyFailure copyTextFileReplacing(const std::string& source, const std::string& destination)
{
    FILE* in = std::fopen(source.c_str(), "r");
    if (in == nullptr) {
        return CopyFailure::OpenSource;
    }
    FileReplacement replacement(destination, ReplaceFallback::Fail);
    CopyFailure failure = CopyFailure::OpenDestination;
    if (replacement.file() != nullptr) {
        failure = copyBlocks(in, replacement.file());
        if (failure == CopyFailure::None && !replacement.commit()) {
            failure = CopyFailure::Write;
        }
    }
    std::fclose(in);
    return failure;
}

// copyTextFile's message for failure; 1 for none, else 0.
int reportTextCopy(CopyFailure failure, const std::string& source, const std::string& destination)
{
    switch (failure) {
    case CopyFailure::None:
        return 1;
    case CopyFailure::OpenSource:
        printPathMessage("Failed to open file ", source);
        break;
    case CopyFailure::OpenDestination:
        printPathMessage("Failed to open file for writing", destination);
        break;
    case CopyFailure::Write:
        printPathMessage("Failed to write to file ", destination);
        break;
    case CopyFailure::Read:
        printPathMessage("Failed to read file ", source);
        break;
    }
    return 0;
}

} // namespace

int copyTextFile(const std::string& source, const std::string& destination)
{
    return reportTextCopy(copyTextFileSilently(source, destination), source, destination);
}

int copyTextFileQuietly(const std::string& source, const std::string& destination)
{
    return copyTextFileSilently(source, destination) == CopyFailure::None ? 1 : 0;
}

int copyTextFileAtomically(const std::string& source, const std::string& destination)
{
    return reportTextCopy(copyTextFileReplacing(source, destination), source, destination);
}

int copyFileAtomically(const std::string& source, const std::string& destination)
{
    const CopyFailure failure = copyTextFileReplacing(source, destination);
    if (failure == CopyFailure::OpenSource) {
        printPathMessage("Failed to open file ", source);
        return 0;
    }
    if (failure != CopyFailure::None) {
        printPathMessage("Failed to write file ", destination);
    }
    if (failure == CopyFailure::Read) {
        printPathMessage("Failed to read file ", source);
    }
    return failure == CopyFailure::None ? 1 : 0;
}

int copyFileAtomicallyQuietly(const std::string& source, const std::string& destination)
{
    return copyTextFileReplacing(source, destination) == CopyFailure::None ? 1 : 0;
}

bool addFileCopy(FileReplacementBatch& batch, const std::string& source,
                 const std::string& destination, const std::function<void()>& failed,
                 std::string* messages)
{
    auto report = [messages](const char* text, const std::string& path) {
        if (messages != nullptr) {
            *messages += text + path + "\n";
        } else {
            printPathMessage(text, path);
        }
    };
    FILE* in = std::fopen(source.c_str(), "r");
    if (in == nullptr) {
        report("Failed to open file ", source);
        return false;
    }
    // The copy's own failure, for the message once the batch reports it.
    auto failure = std::make_shared<CopyFailure>(CopyFailure::None);
    const bool added = batch.add(
        destination,
        [in, failure](FILE* out) {
            *failure = copyBlocks(in, out);
            return *failure == CopyFailure::None;
        },
        [source, destination, failure, failed, report](const std::string&) {
            report("Failed to write file ", destination);
            if (*failure == CopyFailure::Read) {
                report("Failed to read file ", source);
            }
            if (failed) {
                failed();
            }
        });
    std::fclose(in);
    return added;
}

int copyFolder(const std::string& source, const std::string& destination)
{
    std::fflush(nullptr);
    const std::string command = "cp -rf " + shellWord(source) + " " + shellWord(destination);
    return std::system(command.c_str()) == -1 ? 0 : 1;
}

#endif
