// The runs of the front-end tools (srcscan, srcweave, srcmap) on the unit.
#ifndef GOALCOV_ANNOTOOL_PIPELINE_FRONTENDRUNS_H
#define GOALCOV_ANNOTOOL_PIPELINE_FRONTENDRUNS_H

#include <string>

// The text of a front-end tool's call script (#!/bin/sh, optional Cygwin PATH line, cd, call).
std::string buildToolCallScript(const std::string& toolName, const std::string& argumentFile,
                                const std::string& outputFile);

#endif
