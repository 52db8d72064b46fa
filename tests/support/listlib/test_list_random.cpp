// Long random sequences of operations on lists and sets, checked against a plain model after
// every step: list order both ways, the sort order of the index both ways (equal elements in the
// order they were indexed), lookups, the index's own consistency checks and element ownership.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "listlib.h"
#include "listlib_test_items.h"

using namespace items;

namespace {

// Running tag counter shared by make calls and copyFresh. The model predicts a copy's tag by
// reading nextTag just before the call that copies.
int nextTag = 0;

// Copies get a fresh tag so that every element stays identifiable.
void* copyFresh(void* element)
{
    // Counts the copy for the item helpers, then builds a new element with the same key and the
    // next tag, so the copy can be told apart from its source.
    copies++;
    return make(keyOf(element), nextTag++);
}

// The model's view of one element: key, tag and indexing sequence.
struct E
{
    int key;
    int tag;
    long seq; // when the element entered the index; equals sort in this order
};

// Global sequence; each model element that enters the index gets the next value.
long nextSeq = 0;

struct Model
{
    std::vector<E> v;
    bool unique = false;
    bool indexed = false;

    // Without an index, returns the first equal key in list order. With an index, returns the
    // equal key with the smallest seq, which is the first of its chain in sort order. This is the
    // element list_find is expected to return. Returns -1 if there is none.
    int find(int key) const
    {
        int best = -1;
        for (int i = 0; i < (int)v.size(); i++)
            if (v[i].key == key && (best < 0 || (indexed && v[i].seq < v[best].seq)))
                best = i;
        return best;
    }
    // After a full re-sort or after switching the index on, equal elements are indexed in list
    // order. Renumbering in vector order reproduces that.
    void renumber()
    {
        for (E& e : v)
            e.seq = nextSeq++;
    }
};

// Every list in the walk owns its elements through freeItem and copies through copyFresh. An index
// exists only when indexed selects COMPARE_INDUCES_ORDER.
list_header* newList(bool unique, bool indexed)
{
    list_header* list = list_create(unique ? LIST_UNIQUE : LIST_NORMAL);
    list_setCompare(list, compareItems, indexed ? COMPARE_INDUCES_ORDER : COMPARE_INDUCES_NO_ORDER);
    list_setFree(list, freeItem);
    list_setCopy(list, copyFresh);
    return list;
}

// No bounds check; callers pass positions below the list length.
list_node* nodeAt(list_header* list, int pos)
{
    list_node* n = list->first;
    while (pos-- > 0)
        n = n->next;
    return n;
}

// An iterator on position pos, reached through the public moves from the nearer end.
list_iterator* iteratorAt(list_header* list, int pos)
{
    // Example: with 5 elements, pos 3 is not below 5/2 = 2, so it starts at the last element and
    // steps back once. Every step goes through an _FI move, so only the returned iterator remains
    // in the chain.
    int count = list_length(list);
    if (pos < count / 2) {
        list_iterator* it = list_first(list);
        for (int i = 0; i < pos; i++)
            it = it_next_FI(it);
        return it;
    }
    list_iterator* it = list_last(list);
    for (int i = count - 1; i > pos; i--)
        it = it_prev_FI(it);
    return it;
}

// Compares the list with the model in list order both ways, then modus and sortedness. For indexed
// lists it also checks consistency, balance and sort order both ways. ASSERTs only leave this
// function, so the caller must check HasFatalFailure.
void verify(list_header* list, const Model& m)
{
    ASSERT_EQ(list_length(list), (int)m.v.size());
    // Each operation must free every iterator it made; one left behind is caught here.
    ASSERT_EQ(list->iterators, nullptr) << "an iterator was left in the chain";
    int i = 0;
    for (list_node* n = list->first; n; n = n->next, i++) {
        ASSERT_EQ(keyOf(n->DATA), m.v[i].key) << "position " << i;
        ASSERT_EQ(tagOf(n->DATA), m.v[i].tag) << "position " << i;
        ASSERT_EQ(n->prev ? n->prev->next : list->first, n);
    }
    ASSERT_EQ(i, (int)m.v.size());
    i = (int)m.v.size() - 1;
    for (list_node* n = list->last; n; n = n->prev, i--)
        ASSERT_EQ(tagOf(n->DATA), m.v[i].tag);
    ASSERT_EQ(i, -1);
    ASSERT_EQ(list->modus, m.unique ? LIST_UNIQUE : LIST_NORMAL);
    ASSERT_EQ(list_isSorted(list), m.indexed ? 1 : 0);
    if (!m.indexed)
        return;
    list_check(list); // order, links and stored heights; the balance is checked here
    for (list_node* n = list->first; n; n = n->next) {
        if (n->equalfather == n) {
            ASSERT_LE(std::abs(n->rightLength - n->leftLength), 1);
        }
    }
    // Expected sort order is by key, with equal keys ordered by seq. This is the order equal
    // elements were indexed in.
    std::vector<E> sorted = m.v;
    std::stable_sort(sorted.begin(), sorted.end(), [](const E& a, const E& b) {
        return a.key != b.key ? a.key < b.key : a.seq < b.seq;
    });
    if (sorted.empty()) {
        ASSERT_EQ(list->root, nullptr);
        return;
    }
    i = 0;
    for (list_node* n = AVL_firstBySort(list); n; n = AVL_nextBySort(n), i++)
        ASSERT_EQ(tagOf(n->DATA), sorted[i].tag) << "sort position " << i;
    ASSERT_EQ(i, (int)sorted.size());
    i = (int)sorted.size() - 1;
    for (list_node* n = AVL_lastBySort(list); n; n = AVL_prevBySort(n), i--)
        ASSERT_EQ(tagOf(n->DATA), sorted[i].tag) << "sort position " << i;
    ASSERT_EQ(i, -1);
}

// A second list of the same modus for the whole-list operations.
list_header* otherList(std::mt19937& rng, const Model& like, Model& om, int keyRange)
{
    // Builds another list of the same modus, with zero to five elements and a randomly chosen
    // index. Keys a set already holds are skipped in both the list and its model.
    om.unique = like.unique;
    om.indexed = rng() % 2;
    list_header* other = newList(om.unique, om.indexed);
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

struct Config
{
    const char* name;
    bool unique;
    bool indexed;
};

// Lets gtest print a Config as its name.
void PrintTo(const Config& cfg, std::ostream* os)
{
    *os << cfg.name;
}

// One run: the list under test, its model, and the draws of the current step.
struct Walk
{
    // The list under test is replaced when an operation returns a different list, such as a
    // concatenation result or a duplicate.
    list_header* list = nullptr;
    Model m;
    std::mt19937 rng;
    int keyRange = 60;
    int op = 0;  // the draw that chose the operation
    int key = 0; // the key the operation works with

    // n must be positive. The conditions in the operations table keep pick(size) away from an
    // empty list.
    int pick(int n) { return (int)(rng() % (unsigned)n); }
    int size() const { return (int)m.v.size(); }
};

// Adds an element with tag at the front or the back, as the list does: a set refuses a key it
// holds.
void addToModel(Walk& r, int key, int tag, bool front)
{
    // For a set that already holds the key, the model stays unchanged; the list must have refused
    // and freed the element.
    if (!r.m.unique || r.m.find(key) < 0) {
        E e{key, tag, nextSeq++};
        if (front)
            r.m.v.insert(r.m.v.begin(), e);
        else
            r.m.v.push_back(e);
    }
}

// An odd draw prepends and an even draw appends.
void appendAdopting(Walk& r)
{
    bool front = r.op % 2;
    int tag = nextTag++;
    if (front)
        list_prepend_FA(r.list, make(r.key, tag));
    else
        list_append_FA(r.list, make(r.key, tag));
    addToModel(r, r.key, tag, front);
}

// The caller keeps its element; the list stores a copy.
void appendCopy(Walk& r)
{
    // The tag -5 never appears in the list. The stored copy comes from copyFresh, which takes
    // nextTag, so the model reads nextTag without advancing it.
    Item mine{r.key, -5};
    bool front = r.op % 2;
    int tag = nextTag;
    if (front)
        list_prepend_FL(r.list, &mine);
    else
        list_append_FL(r.list, &mine);
    addToModel(r, r.key, tag, front);
}

// Whether or not a set drops the new element, the returned iterator must stand on the node that
// followed pos before the insertion, or be null at the end.
void insertBehindIterator(Walk& r)
{
    int size = r.size();
    int pos = r.pick(size);
    list_iterator* it = iteratorAt(r.list, pos);
    int tag = nextTag++;
    list_node* following = pos + 1 < size ? nodeAt(r.list, pos + 1) : nullptr;
    it = it_insertElem_FA(it, make(r.key, tag));
    if (!r.m.unique || r.m.find(r.key) < 0)
        r.m.v.insert(r.m.v.begin() + pos + 1, E{r.key, tag, nextSeq++});
    ASSERT_EQ(it ? it->node : nullptr, following);
    it_free(it);
}

// The returned iterator must stand on the former next node, or be null after the last one.
void deleteThroughIterator(Walk& r)
{
    int size = r.size();
    int pos = r.pick(size);
    list_iterator* it = iteratorAt(r.list, pos);
    list_node* following = pos + 1 < size ? nodeAt(r.list, pos + 1) : nullptr;
    it = it_delete_FI(it);
    r.m.v.erase(r.m.v.begin() + pos);
    ASSERT_EQ(it ? it->node : nullptr, following);
    it_free(it);
}

// A set is emptied of the key through set_deleteElem_FS, which returns nothing to check. In a
// list, list_find must pick the very element model.find predicts before it is deleted.
void deleteByValue(Walk& r)
{
    Item probe{r.key, -1};
    int hit = r.m.find(r.key);
    if (r.m.unique) {
        set_deleteElem_FS(r.list, &probe);
    } else {
        list_iterator* it = list_find(r.list, &probe);
        ASSERT_EQ(it != nullptr, hit >= 0);
        if (it) {
            ASSERT_EQ(tagOf(it_value_NC(it)), r.m.v[hit].tag);
            it_free(it_delete_FI(it));
        }
    }
    if (hit >= 0)
        r.m.v.erase(r.m.v.begin() + hit);
}

// Checks membership, list_find, and a forward and a backward search from a random position. The
// expected hits are the nearest equal keys strictly after and strictly before pos in list order.
void lookups(Walk& r)
{
    const Model& m = r.m;
    int size = r.size();
    int key = r.key;
    Item probe{key, -1};
    int hit = m.find(key);
    ASSERT_EQ(list_isElem(r.list, &probe), hit >= 0 ? 1 : 0);
    list_iterator* it = list_find(r.list, &probe);
    ASSERT_EQ(it != nullptr, hit >= 0);
    if (it) {
        ASSERT_EQ(tagOf(it_value_NC(it)), m.v[hit].tag);
    }
    it_free(it);
    if (size > 0) {
        int pos = r.pick(size);
        list_iterator* from = iteratorAt(r.list, pos);
        list_iterator* fwd = it_find(from, &probe);
        list_iterator* back = it_findBackward(from, &probe);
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
}

// In a set, a key already held at another position makes the element at pos merge into it. That
// position disappears and null comes back. Otherwise the new element replaces it and gets a new
// seq, because it re-enters the index.
void changeValue(Walk& r)
{
    int pos = r.pick(r.size());
    list_iterator* it = iteratorAt(r.list, pos);
    int tag = nextTag++;
    int equal = r.m.find(r.key);
    it = it_changeValue_FA(it, make(r.key, tag));
    if (r.m.unique && equal >= 0 && equal != pos) {
        ASSERT_EQ(it, nullptr);
        r.m.v.erase(r.m.v.begin() + pos);
    } else {
        ASSERT_NE(it, nullptr);
        ASSERT_EQ(tagOf(it_value_NC(it)), tag);
        r.m.v[pos] = E{r.key, tag, nextSeq++};
    }
    it_free(it);
}

// A key changed in place behind the list's back, then re-sorted.
void changeKeyInPlace(Walk& r)
{
    // Runs only on non-empty indexed lists. For a set, it skips a key held by a different element,
    // because that would create two equal keys.
    Model& m = r.m;
    int pos = r.pick(r.size());
    if (m.unique && m.find(r.key) >= 0 && m.v[m.find(r.key)].tag != m.v[pos].tag)
        return;
    list_iterator* it = iteratorAt(r.list, pos);
    static_cast<Item*>(it_value_NC(it))->key = r.key;
    it_resort(it);
    it_free(it);
    m.v[pos].key = r.key;
    m.v[pos].seq = nextSeq++;
}

void resortAll(Walk& r)
{
    // After list_resort, sort order among equal keys follows list order, hence the renumbering.
    list_resort(r.list);
    r.m.renumber();
}

void toggleIndex(Walk& r)
{
    // Switching the index off or on rebuilds nothing the model must track except the seq order,
    // which becomes list order.
    r.m.indexed = !r.m.indexed;
    list_setCompare(r.list, compareItems,
                    r.m.indexed ? COMPARE_INDUCES_ORDER : COMPARE_INDUCES_NO_ORDER);
    r.m.renumber();
}

// Goes on with a duplicate; it keeps the shape of the index.
void continueWithDuplicate(Walk& r)
{
    // The duplicate's elements are copies with fresh tags, so the model takes tags by position.
    // Seq stays unchanged because the duplicate keeps the index shape.
    list_header* copy = list_dup(r.list);
    int i = 0;
    for (list_node* n = copy->first; n; n = n->next, i++) {
        ASSERT_EQ(keyOf(n->DATA), r.m.v[i].key);
        r.m.v[i].tag = tagOf(n->DATA);
    }
    list_free(r.list);
    r.list = copy;
}

// Concatenation of lists, union of sets, in place.
void concatenate(Walk& r)
{
    // If either side is empty, the result is the other list. Otherwise a list keeps r.list, unless
    // it is indexed and smaller; that case and a set both keep the larger side. Example: a = 2 and
    // b = 3, both indexed lists: the result is other, and r.list's elements are added front-first
    // from its last one, so positions 1 then 0 get the new seqs.
    const Model& m = r.m;
    Model om;
    list_header* other = otherList(r.rng, m, om, r.keyRange);
    int a = (int)m.v.size(), b = (int)om.v.size();
    // The side that is not returned is consumed by the call. The live count check after the step
    // catches any element that is lost or not freed.
    list_header* result = list_concat_FL(r.list, other);
    Model n;
    n.unique = m.unique;
    if (a == 0) {
        ASSERT_EQ(result, other);
        n = om;
    } else if (b == 0) {
        ASSERT_EQ(result, r.list);
        n = m;
    } else if (!m.unique) {
        n.v = m.v;
        n.v.insert(n.v.end(), om.v.begin(), om.v.end());
        // An unindexed r.list is kept even when it is shorter. other's elements are then indexed
        // after its own, in order.
        if (!m.indexed || a >= b) {
            ASSERT_EQ(result, r.list);
            n.indexed = m.indexed;
            if (n.indexed)
                for (int i = a; i < a + b; i++)
                    n.v[i].seq = nextSeq++;
        } else {
            ASSERT_EQ(result, other);
            n.indexed = om.indexed;
            if (n.indexed)
                for (int i = a - 1; i >= 0; i--)
                    n.v[i].seq = nextSeq++;
        }
    } else if (a >= b) {
        // Union into the larger or equal r.list: keys of other that are missing are appended in
        // other's order.
        ASSERT_EQ(result, r.list);
        n = m;
        for (const E& e : om.v)
            if (n.find(e.key) < 0)
                n.v.push_back(E{e.key, e.tag, nextSeq++});
    } else {
        // Union into the larger other: r.list's missing keys are prepended from last to first, so
        // they keep their order at the front.
        ASSERT_EQ(result, other);
        n = om;
        for (int i = a - 1; i >= 0; i--)
            if (n.find(m.v[i].key) < 0)
                n.v.insert(n.v.begin(), E{m.v[i].key, m.v[i].tag, nextSeq++});
    }
    r.list = result;
    r.m = n;
}

// With both sides non-empty, the smaller side is kept and filtered against the larger. An empty
// side is itself the result.
void intersect(Walk& r)
{
    const Model& m = r.m;
    Model om;
    list_header* other = otherList(r.rng, m, om, r.keyRange);
    int a = (int)m.v.size(), b = (int)om.v.size();
    list_header* result = set_intersection_FS(r.list, other);
    Model n;
    if (a == 0) {
        ASSERT_EQ(result, r.list);
        n = m;
    } else if (b == 0) {
        ASSERT_EQ(result, other);
        n = om;
    } else {
        const Model& kept = a < b ? m : om;
        const Model& against = a < b ? om : m;
        ASSERT_EQ(result, a < b ? r.list : other);
        n = kept;
        n.v.clear();
        for (const E& e : kept.v)
            if (against.find(e.key) >= 0)
                n.v.push_back(e);
    }
    r.list = result;
    r.m = n;
}

// The difference always stays in r.list, keeping its order and seqs, minus every key that other
// holds.
void subtract(Walk& r)
{
    Model om;
    list_header* other = otherList(r.rng, r.m, om, r.keyRange);
    ASSERT_EQ(set_negation_FS(r.list, other), r.list);
    std::vector<E> rest;
    for (const E& e : r.m.v)
        if (om.find(e.key) < 0)
            rest.push_back(e);
    r.m.v = rest;
}

// A copy becomes a set; the list stays a list.
void copyBecomesSet(Walk& r)
{
    // model.find gives the first equal key in sort order when indexed, and in list order
    // otherwise. A position survives list_uniqueFA exactly when it is that first one.
    const Model& m = r.m;
    list_header* copy = list_dup(r.list);
    std::vector<int> copyTags; // the copy of position i
    for (list_node* n = copy->first; n; n = n->next)
        copyTags.push_back(tagOf(n->DATA));
    list_uniqueFA(copy);
    std::vector<int> expected;
    for (int i = 0; i < r.size(); i++)
        if (m.find(m.v[i].key) == i) // first in sort order, or in list order without index
            expected.push_back(copyTags[i]);
    std::vector<int> got;
    for (list_node* n = copy->first; n; n = n->next)
        got.push_back(tagOf(n->DATA));
    ASSERT_EQ(got, expected);
    ASSERT_EQ(copy->modus, LIST_UNIQUE);
    if (m.indexed)
        list_check(copy);
    list_free(copy);
}

// The plain forms leave the list alone.
void plainAppend(Walk& r)
{
    // list_append returns a new list and leaves r.list untouched. The new list is one longer,
    // unless a set already holds the key.
    Item mine{r.key, -5};
    list_header* longer = list_append(r.list, &mine);
    ASSERT_EQ(list_length(longer), r.size() + ((!r.m.unique || r.m.find(r.key) < 0) ? 1 : 0));
    if (r.m.indexed)
        list_check(longer);
    list_free(longer);
}

// Conditions for the operations table; each looks only at the model.
bool always(const Walk&)
{
    return true;
}
bool nonEmpty(const Walk& r)
{
    return r.size() > 0;
}
bool nonEmptyIndexed(const Walk& r)
{
    return r.size() > 0 && r.m.indexed;
}
bool indexed(const Walk& r)
{
    return r.m.indexed;
}
bool isSet(const Walk& r)
{
    return r.m.unique;
}
bool isList(const Walk& r)
{
    return !r.m.unique;
}

// A draw of 0..99 takes the first row whose bound lies above it and whose condition holds; a
// draw above the last bound leaves the step to the checks alone.
struct Operation
{
    // Example: a draw of 30 takes "insert behind an iterator" if the list is non-empty. On an
    // empty list it falls past the delete row, which also needs elements, to "delete by value". A
    // draw of 97, 98 or 99 applies nothing.
    const char* name;
    int below;
    bool (*applies)(const Walk&);
    void (*apply)(Walk&);
};

// The bounds must rise from row to row, since the first matching row wins.
const Operation operations[] = {
    {"append or prepend, adopting", 14, always, appendAdopting},
    {"append or prepend a copy", 20, always, appendCopy},
    {"insert behind an iterator", 32, nonEmpty, insertBehindIterator},
    {"delete through an iterator", 48, nonEmpty, deleteThroughIterator},
    {"delete by value", 56, always, deleteByValue},
    {"lookups", 64, always, lookups},
    {"change the value at an iterator", 72, nonEmpty, changeValue},
    {"change a key in place", 76, nonEmptyIndexed, changeKeyInPlace},
    {"re-sort", 78, indexed, resortAll},
    {"index on or off", 79, always, toggleIndex},
    {"duplicate", 83, always, continueWithDuplicate},
    {"concatenation or union", 87, always, concatenate},
    {"intersection", 90, isSet, intersect},
    {"difference", 93, isSet, subtract},
    {"copy becomes a set", 95, isList, copyBecomesSet},
    {"plain append", 97, always, plainAppend},
};

class ListRandom : public ::testing::TestWithParam<Config>
{
};

TEST_P(ListRandom, MatchesModel)
{
    const Config cfg = GetParam();
    Walk r;
    // The seed depends only on the configuration, so each kind replays the same sequence of
    // operations on every run.
    r.rng.seed(20261214 + cfg.unique * 2 + cfg.indexed);
    reset();
    r.m.unique = cfg.unique;
    r.m.indexed = cfg.indexed;
    r.list = newList(r.m.unique, r.m.indexed);
    // with an exception function 5 every deletion goes through a real iterator
    if (cfg.indexed)
        list_registerExcFct(r.list, 5, [](void* it, void*, int) {
            ASSERT_NE(static_cast<list_iterator*>(it)->node, nullptr);
        });

    // Each step checks the whole list against the model, so the first wrong step stops the walk
    // with its number and operation in the trace.
    for (int step = 0; step < 20000; step++) {
        int size = r.size();
        r.op = r.pick(100);
        // Draws below 32 add elements. Long lists have them turned into draws from 32 to 55:
        // insert behind, delete or delete by value.
        if (size > 100 && r.op < 32) // keep lists of equals from growing without bound
            r.op = 32 + r.pick(24);
        // Small sets turn deletion draws into additions. Otherwise sets would hover near empty,
        // since duplicate keys are refused.
        if (r.m.unique && size < 30 && r.op >= 32 && r.op < 56) // and sets from staying tiny
            r.op = r.pick(32);
        r.key = r.pick(r.keyRange);
        const Operation* taken = nullptr;
        for (const Operation& operation : operations) {
            // Takes the first row whose bound lies above the draw and whose condition holds for
            // the current walk.
            if (r.op < operation.below && operation.applies(r)) {
                taken = &operation;
                break;
            }
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + (taken ? taken->name : "none"));
        if (taken)
            taken->apply(r);
        // A failed ASSERT inside an operation only returns from that helper. Stopping here keeps
        // the walk from running on a list that no longer matches the model.
        if (HasFatalFailure())
            return;
        verify(r.list, r.m);
        if (HasFatalFailure())
            return;
        // Every live element must belong to the list under test. Any other list made during the
        // step must have been freed along with its elements.
        ASSERT_EQ(live, list_length(r.list));
    }
    list_free(r.list);
    // Freeing the list must release every element it still owned.
    EXPECT_EQ(live, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ListRandom,
    ::testing::Values(Config{"IndexedList", false, true}, Config{"PlainList", false, false},
                      Config{"IndexedSet", true, true}, Config{"PlainSet", true, false}),
    [](const ::testing::TestParamInfo<Config>& info) { return std::string(info.param.name); });

} // namespace
