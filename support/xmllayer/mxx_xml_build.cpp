/* Writing side of the XML layer: elements with prefixed names, attribute setters, subtree
 * copies, node replacement and namespace reconciliation. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mxx_number.h"
#include "mxx_xml.h"
#include "util.h"

namespace {

// Two NULL prefixes match, so a NULL prefix finds a declaration without prefix; a NULL on one side
// only never matches.
int same_prefix(const xmlChar *a, const char *b)
{
  if (!a || !b)
    return a == NULL && b == NULL;
  return strcmp((const char *)a, b) == 0;
}

xmlNsPtr find_in_list(xmlNsPtr list, const char *prefix)
{
  for (xmlNsPtr ns = list; ns; ns = ns->next)
    if (same_prefix(ns->prefix, prefix))
      return ns;
  return NULL;
}

/* The declaration of prefix on node or one of its ancestors (the document node's old namespaces
 * included), then among the old namespaces of doc. */
xmlNsPtr find_in_scope(xmlNodePtr node, xmlDocPtr doc, const char *prefix)
{
  // Elements contribute their own declarations and the document node its old namespaces; other
  // node types are passed over on the way up.
  for (xmlNodePtr n = node; n; n = n->parent) {
    xmlNsPtr found = NULL;
    if (n->type == XML_ELEMENT_NODE)
      found = find_in_list(n->nsDef, prefix);
    else if (n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE)
      found = find_in_list(((xmlDocPtr)n)->oldNs, prefix);
    if (found)
      return found;
  }
  // This reaches the document's declarations even when the walk never arrived at the document
  // node, e.g. for a node not yet linked under it.
  return doc ? find_in_list(doc->oldNs, prefix) : NULL;
}

/* Splits "p:local" at the first ':'; prefix is a new string or null. */
const char *split_name(const char *name, char **prefix)
{
  const char *colon = strchr(name, ':');
  if (!colon) {
    *prefix = NULL;
    return name;
  }
  // For "svg:rect" n is 3, "svg" is copied into a 4-byte block and "rect" is returned; the caller
  // frees the prefix with util_free.
  size_t n = (size_t)(colon - name);
  *prefix = (char *)util_malloc(n + 1);
  memcpy(*prefix, name, n);
  (*prefix)[n] = '\0';
  return colon + 1;
}

void declare_placeholder(xmlNodePtr node, const char *prefix)
{
  xmlNsPtr ns = xmlNewNs(node, (const xmlChar *)MXX_XML_PLACEHOLDER_URI, (const xmlChar *)prefix);
  xmlSetNs(node, ns);
}

/* The "xmlns:" rule: 1 when name addressed a declaration (handled here), else 0. */
int set_declaration(xmlNodePtr node, const char *name, const char *value)
{
  // The marker may stand anywhere in the name: "xmlns:svg" addresses the node's declaration of
  // svg.
  const char *marker = strstr(name, "xmlns:");
  if (!marker)
    return 0;
  xmlNsPtr ns = find_in_list(node->nsDef, marker + strlen("xmlns:"));
  if (ns) {
    xmlFree((void *)ns->href);
    ns->href = xmlStrdup((const xmlChar *)value);
  }
  // 1 comes back even when the node declares no such prefix, so no attribute named "xmlns:..." is
  // ever created.
  return 1;
}

xmlAttrPtr set_attr_value(xmlNodePtr node, const char *name, const char *value)
{
  if (!node || node->type != XML_ELEMENT_NODE)
    return NULL;
  if (set_declaration(node, name, value))
    return NULL;
  return xmlSetProp(node, (const xmlChar *)name, (const xmlChar *)value);
}

/* Declarations dropped by the reconciliation, with their replacement; attributes that still point
 * at a dropped one are moved over before it is freed. */
struct ns_swap {
  // The node's own declaration that was unlinked; it is freed once its subtree is done.
  xmlNsPtr old_ns;
  xmlNsPtr new_ns;
  // The swaps of enclosing nodes, innermost first, chained along the recursion of reconcile.
  const ns_swap *outer;
};

void repoint_attributes(xmlNodePtr node, const ns_swap *swaps)
{
  for (xmlAttrPtr a = node->properties; a; a = a->next)
    for (const ns_swap *s = swaps; s && a->ns; s = s->outer)
      if (a->ns == s->old_ns)
        a->ns = s->new_ns;
}

// Example: when the root declares p and a new <p:x xmlns:p="x"> is reconciled against it, x drops
// its own p declaration, x and every descendant go into the root's p namespace, attributes in the
// dropped one are repointed, and the dropped declaration is freed after the children.
void reconcile(xmlNodePtr scope, xmlNodePtr node, xmlNsPtr inherited, const ns_swap *swaps)
{
  if (!node)
    return;
  xmlNsPtr handed = inherited;
  ns_swap swap = {NULL, NULL, swaps};
  const ns_swap *active = swaps;
  // Only the node's first own declaration is looked up; any further ones stay in place.
  xmlNsPtr own = node->type == XML_ELEMENT_NODE ? node->nsDef : NULL;
  xmlNsPtr found =
      own ? find_in_scope(scope, scope ? scope->doc : NULL, (const char *)own->prefix) : NULL;
  if (found) {
    /* The scope's declaration replaces the node's first own one. */
    node->nsDef = own->next;
    // The next link is cut so that xmlFreeNs below frees this one declaration, not the rest of the
    // list.
    own->next = NULL;
    node->ns = found;
    handed = found;
    swap.old_ns = own;
    swap.new_ns = found;
    active = &swap;
  } else if (inherited) {
    // Without a match of its own the node joins the namespace handed down by its parent, which
    // carries descendants along with a swapped ancestor.
    node->ns = inherited;
  }
  if (node->type == XML_ELEMENT_NODE)
    repoint_attributes(node, active);
  for (xmlNodePtr c = node->children; c; c = c->next)
    reconcile(scope, c, handed, active);
  // Freed only after the children, since their attributes could point at it until repointed.
  if (swap.old_ns)
    xmlFreeNs(swap.old_ns);
}

} // namespace

/* ---- elements ------------------------------------------------------------------------------- */

xmlNodePtr mxx_xml_new_node(xmlNsPtr ns, const char *name)
{
  char *prefix = NULL;
  if (ns || !strchr(name, ':'))
    return xmlNewNode(ns, (const xmlChar *)name);
  // Example: "svg:rect" with a null ns yields an element named rect that declares svg with the
  // placeholder URI.
  const char *local = split_name(name, &prefix);
  xmlNodePtr node = xmlNewNode(NULL, (const xmlChar *)local);
  declare_placeholder(node, prefix);
  util_free(prefix);
  return node;
}

xmlNodePtr mxx_xml_new_child(xmlNodePtr parent, xmlNsPtr ns, const char *name, const char *text)
{
  if (!parent)
    return NULL;
  if (ns)
    return xmlNewChild(parent, ns, (const xmlChar *)name, (const xmlChar *)text);
  if (!strchr(name, ':')) {
    /* xmlNewChild would hand the parent's namespace down; a name without prefix has none. */
    xmlNodePtr node = xmlNewChild(parent, NULL, (const xmlChar *)name, (const xmlChar *)text);
    if (node)
      node->ns = NULL;
    return node;
  }
  char *prefix = NULL;
  const char *local = split_name(name, &prefix);
  // The prefix is looked up from the parent upward, so "p:item" anywhere below a root declaring p
  // joins the root's declaration and declares nothing itself.
  xmlNsPtr found = find_in_scope(parent, parent->doc, prefix);
  xmlNodePtr node = xmlNewChild(parent, found, (const xmlChar *)local, (const xmlChar *)text);
  // An unknown prefix is declared on the new element alone, so each later sibling created with
  // that prefix declares it again.
  if (!found)
    declare_placeholder(node, prefix);
  util_free(prefix);
  return node;
}

xmlNodePtr mxx_xml_new_doc_node(xmlDocPtr doc, xmlNsPtr ns, const char *name, const char *text)
{
  if (ns || !strchr(name, ':'))
    return xmlNewDocNode(doc, ns, (const xmlChar *)name, (const xmlChar *)text);
  char *prefix = NULL;
  const char *local = split_name(name, &prefix);
  // An unlinked node has no ancestors to search, so only the document's old namespaces are
  // consulted.
  xmlNsPtr found = doc ? find_in_list(doc->oldNs, prefix) : NULL;
  xmlNodePtr node = xmlNewDocNode(doc, found, (const xmlChar *)local, (const xmlChar *)text);
  if (!found)
    declare_placeholder(node, prefix);
  util_free(prefix);
  return node;
}

/* A new element for a place beside node: made in its parent's scope when it has one. */
static xmlNodePtr new_beside(xmlNodePtr node, xmlNsPtr ns, const char *name, const char *text)
{
  if (!node)
    return NULL;
  // Creating under the parent resolves prefixes in the scope the node ends up in; it is made as
  // the last child and then moved by the caller.
  if (node->parent)
    return mxx_xml_new_child(node->parent, ns, name, text);
  xmlNodePtr created = mxx_xml_new_node(ns, name);
  if (text)
    xmlNodeSetContent(created, (const xmlChar *)text);
  return created;
}

xmlNodePtr mxx_xml_new_sibling_before(xmlNodePtr node, xmlNsPtr ns, const char *name,
                                      const char *text)
{
  xmlNodePtr created = new_beside(node, ns, name, text);
  // xmlAddPrevSibling moves the created node from the end of the parent to just in front of node.
  return created ? xmlAddPrevSibling(node, created) : NULL;
}

xmlNodePtr mxx_xml_new_sibling_after(xmlNodePtr node, xmlNsPtr ns, const char *name,
                                     const char *text)
{
  xmlNodePtr created = new_beside(node, ns, name, text);
  if (!created || node->next == created)
    return created; /* already in place: the node was the last child */
  return xmlAddNextSibling(node, created);
}

xmlNodePtr mxx_xml_insert_child(xmlNodePtr parent, const char *after, const char *before,
                                xmlNsPtr ns, const char *name, const char *text)
{
  // before wins over after: when a child named before exists, the new element goes in front of it
  // even if children named after exist.
  if (before) {
    xmlNodePtr anchor = mxx_xml_first_child(parent, before);
    if (anchor)
      return mxx_xml_new_sibling_before(anchor, ns, name, text);
  }
  if (after) {
    xmlNodePtr anchor = mxx_xml_last_child(parent, after);
    if (anchor)
      return mxx_xml_new_sibling_after(anchor, ns, name, text);
  }
  return mxx_xml_new_child(parent, ns, name, text);
}

xmlNodePtr mxx_xml_copy_tree(xmlNodePtr source, xmlNodePtr parent, const char *prefix)
{
  // libxml2 names text nodes "text", so text content never reaches the copy.
  if (!source || !source->name || !source->name[0] ||
      strcmp((const char *)source->name, "text") == 0)
    return NULL;
  char *name = NULL;
  if (prefix)
    util_asprintf(&name, "%s:%s", prefix, (const char *)source->name);
  else
    util_asprintf(&name, "%s", (const char *)source->name);
  // With a parent the prefixed name resolves in the parent's scope; without one it gets its own
  // placeholder declaration.
  xmlNodePtr copy =
      parent ? mxx_xml_new_child(parent, NULL, name, NULL) : mxx_xml_new_node(NULL, name);
  util_free(name);
  if (source->type == XML_ELEMENT_NODE) {
    for (xmlAttrPtr a = source->properties; a; a = a->next) {
      // Attributes are set by local name from their first text child; one without text content is
      // not copied.
      if (a->children && a->children->content)
        mxx_xml_set_attr_string(copy, (const char *)a->name, "%s",
                                (const char *)a->children->content);
    }
  }
  for (xmlNodePtr c = source->children; c; c = c->next) {
    xmlNodePtr child = mxx_xml_copy_tree(c, copy, prefix);
    if (!child)
      continue;
    // The recursive call already appended the child under copy, so xmlAddChild runs only when it
    // is not copy's last child.
    if (!(child->parent == copy && copy->last == child))
      child = xmlAddChild(copy, child);
    // Reconciling against copy folds a placeholder declaration of the child into a matching
    // declaration of copy or its ancestors.
    mxx_xml_reconcile_ns(copy, child, NULL);
  }
  return copy;
}

xmlNodePtr mxx_xml_add_child(xmlNodePtr parent, xmlNodePtr child)
{
  xmlNodePtr added = xmlAddChild(parent, child);
  mxx_xml_reconcile_ns(parent, added, NULL);
  return added;
}

xmlNodePtr mxx_xml_replace_node(xmlNodePtr old_node, xmlNodePtr new_node)
{
  /* The root element is the scope even when a comment or processing instruction stands in
   * front of it: its declarations are the ones the new node must join. */
  if (!old_node)
    return NULL;
  xmlNodePtr scope = old_node->doc ? xmlDocGetRootElement(old_node->doc) : NULL;
  // A document without root element falls back to its first child as scope; a node outside any
  // document is not reconciled.
  if (!scope && old_node->doc)
    scope = old_node->doc->children;
  if (scope)
    mxx_xml_reconcile_ns(scope, new_node, NULL);
  return xmlReplaceNode(old_node, new_node);
}

void mxx_xml_remove_node(xmlNodePtr node)
{
  if (!node)
    return;
  xmlUnlinkNode(node);
  xmlFreeNode(node);
}

void mxx_xml_reconcile_ns(xmlNodePtr scope, xmlNodePtr node, xmlNsPtr inherited)
{
  reconcile(scope, node, inherited, NULL);
}

/* ---- attributes and text -------------------------------------------------------------------- */

void mxx_xml_set_attr(xmlNodePtr node, const char *name, const char *format, ...)
{
  if (!format)
    return;
  char *value = NULL;
  va_list ap;
  va_start(ap, format);
  // util_vasprintf throws instead of returning on failure, so value holds the text when
  // set_attr_value runs.
  util_vasprintf(&value, format, ap);
  va_end(ap);
  set_attr_value(node, name, value);
  util_free(value);
}

void mxx_xml_set_attr_string(xmlNodePtr node, const char *name, const char *format,
                             const char *value)
{
  (void)format;
  set_attr_value(node, name, value);
}

xmlAttrPtr mxx_xml_set_attr_raw(xmlNodePtr node, const char *name, const char *value)
{
  return set_attr_value(node, name, value);
}

void mxx_xml_append_attr(xmlNodePtr node, const char *name, const char *separator,
                         const char *format, ...)
{
  if (!format)
    return;
  char *added = NULL;
  va_list ap;
  va_start(ap, format);
  util_vasprintf(&added, format, ap);
  va_end(ap);
  // Example: old value "a", separator "," and added "b" give "a,b"; with no old value the added
  // text alone is set.
  xmlChar *old = xmlGetProp(node, (const xmlChar *)name);
  if (old) {
    char *joined = NULL;
    util_asprintf(&joined, "%s%s%s", (const char *)old, separator ? separator : "", added);
    xmlFree(old);
    util_free(added);
    added = joined;
  }
  set_attr_value(node, name, added);
  util_free(added);
}

void mxx_xml_set_attr_int(xmlNodePtr node, const char *name, int value)
{
  char text[20];
  snprintf(text, sizeof(text), "%d", value);
  set_attr_value(node, name, text);
}

void mxx_xml_set_attr_long(xmlNodePtr node, const char *name, int64_t value)
{
  char text[30];
  snprintf(text, sizeof(text), "%ld", (long)value);
  set_attr_value(node, name, text);
}

void mxx_xml_set_attr_ulong(xmlNodePtr node, const char *name, uint64_t value)
{
  char text[30];
  snprintf(text, sizeof(text), "%lu", (unsigned long)value);
  set_attr_value(node, name, text);
}

void mxx_xml_set_attr_double(xmlNodePtr node, const char *name, double value)
{
  char *text = mxx_double_to_text(value);
  set_attr_value(node, name, text);
  free(text);
}

void mxx_xml_set_attr_int_text(xmlNodePtr node, const char *name, int64_t value)
{
  char *text = mxx_int_to_text((long long)value);
  set_attr_value(node, name, text);
  free(text);
}

void mxx_xml_copy_attr(xmlNodePtr source, const char *name, xmlNodePtr target,
                       const char *target_name)
{
  if (!source)
    return;
  // xmlGetProp returns a new copy, freed with xmlFree; a missing attribute leaves the target
  // unchanged.
  xmlChar *value = xmlGetProp(source, (const xmlChar *)name);
  if (!value)
    return;
  set_attr_value(target, target_name, (const char *)value);
  xmlFree(value);
}

void mxx_xml_rename_attr(xmlNodePtr node, const char *old_name, const char *new_name)
{
  if (!node || node->type != XML_ELEMENT_NODE)
    return;
  for (xmlAttrPtr a = node->properties; a; a = a->next) {
    if (a->name && strcmp((const char *)a->name, old_name) == 0) {
      xmlNodeSetName((xmlNodePtr)a, (const xmlChar *)new_name);
      return;
    }
  }
}

int mxx_xml_remove_attr(xmlNodePtr node, const char *name)
{
  return xmlUnsetProp(node, (const xmlChar *)name);
}

void mxx_xml_set_text(xmlNodePtr node, const char *format, ...)
{
  if (!node || !format)
    return;
  char *text = NULL;
  va_list ap;
  va_start(ap, format);
  util_vasprintf(&text, format, ap);
  va_end(ap);
  // Escaping first keeps characters such as '&' and '<' literal, because xmlNodeSetContent would
  // take '&' as the start of an entity reference.
  xmlChar *escaped = xmlEncodeSpecialChars(node->doc, (const xmlChar *)text);
  xmlNodeSetContent(node, escaped);
  xmlFree(escaped);
  util_free(text);
}
