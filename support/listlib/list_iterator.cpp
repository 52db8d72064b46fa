/* listlib: iterators. Every live iterator sits in its list's chain, so that freeing the list
 * frees them too. */
#include <stddef.h>

#include "errorlib.h"
#include "listlib_internal.h"
#include "util.h"

// Pushes the new iterator onto the head of the list's chain in constant time, so list_free can
// reach and free it later; node is stored as given and may be NULL.
list_iterator *it_create(list_header *list, list_node *node)
{
  list_iterator *it = (list_iterator *)util_malloc(sizeof(list_iterator));
  it->list = list;
  it->node = node;
  it->prev = nullptr;
  it->next = list->iterators;
  if (list->iterators)
    list->iterators->prev = it;
  list->iterators = it;
  return it;
}

// A NULL iterator is ignored, so callers can pass the result of an _FI move that already left the
// list.
void it_free(list_iterator *it)
{
  if (!it)
    return;
  // With no predecessor the iterator is the chain head, so the list's head pointer moves to the
  // next one instead.
  if (it->prev)
    it->prev->next = it->next;
  else
    it->list->iterators = it->next;
  if (it->next)
    it->next->prev = it->prev;
  util_free(it);
}

// Frees the whole chain without unlinking each iterator, since every link is dropped together; the
// head is cleared afterwards so the list never points at freed iterators.
void it_freeAll(list_header *list)
{
  for (list_iterator *it = list->iterators; it;) {
    list_iterator *next = it->next;
    util_free(it);
    it = next;
  }
  list->iterators = nullptr;
}

namespace {

/* Moves it onto node, or frees it when node is NULL. */
list_iterator *moveOrFree(list_iterator *it, list_node *node)
{
  // Reuses the caller's iterator instead of allocating, which is what makes the _FI forms cheap
  // during a loop.
  if (!node) {
    it_free(it);
    return nullptr;
  }
  it->node = node;
  return it;
}

// Shared by the non-_FI moves: a fresh iterator is added to the chain only when there is a node to
// stand on.
list_iterator *newOrNull(list_header *list, list_node *node)
{
  return node ? it_create(list, node) : nullptr;
}

list_iterator *firstNamed(list_header *list, const char *op)
{
  list_requireList(list, op);
  return newOrNull(list, list->first);
}

list_iterator *lastNamed(list_header *list, const char *op)
{
  list_requireList(list, op);
  return newOrNull(list, list->last);
}

list_iterator *firstBySortNamed(list_header *list, const char *op)
{
  list_requireList(list, op);
  list_requireOrder(list, op);
  // An empty list returns NULL before the index is asked for its least node.
  if (list->count == 0)
    return nullptr;
  return it_create(list, AVL_firstBySort(list));
}

list_iterator *lastBySortNamed(list_header *list, const char *op)
{
  list_requireList(list, op);
  list_requireOrder(list, op);
  if (list->count == 0)
    return nullptr;
  return it_create(list, AVL_lastBySort(list));
}

/* The first node after (forward) or before (backward) the iterator's equal to element. */
list_node *scan(list_iterator *it, void *element, bool forward, const char *op)
{
  // Starts at the neighbour, not at the iterator's own node, so repeated calls step past a match;
  // compare gets the stored element first, as listlib.h prescribes.
  list_header *list = it->list;
  list_requireCompare(list, op);
  list_compareFct compare = list->compare;
  for (list_node *n = forward ? it->node->next : it->node->prev; n; n = forward ? n->next : n->prev)
    if (compare(n->DATA, element) == 0)
      return n;
  return nullptr;
}

void requireIt(const list_iterator *it, const char *op)
{
  if (!it)
    list_errorNull(op);
}

/* it_insertElem_FA without its NULL check; checkUnique off inserts even beside an equal. */
list_iterator *insertAfter(list_iterator *it, void *element, bool checkUnique)
{
  list_header *list = it->list;
  // Slot 6 sees the insertion before any check, so it is called even when a set later rejects the
  // element.
  list_excFct before = list_excSlot(list, 6);
  if (before)
    before(it, element, 0);
  list = it->list;
  // Example in a set holding A, B with the iterator on A: inserting a value equal to B frees the
  // value and moves the iterator to B, with no change to the list.
  if (checkUnique && list->modus == LIST_UNIQUE && list_findNode(list, element, "list_isElem")) {
    if (list->free)
      list->free(element);
    return moveOrFree(it, it->node->next);
  }
  // Linked after the iterator's node; the index gets the node only when compare orders, otherwise
  // there is no tree to keep.
  list_node *node = list_newNode(element);
  list_linkAfter(list, it->node, node);
  if (list->compareState == COMPARE_INDUCES_ORDER)
    AVL_insert(list, node);
  // Example: the list A, B with the iterator on A becomes A, X, B, and the iterator moves to B,
  // past the new element.
  return moveOrFree(it, node->next);
}

} // namespace

/* ---- creating iterators -------------------------------------------------------------------- */

list_iterator *list_first(list_header *list) { return firstNamed(list, "list_first"); }
list_iterator *set_first(list_header *set) { return firstNamed(set, "set_first"); }
list_iterator *list_last(list_header *list) { return lastNamed(list, "list_last"); }
list_iterator *set_last(list_header *set) { return lastNamed(set, "set_last"); }

list_iterator *list_firstBySort(list_header *list)
{
  return firstBySortNamed(list, "list_firstBySort");
}

list_iterator *set_firstBySort(list_header *set)
{
  return firstBySortNamed(set, "set_firstBySort");
}

list_iterator *list_lastBySort(list_header *list)
{
  return lastBySortNamed(list, "list_lastBySort");
}

list_iterator *set_lastBySort(list_header *set) { return lastBySortNamed(set, "set_lastBySort"); }

/* ---- values and moves ---------------------------------------------------------------------- */

void *it_value_NC(list_iterator *it)
{
  requireIt(it, "it_value_NC");
  return it->node->DATA;
}

// Returns a copy from the list's copy function, which the caller owns; it_value_NC hands out the
// stored element itself.
void *it_value(list_iterator *it)
{
  requireIt(it, "it_value");
  list_requireCopy(it->list, "it_value");
  return it->list->copy(it->node->DATA);
}

list_iterator *it_next(list_iterator *it)
{
  requireIt(it, "it_next");
  return newOrNull(it->list, it->node->next);
}

list_iterator *it_next_FI(list_iterator *it)
{
  requireIt(it, "it_next_FI");
  return moveOrFree(it, it->node->next);
}

list_iterator *it_prev(list_iterator *it)
{
  requireIt(it, "it_prev");
  return newOrNull(it->list, it->node->prev);
}

list_iterator *it_prev_FI(list_iterator *it)
{
  requireIt(it, "it_prev_FI");
  return moveOrFree(it, it->node->prev);
}

list_iterator *it_nextBySort(list_iterator *it)
{
  requireIt(it, "it_nextBySort");
  list_requireOrder(it->list, "it_nextBySort");
  return newOrNull(it->list, AVL_nextBySort(it->node));
}

list_iterator *it_nextBySort_FI(list_iterator *it)
{
  requireIt(it, "it_nextBySort_FI");
  list_requireOrder(it->list, "it_nextBySort_FI");
  return moveOrFree(it, AVL_nextBySort(it->node));
}

list_iterator *it_prevBySort(list_iterator *it)
{
  requireIt(it, "it_prevBySort");
  list_requireOrder(it->list, "it_prevBySort");
  return newOrNull(it->list, AVL_prevBySort(it->node));
}

list_iterator *it_prevBySort_FI(list_iterator *it)
{
  requireIt(it, "it_prevBySort_FI");
  list_requireOrder(it->list, "it_prevBySort_FI");
  return moveOrFree(it, AVL_prevBySort(it->node));
}

list_iterator *it_find(list_iterator *it, void *element)
{
  requireIt(it, "it_find");
  return newOrNull(it->list, scan(it, element, true, "it_find"));
}

list_iterator *it_find_FI(list_iterator *it, void *element)
{
  requireIt(it, "it_find_FI");
  return moveOrFree(it, scan(it, element, true, "it_find_FI"));
}

list_iterator *it_findBackward(list_iterator *it, void *element)
{
  requireIt(it, "it_findBackward");
  return newOrNull(it->list, scan(it, element, false, "it_findBackward"));
}

list_iterator *it_findBackward_FI(list_iterator *it, void *element)
{
  requireIt(it, "it_findBackward_FI");
  return moveOrFree(it, scan(it, element, false, "it_findBackward_FI"));
}

/* ---- questions ----------------------------------------------------------------------------- */

int it_isFirst(list_iterator *it)
{
  requireIt(it, "it_isFirst");
  return it->node == it->list->first;
}

int it_isLast(list_iterator *it)
{
  requireIt(it, "it_isLast");
  return it->node == it->list->last;
}

int it_isFirstBySort(list_iterator *it)
{
  requireIt(it, "it_isFirstBySort");
  list_requireOrder(it->list, "it_isFirstBySort");
  return it->node == AVL_firstBySort(it->list);
}

int it_isLastBySort(list_iterator *it)
{
  requireIt(it, "it_isLastBySort");
  list_requireOrder(it->list, "it_isLastBySort");
  return it->node == AVL_lastBySort(it->list);
}

// Iterators on different lists are never equal, even if their node pointers could match.
int it_isEqual(list_iterator *a, list_iterator *b)
{
  if (!a || !b)
    list_errorNull("it_isEqual");
  return a->list == b->list && a->node == b->node;
}

list_iterator *it_dup(list_iterator *it)
{
  requireIt(it, "it_dup");
  return it_create(it->list, it->node);
}

list_header *it_getList(list_iterator *it)
{
  requireIt(it, "it_getList");
  return it->list;
}

list_header *it_getSet(list_iterator *it)
{
  requireIt(it, "it_getSet");
  return it->list;
}

/* ---- changes in place ---------------------------------------------------------------------- */

list_iterator *it_delete_FI(list_iterator *it)
{
  // Slot 5 is called while the iterator still stands on the element about to go.
  requireIt(it, "it_delete_FI");
  list_excFct before = list_excSlot(it->list, 5);
  if (before)
    before(it, nullptr, 0);
  list_header *list = it->list;
  list_node *node = it->node;
  // The iterator moves before the node is removed, so it never points at a released node; when the
  // element was the last, it is freed here.
  it = moveOrFree(it, node->next);
  list_removeNode(list, node);
  return it;
}

list_iterator *it_insertElem_FA(list_iterator *it, void *element)
{
  requireIt(it, "it_insertElem_FA");
  return insertAfter(it, element, true);
}

list_iterator *it_insertElem_FI(list_iterator *it, void *element)
{
  requireIt(it, "it_insertElem_FI");
  list_requireCopy(it->list, "it_insertElem_FI");
  return insertAfter(it, it->list->copy(element), true);
}

// Works on a fresh iterator at the same node, so the caller's iterator stays where it is and is
// not consumed.
list_iterator *it_insertElem(list_iterator *it, void *element)
{
  requireIt(it, "it_insertElem");
  list_requireCopy(it->list, "it_insertElem");
  void *copy = it->list->copy(element);
  return insertAfter(it_create(it->list, it->node), copy, true);
}

list_iterator *it_changeValue_FA(list_iterator *it, void *element)
{
  requireIt(it, "it_changeValue_FA");
  list_header *list = it->list;
  bool replacesEqual = false;
  // Only sets need this check; in a plain list the new value simply replaces the old one.
  if (list->modus == LIST_UNIQUE) {
    list_node *equal = list_findNode(list, element, "list_isElem");
    // Example: in a set holding A, B with the iterator on A, changing A to a value equal to B
    // frees the value, deletes A and returns NULL.
    if (equal && equal != it->node) {
      /* the new value merges into the equal element already present */
      list_excFct rejected = list_excSlot(list, 1);
      if (rejected)
        rejected(list, element, 0);
      if (list->free)
        list->free(element);
      it_free(it_delete_FI(it));
      return nullptr;
    }
    /* a value equal to the one it replaces must not drop the element */
    replacesEqual = equal != nullptr;
  }
  list_excFct before = list_excSlot(list, 6);
  if (before)
    before(it, element, 0);
  // The second iterator keeps the old node while the caller's one is spent by the insertion. When
  // the element is equal only to itself, the uniqueness check is turned off, because it would find
  // the old element and reject the value.
  list_iterator *old = it_create(it->list, it->node);
  it_free(insertAfter(it, element, !replacesEqual));
  // Deleting the old node moves old onto its successor, which is the new element. Example: A, B
  // with the iterator on A and value X becomes X, B, and the result stands on X.
  return it_delete_FI(old);
}

list_iterator *it_changeValue_FI(list_iterator *it, void *element)
{
  requireIt(it, "it_changeValue_FI");
  list_requireCopy(it->list, "it_changeValue_FI");
  return it_changeValue_FA(it, it->list->copy(element));
}

// A NULL iterator returns quietly here. Otherwise the node is taken out of the index and put back,
// so its position follows the changed key; list order is not touched.
void it_resort(list_iterator *it)
{
  if (!it)
    return;
  list_header *list = it->list;
  list_requireOrder(list, "it_resort");
  AVL_remove(list, it->node);
  AVL_insert(list, it->node);
}

list_header *it_subList(list_iterator *p, list_iterator *q)
{
  if (!p || !q)
    list_errorNull("it_subList");
  list_header *source = p->list;
  list_requireCopy(source, "it_subList");
  if (source != q->list)
    list_error(ERRORLIB_CONSISTENCY_ERROR, LIST_MSG_SUBLIST);
  list_header *result = list_createLike(source);
  result->free = source->free;
  result->copy = source->copy;
  // The same node on both sides gives a one-element list.
  if (p->node == q->node)
    return list_append_FA(result, source->copy(p->node->DATA));
  bool qFirst = false;
  // Walks back from p to learn whether q comes first. Example: in A, B, C, D with p on C and q on
  // A, A is reached, so A, B and C are copied.
  for (list_node *n = p->node->prev; n; n = n->prev) {
    if (n == q->node) {
      qFirst = true;
      break;
    }
  }
  list_iterator *earlier = qFirst ? q : p;
  list_node *end = qFirst ? p->node : q->node;
  for (;;) {
    list_append_FA(result, source->copy(earlier->node->DATA));
    if (earlier->node == end)
      break;
    // Advances the earlier iterator's own node field, so after the call that iterator stands on
    // the later one's element.
    earlier->node = earlier->node->next;
  }
  return result;
}
