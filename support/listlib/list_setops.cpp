/* listlib: whole-list operations and set algebra. The plain forms work on copies; the _FL/_FS
 * forms work in place and consume their second argument. */
#include <string.h>

#include "errorlib.h"
#include "listlib_internal.h"
#include "util.h"

namespace {

// Maps a source neighbour to its copy in list_dupNamed; a NULL end or child stays NULL.
inline list_node *twinOf(const list_node *n) { return n ? n->twin : nullptr; }

void requireBoth(const list_header *a, const list_header *b, const char *op)
{
  if (!a || !b)
    list_errorNull(op);
}

void requireBothCopy(const list_header *a, const list_header *b, const char *op)
{
  requireBoth(a, b, op);
  list_requireCopy(a, op);
  list_requireCopy(b, op);
}

/* Deletes node from kept: directly, or through an iterator so exception function 5 sees it. */
void dropNode(list_header *kept, list_node *node, bool viaIterator)
{
  // The iterator path goes through it_delete_FI's steps, so exception function 5 is called; the
  // direct path skips it.
  if (viaIterator)
    list_deleteNodeViaIterator(kept, node);
  else
    list_removeNode(kept, node);
}

/* Deletes every element of kept that is not in other. With an index on both sides they are
 * walked side by side in sort order, otherwise each element is looked up in other. */
void keepCommon(list_header *kept, list_header *other, bool directWhenMerging)
{
  if (kept->count == 0)
    return;
  // The side-by-side walk uses kept's compare function for both trees.
  if (list_isIndexed(kept) && list_isIndexed(other)) {
    list_compareFct compare = kept->compare;
    list_node *y = other->count ? AVL_firstBySort(other) : nullptr;
    list_node *x = AVL_firstBySort(kept);
    while (x) {
      // The successor is taken before x may be deleted.
      list_node *next = AVL_nextBySort(x);
      while (y && compare(x->DATA, y->DATA) > 0)
        y = AVL_nextBySort(y);
      // Example: kept holds 1, 3, 5 and other holds 3, 4, 5. 1 is less than y=3 and is dropped, 3
      // matches, and for 5, y moves on to 4 and then 5, so 5 stays.
      if (!y || compare(x->DATA, y->DATA) != 0)
        dropNode(kept, x, !directWhenMerging);
      x = next;
    }
    return;
  }
  list_requireCompare(other, "set_isElem");
  // Without both indexes each element costs one lookup in other, and it_delete_FI moves the
  // iterator on after a deletion.
  list_iterator *it = it_create(kept, kept->first);
  while (it) {
    if (list_findNode(other, it->node->DATA, "set_isElem"))
      it = it_next_FI(it);
    else
      it = it_delete_FI(it);
  }
}

/* Moves node (taken from another list) to the end or the front of target and indexes it. */
void adoptNode(list_header *target, list_node *node, bool atFront)
{
  list_linkAfter(target, atFront ? nullptr : target->last, node);
  if (target->compareState == COMPARE_INDUCES_ORDER)
    AVL_insert(target, node);
}

/* Offers node, an element of a set that goes away, to the set target: an equal element present
 * rejects it (exception function 1 of target, free function of its former set). */
void offerNode(list_header *target, list_node *node, list_freeFct formerFree, bool atFront)
{
  if (list_findNode(target, node->DATA, "list_isElem")) {
    list_excFct rejected = list_excSlot(target, 1);
    if (rejected)
      rejected(target, node->DATA, 0);
    if (formerFree)
      formerFree(node->DATA);
    // The element pointer is cleared before the node goes back to the pool, so no reused node
    // carries a freed element.
    node->DATA = nullptr;
    list_nodeRelease(node);
    return;
  }
  adoptNode(target, node, atFront);
}

list_header *concatNamed(list_header *a, list_header *b, const char *op)
{
  requireBothCopy(a, b, op);
  // One empty side yields a plain duplicate of the other.
  if (a->count == 0)
    return list_dupNamed(b, "list_dup");
  if (b->count == 0)
    return list_dupNamed(a, "list_dup");
  // The longer list is duplicated and the shorter one's copies are added to it, so fewer single
  // insertions are needed. Example: with 10 and 3 elements, a is duplicated and three copies of
  // b's elements are appended.
  if (a->count >= b->count)
    return list_concat_1(list_dupNamed(a, "list_dup"), b);
  return list_concat_2(a, list_dupNamed(b, "list_dup"));
}

list_header *concatInPlaceNamed(list_header *a, list_header *b, const char *op)
{
  requireBoth(a, b, op);
  // Nothing of a moves, so only its header is released and b is returned as the result.
  if (a->count == 0) {
    list_freeHeaderOnly(a);
    return b;
  }
  if (b->count == 0) {
    list_free(b);
    return a;
  }
  // Mixing a list with a set turns both into plain lists, so the splice keeps every element.
  if (a->modus != b->modus)
    a->modus = b->modus = LIST_NORMAL;
  bool intoA = a->count >= b->count;
  // Plain lists are spliced in constant time; only the index is then extended.
  if (a->modus == LIST_NORMAL) {
    int total = a->count + b->count;
    a->last->next = b->first;
    b->first->prev = a->last;
    list_header *result;
    list_header *gone;
    // An unindexed result is always a. Otherwise the shorter side's nodes are inserted into the
    // longer side's tree. Example: a indexed with 2 elements and b with 50: a's 2 nodes enter b's
    // index, and b takes over a's first node.
    if (!list_isIndexed(a) || intoA) {
      if (list_isIndexed(a))
        for (list_node *n = b->first; n; n = n->next)
          AVL_insert(a, n);
      a->last = b->last;
      result = a;
      gone = b;
    } else {
      for (list_node *n = a->last; n; n = n->prev)
        AVL_insert(b, n);
      b->first = a->first;
      result = b;
      gone = a;
    }
    result->count = total;
    list_freeHeaderOnly(gone);
    return result;
  }
  list_header *target = intoA ? a : b;
  list_header *source = intoA ? b : a;
  list_requireCompare(target, "list_isElem");
  if (intoA) {
    for (list_node *n = source->first; n;) {
      list_node *next = n->next;
      offerNode(target, n, source->free, false);
      n = next;
    }
  } else {
    // When b is kept, a's nodes are offered back to front, each at the front, so a's elements
    // still come before b's.
    for (list_node *n = source->last; n;) {
      list_node *prev = n->prev;
      offerNode(target, n, source->free, true);
      n = prev;
    }
  }
  list_freeHeaderOnly(source);
  return target;
}

list_header *intersectionNamed(list_header *a, list_header *b, const char *op)
{
  requireBothCopy(a, b, op);
  // On equal counts b is taken as the smaller one.
  list_header *smaller = a->count < b->count ? a : b;
  list_header *other = smaller == a ? b : a;
  list_header *result = list_dupNamed(smaller, "list_dup");
  keepCommon(result, other, true);
  return result;
}

list_header *negationInPlaceNamed(list_header *a, list_header *b, const char *op)
{
  requireBoth(a, b, op);
  // The compare function is needed only when there is something to look up.
  if (b->count > 0)
    list_requireCompare(a, "set_find");
  // Stops early once a is empty; each element of b removes at most one match.
  for (list_node *n = b->first; n && a->count > 0; n = n->next) {
    list_node *hit = list_findNode(a, n->DATA, "set_find");
    if (hit)
      list_deleteNodeViaIterator(a, hit);
  }
  list_free(b);
  return a;
}

list_header *negationNamed(list_header *a, list_header *b, const char *op)
{
  requireBothCopy(a, b, op);
  // Both are duplicated because the in-place form consumes them; the copy of b is freed there.
  return negationInPlaceNamed(list_dupNamed(a, "list_dup"), list_dupNamed(b, "list_dup"), op);
}

int isEqualNamed(list_header *a, list_header *b, const char *op)
{
  requireBoth(a, b, op);
  list_requireCompare(a, op);
  list_requireCompare(b, op);
  // Differing modus or count decides at once, before any compare call.
  if (a->modus != b->modus || a->count != b->count)
    return 0;
  if (a->count == 0)
    return 1;
  list_compareFct ca = a->compare;
  list_compareFct cb = b->compare;
  // Lists are compared pair by pair in list order; a different compare function of b is asked as
  // well, with b's element first.
  if (a->modus == LIST_NORMAL) {
    for (list_node *x = a->first, *y = b->first; x; x = x->next, y = y->next) {
      if (ca(x->DATA, y->DATA) != 0)
        return 0;
      if (cb != ca && cb(y->DATA, x->DATA) != 0)
        return 0;
    }
    return 1;
  }
  if (ca == cb) {
    // Both indexes hold the same order, so equal sets line up node by node in sort order.
    if (list_isIndexed(a) && list_isIndexed(b)) {
      for (list_node *x = AVL_firstBySort(a), *y = AVL_firstBySort(b); x;
           x = AVL_nextBySort(x), y = AVL_nextBySort(y))
        if (!y || ca(x->DATA, y->DATA) != 0)
          return 0;
      return 1;
    }
    // With matching counts, a one-way inclusion check is made here.
    for (list_node *x = a->first; x; x = x->next)
      if (!list_findNode(b, x->DATA, op))
        return 0;
    return 1;
  }
  // With differing compare functions, each element of b is looked up in a, using a's compare.
  for (list_node *y = b->first; y; y = y->next)
    if (!list_findNode(a, y->DATA, op))
      return 0;
  return 1;
}

void resortNamed(list_header *list, const char *op)
{
  list_requireList(list, op);
  list_requireOrder(list, op);
  // The index is rebuilt from an empty root in list order.
  list->root = nullptr;
  for (list_node *n = list->first; n; n = n->next)
    AVL_insert(list, n);
}

char *toStringNamed(list_header *list, list_toStringFct fct, const char *separator, const char *op)
{
  if (!list || !fct)
    list_errorNull(op);
  if (!separator)
    separator = "";
  // An empty list still yields an allocated empty text, so the caller can always free the result.
  if (list->count == 0) {
    char *empty = (char *)util_malloc(1);
    empty[0] = '\0';
    return empty;
  }
  size_t sepLength = strlen(separator);
  // The first rendered text becomes the buffer itself and later pieces are appended to it.
  char *text = fct(list->first->DATA);
  size_t length = strlen(text);
  size_t capacity = length + 1;
  for (list_node *n = list->first->next; n; n = n->next) {
    char *piece = fct(n->DATA);
    size_t pieceLength = strlen(piece);
    size_t needed = length + sepLength + pieceLength + 1;
    // Example: "abc" in a buffer of 4 plus separator ", " and piece "de" needs 8 bytes; double the
    // capacity is also 8, so the buffer grows to 8.
    if (needed > capacity) {
      /* grow in proportion so that long lists are not copied once per element */
      capacity = needed > 2 * capacity ? needed : 2 * capacity;
      text = (char *)util_realloc(text, capacity);
    }
    memcpy(text + length, separator, sepLength);
    memcpy(text + length + sepLength, piece, pieceLength + 1);
    length += sepLength + pieceLength;
    util_free(piece);
  }
  // Trims the buffer to the exact length at the end.
  if (capacity != length + 1)
    text = (char *)util_realloc(text, length + 1);
  return text;
}

} // namespace

list_header *list_createLike(list_header *source)
{
  // Checked here because list_setCompare rejects a NULL function on a set.
  if (source->modus == LIST_UNIQUE && !source->compare)
    list_error(ERRORLIB_CONSISTENCY_ERROR, LIST_MSG_NULL_COMPARE, "list_setCompare");
  list_header *result = list_create(source->modus);
  // Exception functions are not carried over to the new list.
  list_setCompare(result, source->compare, source->compareState);
  result->free = source->free;
  result->copy = source->copy;
  return result;
}

list_header *list_dupNamed(list_header *list, const char *op)
{
  list_requireList(list, op);
  list_requireCopy(list, op);
  list_header *result = list_createLike(list);
  list_copyFct copy = list->copy;
  // First pass: copies the elements and records each copy in its source node's twin field. The
  // twin fields keep pointing at the copies afterwards.
  for (list_node *n = list->first; n; n = n->next) {
    list_node *c = list_nodeAlloc();
    c->DATA = copy(n->DATA);
    n->twin = c;
  }
  // Second pass: with every twin known, the links can be mapped in one sweep.
  for (list_node *n = list->first; n; n = n->next) {
    list_node *c = n->twin;
    c->prev = twinOf(n->prev);
    c->next = twinOf(n->next);
  }
  result->first = twinOf(list->first);
  result->last = twinOf(list->last);
  result->count = list->count;
  if (list->compareState == COMPARE_INDUCES_ORDER && list->root) {
    /* copy the shape of the index instead of rebuilding it: no compare calls */
    result->root = list->root->twin;
    for (list_node *n = list->first; n; n = n->next) {
      list_node *c = n->twin;
      c->father = twinOf(n->father);
      c->leftson = twinOf(n->leftson);
      c->rightson = twinOf(n->rightson);
      c->equalson = twinOf(n->equalson);
      c->equalfather = twinOf(n->equalfather);
      c->leftLength = n->leftLength;
      c->rightLength = n->rightLength;
    }
  }
  return result;
}

list_header *list_dup(list_header *list) { return list_dupNamed(list, "list_dup"); }
list_header *set_dup(list_header *set) { return list_dupNamed(set, "set_dup"); }

list_header *list_concat_1(list_header *target, list_header *source)
{
  if (!source || !target)
    list_errorNull("list_length");
  // The target must be non-empty and at least as long as the source; concatNamed keeps to this
  // order.
  if (target->count == 0 || target->count < source->count)
    list_error(ERRORLIB_FATAL_ERROR, LIST_MSG_INTERNAL, "list_concat_1");
  // list_append_FL stores copies, so the source stays unchanged.
  for (list_node *n = source->first; n; n = n->next)
    list_append_FL(target, n->DATA);
  return target;
}

list_header *list_concat_2(list_header *source, list_header *target)
{
  if (!source || !target)
    list_errorNull("list_length");
  if (target->count == 0 || target->count < source->count)
    list_error(ERRORLIB_FATAL_ERROR, LIST_MSG_INTERNAL, "list_concat_2");
  // Prepending from the back keeps the source's order ahead of the target's elements.
  for (list_node *n = source->last; n; n = n->prev)
    list_prepend_FL(target, n->DATA);
  return target;
}

list_header *list_concat(list_header *a, list_header *b)
{
  return concatNamed(a, b, "list_concat");
}
list_header *set_union(list_header *a, list_header *b) { return concatNamed(a, b, "set_union"); }

list_header *list_concat_FL(list_header *a, list_header *b)
{
  return concatInPlaceNamed(a, b, "list_concat_FL");
}

list_header *set_union_FS(list_header *a, list_header *b)
{
  return concatInPlaceNamed(a, b, "set_union_FS");
}

list_header *set_intersection(list_header *a, list_header *b)
{
  return intersectionNamed(a, b, "set_intersection");
}

list_header *set_intersection_FS(list_header *a, list_header *b)
{
  requireBoth(a, b, "set_intersection_FS");
  // An empty side is itself the intersection, so it is returned and the other is freed.
  if (a->count == 0) {
    list_free(b);
    return a;
  }
  if (b->count == 0) {
    list_free(a);
    return b;
  }
  list_header *kept = a->count < b->count ? a : b;
  list_header *other = kept == a ? b : a;
  // Passing true removes nodes directly, so exception function 5 is not called for dropped
  // elements.
  keepCommon(kept, other, true);
  list_free(other);
  return kept;
}

list_header *set_negation(list_header *a, list_header *b)
{
  return negationNamed(a, b, "set_negation");
}
list_header *set_minus(list_header *a, list_header *b) { return negationNamed(a, b, "set_minus"); }

list_header *set_negation_FS(list_header *a, list_header *b)
{
  return negationInPlaceNamed(a, b, "set_negation_FS");
}

list_header *set_minus_FS(list_header *a, list_header *b)
{
  return negationInPlaceNamed(a, b, "set_minus_FS");
}

int set_isSubset(list_header *a, list_header *b)
{
  requireBoth(a, b, "set_isSubset");
  list_requireCompare(b, "set_isSubset");
  // A larger a cannot be inside b, so this returns before any lookup.
  if (b->count < a->count)
    return 0;
  for (list_node *x = a->first; x; x = x->next)
    if (!list_findNode(b, x->DATA, "set_isSubset"))
      return 0;
  return 1;
}

int list_isEqual(list_header *a, list_header *b) { return isEqualNamed(a, b, "list_isEqual"); }
int set_isEqual(list_header *a, list_header *b) { return isEqualNamed(a, b, "set_isEqual"); }

list_header *list_uniqueFA(list_header *list)
{
  list_requireList(list, "list_uniqueFA");
  list_requireCompare(list, "list_uniqueFA");
  if (list->modus == LIST_UNIQUE)
    return list;
  // The modus is set before the duplicates are removed, so an empty list also comes back as a set.
  list->modus = LIST_UNIQUE;
  if (list->count == 0)
    return list;
  list_compareFct compare = list->compare;
  if (list_isIndexed(list)) {
    list_node *kept = AVL_firstBySort(list);
    // In sort order equal elements are neighbours, so each is compared only with the last one
    // kept.
    for (list_node *x = AVL_nextBySort(kept); x;) {
      list_node *next = AVL_nextBySort(x);
      if (compare(kept->DATA, x->DATA) == 0) {
        list_excFct rejected = list_excSlot(list, 1);
        if (rejected)
          rejected(list, x->DATA, 0);
        list_deleteNodeViaIterator(list, x);
      } else {
        kept = x;
      }
      x = next;
    }
    return list;
  }
  // Without an index every pair is compared, which costs quadratic time; the earliest of equal
  // elements in list order stays.
  for (list_node *e = list->first; e; e = e->next) {
    for (list_node *later = e->next; later;) {
      list_node *next = later->next;
      if (compare(later->DATA, e->DATA) == 0) {
        list_excFct rejected = list_excSlot(list, 1);
        if (rejected)
          rejected(list, later->DATA, 0);
        list_deleteNodeViaIterator(list, later);
      }
      later = next;
    }
  }
  return list;
}

void list_resort(list_header *list) { resortNamed(list, "list_resort"); }
void set_resort(list_header *set) { resortNamed(set, "set_resort"); }

char *list_toString(list_header *list, list_toStringFct fct, const char *separator)
{
  return toStringNamed(list, fct, separator, "list_toString");
}

char *set_toString(list_header *set, list_toStringFct fct, const char *separator)
{
  // Checked here so that the error names set_toString rather than list_toString.
  if (!set || !fct)
    list_errorNull("set_toString");
  return list_toString(set, fct, separator);
}
