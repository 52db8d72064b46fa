// Reuse of a compiler probe's results. A probe whose inputs (script text, compiler program,
// options, environment, input files) are exactly those of the last probe in the same temp folder,
// and whose files are still as that probe left them, need not run the compiler again: its results
// are read from those files as after a run. Every doubt answers "probe again".
#ifndef GOALCOV_ANNOTOOL_COMPILER_PROBEREUSE_H
#define GOALCOV_ANNOTOOL_COMPILER_PROBEREUSE_H

#include <string>
#include <vector>

#include "CompileSettings.h"

// Appends to key what identifies the program a compile command starts, as /bin/sh finds it on
// PATH: the command, the program's path found, its real path, size, modification time and a
// digest of its content. False when in doubt: a word the shell would expand or that names further
// input (see probeOptionsReusable), a later word that is not an option (a wrapper's compiler), a
// relative path or PATH entry, a program not found, a program that is not a native binary (a
// script, also behind a link: what it runs is not in the key). For a program unchanged for some
// seconds, the digest the whole record at recordPath keeps for it under the same device, inode,
// size and times is taken without reading the program.
bool appendCompilerIdentity(const std::string& command, std::string& key,
                            const std::string& recordPath = std::string());

// False when one word of the options is something the shell would expand, or an option that
// makes the compiler read files the key does not cover (response files, -I and other -i
// options, -B, sysroots, specs, plugins, libraries, options passed to the preprocessor, assembler
// or linker) or leave files the record does not cover (dependency files, dumps, temporaries).
bool probeOptionsReusable(const StringList& options);

// Appends a digest of the whole environment but for a few variables, named in the code, that
// differ between the units of one build and change nothing a probe finds.
void appendProbeEnvironment(std::string& key);

// Appends the state of each file: mode, size and a content digest, or that it is absent. A file
// also named in byProducts, which nothing reads (a compiler's precompiled header of some
// megabytes), is stamped with its modification time instead of read. False
// when a path is neither absent nor a readable regular file.
bool appendFileStates(const std::vector<std::string>& paths, std::string& key,
                      const std::vector<std::string>& byProducts = {});

// The regular files directly in folder, sorted, as paths folder + name. False when the folder
// cannot be read or holds anything but regular files.
bool listFolderFiles(const std::string& folder, std::vector<std::string>& paths);

// True when recordPath holds a whole record of exactly key whose file states equal the current
// states of files (byProducts as in appendFileStates).
bool probeRecordMatches(const std::string& recordPath, const std::string& key,
                        const std::vector<std::string>& files,
                        const std::vector<std::string>& byProducts = {});

// Replaces the record atomically with key and the current states of files. Quiet: on failure
// the record is removed, so the next run probes.
void writeProbeRecord(const std::string& recordPath, const std::string& key,
                      const std::vector<std::string>& files,
                      const std::vector<std::string>& byProducts = {});

// Removes the record before a probe runs, so that a failed or cut probe leaves none.
void dropProbeRecord(const std::string& recordPath);

// True when both files exist and hold the same bytes.
bool filesHaveSameContent(const std::string& pathA, const std::string& pathB);

#endif
