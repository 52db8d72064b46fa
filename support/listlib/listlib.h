/* listlib: doubly linked lists and sets of opaque pointer-sized elements, with an optional
 * sorted (AVL) index, iterators registered with their list, and set algebra.
 *
 * Suffixes say who owns what:
 *   none   arguments stay unchanged; a new list, set or iterator is returned and an element
 *          passed in is copied with the list's copy function;
 *   _FL/_FS the list or set given first is changed in place and returned; an element passed in
 *          is copied, the caller keeps its own;
 *   _FA    in place, and the element passed in is adopted (stored, or freed when rejected);
 *   _FI    the iterator passed in is moved; it is freed and NULL is returned when the move
 *          leaves the list;
 *   _NC    the stored element itself is returned; it stays the list's;
 *   BySort the order of the sorted index instead of list order.
 * The in-place whole-list forms consume their second argument and may return either one:
 * callers go on with the result only.
 *
 * Failures a caller can cause are thrown through errorlib under library id 18 (listlib); in a
 * program without a guarded block they end the process with the error's exit status. */
#ifndef GOALCOV_SUPPORT_LISTLIB_LISTLIB_H
#define GOALCOV_SUPPORT_LISTLIB_LISTLIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* modus */
#define LIST_NORMAL 0u /* equal elements allowed */
#define LIST_UNIQUE 1u /* a set: no two elements compare equal */

/* compareState */
#define COMPARE_INDUCES_NO_ORDER 0u /* compare only tells equal from unequal */
#define COMPARE_INDUCES_ORDER 1u    /* compare orders; the list keeps a sorted index */

/* Number of exception-function slots of a list. */
#define LIST_EXC_SLOTS 7

/* compare(stored, other): 0 when equal, negative when stored sorts first, positive after. The
 * element stored in the list comes first, the element looked for or inserted second. */
typedef int (*list_compareFct)(void *stored, void *other);
/* Releases one element. */
typedef void (*list_freeFct)(void *element);
/* Returns an independent copy of one element. */
typedef void *(*list_copyFct)(void *element);
/* Exception function, called before the event; the result is ignored. The target is the list
 * (slots 1 to 4) or the iterator (slots 5 and 6); slot 5 gets a NULL element. The last argument
 * is always 0. */
typedef void (*list_excFct)(void *target, void *element, int reserved);
/* Renders one element as a new text (list_toString); the caller of it frees the text. */
typedef char *(*list_toStringFct)(void *element);

typedef struct list_node {
  struct list_node *prev, *next;
  struct list_node *father, *leftson, *rightson;
  struct list_node *equalson, *equalfather;
  struct list_node *twin; /* scratch link of list_dup */
  void *DATA;
  int32_t leftLength, rightLength;
} list_node;

struct list_iterator;

typedef struct list_header {
  list_node *root;
  int32_t count;
  list_node *first, *last;
  struct list_iterator *iterators; /* head of the chain of live iterators */
  uint32_t modus;
  list_compareFct compare;
  uint32_t compareState;
  list_freeFct free;
  list_copyFct copy;
  list_excFct *exceptionFunctions; /* NULL or LIST_EXC_SLOTS entries */
} list_header;

typedef struct list_iterator {
  list_header *list;
  list_node *node;
  struct list_iterator *prev, *next;
} list_iterator;

/* Unless a comment says otherwise: a NULL list or iterator argument throws
 * ERRORLIB_ARGUMENT_MALFORMED ("in function <op>: parameter is NULL."), and a copy or compare
 * function that the operation needs but the list lacks throws ERRORLIB_CONSISTENCY_ERROR ("in
 * function <op>: list function <copy|compare> is not set but mandatory."). Errors are raised
 * before anything changes, except where an exception function was already called. Allocation
 * failures end the process through util_malloc. */

/* ---- creation and settings ---------------------------------------------------------------- */

/* A new empty list with the modus; no compare, free or copy function. */
list_header *list_create(uint32_t modus);
/* list_create(LIST_UNIQUE). */
list_header *set_create(void);

/* Sets the compare function and state and rebuilds the index from list order. In a set the
 * later of equal elements are deleted (exception function 5, free function). A NULL function
 * on a set is an error; on a list it drops the index. */
void list_setCompare(list_header *list, list_compareFct compare, uint32_t state);
void set_setCompare(list_header *set, list_compareFct compare, uint32_t state);
void list_setFree(list_header *list, list_freeFct fct);
void set_setFree(list_header *set, list_freeFct fct);
void list_setCopy(list_header *list, list_copyFct fct);
void set_setCopy(list_header *set, list_copyFct fct);
list_compareFct list_getCompare(list_header *list);
list_compareFct set_getCompare(list_header *set);
list_freeFct list_getFree(list_header *list);
list_freeFct set_getFree(list_header *set);
list_copyFct list_getCopy(list_header *list);
list_copyFct set_getCopy(list_header *set);

/* Stores fct in slot 0..6; any other slot prints a message and exits with status 1. */
void list_registerExcFct(list_header *list, unsigned int slot, list_excFct fct);
/* The function in the slot, NULL without table or for a slot outside 0..6. */
list_excFct list_getExcFct(list_header *list, unsigned int slot);

/* ---- insertion ---------------------------------------------------------------------------- */
/* All return the list (the plain forms a new list without exception functions). In a set an
 * element equal to one present is rejected: exception function 1 sees it and it is freed (the
 * copy, for the copying forms); the stored one stays. Exception function 3 (2 when prepending)
 * is called first. Inserting into a set needs the compare function (error naming "list_isElem");
 * set_insertElem_FS reports a missing copy function as "list_append_FL". */

list_header *list_append_FA(list_header *list, void *element);
list_header *list_append_FL(list_header *list, void *element);
list_header *list_append(list_header *list, void *element);
list_header *list_prepend_FA(list_header *list, void *element);
list_header *list_prepend_FL(list_header *list, void *element);
list_header *list_prepend(list_header *list, void *element);
list_header *set_insertElem_FA(list_header *set, void *element);
list_header *set_insertElem_FS(list_header *set, void *element);
list_header *set_insertElem(list_header *set, void *element);

/* ---- lookup (index descent, or a scan in list order without index) ----------------------- */

/* A new iterator on the equal element (the first among equals), NULL when there is none. */
list_iterator *list_find(list_header *list, void *element);
list_iterator *set_find(list_header *set, void *element);
/* 1 when an equal element is present, else 0. */
int list_isElem(list_header *list, void *element);
int set_isElem(list_header *set, void *element);

/* ---- deletion and freeing ----------------------------------------------------------------- */

/* Deletes every element in list order; exception function 5 sees each one first. */
list_header *list_deleteAllElements_FL(list_header *list);
list_header *set_deleteAllElements_FS(list_header *set);
/* An empty list with the functions of the argument (needs the copy function). */
list_header *list_deleteAllElements(list_header *list);
list_header *set_deleteAllElements(list_header *set);
/* Deletes the stored element equal to element (exception function 4 sees the lookup, 5 the
 * deletion); the caller keeps element. */
list_header *set_deleteElem_FS(list_header *set, void *element);
/* As _FS; when an element was deleted, element is freed too, else it stays the caller's. */
list_header *set_deleteElem_FA(list_header *set, void *element);
list_header *set_deleteElem(list_header *set, void *element);
/* Frees the list, its iterators and (with a free function) its non-NULL elements. NULL is
 * ignored. */
void list_free(list_header *list);
void set_free(list_header *set);

/* ---- queries ------------------------------------------------------------------------------ */

int list_length(list_header *list);
int set_card(list_header *set);
int list_isEmpty(list_header *list);
int set_isEmpty(list_header *set);
int list_isSorted(list_header *list);
int set_isSorted(list_header *set);

/* ---- functions for callers ---------------------------------------------------------------- */

/* Orders the element values as unsigned machine words: 0, -1 or 1. */
int list_comparePointers(void *stored, void *other);
/* Returns its argument: a copy function for shared elements. */
void *list_copyPointers(void *element);
/* Sets the modus to LIST_NORMAL and returns the list. */
list_header *list_normalFA(list_header *list);

/* ---- iterators ---------------------------------------------------------------------------- */
/* Every new iterator joins its list's chain; list_free frees the iterators of the list. Deleting
 * an element moves only the iterator used for it: any other iterator on that element must then
 * only be passed to it_free. The BySort operations need an ordering compare function
 * (ERRORLIB_CONSISTENCY_ERROR otherwise). The first/last forms return NULL for an empty list. */

list_iterator *list_first(list_header *list);
list_iterator *set_first(list_header *set);
list_iterator *list_last(list_header *list);
list_iterator *set_last(list_header *set);
list_iterator *list_firstBySort(list_header *list);
list_iterator *set_firstBySort(list_header *set);
list_iterator *list_lastBySort(list_header *list);
list_iterator *set_lastBySort(list_header *set);

void *it_value_NC(list_iterator *it);
void *it_value(list_iterator *it);
list_iterator *it_next(list_iterator *it);
list_iterator *it_next_FI(list_iterator *it);
list_iterator *it_prev(list_iterator *it);
list_iterator *it_prev_FI(list_iterator *it);
list_iterator *it_nextBySort(list_iterator *it);
list_iterator *it_nextBySort_FI(list_iterator *it);
list_iterator *it_prevBySort(list_iterator *it);
list_iterator *it_prevBySort_FI(list_iterator *it);
list_iterator *it_find(list_iterator *it, void *element);
list_iterator *it_find_FI(list_iterator *it, void *element);
list_iterator *it_findBackward(list_iterator *it, void *element);
list_iterator *it_findBackward_FI(list_iterator *it, void *element);
int it_isFirst(list_iterator *it);
int it_isLast(list_iterator *it);
int it_isFirstBySort(list_iterator *it);
int it_isLastBySort(list_iterator *it);
int it_isEqual(list_iterator *a, list_iterator *b);
list_iterator *it_dup(list_iterator *it);
list_header *it_getList(list_iterator *it);
list_header *it_getSet(list_iterator *it);
void it_free(list_iterator *it);

/* Deletes the element; the iterator moves to the next one in list order, or is freed (NULL). */
list_iterator *it_delete_FI(list_iterator *it);
/* Inserts element after the iterator's and returns the iterator standing on the element that
 * followed its start, or NULL (freed) when there is none. */
list_iterator *it_insertElem_FA(list_iterator *it, void *element);
list_iterator *it_insertElem_FI(list_iterator *it, void *element);
list_iterator *it_insertElem(list_iterator *it, void *element);
/* Replaces the element at the iterator; the iterator passed in is consumed, the result stands
 * on the new element (NULL when a set merged it into an equal element). */
list_iterator *it_changeValue_FA(list_iterator *it, void *element);
list_iterator *it_changeValue_FI(list_iterator *it, void *element);
/* Re-indexes the element at the iterator after its sort key changed in place. */
void it_resort(list_iterator *it);
/* Copies of the elements from the earlier to the later iterator, both included. */
list_header *it_subList(list_iterator *p, list_iterator *q);

/* ---- whole lists and set algebra ---------------------------------------------------------- */
/* The plain forms need the copy functions of their arguments and leave them unchanged. The _FL
 * and _FS forms move nodes and consume both arguments: the result is one of them and the other
 * header is freed, so callers go on with the result only. Passing one list as both arguments of
 * an in-place form is not supported. */

list_header *list_dup(list_header *list);
list_header *set_dup(list_header *set);
list_header *list_concat(list_header *a, list_header *b);
list_header *set_union(list_header *a, list_header *b);
/* a's elements before b's. Keeps a when it is at least as long as b (or, for lists, keeps no
 * index), else b; in sets an element equal to one of the kept set is freed by its own set's
 * free function after the kept set's exception function 1 saw it. */
list_header *list_concat_FL(list_header *a, list_header *b);
list_header *set_union_FS(list_header *a, list_header *b);
list_header *set_intersection(list_header *a, list_header *b);
/* Keeps the smaller set (b on a tie), filtered; the other is freed. */
list_header *set_intersection_FS(list_header *a, list_header *b);
list_header *set_negation(list_header *a, list_header *b);
list_header *set_minus(list_header *a, list_header *b);
/* a minus b, in a; b is freed. */
list_header *set_negation_FS(list_header *a, list_header *b);
list_header *set_minus_FS(list_header *a, list_header *b);
int set_isSubset(list_header *a, list_header *b);
int list_isEqual(list_header *a, list_header *b);
int set_isEqual(list_header *a, list_header *b);
list_header *list_uniqueFA(list_header *list);
void list_resort(list_header *list);
void set_resort(list_header *set);
/* A new text: the rendered elements in list order, separated by separator (NULL = ""). */
char *list_toString(list_header *list, list_toStringFct fct, const char *separator);
char *set_toString(list_header *set, list_toStringFct fct, const char *separator);

/* ---- index, node pool and diagnostics (internal; exposed for checks) ---------------------- */

void AVL_insert(list_header *list, list_node *n);
void AVL_remove(list_header *list, list_node *n);
list_node *AVL_find(list_header *list, void *element);
list_node *AVL_firstBySort(list_header *list);
list_node *AVL_lastBySort(list_header *list);
list_node *AVL_nextBySort(list_node *n);
list_node *AVL_prevBySort(list_node *n);
void AVL_rechtsDrehung(list_node *k);
void AVL_linksDrehung(list_node *k);
int AVL_rebalance(list_node *n);
/* Checks the subtree at n's tree node; prints a diagnosis and aborts on a fault. */
int AVL_check(list_header *list, list_node *n);
/* Checks a whole indexed list; prints a diagnosis and aborts on a fault. */
void list_check(list_header *list);

list_node *list_nodeAlloc(void);
void list_nodeRelease(list_node *node);
void list_poolInit(void);
void list_poolFree(void);

/* The removal step shared by every deletion: index, links, free function, count, pool. */
void list_removeNode(list_header *list, list_node *node);
list_iterator *it_create(list_header *list, list_node *node);
void it_freeAll(list_header *list);
/* Internal steps of list_concat: add copies of source's elements to the longer target. */
list_header *list_concat_1(list_header *target, list_header *source);
list_header *list_concat_2(list_header *source, list_header *target);

#ifdef __cplusplus
}
#endif

#endif
