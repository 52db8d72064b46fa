/*
 * Runs an XPath expression over a document with one namespace prefix bound and returns the matched
 * element nodes. When the binding fails, the caller chooses whether to throw or to report it on
 * stderr and go on with the query.
 */
#include "XmlLookup.h"

#include <cstdio>

#include "CoverageReportException.h"
#include "XmlUtil.h"

std::vector<xmlNodePtr> selectElements(xmlDocPtr document, const char* prefix, const char* uri,
                                       const char* expression, NamespaceBinding binding) {
    XPathQuery query(document);
    if (!query.valid())
        throw ECoverageReportException("XPath problem");
    if (!query.bindPrefix(prefix, uri)) {
        if (binding == NamespaceBinding::Throw)
            throw ECoverageReportException("Error: unable to register NS with prefix");
        // fputs adds no newline to the message.
        std::fputs("Error: unable to register NS with prefix", stderr);
    }
    std::vector<xmlNodePtr> elements;
    if (!query.selectElements(expression, elements))
        throw ECoverageReportException("XPath problem");
    return elements;
}
