// Why here: reportgen's readers report a failed XPath lookup with its own messages and exception.
// The lookup the databank and template readers need: one XPath expression with a single namespace
// prefix bound. Attributes are read with fileutil's readAttributeWithDefault.
#ifndef GOALCOV_REPORTGEN_XMLLOOKUP_H
#define GOALCOV_REPORTGEN_XMLLOOKUP_H

#include <string>
#include <vector>

#include <libxml/tree.h>

enum class NamespaceBinding { Throw, Warn };

// The element nodes of the result in document order. A failed binding throws
// ECoverageReportException("Error: unable to register NS with prefix") (or, with Warn, prints
// that text without a line break on standard error and goes on); a failed evaluation throws
// ECoverageReportException("XPath problem").
std::vector<xmlNodePtr> selectElements(xmlDocPtr document, const char* prefix, const char* uri,
                                       const char* expression, NamespaceBinding binding);

#endif
