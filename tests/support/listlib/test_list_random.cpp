// Long random sequences of operations on lists and sets, checked against a plain model after
// every step: list order both ways, the sort order of the index both ways (equal elements in the
// order they were indexed), lookups, the index's own consistency checks and element ownership.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "listlib.h"
#include "listlib_test_items.h"

using namespace items;

namespace {

int nextTag = 0;

// Copies get a fresh tag so that every element stays identifiable.
void *copyFresh(void *element)
{
  copies++;
  return make(keyOf(element), nextTag++);
}

struct E {
  int key;
  int tag;
  long seq;  // when the element entered the index; equals sort in this order
};

long nextSeq = 0;

struct Model {
  std::vector<E> v;
  bool unique = false;
  bool indexed = false;

  int find(int key) const
  {
    int best = -1;
    for (int i = 0; i < (int)v.size(); i++)
      if (v[i].key == key && (best < 0 || (indexed && v[i].seq < v[best].seq)))
        best = i;
    return best;
  }
  void renumber()
  {
    for (E &e : v)
      e.seq = nextSeq++;
  }
};

list_header *newList(bool unique, bool indexed)
{
  list_header *list = list_create(unique ? LIST_UNIQUE : LIST_NORMAL);
  list_setCompare(list, compareItems,
                  indexed ? COMPARE_INDUCES_ORDER : COMPARE_INDUCES_NO_ORDER);
  list_setFree(list, freeItem);
  list_setCopy(list, copyFresh);
  return list;
}

list_node *nodeAt(list_header *list, int pos)
{
  list_node *n = list->first;
  while (pos-- > 0)
    n = n->next;
  return n;
}

// An iterator on position pos, reached through the public moves from the nearer end.
list_iterator *iteratorAt(list_header *list, int pos)
{
  int count = list_length(list);
  if (pos < count / 2) {
    list_iterator *it = list_first(list);
    for (int i = 0; i < pos; i++)
      it = it_next_FI(it);
    return it;
  }
  list_iterator *it = list_last(list);
  for (int i = count - 1; i > pos; i--)
    it = it_prev_FI(it);
  return it;
}

void verify(list_header *list, const Model &m)
{
  ASSERT_EQ(list_length(list), (int)m.v.size());
  ASSERT_EQ(list->iterators, nullptr) << "an iterator was left in the chain";
  int i = 0;
  for (list_node *n = list->first; n; n = n->next, i++) {
    ASSERT_EQ(keyOf(n->DATA), m.v[i].key) << "position " << i;
    ASSERT_EQ(tagOf(n->DATA), m.v[i].tag) << "position " << i;
    ASSERT_EQ(n->prev ? n->prev->next : list->first, n);
  }
  ASSERT_EQ(i, (int)m.v.size());
  i = (int)m.v.size() - 1;
  for (list_node *n = list->last; n; n = n->prev, i--)
    ASSERT_EQ(tagOf(n->DATA), m.v[i].tag);
  ASSERT_EQ(i, -1);
  ASSERT_EQ(list->modus, m.unique ? LIST_UNIQUE : LIST_NORMAL);
  ASSERT_EQ(list_isSorted(list), m.indexed ? 1 : 0);
  if (!m.indexed)
    return;
  list_check(list);  // order, links and stored heights; the balance is checked here
  for (list_node *n = list->first; n; n = n->next) {
    if (n->equalfather == n) {
      ASSERT_LE(std::abs(n->rightLength - n->leftLength), 1);
    }
  }
  std::vector<E> sorted = m.v;
  std::stable_sort(sorted.begin(), sorted.end(), [](const E &a, const E &b) {
    return a.key != b.key ? a.key < b.key : a.seq < b.seq;
  });
  if (sorted.empty()) {
    ASSERT_EQ(list->root, nullptr);
    return;
  }
  i = 0;
  for (list_node *n = AVL_firstBySort(list); n; n = AVL_nextBySort(n), i++)
    ASSERT_EQ(tagOf(n->DATA), sorted[i].tag) << "sort position " << i;
  ASSERT_EQ(i, (int)sorted.size());
  i = (int)sorted.size() - 1;
  for (list_node *n = AVL_lastBySort(list); n; n = AVL_prevBySort(n), i--)
    ASSERT_EQ(tagOf(n->DATA), sorted[i].tag) << "sort position " << i;
  ASSERT_EQ(i, -1);
}

// A second list of the same modus for the whole-list operations.
list_header *otherList(std::mt19937 &rng, const Model &like, Model &om, int keyRange)
{
  om.unique = like.unique;
  om.indexed = rng() % 2;
  list_header *other = newList(om.unique, om.indexed);
  int n = rng() % 6;
  for (int i = 0; i < n; i++) {
    int key = rng() % keyRange;
    if (om.unique && om.find(key) >= 0)
      continue;
    int tag = nextTag++;
    list_append_FA(other, make(key, tag));
    om.v.push_back({key, tag, nextSeq++});
  }
  return other;
}

struct Config {
  const char *name;
  bool unique;
  bool indexed;
};

void PrintTo(const Config &cfg, std::ostream *os)
{
  *os << cfg.name;
}

class ListRandom : public ::testing::TestWithParam<Config> {};

TEST_P(ListRandom, MatchesModel)
{
  const Config cfg = GetParam();
  const int keyRange = 60;
  std::mt19937 rng(20261214 + cfg.unique * 2 + cfg.indexed);
  reset();
  Model m;
  m.unique = cfg.unique;
  m.indexed = cfg.indexed;
  list_header *list = newList(m.unique, m.indexed);
  // with an exception function 5 every deletion goes through a real iterator
  if (cfg.indexed)
    list_registerExcFct(list, 5, [](void *it, void *, int) {
      ASSERT_NE(static_cast<list_iterator *>(it)->node, nullptr);
    });

  auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };

  for (int step = 0; step < 20000; step++) {
    SCOPED_TRACE("step " + std::to_string(step));
    int size = (int)m.v.size();
    int op = pick(100);
    if (size > 100 && op < 32)  // keep lists of equals from growing without bound
      op = 32 + pick(24);
    if (m.unique && size < 30 && op >= 32 && op < 56)  // and sets from staying tiny
      op = pick(32);
    int key = pick(keyRange);
    if (op < 14) {  // append or prepend, adopting
      bool front = op % 2;
      int tag = nextTag++;
      if (front)
        list_prepend_FA(list, make(key, tag));
      else
        list_append_FA(list, make(key, tag));
      if (!m.unique || m.find(key) < 0) {
        E e{key, tag, nextSeq++};
        if (front)
          m.v.insert(m.v.begin(), e);
        else
          m.v.push_back(e);
      }
    } else if (op < 20) {  // append or prepend a copy; the caller keeps its element
      Item mine{key, -5};
      bool front = op % 2;
      int tag = nextTag;
      if (front)
        list_prepend_FL(list, &mine);
      else
        list_append_FL(list, &mine);
      if (!m.unique || m.find(key) < 0) {
        E e{key, tag, nextSeq++};
        if (front)
          m.v.insert(m.v.begin(), e);
        else
          m.v.push_back(e);
      }
    } else if (op < 32 && size > 0) {  // insert behind an iterator
      int pos = pick(size);
      list_iterator *it = iteratorAt(list, pos);
      int tag = nextTag++;
      list_node *following = pos + 1 < size ? nodeAt(list, pos + 1) : nullptr;
      it = it_insertElem_FA(it, make(key, tag));
      if (!m.unique || m.find(key) < 0)
        m.v.insert(m.v.begin() + pos + 1, E{key, tag, nextSeq++});
      ASSERT_EQ(it ? it->node : nullptr, following);
      it_free(it);
    } else if (op < 48 && size > 0) {  // delete through an iterator
      int pos = pick(size);
      list_iterator *it = iteratorAt(list, pos);
      list_node *following = pos + 1 < size ? nodeAt(list, pos + 1) : nullptr;
      it = it_delete_FI(it);
      m.v.erase(m.v.begin() + pos);
      ASSERT_EQ(it ? it->node : nullptr, following);
      it_free(it);
    } else if (op < 56) {  // delete by value
      Item probe{key, -1};
      int hit = m.find(key);
      if (m.unique) {
        set_deleteElem_FS(list, &probe);
      } else {
        list_iterator *it = list_find(list, &probe);
        ASSERT_EQ(it != nullptr, hit >= 0);
        if (it) {
          ASSERT_EQ(tagOf(it_value_NC(it)), m.v[hit].tag);
          it_free(it_delete_FI(it));
        }
      }
      if (hit >= 0)
        m.v.erase(m.v.begin() + hit);
    } else if (op < 64) {  // lookups
      Item probe{key, -1};
      int hit = m.find(key);
      ASSERT_EQ(list_isElem(list, &probe), hit >= 0 ? 1 : 0);
      list_iterator *it = list_find(list, &probe);
      ASSERT_EQ(it != nullptr, hit >= 0);
      if (it) {
        ASSERT_EQ(tagOf(it_value_NC(it)), m.v[hit].tag);
      }
      it_free(it);
      if (size > 0) {
        int pos = pick(size);
        list_iterator *from = iteratorAt(list, pos);
        list_iterator *fwd = it_find(from, &probe);
        list_iterator *back = it_findBackward(from, &probe);
        int f = -1, b = -1;
        for (int i = pos + 1; i < size && f < 0; i++)
          if (m.v[i].key == key)
            f = i;
        for (int i = pos - 1; i >= 0 && b < 0; i--)
          if (m.v[i].key == key)
            b = i;
        ASSERT_EQ(fwd ? tagOf(it_value_NC(fwd)) : -1, f >= 0 ? m.v[f].tag : -1);
        ASSERT_EQ(back ? tagOf(it_value_NC(back)) : -1, b >= 0 ? m.v[b].tag : -1);
        it_free(fwd);
        it_free(back);
        it_free(from);
      }
    } else if (op < 72 && size > 0) {  // change the value at an iterator
      int pos = pick(size);
      list_iterator *it = iteratorAt(list, pos);
      int tag = nextTag++;
      int equal = m.find(key);
      it = it_changeValue_FA(it, make(key, tag));
      if (m.unique && equal >= 0 && equal != pos) {
        ASSERT_EQ(it, nullptr);
        m.v.erase(m.v.begin() + pos);
      } else {
        ASSERT_NE(it, nullptr);
        ASSERT_EQ(tagOf(it_value_NC(it)), tag);
        m.v[pos] = E{key, tag, nextSeq++};
      }
      it_free(it);
    } else if (op < 76 && size > 0 && m.indexed) {  // a key changed in place, then re-sorted
      int pos = pick(size);
      if (m.unique && m.find(key) >= 0 && m.v[m.find(key)].tag != m.v[pos].tag)
        continue;
      list_iterator *it = iteratorAt(list, pos);
      static_cast<Item *>(it_value_NC(it))->key = key;
      it_resort(it);
      it_free(it);
      m.v[pos].key = key;
      m.v[pos].seq = nextSeq++;
    } else if (op < 78 && m.indexed) {
      list_resort(list);
      m.renumber();
    } else if (op < 79) {  // index on or off
      m.indexed = !m.indexed;
      list_setCompare(list, compareItems,
                      m.indexed ? COMPARE_INDUCES_ORDER : COMPARE_INDUCES_NO_ORDER);
      m.renumber();
    } else if (op < 83) {  // go on with a duplicate; it keeps the shape of the index
      list_header *copy = list_dup(list);
      int i = 0;
      for (list_node *n = copy->first; n; n = n->next, i++) {
        ASSERT_EQ(keyOf(n->DATA), m.v[i].key);
        m.v[i].tag = tagOf(n->DATA);
      }
      list_free(list);
      list = copy;
    } else if (op < 87) {  // concatenation / union in place
      Model om;
      list_header *other = otherList(rng, m, om, keyRange);
      int a = (int)m.v.size(), b = (int)om.v.size();
      list_header *result = list_concat_FL(list, other);
      Model r;
      r.unique = m.unique;
      if (a == 0) {
        ASSERT_EQ(result, other);
        r = om;
      } else if (b == 0) {
        ASSERT_EQ(result, list);
        r = m;
      } else if (!m.unique) {
        r.v = m.v;
        r.v.insert(r.v.end(), om.v.begin(), om.v.end());
        if (!m.indexed || a >= b) {
          ASSERT_EQ(result, list);
          r.indexed = m.indexed;
          if (r.indexed)
            for (int i = a; i < a + b; i++)
              r.v[i].seq = nextSeq++;
        } else {
          ASSERT_EQ(result, other);
          r.indexed = om.indexed;
          if (r.indexed)
            for (int i = a - 1; i >= 0; i--)
              r.v[i].seq = nextSeq++;
        }
      } else if (a >= b) {
        ASSERT_EQ(result, list);
        r = m;
        for (const E &e : om.v)
          if (r.find(e.key) < 0)
            r.v.push_back(E{e.key, e.tag, nextSeq++});
      } else {
        ASSERT_EQ(result, other);
        r = om;
        for (int i = a - 1; i >= 0; i--)
          if (r.find(m.v[i].key) < 0)
            r.v.insert(r.v.begin(), E{m.v[i].key, m.v[i].tag, nextSeq++});
      }
      list = result;
      m = r;
    } else if (op < 90 && m.unique) {  // intersection in place
      Model om;
      list_header *other = otherList(rng, m, om, keyRange);
      int a = (int)m.v.size(), b = (int)om.v.size();
      list_header *result = set_intersection_FS(list, other);
      Model r;
      if (a == 0) {
        ASSERT_EQ(result, list);
        r = m;
      } else if (b == 0) {
        ASSERT_EQ(result, other);
        r = om;
      } else {
        const Model &kept = a < b ? m : om;
        const Model &against = a < b ? om : m;
        ASSERT_EQ(result, a < b ? list : other);
        r = kept;
        r.v.clear();
        for (const E &e : kept.v)
          if (against.find(e.key) >= 0)
            r.v.push_back(e);
      }
      list = result;
      m = r;
    } else if (op < 93 && m.unique) {  // difference in place
      Model om;
      list_header *other = otherList(rng, m, om, keyRange);
      ASSERT_EQ(set_negation_FS(list, other), list);
      std::vector<E> rest;
      for (const E &e : m.v)
        if (om.find(e.key) < 0)
          rest.push_back(e);
      m.v = rest;
    } else if (op < 95 && !m.unique) {  // a copy becomes a set; the list stays a list
      list_header *copy = list_dup(list);
      std::vector<int> copyTags;  // the copy of position i
      for (list_node *n = copy->first; n; n = n->next)
        copyTags.push_back(tagOf(n->DATA));
      list_uniqueFA(copy);
      std::vector<int> expected;
      for (int i = 0; i < size; i++)
        if (m.find(m.v[i].key) == i)  // first in sort order, or in list order without index
          expected.push_back(copyTags[i]);
      std::vector<int> got;
      for (list_node *n = copy->first; n; n = n->next)
        got.push_back(tagOf(n->DATA));
      ASSERT_EQ(got, expected);
      ASSERT_EQ(copy->modus, LIST_UNIQUE);
      if (m.indexed)
        list_check(copy);
      list_free(copy);
    } else if (op < 97) {  // plain forms leave the list alone
      Item mine{key, -5};
      list_header *longer = list_append(list, &mine);
      ASSERT_EQ(list_length(longer),
                (int)m.v.size() + ((!m.unique || m.find(key) < 0) ? 1 : 0));
      if (m.indexed)
        list_check(longer);
      list_free(longer);
    }
    verify(list, m);
    if (HasFatalFailure())
      break;
    ASSERT_EQ(live, list_length(list));
  }
  list_free(list);
  EXPECT_EQ(live, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ListRandom,
                         ::testing::Values(Config{"IndexedList", false, true},
                                           Config{"PlainList", false, false},
                                           Config{"IndexedSet", true, true},
                                           Config{"PlainSet", true, false}),
                         [](const ::testing::TestParamInfo<Config> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
