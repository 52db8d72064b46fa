/* State and steps that goal_definition's files share; not for other modules. */
#ifndef GOALCOV_GOALGEN_GOAL_DEFINITION_INTERNAL_H
#define GOALCOV_GOALGEN_GOAL_DEFINITION_INTERNAL_H

#include <stddef.h>
#include <stdio.h>

#include <libxml/tree.h>

#include "listlib.h"
#include "mxx_hashtable.h"

/* Item kinds, in the order in which a subsystem's items are selected. */
enum gd_kind {
  GD_RELOP,
  GD_DIV,
  GD_CAST,
  GD_DEC,
  GD_COND,
  GD_STM,
  GD_FUNC,
  GD_CASE,
  GD_KIND_COUNT
};

/* A text that grows at its end in amortised constant time; data is null while it is absent. */
struct gd_text {
  char *data;
  size_t length;
  size_t capacity;
};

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
 * What the databank takes from the code annotation, read in one pass and kept without the
 * document: the items that the per-subsystem queries "//ca:KIND/ca:Info/ca:tlFunction[@name=S]"
 * select, in the same order, and the type definitions of "//ca:TypeDefinition". Texts are the
 * attribute values as xmlGetProp finds them, null where it finds none; a name used as a query
 * key is the value of the attribute without namespace, as XPath's @name sees it. */

/* One ca:TypeDefinition. */
struct gd_type {
  const char *name; /* copied and read values */
  const char *lower;
  const char *upper;
  const char *key; /* @name, for the bound lookup */
};

/* One ca:Info below a kind element: one item, selected once per matching ca:tlFunction. */
struct gd_item {
  int kind;
  const char *const *kind_attributes; /* the kind element's copied attributes (two slots) */
  const int *statements;              /* ca:Statement elements below the kind element */
  const char *uid;
  const char *source_file;
  const char *line_number;
  const char *expression;
  const char *observer;
  const char **blocks; /* kind and path of each tlBlock child, in order */
  int block_count;
  long line; /* of the Info, for the message about a missing uid */
};

struct gd_annotation;

/* The element names of the kinds in the code annotation ("RelOp" .. "SC"). */
extern const char *const gd_annotation_kind_names[GD_KIND_COUNT];

/* Reads the code annotation at path; prefixes resolve from the root's declarations only, so
 * without a declaration of ca nothing is found. A file that does not parse ends the run with a
 * parse error, after libxml2's own messages. */
gd_annotation *gd_annotation_read(const char *path);
void gd_annotation_free(gd_annotation *annotation);
/* How many items the annotation holds. */
int gd_annotation_item_count(const gd_annotation *annotation);
/* Every type definition in document order. */
const gd_type *gd_annotation_types_NC(gd_annotation *annotation, int *count);
/* The first type definition whose key is name, or null. */
const gd_type *gd_annotation_type_NC(gd_annotation *annotation, const char *name);
/* The items of a kind selected by a tlFunction named function, in document order; *count is 0
 * when there is none. */
const gd_item *const *gd_annotation_items_NC(gd_annotation *annotation, int kind,
                                             const char *function, int *count);

/* ---- analysis databank ---------------------------------------------------------------------- */

/* The databank of a unit. Subsystems, their Children and Parents copies and the type
 * definitions stand in a small document; the items and their goals are kept as occurrences and
 * written straight to the file. */
struct gd_databank;

/* Builds the databank and collects the observer lines. Ends the run on items it cannot number
 * or whose observer name is no C identifier. */
gd_databank *gd_build_databank(gd_annotation *annotation, xmlDocPtr model);
/* Adds the sharing records to the items whose uid was registered more than once. */
void gd_add_sharing(gd_databank *databank);
/* Writes the databank to stream indented, with the bytes libxml2's indented writer gives the
 * pooled document. Returns 0, or -1 when a write failed. */
int gd_save_databank(FILE *stream, gd_databank *databank);
/* Releases the databank and the registration state of the builder. */
void gd_databank_release(gd_databank *databank);
/* Adds an attribute that node does not have yet, with value as its text. */
void gd_add_attr(xmlNodePtr node, const char *name, const char *value);
/* The text of node's attribute name (as xmlGetProp finds it) when it is one plain text, else
 * null: absent, or a value that only xmlGetProp can put together. The attribute's own text. */
const char *gd_attr_text_NC(xmlNodePtr node, const char *name);

/* ---- saving --------------------------------------------------------------------------------- */

/* Writes document to stream indented, with the bytes of xmlDocFormatDump(stream, document, 1).
 * Returns 0, or -1 when a write failed; the caller checks the stream's own state as well. */
int gd_save_document(FILE *stream, xmlDocPtr document);

/* Buffered output of an indented document that is written partly from a tree and partly by
 * the caller. */
struct gd_out;
/* Writes element and its content; called for the elements whose _private is set. */
typedef void (*gd_fill_fct)(gd_out *out, xmlNodePtr element, int level);
/* Writes a document of elements with plain attributes like gd_save_document, handing each
 * element whose _private is set to fill instead. Returns 0, or -1 when a write failed; a
 * document of other nodes ends the run. */
int gd_save_filled_document(FILE *stream, xmlDocPtr document, gd_fill_fct fill);
void gd_out_put(gd_out *out, const char *text);
void gd_out_indent(gd_out *out, int level);
/* Writes ' name="value"' with the value escaped as libxml2 escapes attribute values. */
void gd_out_attribute(gd_out *out, const char *name, const char *value);

#endif
