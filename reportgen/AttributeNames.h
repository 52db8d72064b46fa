// Attribute names shared by the subsystem reader and the subsystem writer.
#ifndef REPORTGEN_ATTRIBUTE_NAMES_H
#define REPORTGEN_ATTRIBUTE_NAMES_H

#include <string>

extern const std::string AttrId;        // "id"
extern const std::string AttrTlPath;    // "tlPath"
extern const std::string AttrCFctName;  // "cFctName"
extern const std::string AttrPath;      // "path"

#endif
