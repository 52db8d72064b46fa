/* State and steps that goal_definition's files share; not for other modules. */
#ifndef GOAL_DEFINITION_INTERNAL_H
#define GOAL_DEFINITION_INTERNAL_H

#include <stddef.h>
#include <stdio.h>

#include <libxml/tree.h>

#include "listlib.h"
#include "mxx_hashtable.h"

/* Item kinds, in the order in which a subsystem's items are selected. */
enum gd_kind { GD_RELOP, GD_DIV, GD_CAST, GD_DEC, GD_COND, GD_STM, GD_FUNC, GD_CASE, GD_KIND_COUNT };

/* A text that grows at its end in amortised constant time; data is null while it is absent. */
struct gd_text {
  char *data;
  size_t length;
  size_t capacity;
};

/* A growing array of nodes, in the order appended. */
struct gd_nodes {
  xmlNodePtr *nodes;
  int count;
  int capacity;
};

void gd_nodes_append(gd_nodes *array, xmlNodePtr node);
void gd_nodes_free(gd_nodes *array);

/* Appends the text, or the number as %d writes it; the first append makes the text present. */
void gd_text_append(gd_text *text, const char *part, size_t length);
void gd_text_append(gd_text *text, const char *part);
void gd_text_append(gd_text *text, int number);
void gd_text_free(gd_text *text);

/* Writes number as %d does, with a closing null, into digits (12 bytes); returns its length. */
size_t gd_int_text(char *digits, int number);

/* ---- run state (set by gd_generate, raised by the databank builder) ----------------------- */
extern int gd_first_goal;
extern int gd_next_goal;
extern int gd_goal_id;
extern const char *gd_eval_function;
extern const char *gd_dump_function;
extern const char *gd_dump_file;
extern gd_text gd_observer_lines;
extern mxx_hashtable_t *gd_uid_table;
extern list_header *gd_shared_uids;

/* ---- code annotation ------------------------------------------------------------------------
 * One pass over the document indexes what the per-subsystem queries
 * "//ca:KIND/ca:Info/ca:tlFunction[@name=S]", "//ca:TypeDefinition" and
 * "//ca:TypeDefinition[@name=N]" would select, with the same results and order. */
struct gd_annotation;

/* The element names of the kinds in the code annotation ("RelOp" .. "SC"). */
extern const char *const gd_annotation_kind_names[GD_KIND_COUNT];

/* Indexes the document; prefixes resolve from the root's declarations only, so without a
 * declaration of ca nothing is found. */
gd_annotation *gd_annotation_index(xmlDocPtr document);
void gd_annotation_free(gd_annotation *annotation);
/* Every ca:TypeDefinition in document order; the index's own array. */
const gd_nodes *gd_annotation_types_NC(gd_annotation *annotation);
/* The first ca:TypeDefinition named name, or null. */
xmlNodePtr gd_annotation_type_NC(gd_annotation *annotation, const char *name);
/* The ca:tlFunction elements named function below ca:Info below a kind element, in document
 * order; null when there is none. The index's own array. */
const gd_nodes *gd_annotation_items_NC(gd_annotation *annotation, int kind, const char *function);
/* The number of ca:Statement elements below element. */
int gd_annotation_statement_count(gd_annotation *annotation, xmlNodePtr element);

/* ---- analysis databank ---------------------------------------------------------------------- */

/* Builds the databank (root, type definitions, subsystems, items, goals) and collects the
 * observer lines. Ends the run on items it cannot number or whose observer name is no C
 * identifier. */
xmlDocPtr gd_build_databank(gd_annotation *annotation, xmlDocPtr model);
/* Adds an attribute that node does not have yet, with value as its text. */
void gd_add_attr(xmlNodePtr node, const char *name, const char *value);
/* The text of node's attribute name (as xmlGetProp finds it) when it is one plain text, else
 * null: absent, or a value that only xmlGetProp can put together. The attribute's own text. */
const char *gd_attr_text_NC(xmlNodePtr node, const char *name);
/* Adds the ad:Sharing records to the items whose uid was registered more than once. */
void gd_add_sharing(xmlDocPtr databank);
/* Releases the registration state of the builder. */
void gd_databank_release(void);

/* ---- saving --------------------------------------------------------------------------------- */

/* Writes document to stream indented, with the bytes of xmlDocFormatDump(stream, document, 1).
 * Returns 0, or -1 when a write failed; the caller checks the stream's own state as well. */
int gd_save_document(FILE *stream, xmlDocPtr document);

#endif
