/* listlib: records, creation, settings, insertion, lookup, deletion and freeing. */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "errorlib.h"
#include "listlib_internal.h"
#include "util.h"

/* ---- errors -------------------------------------------------------------------------------- */

void list_error(int code, const char *format, ...)
{
  // Routes the error through errorlib under the listlib library id. The abort after it only keeps
  // the function from returning.
  va_list args;
  va_start(args, format);
  errorlib_library_throw_vprintf(ERRORLIB_LIB_LISTLIB, code, format, args);
  va_end(args);
  abort(); /* the throw does not come back */
}

void list_errorNull(const char *op) { list_error(ERRORLIB_ARGUMENT_MALFORMED, LIST_MSG_NULL, op); }

void list_errorNotSet(const char *op, const char *what)
{
  list_error(ERRORLIB_CONSISTENCY_ERROR, LIST_MSG_NOT_SET, op, what);
}

void list_errorNoOrder(const char *op)
{
  list_error(ERRORLIB_CONSISTENCY_ERROR, LIST_MSG_NO_ORDER, op);
}

/* ---- internal helpers ---------------------------------------------------------------------- */

list_node *list_newNode(void *element)
{
  // Tree and chain links are left unset here. AVL_insert fills them through makeTreeNode or
  // appendToChain when the list is ordered.
  list_node *node = list_nodeAlloc();
  node->prev = node->next = nullptr;
  node->DATA = element;
  return node;
}

void list_linkAfter(list_header *list, list_node *pos, list_node *node)
{
  // A null pos inserts at the front. For example, on an empty list after is null too, so the node
  // becomes both first and last.
  list_node *after = pos ? pos->next : list->first;
  node->prev = pos;
  node->next = after;
  if (pos)
    pos->next = node;
  else
    list->first = node;
  if (after)
    after->prev = node;
  else
    list->last = node;
  list->count++;
}

list_node *list_findNode(list_header *list, void *element, const char *op)
{
  // A tree search returns the tree node of a matching group, while the linear scan for unordered
  // compares returns the first match in list order. Both fail through list_requireCompare when no
  // compare is set.
  list_requireCompare(list, op);
  if (list->compareState == COMPARE_INDUCES_ORDER)
    return AVL_find(list, element);
  list_compareFct compare = list->compare;
  for (list_node *n = list->first; n; n = n->next)
    if (compare(n->DATA, element) == 0)
      return n;
  return nullptr;
}

void list_deleteNodeViaIterator(list_header *list, list_node *node)
{
  // With a slot-5 exception function registered, deletion goes through an iterator so it can be
  // seen. Otherwise the node is removed directly.
  if (!list_excSlot(list, 5)) {
    /* nobody would see the iterator: skip making one */
    list_removeNode(list, node);
    return;
  }
  list_iterator *it = it_create(list, node);
  it = it_delete_FI(it);
  it_free(it);
}

void list_freeHeaderOnly(list_header *list)
{
  // Only the exception table, the iterators and the header are released. Nodes and elements are
  // left as they are.
  util_free(list->exceptionFunctions);
  it_freeAll(list);
  util_free(list);
}

/* ---- creation and settings ----------------------------------------------------------------- */

list_header *list_create(uint32_t modus)
{
  // A new list has no compare function and is treated as unordered until a compare function is
  // set.
  list_header *list = (list_header *)util_malloc(sizeof(list_header));
  list->root = nullptr;
  list->count = 0;
  list->first = list->last = nullptr;
  list->iterators = nullptr;
  list->modus = modus;
  list->compare = nullptr;
  list->compareState = COMPARE_INDUCES_NO_ORDER;
  list->free = nullptr;
  list->copy = nullptr;
  list->exceptionFunctions = nullptr;
  return list;
}

list_header *set_create(void) { return list_create(LIST_UNIQUE); }

static void setCompareNamed(list_header *list, list_compareFct compare, uint32_t state,
                            const char *op)
{
  list_requireList(list, op);
  // Clearing the compare function is refused for unique lists, because without it their uniqueness
  // could not be checked.
  if (!compare) {
    if (list->modus == LIST_UNIQUE)
      list_error(ERRORLIB_CONSISTENCY_ERROR, LIST_MSG_NULL_COMPARE, op);
    list->compare = nullptr;
    list->compareState = COMPARE_INDUCES_NO_ORDER;
    list->root = nullptr;
    return;
  }
  list->compare = compare;
  list->compareState = state;
  // The index is always rebuilt from scratch. Every node is reinserted in list order, so each
  // equal group's tree node is its earliest element. makeTreeNode and appendToChain overwrite any
  // old links.
  list->root = nullptr;
  if (list->count == 0)
    return;
  if (state == COMPARE_INDUCES_ORDER) {
    for (list_node *n = list->first; n; n = n->next)
      AVL_insert(list, n);
    if (list->modus == LIST_UNIQUE) {
      /* later equals sit in equal chains; the first of each group in list order stays */
      for (list_node *n = list->first; n;) {
        // The next node is read first, because deletion releases n.
        list_node *next = n->next;
        if (n->equalfather != n)
          list_deleteNodeViaIterator(list, n);
        n = next;
      }
    }
  } else if (list->modus == LIST_UNIQUE) {
    // Without an order there is no tree, so duplicates are found by a pairwise scan that keeps the
    // first of each group in list order. This takes quadratic time.
    for (list_node *n = list->first; n; n = n->next) {
      for (list_node *m = n->next; m;) {
        list_node *next = m->next;
        if (compare(n->DATA, m->DATA) == 0)
          list_deleteNodeViaIterator(list, m);
        m = next;
      }
    }
  }
}

void list_setCompare(list_header *list, list_compareFct compare, uint32_t state)
{
  setCompareNamed(list, compare, state, "list_setCompare");
}

void set_setCompare(list_header *set, list_compareFct compare, uint32_t state)
{
  setCompareNamed(set, compare, state, "set_setCompare");
}

void list_setFree(list_header *list, list_freeFct fct)
{
  list_requireList(list, "list_setFree");
  list->free = fct;
}

void set_setFree(list_header *set, list_freeFct fct)
{
  list_requireList(set, "set_setFree");
  set->free = fct;
}

void list_setCopy(list_header *list, list_copyFct fct)
{
  list_requireList(list, "list_setCopy");
  list->copy = fct;
}

void set_setCopy(list_header *set, list_copyFct fct)
{
  list_requireList(set, "set_setCopy");
  set->copy = fct;
}

list_compareFct list_getCompare(list_header *list)
{
  list_requireList(list, "list_getCompare");
  return list->compare;
}

list_compareFct set_getCompare(list_header *set)
{
  list_requireList(set, "set_getCompare");
  return set->compare;
}

list_freeFct list_getFree(list_header *list)
{
  list_requireList(list, "list_getFree");
  return list->free;
}

list_freeFct set_getFree(list_header *set)
{
  list_requireList(set, "set_getFree");
  return set->free;
}

list_copyFct list_getCopy(list_header *list)
{
  list_requireList(list, "list_getCopy");
  return list->copy;
}

list_copyFct set_getCopy(list_header *set)
{
  list_requireList(set, "set_getCopy");
  return set->copy;
}

void list_registerExcFct(list_header *list, unsigned int slot, list_excFct fct)
{
  // An out-of-range slot ends the program with status 1 before the list is even checked.
  if (slot >= LIST_EXC_SLOTS) {
    printf("list_registerExcFct: Exception not defined.\n");
    exit(1);
  }
  list_requireList(list, "list_registerExcFct");
  if (!list->exceptionFunctions) {
    // The table is allocated on first registration, with every slot null.
    list->exceptionFunctions = (list_excFct *)util_malloc(LIST_EXC_SLOTS * sizeof(list_excFct));
    for (int i = 0; i < LIST_EXC_SLOTS; i++)
      list->exceptionFunctions[i] = nullptr;
  }
  list->exceptionFunctions[slot] = fct;
}

list_excFct list_getExcFct(list_header *list, unsigned int slot)
{
  if (!list || !list->exceptionFunctions || slot >= LIST_EXC_SLOTS)
    return nullptr;
  return list->exceptionFunctions[slot];
}

/* ---- insertion ----------------------------------------------------------------------------- */

list_header *list_insertAdopted(list_header *list, void *element, int atFront)
{
  // Slot 2 runs before a prepend and slot 3 before an append. In unique mode a duplicate triggers
  // slot 1, and the element the list adopted is freed with the list's free function. The list is
  // then returned unchanged.
  list_excFct before = list_excSlot(list, atFront ? 2 : 3);
  if (before)
    before(list, element, 0);
  // Errors from this lookup report the operation as "list_isElem".
  if (list->modus == LIST_UNIQUE && list_findNode(list, element, "list_isElem")) {
    list_excFct rejected = list_excSlot(list, 1);
    if (rejected)
      rejected(list, element, 0);
    if (list->free)
      list->free(element);
    return list;
  }
  list_node *node = list_newNode(element);
  list_linkAfter(list, atFront ? nullptr : list->last, node);
  if (list->compareState == COMPARE_INDUCES_ORDER)
    AVL_insert(list, node);
  return list;
}

list_header *list_append_FA(list_header *list, void *element)
{
  list_requireList(list, "list_append_FA");
  return list_insertAdopted(list, element, 0);
}

list_header *list_append_FL(list_header *list, void *element)
{
  list_requireList(list, "list_append_FL");
  list_requireCopy(list, "list_append_FL");
  // For the _FL form the list stores a copy; the caller keeps its own element.
  return list_insertAdopted(list, list->copy(element), 0);
}

list_header *list_append(list_header *list, void *element)
{
  list_requireList(list, "list_append");
  list_requireCopy(list, "list_dup");
  void *copy = list->copy(element);
  // Leaves the original list unchanged. The copy goes into a duplicate made by list_dupNamed, and
  // that duplicate is returned.
  list_header *result = list_dupNamed(list, "list_dup");
  return list_append_FA(result, copy);
}

list_header *list_prepend_FA(list_header *list, void *element)
{
  list_requireList(list, "list_prepend_FA");
  return list_insertAdopted(list, element, 1);
}

list_header *list_prepend_FL(list_header *list, void *element)
{
  list_requireList(list, "list_prepend_FL");
  list_requireCopy(list, "list_prepend_FL");
  return list_insertAdopted(list, list->copy(element), 1);
}

list_header *list_prepend(list_header *list, void *element)
{
  list_requireList(list, "list_prepend");
  list_requireCopy(list, "list_dup");
  list_header *result = list_dupNamed(list, "list_dup");
  return list_prepend_FA(result, result->copy(element));
}

list_header *set_insertElem_FA(list_header *set, void *element)
{
  list_requireList(set, "set_insertElem_FA");
  return list_insertAdopted(set, element, 0);
}

list_header *set_insertElem_FS(list_header *set, void *element)
{
  list_requireList(set, "set_insertElem_FS");
  // Runs as list_append_FL, so a missing copy function is reported under that name.
  return list_append_FL(set, element);
}

list_header *set_insertElem(list_header *set, void *element)
{
  list_requireList(set, "set_insertElem");
  list_requireCopy(set, "list_dup");
  void *copy = set->copy(element);
  list_header *result = list_dupNamed(set, "list_dup");
  return list_append_FA(result, copy);
}

/* ---- lookup -------------------------------------------------------------------------------- */

static list_iterator *findNamed(list_header *list, void *element, const char *op)
{
  list_requireList(list, op);
  list_node *node = list_findNode(list, element, op);
  // Returns null when nothing matches, or else an iterator placed on the matching node.
  return node ? it_create(list, node) : nullptr;
}

list_iterator *list_find(list_header *list, void *element)
{
  return findNamed(list, element, "list_find");
}

list_iterator *set_find(list_header *set, void *element)
{
  return findNamed(set, element, "set_find");
}

int list_isElem(list_header *list, void *element)
{
  list_requireList(list, "list_isElem");
  return list_findNode(list, element, "list_isElem") != nullptr;
}

int set_isElem(list_header *set, void *element)
{
  list_requireList(set, "set_isElem");
  return list_findNode(set, element, "set_isElem") != nullptr;
}

/* ---- deletion and freeing ------------------------------------------------------------------ */

void list_removeNode(list_header *list, list_node *node)
{
  // The index entry is removed first, while the node's tree and chain links are still valid. Then
  // it is unlinked from the sequence, its element is freed, and the node is released.
  if (list_isIndexed(list))
    AVL_remove(list, node);
  if (node->prev)
    node->prev->next = node->next;
  else
    list->first = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    list->last = node->prev;
  if (list->free)
    list->free(node->DATA);
  node->DATA = nullptr;
  list->count--;
  list_nodeRelease(node);
}

list_header *list_deleteAllElements_FL(list_header *list)
{
  list_requireList(list, "list_deleteAllElements_FL");
  if (list->count == 0)
    return list;
  list_iterator *it = it_create(list, list->first);
  // Deletes from the front until it_delete_FI returns null.
  while (it)
    it = it_delete_FI(it);
  return list;
}

list_header *set_deleteAllElements_FS(list_header *set) { return list_deleteAllElements_FL(set); }

list_header *list_deleteAllElements(list_header *list)
{
  return list_deleteAllElements_FL(list_dupNamed(list, "list_dup"));
}

list_header *set_deleteAllElements(list_header *set)
{
  return list_deleteAllElements_FL(list_dupNamed(set, "list_dup"));
}

/* Deletes the element equal to element; 1 when one was found and deleted and it was not element
 * itself (which the deletion has freed already). */
static int deleteElemNamed(list_header *set, void *element, const char *op)
{
  list_requireList(set, op);
  list_requireCompare(set, op);
  list_excFct lookup = list_excSlot(set, 4);
  if (lookup)
    lookup(set, element, 0);
  // A registered slot-4 function runs before the lookup and may have replaced the compare
  // function, so it is checked again.
  if (set->exceptionFunctions)
    list_requireCompare(set, "set_find"); /* the exception function may have changed it */
  list_node *node = list_findNode(set, element, "set_find");
  if (!node)
    return 0;
  // Read before deletion, because the deletion frees the stored element.
  bool same = node->DATA == element;
  list_deleteNodeViaIterator(set, node);
  return !same;
}

list_header *set_deleteElem_FS(list_header *set, void *element)
{
  deleteElemNamed(set, element, "set_deleteElem_FS");
  return set;
}

/* A caller that passes the stored element itself would otherwise have it freed twice. */
list_header *set_deleteElem_FA(list_header *set, void *element)
{
  // For example, if the stored A1 equals the caller's distinct A2, the deletion frees A1 and this
  // line frees A2. If the caller passes A1 itself, the function returns 0 and no second free
  // happens.
  if (deleteElemNamed(set, element, "set_deleteElem_FA") && set->free)
    set->free(element);
  return set;
}

list_header *set_deleteElem(list_header *set, void *element)
{
  list_requireList(set, "set_deleteElem");
  list_requireCopy(set, "set_deleteElem");
  list_requireCompare(set, "set_deleteElem");
  list_header *result = list_dupNamed(set, "list_dup");
  // When there is no match, the untouched duplicate is returned.
  if (!list_findNode(set, element, "set_deleteElem"))
    return result;
  return set_deleteElem_FS(result, element);
}

void list_free(list_header *list)
{
  if (!list)
    return;
  // The exception table and iterators are released first. Nodes are then freed by walking the
  // sequence, without touching the tree, and elements with null DATA are skipped.
  util_free(list->exceptionFunctions);
  list->exceptionFunctions = nullptr;
  it_freeAll(list);
  list_freeFct freeElement = list->free;
  for (list_node *n = list->first; n;) {
    list_node *next = n->next;
    if (freeElement && n->DATA)
      freeElement(n->DATA);
    list_nodeRelease(n);
    n = next;
  }
  util_free(list);
}

void set_free(list_header *set) { list_free(set); }

/* ---- queries ------------------------------------------------------------------------------- */

int list_length(list_header *list)
{
  list_requireList(list, "list_length");
  return list->count;
}

int set_card(list_header *set)
{
  list_requireList(set, "set_card");
  return set->count;
}

int list_isEmpty(list_header *list)
{
  list_requireList(list, "list_isEmpty");
  return list->count == 0;
}

int set_isEmpty(list_header *set)
{
  list_requireList(set, "set_isEmpty");
  return set->count == 0;
}

int list_isSorted(list_header *list)
{
  list_requireList(list, "list_isSorted");
  // A list counts as sorted only while its compare function induces an order, meaning the tree
  // index exists.
  return list->compareState == COMPARE_INDUCES_ORDER;
}

int set_isSorted(list_header *set)
{
  list_requireList(set, "set_isSorted");
  return set->compareState == COMPARE_INDUCES_ORDER;
}

/* ---- functions for callers ----------------------------------------------------------------- */

int list_comparePointers(void *stored, void *other)
{
  /* compared, not subtracted: a difference of two words does not fit an int */
  uintptr_t a = (uintptr_t)stored;
  uintptr_t b = (uintptr_t)other;
  return a == b ? 0 : (a < b ? -1 : 1);
}

// With this as the copy function, _FL and duplicating operations store the caller's pointer itself
// rather than a new object.
void *list_copyPointers(void *element) { return element; }

list_header *list_normalFA(list_header *list)
{
  list_requireList(list, "list_normalFA");
  // Switching to normal mode affects only later inserts: insertAdopted then skips the duplicate
  // lookup. Elements already in the list stay as they are.
  list->modus = LIST_NORMAL;
  return list;
}
