/* listlib: the sorted index, a height-balanced tree over the nodes of a list. Equal elements
 * share one tree node and hang in an equal chain behind it.
 *
 * Chain members do not use their tree links, so they carry chain bookkeeping there: a member's
 * `father` is its predecessor in the chain (the tree node for the first member), and the first
 * member's `leftson` is the last member. That keeps appending to a chain, unlinking a member and
 * stepping back in sort order constant-time however long the chain is. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "listlib_internal.h"

namespace {

[[noreturn]] void indexFailure(const char *message)
{
  fputs(message, stdout);
  size_t len = strlen(message);
  if (len == 0 || message[len - 1] != '\n')
    fputc('\n', stdout);
  exit(1);
}

inline int heightOf(const list_node *n)
{
  if (!n)
    return 0;
  return 1 + (n->leftLength > n->rightLength ? n->leftLength : n->rightLength);
}

inline int balanceOf(const list_node *n) { return n->rightLength - n->leftLength; }

/* The last member of the tree node t's equal chain, t itself without chain. */
inline list_node *chainTail(list_node *t) { return t->equalson ? t->equalson->leftson : t; }

list_node *leftmost(list_node *n)
{
  while (n->leftson)
    n = n->leftson;
  return n;
}

list_node *rightmost(list_node *n)
{
  while (n->rightson)
    n = n->rightson;
  return n;
}

/* Points the link of n's father (or the root) that held old at replacement. */
void replaceSon(list_header *list, list_node *father, list_node *old, list_node *replacement)
{
  if (!father)
    list->root = replacement;
  else if (father->leftson == old)
    father->leftson = replacement;
  else
    father->rightson = replacement;
}

/* Rebalances every node from start up to the root and sets the root. */
void rebalanceUp(list_header *list, list_node *start)
{
  // Each step recomputes x's cached lengths from its sons, so heights propagate upward even where
  // no rotation happens. After a rotation x has moved down one level and its father is the new
  // subtree top, so the walk continues from that top's father. The node reached with no father
  // becomes the root, because a rotation at the root leaves the header pointing at the old one.
  list_node *x = start;
  for (;;) {
    int rotated = AVL_rebalance(x);
    list_node *top = rotated ? x->father : x;
    if (!top->father) {
      list->root = top;
      return;
    }
    x = top->father;
  }
}

// An equalfather pointing at the node itself marks a tree node. AVL_remove, AVL_prevBySort and
// AVL_check tell tree nodes from chain members this way.
void makeTreeNode(list_node *n, list_node *father)
{
  n->father = father;
  n->leftson = n->rightson = nullptr;
  n->equalson = nullptr;
  n->equalfather = n;
  n->leftLength = n->rightLength = 0;
}

// Appending takes constant time because the first member keeps the tail in leftson. For example,
// the first append gives t->equalson = n, n->father = t and n->leftson = n, since the member is
// its own tail. A second append m then gives n->equalson = m, m->father = n and first->leftson =
// m. Only the first member's leftson is meaningful, so later members get null there.
void appendToChain(list_node *t, list_node *n)
{
  list_node *first = t->equalson;
  n->equalson = nullptr;
  n->equalfather = t;
  n->rightson = nullptr;
  n->leftLength = n->rightLength = 0;
  if (!first) {
    t->equalson = n;
    n->father = t;
    n->leftson = n;
    return;
  }
  list_node *tail = first->leftson;
  tail->equalson = n;
  n->father = tail;
  n->leftson = nullptr;
  first->leftson = n;
}

// Formats into a 512-byte buffer, so vsnprintf truncates longer messages, then prints the text
// framed on stdout and flushes. It does not stop the program: fatal checks follow it with
// checkAbort, while order violations between a node and its sons are only reported.
void checkFailed(const char *format, ...)
{
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  fputs("****************** LIST CHECK FAILED! *****************\n", stdout);
  fputs(text, stdout);
  size_t len = strlen(text);
  if (len == 0 || text[len - 1] != '\n')
    fputc('\n', stdout);
  fputs("*******************************************************\n", stdout);
  fflush(stdout);
}

[[noreturn]] void checkAbort() { abort(); }

} // namespace

void AVL_insert(list_header *list, list_node *n)
{
  // Without an ordering compare no tree is kept, and list_findNode falls back to a linear scan.
  if (list->compareState != COMPARE_INDUCES_ORDER)
    return;
  if (!list->root) {
    makeTreeNode(n, nullptr);
    list->root = n;
    return;
  }
  list_compareFct compare = list->compare;
  void *element = n->DATA;
  list_node *x = list->root;
  int c;
  for (;;) {
    // The stored element comes first and the new one second. A negative result means stored < new,
    // so the search descends right.
    c = compare(x->DATA, element);
    if (c == 0) {
      // An equal element joins the chain behind the existing tree node, and the tree shape is
      // untouched, so no rebalancing is needed.
      appendToChain(x, n);
      return;
    }
    list_node *son = c < 0 ? x->rightson : x->leftson;
    if (!son)
      break;
    x = son;
  }
  // c still holds the last comparison, which decides which empty link of x takes the new leaf.
  makeTreeNode(n, x);
  if (c < 0) {
    x->rightson = n;
    x->rightLength = 1;
  } else {
    x->leftson = n;
    x->leftLength = 1;
  }
  rebalanceUp(list, x);
}

void AVL_remove(list_header *list, list_node *n)
{
  // A chain member occupies no tree position, so unlinking it never changes the tree. When n is
  // the first member, pred is the tree node t, and succ becomes t's new first member.
  if (n->equalfather != n) {
    /* a chain member: unlink it */
    list_node *t = n->equalfather;
    list_node *first = t->equalson;
    list_node *pred = n->father;
    list_node *succ = n->equalson;
    pred->equalson = succ;
    if (succ)
      succ->father = pred;
    // A new first member inherits the tail pointer. If n was the only member, succ is null and
    // t->equalson was already cleared. If n was a later member and the tail, the tail moves back
    // to pred.
    if (n == first) {
      if (succ)
        succ->leftson = n->leftson;
    } else if (first->leftson == n) {
      first->leftson = pred;
    }
    return;
  }
  if (n->equalson) {
    /* the first chain member takes the tree node's place */
    list_node *m = n->equalson;
    list_node *tail = m->leftson;
    list_node *next = m->equalson;
    m->leftson = n->leftson;
    m->rightson = n->rightson;
    m->father = n->father;
    m->leftLength = n->leftLength;
    m->rightLength = n->rightLength;
    if (m->leftson)
      m->leftson->father = m;
    if (m->rightson)
      m->rightson->father = m;
    replaceSon(list, n->father, n, m);
    m->equalfather = m;
    for (list_node *x = next; x; x = x->equalson)
      x->equalfather = m;
    // next keeps m as its father, which is right because m is now the tree node. It becomes the
    // first member and takes over the tail pointer that m held.
    if (next)
      next->leftson = tail;
    return;
  }
  list_node *father = n->father;
  list_node *start;
  if (!n->leftson && !n->rightson) {
    if (!father) {
      list->root = nullptr;
      return;
    }
    replaceSon(list, father, n, nullptr);
    start = father;
  } else if (!n->leftson || !n->rightson) {
    list_node *son = n->leftson ? n->leftson : n->rightson;
    son->father = father;
    replaceSon(list, father, n, son);
    // A lone son lifted to the root leaves its subtree heights intact, so there is nothing above
    // to rebalance.
    if (!father)
      return;
    start = father;
  } else {
    // With two sons, the in-order successor s (the leftmost node of the right subtree) takes n's
    // place, bringing its chain along. When s lies deeper, its right son fills s's old slot under
    // sf, and rebalancing starts at sf, the lowest node whose subtree changed. When s is n's right
    // son, it keeps its own right subtree and rebalancing starts at s.
    list_node *s = leftmost(n->rightson);
    if (s != n->rightson) {
      list_node *sf = s->father;
      sf->leftson = s->rightson;
      if (s->rightson)
        s->rightson->father = sf;
      s->rightson = n->rightson;
      n->rightson->father = s;
      start = sf;
    } else {
      start = s;
    }
    s->leftson = n->leftson;
    n->leftson->father = s;
    s->father = father;
    replaceSon(list, father, n, s);
  }
  rebalanceUp(list, start);
}

// Returns the tree node of an equal group, which comes first in sort order; later members hang
// behind it. Returns null when nothing compares equal.
list_node *AVL_find(list_header *list, void *element)
{
  list_compareFct compare = list->compare;
  list_node *x = list->root;
  while (x) {
    int c = compare(x->DATA, element);
    if (c == 0)
      return x;
    x = c < 0 ? x->rightson : x->leftson;
  }
  return nullptr;
}

list_node *AVL_firstBySort(list_header *list)
{
  if (!list)
    indexFailure("\nAVL_firstBySort: Parameter is NULL.\n");
  if (!list->root)
    indexFailure("\nAVL_firstBySort: liste->root is NULL.\n");
  return leftmost(list->root);
}

list_node *AVL_lastBySort(list_header *list)
{
  if (!list)
    indexFailure("\nAVL_lastBySort: Parameter is NULL.\n");
  if (!list->root)
    indexFailure("\nAVL_lastBySort: liste->root is NULL.\n");
  // The last element in sort order is the tail of the rightmost node's chain, not the tree node
  // itself.
  return chainTail(rightmost(list->root));
}

// Inside a group, the next element is the following chain member. For the group's last element,
// the walk goes on from its tree node t: the leftmost node of t's right subtree, or else the first
// ancestor reached from a left son. It returns null after the overall last element.
list_node *AVL_nextBySort(list_node *n)
{
  if (!n)
    indexFailure("\nAVL_nextBySort: Parameter is NULL\n");
  if (n->equalson)
    return n->equalson;
  list_node *t = n->equalfather;
  if (t->rightson)
    return leftmost(t->rightson);
  list_node *child = t;
  list_node *father = t->father;
  while (father && father->rightson == child) {
    child = father;
    father = father->father;
  }
  return father;
}

// A chain member's father is its predecessor; for the first member that is the tree node. For a
// tree node, the predecessor group is found like a mirrored successor search, and its tail is
// returned, because the tail comes last in the group.
list_node *AVL_prevBySort(list_node *n)
{
  if (!n)
    indexFailure("\nAVL_prevBySort: Paramater is NULL.\n");
  if (n->equalfather != n)
    return n->father; /* chain predecessor */
  if (n->leftson)
    return chainTail(rightmost(n->leftson));
  list_node *child = n;
  list_node *father = n->father;
  while (father && father->leftson == child) {
    child = father;
    father = father->father;
  }
  return father ? chainTail(father) : nullptr;
}

// Performs a right rotation: the left son l rises, k becomes l's right son, and l's former right
// subtree becomes k's left. k's height is recomputed before l's right length, which depends on it.
// The father's link is updated, but a rotation at the root leaves the header unchanged, and
// rebalanceUp corrects it.
void AVL_rechtsDrehung(list_node *k)
{
  if (!k)
    indexFailure("AVL_rechtsDrehung(): Parameter is NULL");
  list_node *l = k->leftson;
  if (!l)
    indexFailure("AVL_rechtsDrehung(): left == NULL");
  list_node *father = k->father;
  k->leftson = l->rightson;
  if (k->leftson)
    k->leftson->father = k;
  k->leftLength = heightOf(k->leftson);
  l->rightson = k;
  k->father = l;
  l->father = father;
  l->rightLength = heightOf(k);
  if (father) {
    if (father->leftson == k) {
      father->leftson = l;
      father->leftLength = heightOf(l);
    } else {
      father->rightson = l;
      father->rightLength = heightOf(l);
    }
  }
}

// Mirrors AVL_rechtsDrehung: the right son r rises, k becomes r's left son, and r's former left
// subtree becomes k's right.
void AVL_linksDrehung(list_node *k)
{
  if (!k)
    indexFailure("AVL_linksDrehung(): Parameter is NULL");
  list_node *r = k->rightson;
  if (!r)
    indexFailure("AVL_linksDrehung(): right == NULL");
  list_node *father = k->father;
  k->rightson = r->leftson;
  if (k->rightson)
    k->rightson->father = k;
  k->rightLength = heightOf(k->rightson);
  r->leftson = k;
  k->father = r;
  r->father = father;
  r->leftLength = heightOf(k);
  if (father) {
    if (father->leftson == k) {
      father->leftson = r;
      father->leftLength = heightOf(r);
    } else {
      father->rightson = r;
      father->rightLength = heightOf(r);
    }
  }
}

// Trusts the sons' cached lengths, so it must run bottom-up. For example, leftLength 3 and
// rightLength 1 give balance -2. If the left son leans right, it is first rotated left (a double
// rotation); then n is rotated right. A nonzero result tells rebalanceUp that n now sits below the
// new subtree top.
int AVL_rebalance(list_node *n)
{
  n->leftLength = heightOf(n->leftson);
  n->rightLength = heightOf(n->rightson);
  int balance = balanceOf(n);
  if (balance < -1) {
    if (balanceOf(n->leftson) > 0)
      AVL_linksDrehung(n->leftson);
    AVL_rechtsDrehung(n);
    return -1;
  }
  if (balance > 1) {
    if (balanceOf(n->rightson) < 0)
      AVL_rechtsDrehung(n->rightson);
    AVL_linksDrehung(n);
    return 1;
  }
  return 0;
}

/* ---- consistency checks -------------------------------------------------------------------- */

int AVL_check(list_header *list, list_node *n)
{
  // Checks the tree node of n's group and recurses into the whole subtree below it. It returns the
  // recomputed height, and 0 for null or when the list has no ordering compare.
  if (!n || list->compareState != COMPARE_INDUCES_ORDER)
    return 0;
  list_node *k = n->equalfather;
  list_node *top = k;
  while (top->father)
    top = top->father;
  if (top != list->root) {
    checkFailed("list->root und k->father->father... stimmen nicht! (list_length: %d)\n",
                list->count);
    checkAbort();
  }
  for (list_node *m = k->equalson; m; m = m->equalson) {
    if (m->equalfather != k) {
      checkFailed("n->equalson->... != n ");
      checkAbort();
    }
  }
  if (k->leftson) {
    if (list->compare(k->leftson->DATA, k->DATA) >= 0)
      checkFailed("k->leftson->DATA >= k->DATA");
    if (k->leftson->father != k) {
      checkFailed("k und k->leftson->father ");
      checkAbort();
    }
  }
  if (k->rightson) {
    if (list->compare(k->rightson->DATA, k->DATA) <= 0)
      checkFailed("k->rightson->DATA <= k->DATA");
    if (k->rightson->father != k) {
      checkFailed("k und k->rightson->father ");
      checkAbort();
    }
  }
  int left = AVL_check(list, k->leftson);
  int right = AVL_check(list, k->rightson);
  if (left != k->leftLength) {
    checkFailed("n->leftLength falsch! %d:%d \n", k->leftLength, left);
    checkAbort();
  }
  if (right != k->rightLength) {
    checkFailed("n->rightLength falsch! %d:%d \n", k->rightLength, right);
    checkAbort();
  }
  return 1 + (left > right ? left : right);
}

void list_check(list_header *list)
{
  if (list->compareState != COMPARE_INDUCES_ORDER)
    return;
  // In unique mode no group may have more than one element, so no chain may exist.
  if (list->modus == LIST_UNIQUE) {
    for (list_node *n = list->first; n; n = n->next) {
      if (n->equalson) {
        checkFailed("list should be unique, but there are elements in equallist. (%p)!\n",
                    (void *)list);
        checkAbort();
      }
    }
  }
  if (!list->first && list->last) {
    checkFailed("list->first == NULL && list->last != NULL(%p)!\n", (void *)list);
    checkAbort();
  }
  if (list->first && !list->last) {
    checkFailed("list->first != NULL && list->last == NULL(%p)!\n", (void *)list);
    checkAbort();
  }
  if (!list->first)
    return;
  // The first and last elements are used to probe the compare function for antisymmetry: the two
  // results must have opposite signs or both be zero.
  list_compareFct compare = list->compare;
  void *a = list->first->DATA;
  void *b = list->last->DATA;
  int r = compare(a, b);
  int s = compare(b, a);
  const char *fault = nullptr;
  if (r < 0 && s < 0)
    fault = "A < B && B < A(%p)!\n";
  else if (r > 0 && s > 0)
    fault = "A > B && B > A(%p)!\n";
  else if (r == 0 && s != 0)
    fault = "A == B && B != A(%p)!\n";
  else if (r != 0 && s == 0)
    fault = "A != B && B == A(%p)!\n";
  if (fault) {
    checkFailed(fault, (void *)list);
    checkAbort();
  }
  // The root's element is the middle value of a transitivity probe between the first and last
  // elements.
  if (list->root) {
    void *c = list->last->DATA;
    void *mid = list->root->DATA;
    int ab = compare(a, mid);
    int bc = compare(mid, c);
    int ac = compare(a, c);
    if (ab < 0 && bc < 0 && !(ac < 0)) {
      checkFailed("A < B && B < C && A >= C(%p)!\n", (void *)list);
      checkAbort();
    }
    if (ab > 0 && bc > 0 && !(ac > 0)) {
      checkFailed("A > B && B > C && A <= C(%p)!\n", (void *)list);
      checkAbort();
    }
  }
  for (list_node *n = list->first; n; n = n->next)
    AVL_check(list, n);
}
