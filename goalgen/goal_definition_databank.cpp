/* The analysis databank of one unit: registration of items, goal numbering, goals with their
 * property labels, observer transfer lines, the cast constant rule and the sharing records.
 * The subsystems and type definitions stand in a small document; each item occurrence is kept
 * as a few numbers beside its annotation item, and its elements are written only when the
 * databank is saved: a big unit has millions of them, and a tree of them costs more than the
 * rest of the run. */
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <libxml/tree.h>
#include <libxml/dict.h>

#include <goalcov/item_ids.h>
#include <goalcov/xml_namespaces.h>

#include "errorlib.h"
#include "goal_definition.h"
#include "goal_definition_internal.h"
#include "listlib.h"
#include "mxx_hashtable.h"
#include "mxx_messenger.h"
#include "mxx_string.h"
#include "mxx_xml.h"
#include "util.h"

mxx_hashtable_t *gd_uid_table = NULL;
list_header *gd_shared_uids = NULL;

namespace {

const int uid_buckets = 10007;
const int min_pool_buckets = 1007;

/* What each kind becomes in the databank. Goal j's labels are tag:n:(first_index + j - 1), and
 * with decision labels also CDC:n:(first_index + j - 1). */
struct kind_info {
  const char *element;
  const char *attributes[2];
  int goals;
  const char *tag;
  int first_index;
  int decision_label;
};

const kind_info kinds[GD_KIND_COUNT] = {
    {"ad:RelOp", {"relation", NULL}, 5, "RO", 1, 0},
    {"ad:Div", {"surround_uid", NULL}, 1, "DZ", 1, 0},
    {"ad:Cast", {"srcTypeName", "destTypeName"}, 2, "CA", 1, 0},
    {"ad:Dec", {NULL, NULL}, 2, "D", 0, 1},
    {"ad:Cond", {"surround_uid", NULL}, 2, "C", 0, 1},
    {"ad:Stm", {NULL, NULL}, 1, "STM", 0, 0},
    {"ad:Func", {NULL, NULL}, 1, "F", 0, 1},
    {"ad:Case", {NULL, NULL}, 1, "S", 0, 1},
};

/* A growing array of occurrence indices. */
struct index_list {
  int *values;
  int count;
  int capacity;
};

/* One item element of a subsystem: the item, where its goals are numbered and what marks
 * them. */
struct occurrence {
  const gd_item *item;
  int subsystem;
  int uid;
  int base;
  int first_id;
  int outside;  /* the tlFunction name is empty: every goal has status 8 */
  int constant; /* bit j - 1 set: cast goal j is constant */
  int sharing;  /* first of its sharing records, -1 when it has none */
};

/* One ad:Sharing: the occurrences it names, and the owner's next record. */
struct sharing_record {
  const index_list *members;
  int next;
};

struct subsystem_part {
  xmlNodePtr element;
  int first; /* its occurrences, first .. end - 1 */
  int end;
};

/* The marker of the pool's place in the document. */
int pool_marker;

/* uid number -> index + 1 of the occurrence that registered it. */
mxx_hashtable_t *first_items = NULL;
/* uid number -> the occurrences, in document order, that the sharing query
 * "//ad:Info[@uid="TC%d"]/.." finds for a uid registered more than once: those whose uid text
 * is exactly "TC%d" of that number. */
mxx_hashtable_t *shared_items = NULL;
/* The namespace of the databank's root, for the elements created below it. */
xmlNsPtr ad_namespace = NULL;

} // namespace

struct gd_databank {
  xmlDocPtr document;
  gd_annotation *annotation;
  occurrence *occurrences;
  int occurrence_count;
  int occurrence_capacity;
  subsystem_part *subsystems;
  int subsystem_count;
  sharing_record *sharings;
  int sharing_count;
  int sharing_capacity;
  index_list pool;
};

namespace {

/* The databank being saved, for the fill function. */
gd_databank *saving = NULL;

void index_append(index_list *list, int value)
{
  if (list->count == list->capacity) {
    list->capacity = list->capacity ? 2 * list->capacity : 8;
    list->values = (int *)util_realloc(list->values, (size_t)list->capacity * sizeof(int));
  }
  list->values[list->count++] = value;
}

int compare_uid(const void *stored, const void *given)
{
  intptr_t a = (intptr_t)stored;
  intptr_t b = (intptr_t)given;
  return a == b ? 0 : (a < b ? -1 : 1);
}

void *uid_key(int uid) { return (void *)(intptr_t)uid; }

void free_index_list(void *list)
{
  util_free(((index_list *)list)->values);
  util_free(list);
}

mxx_hashtable_t *uid_keyed_table(int buckets)
{
  return mxx_hashtable_create(buckets, gd_uid_hash, compare_uid, NULL);
}

/* Buckets for a table of at most one entry per item of the annotation: as many as items, so that
 * a small unit does not fault in the pages of a large table. */
int item_buckets(const gd_annotation *annotation)
{
  const int items = gd_annotation_item_count(annotation);
  if (items >= uid_buckets)
    return uid_buckets;
  return items > min_pool_buckets ? items | 1 : min_pool_buckets;
}

/* A child with the prefixed name, in the root's ad namespace. */
xmlNodePtr new_child(xmlNodePtr parent, const char *name)
{
  return mxx_xml_new_child(parent, ad_namespace, name + 3, NULL);
}

/* Copies an attribute the source has (by name, as xmlGetProp finds it) to a new element. */
void copy_attr(xmlNodePtr source, const char *name, xmlNodePtr target, const char *target_name)
{
  if (!source)
    return;
  const char *value = gd_attr_text_NC(source, name);
  if (value)
    gd_add_attr(target, target_name, value);
  else
    mxx_xml_copy_attr(source, name, target, target_name);
}

void add_text_attr(xmlNodePtr target, const char *name, const char *value)
{
  if (value)
    gd_add_attr(target, name, value);
}

void add_if_canonical(index_list *items, const occurrence *occurrences, int index, int uid)
{
  char canonical[24];
  snprintf(canonical, sizeof canonical, GOALCOV_ITEM_UID_PREFIX "%d", uid);
  if (strcmp(occurrences[index].item->uid, canonical) == 0)
    index_append(items, index);
}

/* Registers occurrence index and returns its item's first goal variable number. A base of 0
 * cannot be told from an absent uid, so an occurrence of a uid first registered with base 0
 * counts as a new item. All occurrences of a uid must be of one kind: a later one with more
 * goals would take variables of other items. */
int gd_register_item(gd_databank *databank, int index, int uid)
{
  if (!gd_uid_table) {
    gd_uid_table = uid_keyed_table(uid_buckets);
    first_items = uid_keyed_table(item_buckets(databank->annotation));
    shared_items = uid_keyed_table(item_buckets(databank->annotation));
    mxx_hashtable_set_value_free(shared_items, free_index_list);
  }
  occurrence *occurrences = databank->occurrences;
  int base = (int)(intptr_t)mxx_hashtable_lookup(gd_uid_table, uid_key(uid));
  if (base == 0) {
    base = gd_next_goal;
    mxx_hashtable_insert(gd_uid_table, uid_key(uid), (void *)(intptr_t)base);
    mxx_hashtable_insert(first_items, uid_key(uid), (void *)(intptr_t)(index + 1));
    return base;
  }
  int first = (int)(intptr_t)mxx_hashtable_lookup(first_items, uid_key(uid)) - 1;
  int first_kind = occurrences[first].item->kind;
  int kind = occurrences[index].item->kind;
  if (first_kind != kind)
    errorlib_exit_printf(ERRORLIB_CONSISTENCY_ERROR, "coverage item %s occurs as %s and as %s\n",
                         occurrences[index].item->uid, kinds[first_kind].element + 3,
                         kinds[kind].element + 3);
  index_list *sharers = (index_list *)mxx_hashtable_lookup(shared_items, uid_key(uid));
  if (!sharers) {
    if (!gd_shared_uids) {
      gd_shared_uids = set_create();
      set_setCompare(gd_shared_uids, list_comparePointers, COMPARE_INDUCES_ORDER);
    }
    set_insertElem_FA(gd_shared_uids, uid_key(uid));
    sharers = (index_list *)util_calloc(1, sizeof(index_list));
    mxx_hashtable_insert(shared_items, uid_key(uid), sharers);
    add_if_canonical(sharers, occurrences, first, uid);
  }
  add_if_canonical(sharers, occurrences, index, uid);
  return base;
}

/* The observer name of an item, which the goal block uses as a C identifier. */
const char *observer_name(const gd_item *item)
{
  if (!item->observer)
    errorlib_exit_printf(ERRORLIB_FORMAT_ERROR, "coverage item %s has no obsName\n", item->uid);
  if (!gd_is_c_identifier(item->observer))
    errorlib_exit_printf(ERRORLIB_ARGUMENT_MALFORMED,
                         "observer name \"%s\" is not a C identifier\n", item->observer);
  return item->observer;
}

/* "TAG:uid:index" */
void label(char *text, const char *tag, int uid, int index)
{
  size_t length = strlen(tag);
  memcpy(text, tag, length);
  text[length++] = ':';
  length += gd_int_text(text + length, uid);
  text[length++] = ':';
  gd_int_text(text + length, index);
}

void add_observer_lines(int kind, int base, const char *observer)
{
  gd_text *lines = &gd_observer_lines;
  for (int j = 1; j <= kinds[kind].goals; j++) {
    int variable = base + j - 1;
    gd_text_append(lines, "  if (");
    gd_text_append(lines, observer);
    if (kind == GD_STM) {
      gd_text_append(lines, ".prop1) {QEV_G");
      gd_text_append(lines, variable);
      gd_text_append(lines, " = ");
      gd_text_append(lines, observer);
      gd_text_append(lines, ".prop1; ");
      gd_text_append(lines, observer);
      gd_text_append(lines, ".prop1 = 0;}\n");
    } else {
      gd_text_append(lines, ".prop");
      gd_text_append(lines, j);
      gd_text_append(lines, ") {QEV_G");
      gd_text_append(lines, variable);
      gd_text_append(lines, " = 1; ");
      gd_text_append(lines, observer);
      gd_text_append(lines, ".prop");
      gd_text_append(lines, j);
      gd_text_append(lines, " = 0;}\n");
    }
  }
}

int64_t type_bound(gd_annotation *annotation, const char *name, int upper)
{
  const gd_type *type = gd_annotation_type_NC(annotation, name);
  const char *value = type ? (upper ? type->upper : type->lower) : NULL;
  return value ? (int64_t)mxx_str_to_number(value) : 0;
}

/* A cast goal that the source type's range cannot reach is constant. */
int constant_cast_goals(gd_annotation *annotation, const gd_item *cast)
{
  const char *source = cast->kind_attributes[0];
  const char *destination = cast->kind_attributes[1];
  if (!source)
    mxx_assert_func("srcTypeName != NULL", "goal_definition", __LINE__);
  if (!destination)
    mxx_assert_func("destTypeName != NULL", "goal_definition", __LINE__);
  int constant = 0;
  if (type_bound(annotation, source, 0) >= type_bound(annotation, destination, 0))
    constant |= 1;
  if (type_bound(annotation, destination, 1) >= type_bound(annotation, source, 1))
    constant |= 2;
  return constant;
}

void add_item(gd_databank *databank, int subsystem, const gd_item *item, int outside)
{
  if (databank->occurrence_count == databank->occurrence_capacity) {
    databank->occurrence_capacity =
        databank->occurrence_capacity ? 2 * databank->occurrence_capacity : 1024;
    databank->occurrences = (occurrence *)util_realloc(
        databank->occurrences, (size_t)databank->occurrence_capacity * sizeof(occurrence));
  }
  int index = databank->occurrence_count++;
  occurrence &added = databank->occurrences[index];
  added.item = item;
  added.subsystem = subsystem;
  added.outside = outside;
  added.constant = 0;
  added.sharing = -1;
  if (!item->uid)
    errorlib_exit_printf(ERRORLIB_FORMAT_ERROR, "coverage item at line %ld has no uid\n",
                         item->line);
  int uid = added.uid = gd_uid_number(item->uid);
  const char *observer = observer_name(item);
  int base = added.base = gd_register_item(databank, index, uid);
  const kind_info &description = kinds[item->kind];
  /* Goal numbers and ids are ints: a first goal number close to the limit leaves no room. */
  if (base > INT_MAX - description.goals || gd_goal_id > INT_MAX - description.goals)
    errorlib_exit_printf(ERRORLIB_ARGUMENT_MALFORMED,
                         "first goal number %d leaves no room for the goals of the unit\n",
                         gd_first_goal);
  add_observer_lines(item->kind, base, observer);
  added.first_id = gd_goal_id;
  gd_goal_id += description.goals;
  if (item->kind == GD_CAST)
    added.constant = constant_cast_goals(databank->annotation, item);
  if (gd_next_goal < base + description.goals)
    gd_next_goal = base + description.goals;
}

void add_subsystem(gd_databank *databank, xmlNodePtr data, xmlNodePtr source)
{
  subsystem_part &part = databank->subsystems[databank->subsystem_count];
  int index = databank->subsystem_count++;
  xmlNodePtr subsystem = part.element = new_child(data, "ad:Subsystem");
  copy_attr(source, "id", subsystem, "id");
  copy_attr(source, "tlPath", subsystem, "tlPath");
  copy_attr(source, "slPath", subsystem, "slPath");
  copy_attr(source, "stepFct", subsystem, "cFctName");
  xmlNodePtr children = mxx_xml_first_child(source, "Children");
  if (children)
    mxx_xml_copy_tree(children, subsystem, "ad");
  xmlNodePtr parents = mxx_xml_first_child(source, "Parents");
  if (parents)
    mxx_xml_copy_tree(parents, subsystem, "ad");
  /* the subsystem's item references take this place when the databank is written */
  new_child(subsystem, "ad:TestCaseRefs")->_private = &part;

  char *step_function = mxx_xml_get_attr(source, "stepFct");
  const char *function = step_function ? step_function : "";
  part.first = databank->occurrence_count;
  for (int kind = 0; kind < GD_KIND_COUNT; kind++) {
    int count;
    const gd_item *const *hits =
        gd_annotation_items_NC(databank->annotation, kind, function, &count);
    for (int i = 0; i < count; i++)
      add_item(databank, index, hits[i], function[0] == '\0');
  }
  part.end = databank->occurrence_count;
  util_free(step_function);
}

/* ---- writing ------------------------------------------------------------------------------- */

void put_number_attribute(gd_out *out, const char *name, int number)
{
  char digits[12];
  gd_int_text(digits, number);
  gd_out_attribute(out, name, digits);
}

void put_empty_element(gd_out *out, int level, const char *name)
{
  gd_out_indent(out, level);
  gd_out_put(out, "<");
  gd_out_put(out, name);
}

void put_end_tag(gd_out *out, int level, const char *name)
{
  gd_out_indent(out, level);
  gd_out_put(out, "</");
  gd_out_put(out, name);
  gd_out_put(out, ">\n");
}

/* Writes the ad:Info of an item, with one ad:Block per tlBlock of the annotation's Info. */
void gd_add_info(gd_out *out, const gd_item *item, int level)
{
  put_empty_element(out, level, "ad:Info");
  if (item->uid)
    gd_out_attribute(out, "uid", item->uid);
  if (item->source_file)
    gd_out_attribute(out, "srcFile", item->source_file);
  if (item->line_number)
    gd_out_attribute(out, "lineNr", item->line_number);
  if (item->expression)
    gd_out_attribute(out, "expr", item->expression);
  if (!item->block_count) {
    gd_out_put(out, "/>\n");
    return;
  }
  gd_out_put(out, ">\n");
  for (int b = 0; b < item->block_count; b++) {
    put_empty_element(out, level + 1, "ad:Block");
    if (item->blocks[2 * b])
      gd_out_attribute(out, "kind", item->blocks[2 * b]);
    if (item->blocks[2 * b + 1])
      gd_out_attribute(out, "path", item->blocks[2 * b + 1]);
    gd_out_put(out, "/>\n");
  }
  put_end_tag(out, level, "ad:Info");
}

void put_goals(gd_out *out, const occurrence &occurrence, int level)
{
  const kind_info &info = kinds[occurrence.item->kind];
  for (int j = 1; j <= info.goals; j++) {
    int constant = (occurrence.constant >> (j - 1)) & 1;
    put_empty_element(out, level, "ad:Goal");
    put_number_attribute(out, "id", occurrence.first_id + j - 1);
    /* a tag, two numbers of at most 11 characters and two colons */
    char text[40];
    memcpy(text, "QEV_G", 5);
    gd_int_text(text + 5, occurrence.base + j - 1);
    gd_out_attribute(out, "varName", text);
    gd_out_attribute(out, "status", occurrence.outside || constant ? "8" : "0");
    gd_out_attribute(out, "cfgRef", "0");
    if (constant)
      gd_out_attribute(out, "constant", "yes");
    gd_out_put(out, ">\n");
    int index = info.first_index + j - 1;
    label(text, info.tag, occurrence.uid, index);
    put_empty_element(out, level + 1, "ad:PLL");
    gd_out_attribute(out, "pls", text);
    gd_out_put(out, "/>\n");
    if (info.decision_label) {
      label(text, "CDC", occurrence.uid, index);
      put_empty_element(out, level + 1, "ad:PLL");
      gd_out_attribute(out, "pls", text);
      gd_out_put(out, "/>\n");
    }
    put_end_tag(out, level, "ad:Goal");
  }
}

void put_sharing(gd_out *out, const gd_databank *databank, const occurrence &owner, int level)
{
  for (int s = owner.sharing; s >= 0; s = databank->sharings[s].next) {
    put_empty_element(out, level, "ad:Sharing");
    gd_out_put(out, ">\n");
    const index_list *members = databank->sharings[s].members;
    for (int m = 0; m < members->count; m++) {
      const occurrence &member = databank->occurrences[members->values[m]];
      const char *id = gd_attr_text_NC(databank->subsystems[member.subsystem].element, "id");
      put_empty_element(out, level + 1, "ad:SubsystemRef");
      if (id)
        gd_out_attribute(out, "refID", id);
      gd_out_put(out, "/>\n");
    }
    put_end_tag(out, level, "ad:Sharing");
  }
}

void put_item(gd_out *out, const gd_databank *databank, const occurrence &occurrence, int level)
{
  const gd_item *item = occurrence.item;
  const kind_info &info = kinds[item->kind];
  put_empty_element(out, level, info.element);
  for (int a = 0; a < 2; a++)
    if (info.attributes[a] && item->kind_attributes[a])
      gd_out_attribute(out, info.attributes[a], item->kind_attributes[a]);
  if (item->kind == GD_STM)
    put_number_attribute(out, "stm_num", *item->statements);
  gd_out_put(out, ">\n");
  gd_add_info(out, item, level + 1);
  put_goals(out, occurrence, level + 1);
  put_sharing(out, databank, occurrence, level + 1);
  put_end_tag(out, level, info.element);
}

/* Writes a subsystem's ad:TestCaseRefs or the pool in the place of its marker element. */
void fill(gd_out *out, xmlNodePtr element, int level)
{
  const gd_databank *databank = saving;
  if (element->_private == &pool_marker) {
    if (!databank->pool.count) {
      put_empty_element(out, level, "ad:TestCases");
      gd_out_put(out, "/>\n");
      return;
    }
    put_empty_element(out, level, "ad:TestCases");
    gd_out_put(out, ">\n");
    for (int i = 0; i < databank->pool.count; i++)
      put_item(out, databank, databank->occurrences[databank->pool.values[i]], level + 1);
    put_end_tag(out, level, "ad:TestCases");
    return;
  }
  const subsystem_part *part = (const subsystem_part *)element->_private;
  put_empty_element(out, level, "ad:TestCaseRefs");
  if (part->first == part->end) {
    gd_out_put(out, "/>\n");
    return;
  }
  gd_out_put(out, ">\n");
  for (int i = part->first; i < part->end; i++) {
    put_empty_element(out, level + 1, "ad:TestCaseRef");
    gd_out_attribute(out, "uid", databank->occurrences[i].item->uid);
    gd_out_put(out, "/>\n");
  }
  put_end_tag(out, level, "ad:TestCaseRefs");
}

} // namespace

void gd_add_attr(xmlNodePtr node, const char *name, const char *value)
{
  xmlAttrPtr attribute = xmlNewProp(node, (const xmlChar *)name, NULL);
  xmlNodePtr text = attribute ? xmlNewDocText(node->doc, NULL) : NULL;
  if (!text)
    errorlib_exit(ERRORLIB_NOT_ENOUGH_MEMORY);
  size_t length = strlen(value);
  /* A short value lives inside the text node, as libxml2's parser keeps it with
   * XML_PARSE_COMPACT; libxml2 frees and replaces such text like any other. */
  if (length < 2 * sizeof(void *)) {
    memcpy(&text->properties, value, length + 1);
    text->content = (xmlChar *)&text->properties;
  } else {
    text->content = xmlStrndup((const xmlChar *)value, (int)length);
    if (!text->content)
      errorlib_exit(ERRORLIB_NOT_ENOUGH_MEMORY);
  }
  text->parent = (xmlNodePtr)attribute;
  attribute->children = attribute->last = text;
}

const char *gd_attr_text_NC(xmlNodePtr node, const char *name)
{
  xmlAttrPtr attribute = node ? xmlHasProp(node, (const xmlChar *)name) : NULL;
  if (attribute && attribute->type == XML_ATTRIBUTE_NODE && attribute->children &&
      attribute->children->type == XML_TEXT_NODE && !attribute->children->next &&
      attribute->children->content)
    return (const char *)attribute->children->content;
  return NULL;
}

int gd_uid_hash(const void *key) { return (int)(uint32_t)(uintptr_t)key; }

int gd_uid_number(const char *uid)
{
  char *digits = mxx_str_replace_all(uid, GOALCOV_ITEM_UID_PREFIX, "");
  long long number = mxx_str_to_number(digits);
  util_free(digits);
  return (int)(uint32_t)(unsigned long long)number;
}

gd_databank *gd_build_databank(gd_annotation *annotation, xmlDocPtr model)
{
  gd_databank *databank = (gd_databank *)util_calloc(1, sizeof(gd_databank));
  databank->annotation = annotation;
  xmlDocPtr document = databank->document = xmlNewDoc((const xmlChar *)"1.0");
  if (!document)
    errorlib_exit(ERRORLIB_NOT_ENOUGH_MEMORY);
  /* Element and attribute names are shared through a dictionary instead of copied per node. */
  document->dict = xmlDictCreate();
  if (!document->dict)
    errorlib_exit(ERRORLIB_NOT_ENOUGH_MEMORY);
  xmlNodePtr root = mxx_xml_new_doc_node(document, NULL, "ad:AnalysisDatabank", NULL);
  mxx_xml_set_attr(root, "xmlns:ad", "%s", AnalysisDatabankNamespaceUri);
  xmlDocSetRootElement(document, root);
  ad_namespace = root->ns;

  xmlNodePtr definitions = new_child(root, "ad:Definitions");
  int type_count;
  const gd_type *types = gd_annotation_types_NC(annotation, &type_count);
  for (int i = 0; i < type_count; i++) {
    xmlNodePtr type = new_child(definitions, "ad:TypeDefinition");
    add_text_attr(type, "name", types[i].name);
    add_text_attr(type, "lower", types[i].lower);
    add_text_attr(type, "upper", types[i].upper);
  }

  xmlNodePtr data = new_child(root, "ad:Data");
  mxx_xml_node_list *subsystems = mxx_xml_doc_query(model, "//ma:Subsystem");
  databank->subsystems =
      (subsystem_part *)util_calloc((size_t)list_length(subsystems) + 1, sizeof(subsystem_part));
  for (list_iterator *it = list_first(subsystems); it; it = it_next_FI(it))
    add_subsystem(databank, data, (xmlNodePtr)it_value_NC(it));
  list_free(subsystems);
  return databank;
}

void gd_add_sharing(gd_databank *databank)
{
  if (!gd_shared_uids)
    return;
  for (list_iterator *it = list_first(gd_shared_uids); it; it = it_next_FI(it)) {
    const index_list *items =
        (const index_list *)mxx_hashtable_lookup(shared_items, it_value_NC(it));
    if (items->count < 2)
      continue;
    for (int owner = 0; owner < items->count; owner++) {
      if (databank->sharing_count == databank->sharing_capacity) {
        databank->sharing_capacity =
            databank->sharing_capacity ? 2 * databank->sharing_capacity : 64;
        databank->sharings = (sharing_record *)util_realloc(
            databank->sharings, (size_t)databank->sharing_capacity * sizeof(sharing_record));
      }
      int record = databank->sharing_count++;
      databank->sharings[record].members = items;
      databank->sharings[record].next = -1;
      /* appended behind the owner's earlier records */
      int *link = &databank->occurrences[items->values[owner]].sharing;
      while (*link >= 0)
        link = &databank->sharings[*link].next;
      *link = record;
    }
  }
}

void gd_pool_test_cases(gd_databank *databank)
{
  /* Buckets in proportion to the items keep the uid lookups short on big units. */
  int items = databank->occurrence_count;
  int buckets = items / 2 > min_pool_buckets ? (items / 2) | 1 : min_pool_buckets;
  /* The keys are the uid texts of the annotation's items. */
  mxx_hashtable_t *pooled =
      mxx_hashtable_create(buckets, mxx_hashtable_string_hash, mxx_hashtable_string_compare, NULL);
  for (int i = 0; i < databank->occurrence_count; i++) {
    const char *uid = databank->occurrences[i].item->uid;
    if (!mxx_hashtable_lookup(pooled, uid)) {
      mxx_hashtable_insert(pooled, (void *)uid, (void *)(intptr_t)(i + 1));
      index_append(&databank->pool, i);
    }
  }
  mxx_hashtable_free(pooled);
  xmlNodePtr data = xmlDocGetRootElement(databank->document)->last;
  new_child(data, "ad:TestCases")->_private = &pool_marker;
}

int gd_save_databank(FILE *stream, gd_databank *databank)
{
  saving = databank;
  int result = gd_save_filled_document(stream, databank->document, fill);
  saving = NULL;
  return result;
}

void gd_databank_release(gd_databank *databank)
{
  mxx_hashtable_free(gd_uid_table);
  mxx_hashtable_free(first_items);
  mxx_hashtable_free(shared_items);
  if (gd_shared_uids)
    set_free(gd_shared_uids);
  gd_uid_table = first_items = shared_items = NULL;
  gd_shared_uids = NULL;
  ad_namespace = NULL;
  if (!databank)
    return;
  xmlFreeDoc(databank->document);
  util_free(databank->occurrences);
  util_free(databank->subsystems);
  util_free(databank->sharings);
  util_free(databank->pool.values);
  util_free(databank);
}
