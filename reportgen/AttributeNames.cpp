/*
 * Gives the shared attribute-name constants their string values.
 */
#include "AttributeNames.h"

const std::string AttrId = "id";
const std::string AttrTlPath = "tlPath";
const std::string AttrCFctName = "cFctName";
const std::string AttrPath = "path";
