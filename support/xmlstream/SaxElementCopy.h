// Why here: the stream readers that write while they read share it.
// A SAX start tag copied the way the tree save writes the element: for the readers that write a
// document while they read it (the merge's first folder, srchtml's report), which must write what
// a save of the parsed tree would and give up where the save would write something else.
#ifndef GOALCOV_SUPPORT_XMLSTREAM_SAXELEMENTCOPY_H
#define GOALCOV_SUPPORT_XMLSTREAM_SAXELEMENTCOPY_H

#include "XmlSaxReader.h"
#include "XmlStreamWriter.h"

#include <string>
#include <string_view>

// A namespace name that the tree save writes quoted as it is (non-empty, printable ASCII without
// '"', '<', '>' or '&'), and so the writer does too.
bool isPlainNamespaceName(const xmlChar* uri);
// A namespace declaration the copy writes as the save does: a plain name, not the prefix xml.
bool isCopiedDeclaration(const xmlChar* prefix, const xmlChar* uri);
// prefix:local, or local without a prefix; buffer holds the text when it has to be made.
std::string_view qualifiedName(const xmlChar* prefix, const xmlChar* local, std::string& buffer);

// Starts the copy of element: its qualified name and its namespace declarations, in order. False,
// the copy to be given up, for a declaration that isCopiedDeclaration refuses; the attributes are
// the caller's.
bool startElementCopy(XmlStreamWriter& writer, const SaxElement& element, std::string& buffer);

#endif
