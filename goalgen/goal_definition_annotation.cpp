/* Reading the code annotation: one walk over the document builds the index that the databank
 * builder selects its items and type bounds from. Selecting with one XPath query per kind and
 * subsystem would cost a walk of the whole document each time. */
#include <string.h>

#include <libxml/tree.h>

#include "goal_definition_internal.h"
#include "mxx_hashtable.h"
#include "util.h"

const char *const gd_annotation_kind_names[GD_KIND_COUNT] = {"RelOp", "Div", "Cast", "DC",
                                                             "CC",    "STM", "FC",   "SC"};

namespace {

const int name_buckets = 10007;

/* The items of one top-level function name, per kind. */
struct function_items {
  gd_nodes kinds[GD_KIND_COUNT];
};

} // namespace

struct gd_annotation {
  const xmlChar *ca_uri; /* null when the root does not declare ca */
  gd_nodes types;
  mxx_hashtable_t *type_by_name;     /* name -> first ca:TypeDefinition */
  mxx_hashtable_t *items_by_function; /* tlFunction name -> function_items */
};

namespace {

int in_ca(const gd_annotation *annotation, xmlNodePtr node, const char *local)
{
  return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
         xmlStrEqual(node->ns->href, annotation->ca_uri) &&
         strcmp((const char *)node->name, local) == 0;
}

int kind_of(const gd_annotation *annotation, xmlNodePtr node)
{
  for (int k = 0; k < GD_KIND_COUNT; k++)
    if (in_ca(annotation, node, gd_annotation_kind_names[k]))
      return k;
  return -1;
}

/* The attribute's value as XPath's @name sees it (no namespace); libxml2's own text. */
const char *plain_attr(xmlNodePtr node, const char *name)
{
  xmlAttrPtr attr = xmlHasNsProp(node, (const xmlChar *)name, NULL);
  if (!attr || attr->type != XML_ATTRIBUTE_NODE)
    return NULL;
  if (!attr->children)
    return "";
  if (attr->children->type == XML_TEXT_NODE && !attr->children->next)
    return attr->children->content ? (const char *)attr->children->content : "";
  return NULL; /* entity references: looked up through the slow path */
}

/* A copy of the attribute's value (the slow path of plain_attr), or null. */
char *attr_copy(xmlNodePtr node, const char *name)
{
  const char *fast = plain_attr(node, name);
  if (fast) {
    char *copy = (char *)util_malloc(strlen(fast) + 1);
    strcpy(copy, fast);
    return copy;
  }
  xmlChar *value = xmlGetNoNsProp(node, (const xmlChar *)name);
  if (!value)
    return NULL;
  char *copy = (char *)util_malloc(strlen((const char *)value) + 1);
  strcpy(copy, (const char *)value);
  xmlFree(value);
  return copy;
}

void free_function_items(void *value)
{
  function_items *items = (function_items *)value;
  for (int k = 0; k < GD_KIND_COUNT; k++)
    gd_nodes_free(&items->kinds[k]);
  util_free(items);
}

void index_type(gd_annotation *annotation, xmlNodePtr node)
{
  gd_nodes_append(&annotation->types, node);
  char *name = attr_copy(node, "name");
  if (!name)
    return;
  if (mxx_hashtable_lookup(annotation->type_by_name, name))
    util_free(name);
  else
    mxx_hashtable_insert(annotation->type_by_name, name, node);
}

void index_function(gd_annotation *annotation, xmlNodePtr node)
{
  xmlNodePtr info = node->parent;
  if (!in_ca(annotation, info, "Info"))
    return;
  int kind = kind_of(annotation, info->parent);
  if (kind < 0)
    return;
  /* Most items share their function name with earlier ones: the key is copied only for a new
   * name. */
  const char *plain = plain_attr(node, "name");
  char *name = plain ? NULL : attr_copy(node, "name");
  const char *key = plain ? plain : name;
  if (!key)
    return;
  function_items *items = (function_items *)mxx_hashtable_lookup(annotation->items_by_function, key);
  if (items) {
    util_free(name);
  } else {
    items = (function_items *)util_calloc(1, sizeof(function_items));
    mxx_hashtable_insert(annotation->items_by_function, name ? name : attr_copy(node, "name"),
                         items);
  }
  gd_nodes_append(&items->kinds[kind], node);
}

/* The next element after node in document order below top (pre-order), or null. */
xmlNodePtr next_in_order(xmlNodePtr node, xmlNodePtr top)
{
  if (node->children && node->type == XML_ELEMENT_NODE)
    return node->children;
  while (node && node != top) {
    if (node->next)
      return node->next;
    node = node->parent;
  }
  return NULL;
}

} // namespace

gd_annotation *gd_annotation_index(xmlDocPtr document)
{
  gd_annotation *annotation = (gd_annotation *)util_calloc(1, sizeof(gd_annotation));
  annotation->type_by_name = mxx_hashtable_create(name_buckets, mxx_hashtable_string_hash,
                                                  mxx_hashtable_string_compare, NULL);
  mxx_hashtable_set_key_free(annotation->type_by_name, util_free);
  annotation->items_by_function = mxx_hashtable_create(
      name_buckets, mxx_hashtable_string_hash, mxx_hashtable_string_compare, NULL);
  mxx_hashtable_set_key_free(annotation->items_by_function, util_free);
  mxx_hashtable_set_value_free(annotation->items_by_function, free_function_items);

  xmlNodePtr root = document ? xmlDocGetRootElement(document) : NULL;
  if (!root)
    return annotation;
  /* Queries resolve ca from the root's own declarations; a lower one is never seen. */
  for (xmlNsPtr ns = root->nsDef; ns; ns = ns->next)
    if (ns->prefix && strcmp((const char *)ns->prefix, "ca") == 0) {
      annotation->ca_uri = ns->href;
      break;
    }
  if (!annotation->ca_uri)
    return annotation;

  for (xmlNodePtr node = root; node; node = next_in_order(node, root)) {
    if (node->type != XML_ELEMENT_NODE || !node->ns || !node->ns->href ||
        !xmlStrEqual(node->ns->href, annotation->ca_uri))
      continue;
    if (strcmp((const char *)node->name, "TypeDefinition") == 0)
      index_type(annotation, node);
    else if (strcmp((const char *)node->name, "tlFunction") == 0)
      index_function(annotation, node);
  }
  return annotation;
}

void gd_annotation_free(gd_annotation *annotation)
{
  if (!annotation)
    return;
  gd_nodes_free(&annotation->types);
  mxx_hashtable_free(annotation->type_by_name);
  mxx_hashtable_free(annotation->items_by_function);
  util_free(annotation);
}

const gd_nodes *gd_annotation_types_NC(gd_annotation *annotation)
{
  return &annotation->types;
}

xmlNodePtr gd_annotation_type_NC(gd_annotation *annotation, const char *name)
{
  if (!name)
    return NULL;
  return (xmlNodePtr)mxx_hashtable_lookup(annotation->type_by_name, name);
}

const gd_nodes *gd_annotation_items_NC(gd_annotation *annotation, int kind, const char *function)
{
  function_items *items = (function_items *)mxx_hashtable_lookup(annotation->items_by_function,
                                                                  function ? function : "");
  return items && items->kinds[kind].count ? &items->kinds[kind] : NULL;
}

void gd_nodes_append(gd_nodes *array, xmlNodePtr node)
{
  if (array->count == array->capacity) {
    array->capacity = array->capacity ? 2 * array->capacity : 8;
    array->nodes =
        (xmlNodePtr *)util_realloc(array->nodes, (size_t)array->capacity * sizeof(xmlNodePtr));
  }
  array->nodes[array->count++] = node;
}

void gd_nodes_free(gd_nodes *array)
{
  util_free(array->nodes);
  array->nodes = NULL;
  array->count = array->capacity = 0;
}

int gd_annotation_statement_count(gd_annotation *annotation, xmlNodePtr element)
{
  int count = 0;
  for (xmlNodePtr node = element->children; node && node != element;
       node = next_in_order(node, element))
    if (in_ca(annotation, node, "Statement"))
      count++;
  return count;
}
