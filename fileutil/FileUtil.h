// Small path, file, folder, process and XML helpers shared by annotool and reportgen: this header
// gathers the headers of each concern.
//
// Return convention: operations that report success return 1 for success and 0 for failure;
// runScript and runAndCapture have their own codes. Messages go to standard error as the text
// directly followed by the path and a line break. Paths use "/" as separator; Windows paths with
// backslashes become "/" paths through normalizePath. No operation ends the process.
#ifndef GOALCOV_FILEUTIL_FILEUTIL_H
#define GOALCOV_FILEUTIL_FILEUTIL_H

#include "FileCopy.h"
#include "FileIO.h"
#include "FileReplacement.h"
#include "LineReader.h"
#include "PathUtil.h"
#include "ProcessUtil.h"
#include "ShellQuote.h"
#include "TextEncoding.h"
#include "XmlUtil.h"

#endif
