// Whole files written in one go, every write checked.
#ifndef GOALCOV_FILEUTIL_FILEIO_H
#define GOALCOV_FILEUTIL_FILEIO_H

#include <cstdio>
#include <functional>
#include <string>

// Writes text to path exactly as given (created or truncated), checking every write and the close,
// so a full disk is seen. 1 on success; 0 after "Failed to write file <path>".
int writeWholeFile(const std::string& path, const std::string& text);
// writeWholeFile without the message, for a caller that reports the failure later or not at all.
int writeWholeFileQuietly(const std::string& path, const std::string& text);
// writeWholeFile for a text that write puts on the open stream; write returns false when it
// could not write everything (a stream error counts as well).
int writeWholeFileWith(const std::string& path, const std::function<bool(FILE*)>& write);

#endif
