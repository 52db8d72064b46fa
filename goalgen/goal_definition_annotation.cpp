/* Reading the code annotation: a streaming pass keeps the items and type definitions that the
 * databank takes and drops the rest, so no tree of the whole file is built. A file that the
 * shared SAX2 reading gives up on, or that holds an item without uid, is read as a tree instead,
 * with the same results. */
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>

#include <string_view>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "XmlSaxReader.h"
#include "errorlib.h"
#include "goal_definition_internal.h"
#include "mxx_hashtable.h"
#include "mxx_xml.h"
#include "util.h"

const char *const gd_annotation_kind_names[GD_KIND_COUNT] = {"RelOp", "Div", "Cast", "DC",
                                                             "CC",    "STM", "FC",   "SC"};

namespace {

/* A function or type name takes well over this many bytes of the annotation, so a table of one
 * bucket per this many bytes keeps its buckets short; the bounds spare a small unit the pages of
 * a large table and cap the table of a large one. */
const long bytes_per_name_bucket = 128;
const int min_name_buckets = 1007;
const int max_name_buckets = 10007;
const size_t arena_chunk = 1 << 20;

/* The copied attributes of each kind's element, in the order they are written. */
const char *const kind_attribute_names[GD_KIND_COUNT][2] = {{"relation", NULL},
                                                            {"surround_uid", NULL},
                                                            {"srcTypeName", "destTypeName"},
                                                            {NULL, NULL},
                                                            {"surround_uid", NULL},
                                                            {NULL, NULL},
                                                            {NULL, NULL},
                                                            {NULL, NULL}};

/* Texts and records that live as long as the annotation, allocated in large chunks. */
struct arena {
  char *chunk;
  size_t used;
  size_t size;
  char **chunks;
  int chunk_count;
};

struct item_list {
  const gd_item **items;
  int count;
  int capacity;
};

/* The items of one top-level function name, per kind. */
struct function_items {
  item_list kinds[GD_KIND_COUNT];
};

/* What the items of one kind element share. */
struct kind_element {
  const char *attributes[2];
  int statements;
};

} // namespace

struct gd_annotation {
  arena memory;
  gd_type *types;
  int type_count;
  int type_capacity;
  mxx_hashtable_t *type_by_name;      /* key -> index + 1 of the first type definition */
  mxx_hashtable_t *items_by_function; /* tlFunction name -> function_items */
  item_list all_items;                /* owns each item's blocks */
};

namespace {

void *arena_alloc(arena *memory, size_t size)
{
  size = (size + 7) & ~(size_t)7;
  if (!memory->chunk || size > memory->size - memory->used) {
    size_t chunk_size = size > arena_chunk ? size : arena_chunk;
    memory->chunks =
        (char **)util_realloc(memory->chunks, (size_t)(memory->chunk_count + 1) * sizeof(char *));
    memory->chunk = memory->chunks[memory->chunk_count++] = (char *)util_malloc(chunk_size);
    memory->used = 0;
    memory->size = chunk_size;
  }
  void *result = memory->chunk + memory->used;
  memory->used += size;
  return result;
}

const char *arena_text(arena *memory, const char *text, size_t length)
{
  char *copy = (char *)arena_alloc(memory, length + 1);
  memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

void arena_free(arena *memory)
{
  for (int i = 0; i < memory->chunk_count; i++)
    util_free(memory->chunks[i]);
  util_free(memory->chunks);
  *memory = arena();
}

void item_list_append(item_list *list, const gd_item *item)
{
  if (list->count == list->capacity) {
    list->capacity = list->capacity ? 2 * list->capacity : 8;
    list->items =
        (const gd_item **)util_realloc(list->items, (size_t)list->capacity * sizeof(gd_item *));
  }
  list->items[list->count++] = item;
}

void free_function_items(void *value)
{
  function_items *items = (function_items *)value;
  for (int k = 0; k < GD_KIND_COUNT; k++)
    util_free(items->kinds[k].items);
  util_free(items);
}

int kind_of(const char *local)
{
  for (int k = 0; k < GD_KIND_COUNT; k++)
    if (strcmp(local, gd_annotation_kind_names[k]) == 0)
      return k;
  return -1;
}

/* The bucket count of the name tables of the annotation at path. */
int name_buckets(const char *path)
{
  struct stat info;
  if (stat(path, &info) != 0 || info.st_size / bytes_per_name_bucket >= max_name_buckets)
    return max_name_buckets;
  const int buckets = (int)(info.st_size / bytes_per_name_bucket) | 1;
  return buckets > min_name_buckets ? buckets : min_name_buckets;
}

gd_annotation *new_annotation(const char *path)
{
  const int name_buckets_of_file = name_buckets(path);
  gd_annotation *annotation = (gd_annotation *)util_calloc(1, sizeof(gd_annotation));
  annotation->type_by_name = mxx_hashtable_create(name_buckets_of_file, mxx_hashtable_string_hash,
                                                  mxx_hashtable_string_compare, NULL);
  annotation->items_by_function = mxx_hashtable_create(
      name_buckets_of_file, mxx_hashtable_string_hash, mxx_hashtable_string_compare, NULL);
  mxx_hashtable_set_value_free(annotation->items_by_function, free_function_items);
  return annotation;
}

/* The texts are the annotation's own. */
void add_type(gd_annotation *annotation, const char *key, const char *name, const char *lower,
              const char *upper)
{
  if (annotation->type_count == annotation->type_capacity) {
    annotation->type_capacity = annotation->type_capacity ? 2 * annotation->type_capacity : 8;
    annotation->types = (gd_type *)util_realloc(
        annotation->types, (size_t)annotation->type_capacity * sizeof(gd_type));
  }
  gd_type &type = annotation->types[annotation->type_count++];
  type.name = name;
  type.lower = lower;
  type.upper = upper;
  type.key = key;
  if (key && !mxx_hashtable_lookup(annotation->type_by_name, key))
    mxx_hashtable_insert(annotation->type_by_name, (void *)key,
                         (void *)(intptr_t)annotation->type_count);
}

gd_item *new_item(gd_annotation *annotation, int kind, const kind_element *element)
{
  gd_item *item = (gd_item *)arena_alloc(&annotation->memory, sizeof(gd_item));
  memset(item, 0, sizeof *item);
  item->kind = kind;
  item->kind_attributes = element->attributes;
  item->statements = &element->statements;
  item_list_append(&annotation->all_items, item);
  return item;
}

void add_block(gd_item *item, const char *kind, const char *path)
{
  /* blocks are few per item: grown in steps of four pairs */
  if (item->block_count % 4 == 0)
    item->blocks = (const char **)util_realloc(item->blocks, (size_t)(item->block_count + 4) * 2 *
                                                                 sizeof(char *));
  item->blocks[2 * item->block_count] = kind;
  item->blocks[2 * item->block_count + 1] = path;
  item->block_count++;
}

/* Selects item for the subsystems whose step function is name (a text of length bytes). */
void add_hit(gd_annotation *annotation, const gd_item *item, const char *name, size_t length,
             char **scratch, size_t *scratch_size)
{
  if (length + 1 > *scratch_size) {
    *scratch_size = 2 * (length + 1);
    *scratch = (char *)util_realloc(*scratch, *scratch_size);
  }
  memcpy(*scratch, name, length);
  (*scratch)[length] = '\0';
  function_items *items =
      (function_items *)mxx_hashtable_lookup(annotation->items_by_function, *scratch);
  if (!items) {
    items = (function_items *)util_calloc(1, sizeof(function_items));
    mxx_hashtable_insert(annotation->items_by_function,
                         (void *)arena_text(&annotation->memory, name, length), items);
  }
  item_list_append(&items->kinds[item->kind], item);
}

/* ---- the stream ------------------------------------------------------------------------------ */

struct frame {
  int kind; /* the kind of a ca kind element, else -1 */
  kind_element *element;
  gd_item *item; /* set on a ca:Info below a kind element */
};

/* The events of the shared SAX2 reading, which gives up on what only the tree reads exactly.
 * Frees nothing itself: an errorlib throw may cross it (release does). */
class annotation_stream : public SaxContent {
public:
  explicit annotation_stream(gd_annotation *annotation) : annotation(annotation) {}

  bool startElement(const SaxElement &element) override;
  bool endElement() override
  {
    if (frames[--depth].kind == GD_STM)
      open_statement_items--;
    return true;
  }
  bool characters(std::string_view, const xmlChar *) override { return true; }
  bool otherNode() override { return true; }
  bool readsText() const override { return false; }

  void release()
  {
    util_free(frames);
    util_free(scratch);
    frames = NULL;
    scratch = NULL;
  }

  gd_annotation *const annotation;

private:
  /* The value of the first attribute named local, in any namespace when any_namespace is set
   * (xmlGetProp), else only without one (XPath's @name), as an annotation text; null when
   * absent. */
  const char *attr(const SaxElement &element, const char *local, int any_namespace)
  {
    std::string_view value;
    if (!(any_namespace ? element.attribute(local, value)
                        : element.attributeWithoutNamespace(local, value)))
      return NULL;
    return arena_text(&annotation->memory, value.data(), value.size());
  }
  int in_ca(const xmlChar *uri) const
  {
    return uri && ca_uri && (uri == ca_uri || xmlStrEqual(uri, ca_uri));
  }

  const xmlChar *ca_uri = NULL;
  frame *frames = NULL;
  int depth = 0;
  int capacity = 0;
  int open_statement_items = 0; /* ca:STM elements open around the current element */
  bool root_read = false;
  char *scratch = NULL;
  size_t scratch_size = 0;
};

bool annotation_stream::startElement(const SaxElement &element)
{
  if (!root_read) {
    root_read = true;
    for (int i = 0; i < element.namespaceCount; i++)
      if (element.namespaces[2 * i] && strcmp((const char *)element.namespaces[2 * i], "ca") == 0)
        ca_uri = (const xmlChar *)arena_text(&annotation->memory,
                                             (const char *)element.namespaces[2 * i + 1],
                                             strlen((const char *)element.namespaces[2 * i + 1]));
  }
  if (depth == capacity) {
    capacity = capacity ? 2 * capacity : 32;
    frames = (frame *)util_realloc(frames, (size_t)capacity * sizeof(frame));
  }
  frame *parent = depth ? &frames[depth - 1] : NULL;
  frame &current = frames[depth++];
  current.kind = -1;
  current.element = NULL;
  current.item = NULL;
  const char *name = (const char *)element.local;

  if (parent && parent->item && strcmp(name, "tlBlock") == 0)
    add_block(parent->item, attr(element, "kind", 1), attr(element, "path", 1));
  if (!in_ca(element.uri))
    return true;
  if (strcmp(name, "tlFunction") == 0) {
    std::string_view function;
    if (parent && parent->item && element.attributeWithoutNamespace("name", function))
      add_hit(annotation, parent->item, function.data(), function.size(), &scratch, &scratch_size);
  } else if (strcmp(name, "Info") == 0) {
    if (!parent || parent->kind < 0)
      return true;
    gd_item *item = current.item = new_item(annotation, parent->kind, parent->element);
    item->uid = attr(element, "uid", 1);
    item->source_file = attr(element, "srcFile", 1);
    item->line_number = attr(element, "lineNr", 1);
    item->expression = attr(element, "expr", 1);
    item->observer = attr(element, "obsName", 1);
    if (!item->uid)
      return false; /* its message names the line as the tree counts it */
  } else if (strcmp(name, "Statement") == 0) {
    for (int i = 0; open_statement_items && i < depth - 1; i++)
      if (frames[i].kind == GD_STM)
        frames[i].element->statements++;
  } else if (strcmp(name, "TypeDefinition") == 0) {
    add_type(annotation, attr(element, "name", 0), attr(element, "name", 1),
             attr(element, "lower", 1), attr(element, "upper", 1));
  } else {
    int kind = kind_of(name);
    if (kind < 0)
      return true;
    current.kind = kind;
    kind_element *items = current.element =
        (kind_element *)arena_alloc(&annotation->memory, sizeof(kind_element));
    items->statements = 0;
    for (int a = 0; a < 2; a++)
      items->attributes[a] =
          kind_attribute_names[kind][a] ? attr(element, kind_attribute_names[kind][a], 1) : NULL;
    if (kind == GD_STM)
      open_statement_items++;
  }
  return true;
}

/* The stream read; null when the tree has to be read instead. */
gd_annotation *read_stream(const char *path)
{
  annotation_stream stream(new_annotation(path));
  const bool complete = readSaxDocument(path, stream);
  stream.release();
  if (complete)
    return stream.annotation;
  gd_annotation_free(stream.annotation);
  return NULL;
}

/* ---- the tree ------------------------------------------------------------------------------- */

int tree_in_ca(const xmlChar *ca_uri, xmlNodePtr node)
{
  return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
         xmlStrEqual(node->ns->href, ca_uri);
}

int tree_kind(const xmlChar *ca_uri, xmlNodePtr node)
{
  return tree_in_ca(ca_uri, node) ? kind_of((const char *)node->name) : -1;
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

/* xmlGetProp's value (any namespace) or, with any_namespace 0, xmlGetNoNsProp's, as an
 * annotation text. */
const char *tree_attr(gd_annotation *annotation, xmlNodePtr node, const char *name,
                      int any_namespace)
{
  if (!node || node->type != XML_ELEMENT_NODE)
    return NULL;
  xmlChar *value = any_namespace ? xmlGetProp(node, (const xmlChar *)name)
                                 : xmlGetNoNsProp(node, (const xmlChar *)name);
  if (!value)
    return NULL;
  const char *copy =
      arena_text(&annotation->memory, (const char *)value, strlen((const char *)value));
  xmlFree(value);
  return copy;
}

int tree_statements(const xmlChar *ca_uri, xmlNodePtr element)
{
  int count = 0;
  for (xmlNodePtr node = element->children; node && node != element;
       node = next_in_order(node, element))
    if (tree_in_ca(ca_uri, node) && strcmp((const char *)node->name, "Statement") == 0)
      count++;
  return count;
}

gd_item *tree_item(gd_annotation *annotation, const xmlChar *ca_uri, xmlNodePtr info, int kind)
{
  xmlNodePtr source = info->parent;
  kind_element *element = (kind_element *)arena_alloc(&annotation->memory, sizeof(kind_element));
  for (int a = 0; a < 2; a++)
    element->attributes[a] = kind_attribute_names[kind][a]
                                 ? tree_attr(annotation, source, kind_attribute_names[kind][a], 1)
                                 : NULL;
  element->statements = kind == GD_STM ? tree_statements(ca_uri, source) : 0;
  gd_item *item = new_item(annotation, kind, element);
  item->uid = tree_attr(annotation, info, "uid", 1);
  item->source_file = tree_attr(annotation, info, "srcFile", 1);
  item->line_number = tree_attr(annotation, info, "lineNr", 1);
  item->expression = tree_attr(annotation, info, "expr", 1);
  item->observer = tree_attr(annotation, info, "obsName", 1);
  item->line = xmlGetLineNo(info);
  for (xmlNodePtr block = mxx_xml_first_child(info, "tlBlock"); block;
       block = mxx_xml_next_sibling(block, "tlBlock"))
    add_block(item, tree_attr(annotation, block, "kind", 1),
              tree_attr(annotation, block, "path", 1));
  return item;
}

gd_annotation *read_tree(const char *path)
{
  xmlDocPtr document = xmlReadFile(path, NULL, XML_PARSE_NOBLANKS | XML_PARSE_COMPACT);
  if (!document || !xmlDocGetRootElement(document))
    errorlib_exit_printf(ERRORLIB_PARSE_ERROR, "unable to parse \"%s\"\n", path);
  gd_annotation *annotation = new_annotation(path);
  xmlNodePtr root = xmlDocGetRootElement(document);
  const xmlChar *ca_uri = NULL;
  /* Queries resolve ca from the root's own declarations; a lower one is never seen. */
  for (xmlNsPtr ns = root->nsDef; ns; ns = ns->next)
    if (ns->prefix && strcmp((const char *)ns->prefix, "ca") == 0) {
      ca_uri = ns->href;
      break;
    }
  char *scratch = NULL;
  size_t scratch_size = 0;
  for (xmlNodePtr node = root; ca_uri && node; node = next_in_order(node, root)) {
    if (!tree_in_ca(ca_uri, node))
      continue;
    const char *name = (const char *)node->name;
    if (strcmp(name, "TypeDefinition") == 0) {
      add_type(annotation, tree_attr(annotation, node, "name", 0),
               tree_attr(annotation, node, "name", 1), tree_attr(annotation, node, "lower", 1),
               tree_attr(annotation, node, "upper", 1));
    } else if (strcmp(name, "Info") == 0) {
      int kind = tree_kind(ca_uri, node->parent);
      if (kind >= 0)
        node->_private = tree_item(annotation, ca_uri, node, kind);
    } else if (strcmp(name, "tlFunction") == 0 && node->parent->_private &&
               tree_in_ca(ca_uri, node->parent)) {
      const char *key = tree_attr(annotation, node, "name", 0);
      if (key)
        add_hit(annotation, (const gd_item *)node->parent->_private, key, strlen(key), &scratch,
                &scratch_size);
    }
  }
  util_free(scratch);
  xmlFreeDoc(document);
  return annotation;
}

} // namespace

gd_annotation *gd_annotation_read(const char *path)
{
  gd_annotation *annotation = read_stream(path);
  return annotation ? annotation : read_tree(path);
}

void gd_annotation_free(gd_annotation *annotation)
{
  if (!annotation)
    return;
  for (int i = 0; i < annotation->all_items.count; i++)
    util_free(annotation->all_items.items[i]->blocks);
  util_free(annotation->all_items.items);
  util_free(annotation->types);
  mxx_hashtable_free(annotation->type_by_name);
  mxx_hashtable_free(annotation->items_by_function);
  arena_free(&annotation->memory);
  util_free(annotation);
}

int gd_annotation_item_count(const gd_annotation *annotation)
{
  return annotation->all_items.count;
}

const gd_type *gd_annotation_types_NC(gd_annotation *annotation, int *count)
{
  *count = annotation->type_count;
  return annotation->types;
}

const gd_type *gd_annotation_type_NC(gd_annotation *annotation, const char *name)
{
  if (!name)
    return NULL;
  intptr_t index = (intptr_t)mxx_hashtable_lookup(annotation->type_by_name, name);
  return index ? &annotation->types[index - 1] : NULL;
}

const gd_item *const *gd_annotation_items_NC(gd_annotation *annotation, int kind,
                                             const char *function, int *count)
{
  function_items *items = (function_items *)mxx_hashtable_lookup(annotation->items_by_function,
                                                                 function ? function : "");
  *count = items ? items->kinds[kind].count : 0;
  return items ? items->kinds[kind].items : NULL;
}
