/* Why here: goalgen's C-style libraries read and write XML through this API alone.
 *
 * XML layer: a thin convenience layer over libxml2's tree and XPath interfaces.
 *
 * Reading: printf-style XPath queries whose prefixes resolve against the declarations on the
 * document's root element, child lookups by local name, attribute getters with number
 * conversion. Writing: elements whose prefixed names resolve against declarations in scope,
 * attribute setters, subtree copies under another prefix, and namespace reconciliation.
 *
 * Every returned string is new and owned by the caller (free it with free()). Query results are
 * mxx_xml_node_list lists that the caller frees with list_free (the nodes stay the document's);
 * they are empty, never null, when nothing matches. A value formatted into a quoted XPath string
 * literal of a query ("[@uid='%s']") is always read as text, whatever quotes it holds.
 * Allocation failures are thrown through errorlib. */
#ifndef GOALCOV_SUPPORT_XMLLAYER_MXX_XML_H
#define GOALCOV_SUPPORT_XMLLAYER_MXX_XML_H

#include <stdarg.h>
#include <stdint.h>

#include <libxml/tree.h>

#include "listlib.h"
#include "mxx_kvmap.h"

#define MXX_XML_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))

/* A listlib list (LIST_NORMAL, list_comparePointers, COMPARE_INDUCES_ORDER) of xmlNodePtr. */
typedef list_header mxx_xml_node_list;

/* URI that an undeclared prefix is bound to until a caller sets the real one. */
#define MXX_XML_PLACEHOLDER_URI "x"

/* ---- queries ------------------------------------------------------------------------------ */

/* Evaluates the formatted XPath expression with node as context node. Only prefixes declared on
 * the root element resolve. A bad expression, an unknown prefix or a result that is no node set
 * gives an empty list; so do a null node and a node outside a document. */
mxx_xml_node_list *mxx_xml_vquery(xmlNodePtr node, const char *format, va_list args);
mxx_xml_node_list *mxx_xml_query(xmlNodePtr node, const char *format, ...) MXX_XML_PRINTF(2, 3);
/* Evaluated at the document's root element; empty for a null document or one without root. */
mxx_xml_node_list *mxx_xml_doc_query(xmlDocPtr doc, const char *format, ...) MXX_XML_PRINTF(2, 3);
xmlNodePtr mxx_xml_query_first(xmlNodePtr node, const char *format, ...) MXX_XML_PRINTF(2, 3);
xmlNodePtr mxx_xml_doc_query_first(xmlDocPtr doc, const char *format, ...) MXX_XML_PRINTF(2, 3);
/* Text content of the first node found, or null. */
char *mxx_xml_query_text(xmlNodePtr node, const char *format, ...) MXX_XML_PRINTF(2, 3);
/* The attribute's value at the first node found, or null. */
char *mxx_xml_query_attr(xmlNodePtr node, const char *attr, const char *format, ...)
    MXX_XML_PRINTF(3, 4);
char *mxx_xml_vquery_attr(xmlNodePtr node, const char *attr, const char *format, va_list args);
/* strtol in base 10, kept to 32 bits; 0 when missing. */
int mxx_xml_query_attr_int(xmlNodePtr node, const char *attr, const char *format, ...)
    MXX_XML_PRINTF(3, 4);
/* strtol, the low 32 bits sign-extended; 0 when missing. */
int64_t mxx_xml_query_attr_long(xmlNodePtr node, const char *attr, const char *format, ...)
    MXX_XML_PRINTF(3, 4);
/* strtoul in base 10; 0 when missing. */
uint64_t mxx_xml_query_attr_ulong(xmlNodePtr node, const char *attr, const char *format, ...)
    MXX_XML_PRINTF(3, 4);
/* mxx_str_to_number of the value; 0 when missing. */
int64_t mxx_xml_query_attr_number(xmlNodePtr node, const char *attr, const char *format, ...)
    MXX_XML_PRINTF(3, 4);
/* mxx_str_to_double of the value; 0.0 when missing. */
double mxx_xml_query_attr_double(xmlNodePtr node, const char *attr, const char *format, ...)
    MXX_XML_PRINTF(3, 4);

/* ---- children and relatives (names compare by the part after the first ':') --------------- */

xmlNodePtr mxx_xml_first_child(xmlNodePtr node, const char *name);
xmlNodePtr mxx_xml_last_child(xmlNodePtr node, const char *name);
/* The next following sibling with that local name; with a null name the plain next sibling. */
xmlNodePtr mxx_xml_next_sibling(xmlNodePtr node, const char *name);
xmlNodePtr mxx_xml_prev_sibling(xmlNodePtr node, const char *name);
mxx_xml_node_list *mxx_xml_children(xmlNodePtr node, const char *name);
/* As mxx_xml_children; an empty list for a null node. */
mxx_xml_node_list *mxx_xml_children_or_empty(xmlNodePtr node, const char *name);
/* The map's values for the attribute values of the children with that local name, in order;
 * a child without the attribute or with a value not in the map adds nothing. */
list_header *mxx_xml_children_mapped(xmlNodePtr node, const char *name, const char *attr,
                                     mxx_kvmap_t *map);
xmlNodePtr mxx_xml_parent(xmlNodePtr node);
/* The comments standing in front of node (only text between them), oldest first, one leading
 * and one trailing blank removed, joined by line breaks; null when there is none. */
char *mxx_xml_comment_before(xmlNodePtr node);

/* ---- attribute and node getters (a null element has no attributes) ------------------------ */

char *mxx_xml_get_attr(xmlNodePtr node, const char *name);
int mxx_xml_get_attr_int(xmlNodePtr node, const char *name);
int mxx_xml_get_attr_int_or(xmlNodePtr node, const char *name, int dflt);
int64_t mxx_xml_get_attr_long(xmlNodePtr node, const char *name);
int64_t mxx_xml_get_attr_long_or(xmlNodePtr node, const char *name, int64_t dflt);
uint64_t mxx_xml_get_attr_ulong(xmlNodePtr node, const char *name);
uint64_t mxx_xml_get_attr_ulong_or(xmlNodePtr node, const char *name, uint64_t dflt);
double mxx_xml_get_attr_double(xmlNodePtr node, const char *name);
double mxx_xml_get_attr_double_or(xmlNodePtr node, const char *name, double dflt);
int64_t mxx_xml_get_attr_number(xmlNodePtr node, const char *name);
/* libxml2's text content of the node, or null. */
char *mxx_xml_node_text(xmlNodePtr node);
/* A copy of the node's name, or null. */
char *mxx_xml_node_name(xmlNodePtr node);

/* ---- files -------------------------------------------------------------------------------- */

/* Parses the file at mxx_path_to_posix(path); null when it cannot be read or parsed. */
xmlDocPtr mxx_xml_parse_file(const char *path);
xmlDtdPtr mxx_xml_parse_dtd(const char *path);

/* ---- building ----------------------------------------------------------------------------- */

/* Free-standing element. With a null ns and a name "p:local": named local, declaring p with the
 * placeholder URI; otherwise xmlNewNode with the name unchanged. */
xmlNodePtr mxx_xml_new_node(xmlNsPtr ns, const char *name);
/* Appended as the parent's last child. With a null ns and a prefixed name, the prefix resolves
 * against the declarations of the parent and its ancestors, then the document's old namespaces;
 * an unknown prefix is declared on the new element with the placeholder URI. */
xmlNodePtr mxx_xml_new_child(xmlNodePtr parent, xmlNsPtr ns, const char *name, const char *text);
/* Owned by the document but not linked; a prefix resolves only against the document's old
 * namespaces, else it is declared with the placeholder URI. */
xmlNodePtr mxx_xml_new_doc_node(xmlDocPtr doc, xmlNsPtr ns, const char *name, const char *text);
xmlNodePtr mxx_xml_new_sibling_before(xmlNodePtr node, xmlNsPtr ns, const char *name,
                                      const char *text);
xmlNodePtr mxx_xml_new_sibling_after(xmlNodePtr node, xmlNsPtr ns, const char *name,
                                     const char *text);
/* In front of the first child named before, else behind the last child named after, else
 * appended. */
xmlNodePtr mxx_xml_insert_child(xmlNodePtr parent, const char *after, const char *before,
                                xmlNsPtr ns, const char *name, const char *text);
/* Deep copy of the element structure under another prefix (null: no prefix): attributes are
 * copied by local name, text is dropped. Null for a null or nameless source and text nodes. */
xmlNodePtr mxx_xml_copy_tree(xmlNodePtr source, xmlNodePtr parent, const char *prefix);
/* xmlAddChild, then the added node's namespaces reconciled against the parent. */
xmlNodePtr mxx_xml_add_child(xmlNodePtr parent, xmlNodePtr child);
/* Reconciles new_node against the old node's document root and puts it in old_node's place;
 * returns old_node, unlinked and now the caller's. */
xmlNodePtr mxx_xml_replace_node(xmlNodePtr old_node, xmlNodePtr new_node);
/* Unlinks and frees the node with its subtree. */
void mxx_xml_remove_node(xmlNodePtr node);
/* A subtree whose top element declares a prefix the scope already declares drops its own
 * declaration and moves, with its descendants, into the scope's namespace. */
void mxx_xml_reconcile_ns(xmlNodePtr scope, xmlNodePtr node, xmlNsPtr inherited);

/* ---- attributes and text ------------------------------------------------------------------
 * A name containing "xmlns:" sets no attribute: the element's own declaration of the prefix
 * behind it gets the value as its URI (nothing when the element does not declare it). */

void mxx_xml_set_attr(xmlNodePtr node, const char *name, const char *format, ...)
    MXX_XML_PRINTF(3, 4);
/* Sets value as plain text; format is not read. */
void mxx_xml_set_attr_string(xmlNodePtr node, const char *name, const char *format,
                             const char *value);
xmlAttrPtr mxx_xml_set_attr_raw(xmlNodePtr node, const char *name, const char *value);
/* Appends separator (null: nothing) and the formatted text to an existing value. */
void mxx_xml_append_attr(xmlNodePtr node, const char *name, const char *separator,
                         const char *format, ...) MXX_XML_PRINTF(4, 5);
void mxx_xml_set_attr_int(xmlNodePtr node, const char *name, int value);
void mxx_xml_set_attr_long(xmlNodePtr node, const char *name, int64_t value);
void mxx_xml_set_attr_ulong(xmlNodePtr node, const char *name, uint64_t value);
void mxx_xml_set_attr_double(xmlNodePtr node, const char *name, double value);
void mxx_xml_set_attr_int_text(xmlNodePtr node, const char *name, int64_t value);
void mxx_xml_copy_attr(xmlNodePtr source, const char *name, xmlNodePtr target,
                       const char *target_name);
void mxx_xml_rename_attr(xmlNodePtr node, const char *old_name, const char *new_name);
/* 0 when removed, -1 when there was none. */
int mxx_xml_remove_attr(xmlNodePtr node, const char *name);
/* Replaces the element's content by the formatted text, escaped. */
void mxx_xml_set_text(xmlNodePtr node, const char *format, ...) MXX_XML_PRINTF(2, 3);

/* ---- internal helpers shared by the layer's files ----------------------------------------- */

/* Formats an XPath expression; text formatted into a quoted string literal of the format is
 * re-quoted so that it stays one literal. New string. */
char *mxx_xml_format_xpath(const char *format, va_list args);
/* A new copy of a libxml2 string (null stays null). */
char *mxx_xml_strdup(const xmlChar *text);

#endif
