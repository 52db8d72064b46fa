/* Reading side of the XML layer: queries, lookups by local name, getters and file parsing. */
#include <stdlib.h>
#include <string.h>

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "mxx_listutils.h"
#include "mxx_number.h"
#include "mxx_path.h"
#include "mxx_xml.h"
#include "util.h"

// Copies a libxml string into util_malloc memory, terminator included, so callers free it with
// util_free; a null string gives null and an empty string gives a one-byte copy.
char *mxx_xml_strdup(const xmlChar *text)
{
  if (!text)
    return NULL;
  size_t n = strlen((const char *)text);
  char *copy = (char *)util_malloc(n + 1);
  memcpy(copy, text, n + 1);
  return copy;
}

static mxx_xml_node_list *new_node_list(void)
{
  // Entries are compared by address, so two lists hold the same node only when they hold the same
  // xmlNode pointer.
  mxx_xml_node_list *list = list_create(LIST_NORMAL);
  list_setCompare(list, list_comparePointers, COMPARE_INDUCES_ORDER);
  return list;
}

/* Compares a lookup name, of which only the part after the first ':' counts, with a node name. */
static int local_name_matches(const xmlNode *node, const char *name)
{
  if (!node->name)
    return 0;
  // Only the lookup name is split; node->name is compared whole, and name must not be null here.
  // Example: both "x:item" and "item" match a node named item.
  const char *colon = strchr(name, ':');
  const char *local = colon ? colon + 1 : name;
  return strcmp((const char *)node->name, local) == 0;
}

/* ---- queries -------------------------------------------------------------------------------- */

/* A query that does not compile or names an unknown prefix is a miss, not a message. */
static void quiet_xpath_error(void *, xmlErrorPtr) {}

mxx_xml_node_list *mxx_xml_vquery(xmlNodePtr node, const char *format, va_list args)
{
  // The list is made before any check, so every early exit still returns an empty list the caller
  // owns rather than null.
  mxx_xml_node_list *result = new_node_list();
  if (!node || !node->doc)
    return result;
  // Without a root element there is nothing to resolve prefixes against, so the query is a miss.
  xmlNodePtr root = xmlDocGetRootElement(node->doc);
  if (!root)
    return result;
  char *expr = mxx_xml_format_xpath(format, args);
  xmlXPathContextPtr ctx = xmlXPathNewContext(node->doc);
  if (!ctx) {
    util_free(expr);
    return result;
  }
  // Relative expressions are evaluated from node, not from the document root.
  ctx->node = node;
  ctx->error = quiet_xpath_error;
  /* Only the declarations in scope at the root element resolve, never prefixes further down. */
  xmlNsPtr *ns_list = xmlGetNsList(node->doc, root);
  // xmlGetNsList returns a null-terminated array; its entries are counted to set nsNr.
  int ns_count = 0;
  if (ns_list)
    while (ns_list[ns_count])
      ns_count++;
  ctx->namespaces = ns_list;
  ctx->nsNr = ns_count;
  xmlXPathObjectPtr obj = xmlXPathEval((const xmlChar *)expr, ctx);
  // Only node-set results are kept; a number, string or boolean result, or a failed evaluation,
  // gives an empty list.
  if (obj && obj->type == XPATH_NODESET && obj->nodesetval) {
    for (int i = 0; i < obj->nodesetval->nodeNr; i++)
      list_append_FA(result, obj->nodesetval->nodeTab[i]);
  }
  xmlXPathFreeObject(obj);
  // The namespace array belongs to this function, so it is detached from the context before the
  // context is freed and released on its own with xmlFree.
  ctx->namespaces = NULL;
  ctx->nsNr = 0;
  xmlFree(ns_list);
  xmlXPathFreeContext(ctx);
  util_free(expr);
  return result;
}

mxx_xml_node_list *mxx_xml_query(xmlNodePtr node, const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  mxx_xml_node_list *result = mxx_xml_vquery(node, format, ap);
  va_end(ap);
  return result;
}

mxx_xml_node_list *mxx_xml_doc_query(xmlDocPtr doc, const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  // Document queries start at the root element; a null document gives an empty list.
  mxx_xml_node_list *result = mxx_xml_vquery(doc ? xmlDocGetRootElement(doc) : NULL, format, ap);
  va_end(ap);
  return result;
}

static xmlNodePtr vquery_first(xmlNodePtr node, const char *format, va_list args)
{
  mxx_xml_node_list *list = mxx_xml_vquery(node, format, args);
  // The whole match list is built and only its first node kept; the list is freed but the node,
  // owned by the document, is not.
  xmlNodePtr first = (xmlNodePtr)mxx_list_first_value(list);
  list_free(list);
  return first;
}

xmlNodePtr mxx_xml_query_first(xmlNodePtr node, const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  xmlNodePtr first = vquery_first(node, format, ap);
  va_end(ap);
  return first;
}

xmlNodePtr mxx_xml_doc_query_first(xmlDocPtr doc, const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  xmlNodePtr first = vquery_first(doc ? xmlDocGetRootElement(doc) : NULL, format, ap);
  va_end(ap);
  return first;
}

char *mxx_xml_query_text(xmlNodePtr node, const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  xmlNodePtr first = vquery_first(node, format, ap);
  va_end(ap);
  // Null when nothing matches, otherwise a fresh copy the caller frees.
  return first ? mxx_xml_node_text(first) : NULL;
}

char *mxx_xml_vquery_attr(xmlNodePtr node, const char *attr, const char *format, va_list args)
{
  xmlNodePtr first = vquery_first(node, format, args);
  return first ? mxx_xml_get_attr(first, attr) : NULL;
}

char *mxx_xml_query_attr(xmlNodePtr node, const char *attr, const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  char *value = mxx_xml_vquery_attr(node, attr, format, ap);
  va_end(ap);
  return value;
}

/* The attribute value read with strtol (0 for none); the value is freed. */
static long parse_long(char *value)
{
  // strtol reads the leading digits and ignores the rest, so "12px" gives 12 and "abc" gives 0.
  long v = value ? strtol(value, NULL, 10) : 0;
  util_free(value);
  return v;
}

static unsigned long parse_ulong(char *value)
{
  unsigned long v = value ? strtoul(value, NULL, 10) : 0;
  util_free(value);
  return v;
}

int mxx_xml_query_attr_int(xmlNodePtr node, const char *attr, const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  char *value = mxx_xml_vquery_attr(node, attr, format, ap);
  va_end(ap);
  // The value is cut to its low 32 bits and read as signed: with a 64-bit long, "4294967295" gives
  // -1 and "4294967296" gives 0.
  return (int)(int32_t)(uint32_t)(unsigned long)parse_long(value);
}

int64_t mxx_xml_query_attr_long(xmlNodePtr node, const char *attr, const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  char *value = mxx_xml_vquery_attr(node, attr, format, ap);
  va_end(ap);
  // This keeps only 32 bits as well, unlike mxx_xml_get_attr_long_or: "3000000000" gives
  // -1294967296.
  return (int64_t)(int32_t)(uint32_t)(unsigned long)parse_long(value);
}

uint64_t mxx_xml_query_attr_ulong(xmlNodePtr node, const char *attr, const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  char *value = mxx_xml_vquery_attr(node, attr, format, ap);
  va_end(ap);
  // strtoul wraps a leading minus, so "-1" gives ULONG_MAX.
  return (uint64_t)parse_ulong(value);
}

int64_t mxx_xml_query_attr_number(xmlNodePtr node, const char *attr, const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  char *value = mxx_xml_vquery_attr(node, attr, format, ap);
  va_end(ap);
  // Only a missing attribute gives 0 without calling mxx_str_to_number.
  int64_t v = value ? (int64_t)mxx_str_to_number(value) : 0;
  util_free(value);
  return v;
}

double mxx_xml_query_attr_double(xmlNodePtr node, const char *attr, const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  char *value = mxx_xml_vquery_attr(node, attr, format, ap);
  va_end(ap);
  double v = value ? mxx_str_to_double(value) : 0.0;
  util_free(value);
  return v;
}

/* ---- children and relatives ----------------------------------------------------------------- */

xmlNodePtr mxx_xml_first_child(xmlNodePtr node, const char *name)
{
  if (!node)
    return NULL;
  // Scans direct children only, first to last, and returns the first whose name matches, whatever
  // its node type.
  for (xmlNodePtr c = node->children; c; c = c->next)
    if (local_name_matches(c, name))
      return c;
  return NULL;
}

xmlNodePtr mxx_xml_last_child(xmlNodePtr node, const char *name)
{
  if (!node)
    return NULL;
  // Same match as mxx_xml_first_child, scanned from the last child backwards.
  for (xmlNodePtr c = node->last; c; c = c->prev)
    if (local_name_matches(c, name))
      return c;
  return NULL;
}

xmlNodePtr mxx_xml_next_sibling(xmlNodePtr node, const char *name)
{
  if (!node)
    return NULL;
  // A null name means the very next sibling of any type, text and comments included.
  if (!name)
    return node->next;
  for (xmlNodePtr c = node->next; c; c = c->next)
    if (local_name_matches(c, name))
      return c;
  return NULL;
}

xmlNodePtr mxx_xml_prev_sibling(xmlNodePtr node, const char *name)
{
  if (!node)
    return NULL;
  if (!name)
    return node->prev;
  for (xmlNodePtr c = node->prev; c; c = c->prev)
    if (local_name_matches(c, name))
      return c;
  return NULL;
}

mxx_xml_node_list *mxx_xml_children(xmlNodePtr node, const char *name)
{
  mxx_xml_node_list *result = new_node_list();
  if (!node)
    return result;
  // Matches are kept in document order.
  for (xmlNodePtr c = node->children; c; c = c->next)
    if (local_name_matches(c, name))
      list_append_FA(result, c);
  return result;
}

mxx_xml_node_list *mxx_xml_children_or_empty(xmlNodePtr node, const char *name)
{
  // mxx_xml_children already returns an empty list for a null node.
  return mxx_xml_children(node, name);
}

list_header *mxx_xml_children_mapped(xmlNodePtr node, const char *name, const char *attr,
                                     mxx_kvmap_t *map)
{
  // The list holds map values, compared by address, not nodes.
  list_header *result = new_node_list();
  if (!node)
    return result;
  for (xmlNodePtr c = node->children; c; c = c->next) {
    if (!local_name_matches(c, name))
      continue;
    // Children without the attribute, or whose value the map lacks, are skipped, so the result can
    // be shorter than the matching children.
    char *value = mxx_xml_get_attr(c, attr);
    if (!value)
      continue;
    if (mxx_kvmap_contains(map, value))
      list_append_FA(result, mxx_kvmap_get(map, value));
    util_free(value);
  }
  return result;
}

xmlNodePtr mxx_xml_parent(xmlNodePtr node) { return node ? node->parent : NULL; }

/* A comment's content less one leading and one trailing blank. */
static char *trimmed_comment(xmlNodePtr comment)
{
  // A comment without content counts as empty. Example: "  two  " gives " two ", as only one blank
  // goes from each end.
  const char *text = comment->content ? (const char *)comment->content : "";
  size_t n = strlen(text);
  // Checking n before each end also covers a lone blank: " " becomes "" and the trailing check is
  // skipped.
  if (n && text[0] == ' ') {
    text++;
    n--;
  }
  if (n && text[n - 1] == ' ')
    n--;
  char *copy = (char *)util_malloc(n + 1);
  memcpy(copy, text, n);
  copy[n] = '\0';
  return copy;
}

char *mxx_xml_comment_before(xmlNodePtr node)
{
  if (!node)
    return NULL;
  char *result = NULL;
  // Text nodes between tags are stepped over; any other node type ends the run, so only the
  // comments directly above node are gathered.
  for (xmlNodePtr p = node->prev; p; p = p->prev) {
    if (p->type == XML_TEXT_NODE)
      continue;
    if (p->type != XML_COMMENT_NODE)
      break;
    /* Walking backwards: each older comment goes in front. */
    char *text = trimmed_comment(p);
    if (result) {
      char *joined = NULL;
      // Example: <!-- a --><!-- b --><x/> reaches b first, then a, giving "a\nb".
      util_asprintf(&joined, "%s\n%s", text, result);
      util_free(result);
      util_free(text);
      result = joined;
    } else {
      result = text;
    }
  }
  return result;
}

/* ---- getters -------------------------------------------------------------------------------- */

char *mxx_xml_get_attr(xmlNodePtr node, const char *name)
{
  // Only elements carry attributes; other node types, like a null node, give null.
  if (!node || node->type != XML_ELEMENT_NODE)
    return NULL;
  xmlChar *value = xmlGetProp(node, (const xmlChar *)name);
  // The libxml copy is released with xmlFree, and the util copy is returned for util_free.
  char *copy = mxx_xml_strdup(value);
  xmlFree(value);
  return copy;
}

int mxx_xml_get_attr_int(xmlNodePtr node, const char *name)
{
  return mxx_xml_get_attr_int_or(node, name, 0);
}

int mxx_xml_get_attr_int_or(xmlNodePtr node, const char *name, int dflt)
{
  char *value = mxx_xml_get_attr(node, name);
  // A present but non-numeric attribute gives 0, not dflt; only a missing one gives dflt.
  if (!value)
    return dflt;
  return (int)(int32_t)(uint32_t)(unsigned long)parse_long(value);
}

int64_t mxx_xml_get_attr_long(xmlNodePtr node, const char *name)
{
  return mxx_xml_get_attr_long_or(node, name, 0);
}

int64_t mxx_xml_get_attr_long_or(xmlNodePtr node, const char *name, int64_t dflt)
{
  char *value = mxx_xml_get_attr(node, name);
  if (!value)
    return dflt;
  // Keeps the full width of long, unlike mxx_xml_query_attr_long.
  return (int64_t)parse_long(value);
}

uint64_t mxx_xml_get_attr_ulong(xmlNodePtr node, const char *name)
{
  return mxx_xml_get_attr_ulong_or(node, name, 0);
}

uint64_t mxx_xml_get_attr_ulong_or(xmlNodePtr node, const char *name, uint64_t dflt)
{
  char *value = mxx_xml_get_attr(node, name);
  if (!value)
    return dflt;
  return (uint64_t)parse_ulong(value);
}

double mxx_xml_get_attr_double(xmlNodePtr node, const char *name)
{
  return mxx_xml_get_attr_double_or(node, name, 0.0);
}

double mxx_xml_get_attr_double_or(xmlNodePtr node, const char *name, double dflt)
{
  char *value = mxx_xml_get_attr(node, name);
  if (!value)
    return dflt;
  double v = mxx_str_to_double(value);
  util_free(value);
  return v;
}

int64_t mxx_xml_get_attr_number(xmlNodePtr node, const char *name)
{
  char *value = mxx_xml_get_attr(node, name);
  // There is no default variant: a missing attribute gives 0.
  if (!value)
    return 0;
  int64_t v = (int64_t)mxx_str_to_number(value);
  util_free(value);
  return v;
}

char *mxx_xml_node_text(xmlNodePtr node)
{
  if (!node)
    return NULL;
  // For an element xmlNodeGetContent joins the text of all descendants, so inner markup is
  // dropped.
  xmlChar *content = xmlNodeGetContent(node);
  char *copy = mxx_xml_strdup(content);
  xmlFree(content);
  return copy;
}

char *mxx_xml_node_name(xmlNodePtr node)
{
  if (!node)
    return NULL;
  return mxx_xml_strdup(node->name);
}

/* ---- files ---------------------------------------------------------------------------------- */

xmlDocPtr mxx_xml_parse_file(const char *path)
{
  // The path is turned into POSIX form first; if that fails, null is returned before parsing. The
  // converted string is released with free, not util_free.
  char *posix = mxx_path_to_posix(path);
  if (!posix)
    return NULL;
  xmlDocPtr doc = xmlParseFile(posix);
  free(posix);
  return doc;
}

xmlDtdPtr mxx_xml_parse_dtd(const char *path)
{
  char *posix = mxx_path_to_posix(path);
  if (!posix)
    return NULL;
  // With a null external identifier the DTD is found by its system identifier, the converted path.
  xmlDtdPtr dtd = xmlParseDTD(NULL, (const xmlChar *)posix);
  free(posix);
  return dtd;
}
