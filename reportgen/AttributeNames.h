// Attribute names shared by the subsystem reader and the subsystem writer.
#ifndef GOALCOV_REPORTGEN_ATTRIBUTENAMES_H
#define GOALCOV_REPORTGEN_ATTRIBUTENAMES_H

#include <string>

extern const std::string AttrId;       // "id"
extern const std::string AttrTlPath;   // "tlPath"
extern const std::string AttrCFctName; // "cFctName"
extern const std::string AttrPath;     // "path"

#endif
