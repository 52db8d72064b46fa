// Path text (normalising, splitting) and the few questions asked of the file system about a path.
// Paths use "/" as separator; Windows paths with backslashes become "/" paths through
// normalizePath.
#ifndef GOALCOV_FILEUTIL_PATHUTIL_H
#define GOALCOV_FILEUTIL_PATHUTIL_H

#include <string>

// A new malloc'ed copy of text, or null for null. The caller frees it.
char* duplicateOrNull(const char* text);

// The separator used when none is asked for: "/".
std::string defaultSeparator();

// Replaces every backslash (and "/" when another separator is wanted) by separator, or by "/"
// when separator is empty. Nothing else changes: doubled or trailing separators stay.
std::string normalizePath(const std::string& path, const std::string& separator = "");

// normalizePath as a new malloc'ed C string; path must not be null. The caller frees it.
char* normalizePathCopy(const char* path, const std::string& separator = "");

// 1 when both texts are equal, or both name one existing file (same device and inode), else 0.
int isSameFile(const std::string& pathA, const std::string& pathB);

// 1 when the path exists. Removes every trailing "/" from the caller's string; the lookup itself
// uses the normalised form taken before that. An empty path gives 0.
int pathExists(std::string& path);

// Returns the text before the first separator and removes it and the separator from text; without
// a separator returns the whole text and empties it. An empty separator returns "" and keeps text.
std::string splitFirstToken(std::string& text, const std::string& separator);

// Returns the text after the last separator and cuts path to the text before it; without a
// separator returns the whole text and empties path.
std::string splitLastComponent(std::string& path, const std::string& separator);

// True when the relative path has a ".." component, so that appended to a folder it can name a
// place outside that folder.
bool climbsOutOfFolder(const std::string& relative);

// Creates every missing folder along path (mode 0777 before the umask), outermost first. The
// caller's string is normalised and loses its trailing "/". 1 when the folder exists afterwards;
// 0 without a message when it cannot be made, also when a file stands at path or at a parent.
int createDirectories(std::string& path);

#endif
