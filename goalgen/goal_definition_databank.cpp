/* The analysis databank of one unit: registration of items, goal numbering, goals with their
 * property labels, observer transfer lines, the cast constant rule and the sharing records. */
#include <limits.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <libxml/tree.h>
#include <libxml/dict.h>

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

/* uid number -> the item element that registered it. */
mxx_hashtable_t *first_items = NULL;
/* uid number -> the item elements, in document order, that the sharing query
 * "//ad:Info[@uid="TC%d"]/.." finds for a uid registered more than once: those whose uid text
 * is exactly "TC%d" of that number. */
mxx_hashtable_t *shared_items = NULL;
/* The namespace of the databank's root, for the elements created below it. */
xmlNsPtr ad_namespace = NULL;

int compare_uid(const void *stored, const void *given)
{
  intptr_t a = (intptr_t)stored;
  intptr_t b = (intptr_t)given;
  return a == b ? 0 : (a < b ? -1 : 1);
}

void *uid_key(int uid)
{
  return (void *)(intptr_t)uid;
}

void free_nodes(void *array)
{
  gd_nodes_free((gd_nodes *)array);
  util_free(array);
}

mxx_hashtable_t *uid_keyed_table(void)
{
  return mxx_hashtable_create(uid_buckets, gd_uid_hash, compare_uid, NULL);
}

/* A child with the prefixed name, in the root's ad namespace. */
xmlNodePtr new_child(xmlNodePtr parent, const char *name)
{
  return mxx_xml_new_child(parent, ad_namespace, name + 3, NULL);
}

void add_attr_int(xmlNodePtr node, const char *name, int value)
{
  char text[12];
  gd_int_text(text, value);
  gd_add_attr(node, name, text);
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

void add_if_canonical(gd_nodes *items, xmlNodePtr item, int uid)
{
  char *uid_text = mxx_xml_get_attr(mxx_xml_first_child(item, "Info"), "uid");
  char canonical[24];
  snprintf(canonical, sizeof canonical, "TC%d", uid);
  if (uid_text && strcmp(uid_text, canonical) == 0)
    gd_nodes_append(items, item);
  util_free(uid_text);
}

/* Appends to item an ad:Info copied from the code annotation's Info, with one ad:Block per
 * tlBlock child. */
void gd_add_info(xmlNodePtr item, xmlNodePtr info)
{
  xmlNodePtr copy = new_child(item, "ad:Info");
  copy_attr(info, "uid", copy, "uid");
  copy_attr(info, "srcFile", copy, "srcFile");
  copy_attr(info, "lineNr", copy, "lineNr");
  copy_attr(info, "expr", copy, "expr");
  for (xmlNodePtr block = mxx_xml_first_child(info, "tlBlock"); block;
       block = mxx_xml_next_sibling(block, "tlBlock")) {
    xmlNodePtr target = new_child(copy, "ad:Block");
    copy_attr(block, "kind", target, "kind");
    copy_attr(block, "path", target, "path");
  }
}

/* Registers one occurrence of an item and writes its ad:Info; returns the item's first goal
 * variable number. A base of 0 cannot be told from an absent uid, so an occurrence of a uid
 * first registered with base 0 counts as a new item. All occurrences of a uid must be of one
 * kind: a later one with more goals would take variables of other items. */
int gd_register_item(xmlNodePtr item, xmlNodePtr info, int uid)
{
  if (!gd_uid_table) {
    gd_uid_table = uid_keyed_table();
    first_items = uid_keyed_table();
    shared_items = uid_keyed_table();
    mxx_hashtable_set_value_free(shared_items, free_nodes);
  }
  gd_add_info(item, info);
  int base = (int)(intptr_t)mxx_hashtable_lookup(gd_uid_table, uid_key(uid));
  if (base == 0) {
    base = gd_next_goal;
    mxx_hashtable_insert(gd_uid_table, uid_key(uid), (void *)(intptr_t)base);
    mxx_hashtable_insert(first_items, uid_key(uid), item);
    return base;
  }
  xmlNodePtr first = (xmlNodePtr)mxx_hashtable_lookup(first_items, uid_key(uid));
  if (!xmlStrEqual(first->name, item->name)) {
    char *uid_text = mxx_xml_get_attr(info, "uid");
    errorlib_exit_printf(ERRORLIB_CONSISTENCY_ERROR, "coverage item %s occurs as %s and as %s\n",
                         uid_text, (const char *)first->name, (const char *)item->name);
  }
  gd_nodes *sharers = (gd_nodes *)mxx_hashtable_lookup(shared_items, uid_key(uid));
  if (!sharers) {
    if (!gd_shared_uids) {
      gd_shared_uids = set_create();
      set_setCompare(gd_shared_uids, list_comparePointers, COMPARE_INDUCES_ORDER);
    }
    set_insertElem_FA(gd_shared_uids, uid_key(uid));
    sharers = (gd_nodes *)util_calloc(1, sizeof(gd_nodes));
    mxx_hashtable_insert(shared_items, uid_key(uid), sharers);
    add_if_canonical(sharers, first, uid);
  }
  add_if_canonical(sharers, item, uid);
  return base;
}

/* The observer name of an Info, which the goal block uses as a C identifier. A name that is no
 * plain text is copied into *owned, for the caller to free. */
const char *observer_name(xmlNodePtr info, char **owned)
{
  const char *name = gd_attr_text_NC(info, "obsName");
  *owned = NULL;
  if (!name)
    name = *owned = mxx_xml_get_attr(info, "obsName");
  if (!name) {
    char *uid_text = mxx_xml_get_attr(info, "uid");
    errorlib_exit_printf(ERRORLIB_FORMAT_ERROR, "coverage item %s has no obsName\n", uid_text);
  }
  if (!gd_is_c_identifier(name))
    errorlib_exit_printf(ERRORLIB_ARGUMENT_MALFORMED,
                         "observer name \"%s\" is not a C identifier\n", name);
  return name;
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

void add_goals(xmlNodePtr item, int kind, int base, int uid, const char *observer,
               const char *status, xmlNodePtr goals[])
{
  const kind_info &info = kinds[kind];
  for (int j = 1; j <= info.goals; j++) {
    int variable = base + j - 1;
    gd_text *lines = &gd_observer_lines;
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
    xmlNodePtr goal = new_child(item, "ad:Goal");
    add_attr_int(goal, "id", gd_goal_id++);
    /* a tag, two numbers of at most 11 characters and two colons */
    char text[40];
    memcpy(text, "QEV_G", 5);
    gd_int_text(text + 5, variable);
    gd_add_attr(goal, "varName", text);
    gd_add_attr(goal, "status", status);
    gd_add_attr(goal, "cfgRef", "0");
    int index = info.first_index + j - 1;
    label(text, info.tag, uid, index);
    gd_add_attr(new_child(goal, "ad:PLL"), "pls", text);
    if (info.decision_label) {
      label(text, "CDC", uid, index);
      gd_add_attr(new_child(goal, "ad:PLL"), "pls", text);
    }
    goals[j - 1] = goal;
  }
}

void type_bounds(gd_annotation *annotation, const char *name, int64_t *lower, int64_t *upper)
{
  xmlNodePtr type = gd_annotation_type_NC(annotation, name);
  *lower = type ? mxx_xml_get_attr_number(type, "lower") : 0;
  *upper = type ? mxx_xml_get_attr_number(type, "upper") : 0;
}

/* A cast goal that the source type's range cannot reach is constant. */
void mark_constant_cast_goals(gd_annotation *annotation, xmlNodePtr cast, xmlNodePtr goals[])
{
  char *source = mxx_xml_get_attr(cast, "srcTypeName");
  char *destination = mxx_xml_get_attr(cast, "destTypeName");
  if (!source)
    mxx_assert_func("srcTypeName != NULL", "goal_definition", __LINE__);
  if (!destination)
    mxx_assert_func("destTypeName != NULL", "goal_definition", __LINE__);
  int64_t source_lower, source_upper, destination_lower, destination_upper;
  type_bounds(annotation, source, &source_lower, &source_upper);
  type_bounds(annotation, destination, &destination_lower, &destination_upper);
  if (source_lower >= destination_lower) {
    mxx_xml_set_attr(goals[0], "status", "%s", "8");
    mxx_xml_set_attr(goals[0], "constant", "%s", "yes");
  }
  if (destination_upper >= source_upper) {
    mxx_xml_set_attr(goals[1], "status", "%s", "8");
    mxx_xml_set_attr(goals[1], "constant", "%s", "yes");
  }
  util_free(source);
  util_free(destination);
}

void add_item(gd_annotation *annotation, xmlNodePtr test_cases, int kind, xmlNodePtr function)
{
  xmlNodePtr info = function->parent;
  xmlNodePtr element = info->parent;
  const kind_info &description = kinds[kind];
  xmlNodePtr item = new_child(test_cases, description.element);
  for (int a = 0; a < 2; a++)
    if (description.attributes[a])
      copy_attr(element, description.attributes[a], item, description.attributes[a]);
  if (kind == GD_STM)
    add_attr_int(item, "stm_num", gd_annotation_statement_count(annotation, element));
  int uid = gd_uid_number(info);
  char *owned_observer;
  const char *observer = observer_name(info, &owned_observer);
  int base = gd_register_item(item, info, uid);
  /* Goal numbers and ids are ints: a first goal number close to the limit leaves no room. */
  if (base > INT_MAX - description.goals || gd_goal_id > INT_MAX - description.goals)
    errorlib_exit_printf(ERRORLIB_ARGUMENT_MALFORMED,
                         "first goal number %d leaves no room for the goals of the unit\n",
                         gd_first_goal);
  xmlChar *function_name = xmlGetNoNsProp(function, (const xmlChar *)"name");
  const char *status = function_name && function_name[0] ? "0" : "8";
  xmlFree(function_name);
  xmlNodePtr goals[5];
  add_goals(item, kind, base, uid, observer, status, goals);
  if (kind == GD_CAST)
    mark_constant_cast_goals(annotation, element, goals);
  if (gd_next_goal < base + description.goals)
    gd_next_goal = base + description.goals;
  util_free(owned_observer);
}

void add_subsystem(gd_annotation *annotation, xmlNodePtr data, xmlNodePtr source)
{
  xmlNodePtr subsystem = new_child(data, "ad:Subsystem");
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
  xmlNodePtr test_cases = new_child(subsystem, "ad:TestCases");

  char *step_function = mxx_xml_get_attr(source, "stepFct");
  for (int kind = 0; kind < GD_KIND_COUNT; kind++) {
    const gd_nodes *hits =
        gd_annotation_items_NC(annotation, kind, step_function ? step_function : "");
    for (int i = 0; hits && i < hits->count; i++)
      add_item(annotation, test_cases, kind, hits->nodes[i]);
  }
  util_free(step_function);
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

int gd_uid_hash(const void *key)
{
  return (int)(uint32_t)(uintptr_t)key;
}

int gd_uid_number(xmlNodePtr info)
{
  const char *uid = gd_attr_text_NC(info, "uid");
  char *owned = uid ? NULL : mxx_xml_get_attr(info, "uid");
  if (!uid && !owned)
    errorlib_exit_printf(ERRORLIB_FORMAT_ERROR, "coverage item at line %ld has no uid\n",
                         xmlGetLineNo(info));
  char *digits = mxx_str_replace_all(uid ? uid : owned, "TC", "");
  long long number = mxx_str_to_number(digits);
  util_free(digits);
  util_free(owned);
  return (int)(uint32_t)(unsigned long long)number;
}

xmlDocPtr gd_build_databank(gd_annotation *annotation, xmlDocPtr model)
{
  xmlDocPtr document = xmlNewDoc((const xmlChar *)"1.0");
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
  const gd_nodes *types = gd_annotation_types_NC(annotation);
  for (int i = 0; i < types->count; i++) {
    xmlNodePtr source = types->nodes[i];
    xmlNodePtr type = new_child(definitions, "ad:TypeDefinition");
    copy_attr(source, "name", type, "name");
    copy_attr(source, "lower", type, "lower");
    copy_attr(source, "upper", type, "upper");
  }

  xmlNodePtr data = new_child(root, "ad:Data");
  mxx_xml_node_list *subsystems = mxx_xml_doc_query(model, "//ma:Subsystem");
  for (list_iterator *it = list_first(subsystems); it; it = it_next_FI(it))
    add_subsystem(annotation, data, (xmlNodePtr)it_value_NC(it));
  list_free(subsystems);
  return document;
}

void gd_add_sharing(xmlDocPtr databank)
{
  (void)databank; /* the items were recorded while the document was built */
  if (!gd_shared_uids)
    return;
  for (list_iterator *it = list_first(gd_shared_uids); it; it = it_next_FI(it)) {
    const gd_nodes *items = (const gd_nodes *)mxx_hashtable_lookup(shared_items, it_value_NC(it));
    if (items->count < 2)
      continue;
    for (int owner = 0; owner < items->count; owner++) {
      xmlNodePtr sharing = new_child(items->nodes[owner], "ad:Sharing");
      for (int other = 0; other < items->count; other++) {
        xmlNodePtr subsystem = items->nodes[other]->parent->parent;
        copy_attr(subsystem, "id", new_child(sharing, "ad:SubsystemRef"), "refID");
      }
    }
  }
}

void gd_databank_release(void)
{
  mxx_hashtable_free(gd_uid_table);
  mxx_hashtable_free(first_items);
  mxx_hashtable_free(shared_items);
  if (gd_shared_uids)
    set_free(gd_shared_uids);
  gd_uid_table = first_items = shared_items = NULL;
  gd_shared_uids = NULL;
  ad_namespace = NULL;
}
