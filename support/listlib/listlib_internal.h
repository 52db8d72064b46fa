/* Shared by listlib's source files only. */
#ifndef GOALCOV_SUPPORT_LISTLIB_LISTLIB_INTERNAL_H
#define GOALCOV_SUPPORT_LISTLIB_LISTLIB_INTERNAL_H

#include "listlib.h"

#define LIST_MSG_INTERNAL "in function %s: internal error.\n"
#define LIST_MSG_NULL "in function %s: parameter is NULL.\n"
#define LIST_MSG_NOT_SET "in function %s: list function <%s> is not set but mandatory.\n"
#define LIST_MSG_NO_ORDER                                                                          \
  "in function %s: list function <compare> has state 'COMPARE_INDUCES_NO_ORDER.\n"
#define LIST_MSG_NULL_COMPARE                                                                      \
  "in function %s: compare function is set to NULL, although modus is LIST_UNIQUE.\n"
#define LIST_MSG_SUBLIST "it_subList: iterators are not related to the same list.\n"

/* Throws through errorlib under the listlib id; never returns. */
[[noreturn]] void list_error(int code, const char *format, ...);

[[noreturn]] void list_errorNull(const char *op);
[[noreturn]] void list_errorNotSet(const char *op, const char *what);
[[noreturn]] void list_errorNoOrder(const char *op);

static inline void list_requireList(const list_header *list, const char *op)
{
  if (!list)
    list_errorNull(op);
}

static inline void list_requireCopy(const list_header *list, const char *op)
{
  if (!list->copy)
    list_errorNotSet(op, "copy");
}

static inline void list_requireCompare(const list_header *list, const char *op)
{
  if (!list->compare)
    list_errorNotSet(op, "compare");
}

/* The checks of every BySort operation: a compare function, and one that orders. */
static inline void list_requireOrder(const list_header *list, const char *op)
{
  list_requireCompare(list, op);
  if (list->compareState != COMPARE_INDUCES_ORDER)
    list_errorNoOrder(op);
}

static inline list_excFct list_excSlot(const list_header *list, int slot)
{
  return list->exceptionFunctions ? list->exceptionFunctions[slot] : nullptr;
}

static inline int list_isIndexed(const list_header *list)
{
  return list->compare && list->compareState == COMPARE_INDUCES_ORDER;
}

/* The node holding an element equal to element: the index's tree node, or the first equal one
 * in list order. The compare function must be set (error 11 naming op otherwise). */
list_node *list_findNode(list_header *list, void *element, const char *op);

/* A pool node holding element, with its list links cleared. */
list_node *list_newNode(void *element);
/* Links node into the list after pos (at the front when pos is NULL) and counts it; the index
 * is not touched. */
void list_linkAfter(list_header *list, list_node *pos, list_node *node);

/* The insertion step of an adopted element: exception slot, uniqueness test, link, index. */
list_header *list_insertAdopted(list_header *list, void *element, int atFront);

/* An empty list with the modus, compare function and state, free and copy functions of source
 * (no exception functions); a set without compare function fails as list_setCompare does. */
list_header *list_createLike(list_header *source);

/* list_dup with the name its own checks report. */
list_header *list_dupNamed(list_header *list, const char *op);

/* Deletes node through a temporary iterator (exception function 5, removal step). */
void list_deleteNodeViaIterator(list_header *list, list_node *node);

/* Frees a header that no longer owns nodes: exception table, iterators, header. */
void list_freeHeaderOnly(list_header *list);

#endif
