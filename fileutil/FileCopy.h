// Copies of text files and folders.
#ifndef GOALCOV_FILEUTIL_FILECOPY_H
#define GOALCOV_FILEUTIL_FILECOPY_H

#include <functional>
#include <string>

// Copies a text file over destination (created or truncated). 1 on success; 0 after a message.
int copyTextFile(const std::string& source, const std::string& destination);
// copyTextFile without the message; a failed copy can leave destination cut.
int copyTextFileQuietly(const std::string& source, const std::string& destination);

#ifndef _WIN32
// copyTextFile through the replacement of replaceFileAtomically, with copyTextFile's messages:
// destination keeps its old content unless the whole copy reached the disk, and a failed copy
// leaves no temporary file.
int copyTextFileAtomically(const std::string& source, const std::string& destination);
// Copies source over destination through replaceFileAtomically: destination keeps its old content
// until the whole copy is on disk, and a file copied onto itself stays as it is. 1 on success;
// 0 after "Failed to open file <source>", "Failed to read file <source>" or "Failed to write file
// <destination>".
int copyFileAtomically(const std::string& source, const std::string& destination);
// copyFileAtomically without a message, for callers that print their own.
int copyFileAtomicallyQuietly(const std::string& source, const std::string& destination);

class FileReplacementBatch;
// copyFileAtomically as one file of batch, with its messages: destination is replaced when the
// batch puts it in place. False when the copy could not be made (after the message). failed, when
// given, is called after the messages when source was read but the copy does not replace
// destination. With messages the message lines are appended there instead of printed.
bool addFileCopy(FileReplacementBatch& batch, const std::string& source,
                 const std::string& destination,
                 const std::function<void()>& failed = std::function<void()>(),
                 std::string* messages = nullptr);
#endif

#ifndef _WIN32
// "cp -rf source destination" through the shell, both quoted. 0 only when no shell could run;
// the status of the copy itself is not examined. (Not in the Windows build.)
int copyFolder(const std::string& source, const std::string& destination);
#endif

#endif
