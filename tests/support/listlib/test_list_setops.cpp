// Whole-list operations and set algebra: results, which argument survives, and who frees what.
#include <gtest/gtest.h>

#include <cstdlib>

#include "listlib.h"
#include "listlib_test_items.h"

using namespace items;
using Keys = std::vector<int>;
using Calls = std::vector<std::string>;

namespace {

// Keys of the elements freeOther released, in release order; SetUp and the in-place union loop
// clear it so each check sees only its own releases.
std::vector<int> otherFreed;

// A second free function, to tell which list freed an element.
void freeOther(void* element)
{
    otherFreed.push_back(keyOf(element));
    freeItem(element);
}

// SetUp calls reset() and clears otherFreed; TearDown expects live back at 0, so every test must
// free each list it builds, copies and results included.
class ListSetOps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        reset();
        otherFreed.clear();
    }
    void TearDown() override { EXPECT_EQ(live, 0); }
};

// Builds a LIST_UNIQUE list with the given compare state and keys; the tag marks which argument an
// element came from in the union and intersection checks.
list_header* set(unsigned state, const Keys& keys, int tag = 0)
{
    return makeList(LIST_UNIQUE, state, keys, tag);
}

// The set tests run once per compare state, since several operations take a different path when an
// order-inducing compare is set.
const unsigned kStates[] = {COMPARE_INDUCES_NO_ORDER, COMPARE_INDUCES_ORDER};

TEST_F(ListSetOps, DupCopiesElementsAndIndexShape)
{
    list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {4, 2, 6, 2, 1, 7});
    registerAllRecorders(list);
    // Gives the original an iterator, so the null iterators field on the copy shows iterators are
    // not carried over.
    list_first(list);
    // Counters are zeroed after building, so only list_dup's work is counted: one copy per
    // element, duplicates included, and no comparisons, while the root's key matches the
    // original's.
    compares = copies = 0;
    list_header* copy = list_dup(list);
    EXPECT_EQ(compares, 0);
    EXPECT_EQ(copies, 6);
    EXPECT_EQ(keys(copy), keys(list));
    // Each copied element shows tag 100, where makeList built the originals with the default tag.
    EXPECT_EQ(tags(copy), (Keys{100, 100, 100, 100, 100, 100}));
    EXPECT_EQ(keyOf(copy->root->DATA), keyOf(list->root->DATA));
    EXPECT_EQ(copy->iterators, nullptr);
    EXPECT_EQ(copy->exceptionFunctions, nullptr);
    list_check(copy);
    EXPECT_EQ(keysBySort(copy), (Keys{1, 2, 2, 4, 6, 7}));
    // The original is freed first; appending to the copy and checking its index then shows the
    // copy shares no nodes with it.
    list_free(list);
    list_append_FA(copy, make(3)); // the copy lives on its own
    list_check(copy);
    list_free(copy);
}

TEST_F(ListSetOps, ConcatCopiesIntoTheLongerOne)
{
    list_header* a = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {1, 2});
    list_header* b = makeList(LIST_NORMAL, COMPARE_INDUCES_NO_ORDER, {3, 4, 5});
    list_setFree(b, freeOther);
    // list_concat builds a new list from copies; its header settings come from the longer
    // argument, b, and both arguments stay unchanged.
    list_header* both = list_concat(a, b);
    EXPECT_EQ(keys(both), (Keys{1, 2, 3, 4, 5}));
    EXPECT_EQ(both->free, freeOther); // the functions of the longer list
    EXPECT_EQ(both->compareState, COMPARE_INDUCES_NO_ORDER);
    EXPECT_EQ(keys(a), (Keys{1, 2}));
    EXPECT_EQ(keys(b), (Keys{3, 4, 5}));
    // Element order follows argument order whatever the lengths: b's three, then a's two.
    list_header* again = list_concat(b, a);
    EXPECT_EQ(keys(again), (Keys{3, 4, 5, 1, 2}));
    list_header* none = list_deleteAllElements(a);
    list_header* fromEmpty = list_concat(none, a);
    EXPECT_EQ(keys(fromEmpty), (Keys{1, 2}));
    for (list_header* l : {a, b, both, again, none, fromEmpty})
        list_free(l);
}

// Of equal elements of two sets, the longer set's stays, in its place.
TEST_F(ListSetOps, UnionKeepsTheLongerSetsElement)
{
    for (unsigned state : kStates) {
        SCOPED_TRACE(state);
        list_header* a = set(state, {1, 2}, 1);
        list_header* b = set(state, {2, 3, 4}, 2);
        list_header* u = set_union(a, b);
        EXPECT_EQ(keys(u), (Keys{1, 2, 3, 4}));
        // Copies read 100 above their source's tag: key 1 comes from a (101), while 2, present in
        // both, comes from b, which has three elements to a's two.
        EXPECT_EQ(tags(u), (Keys{101, 102, 102, 102}));
        list_free(a);
        list_free(b);
        list_free(u);
    }
}

TEST_F(ListSetOps, UnionInPlaceKeepsTheLongerAndFreesTheOther)
{
    for (unsigned state : kStates) {
        SCOPED_TRACE(state);
        otherFreed.clear();
        excCalls.clear();
        list_header* a = set(state, {1, 2, 3}, 1);
        list_header* b = set(state, {3, 4}, 2);
        list_setFree(b, freeOther);
        registerAllRecorders(a);
        list_first(b); // goes with b's header
        // a has three elements to b's two, so a is returned and takes over b's 4 without copying
        // (tag 2 stays); b's equal element 3 goes to b's free function and a's recorder logs one
        // call.
        list_header* u = set_union_FS(a, b);
        EXPECT_EQ(u, a);
        EXPECT_EQ(keys(u), (Keys{1, 2, 3, 4}));
        EXPECT_EQ(tags(u), (Keys{1, 1, 1, 2}));
        EXPECT_EQ(excCalls, (Calls{"1:3"}));
        EXPECT_EQ(otherFreed, (Keys{3}));
        if (state == COMPARE_INDUCES_ORDER)
            list_check(u);
        list_free(u);

        otherFreed.clear();
        a = set(state, {1}, 1);
        list_setFree(a, freeOther);
        b = set(state, {1, 2}, 2);
        // Now a is the shorter (one element to two), so b is returned and a's equal element 1 goes
        // to a's free function.
        u = set_union_FS(a, b);
        EXPECT_EQ(u, b);
        EXPECT_EQ(keys(u), (Keys{1, 2}));
        EXPECT_EQ(tags(u), (Keys{2, 2}));
        EXPECT_EQ(otherFreed, (Keys{1}));
        list_free(u);
    }
}

TEST_F(ListSetOps, ConcatInPlaceMovesNodes)
{
    // the shorter indexed list's nodes join the longer one's index; a's elements come first
    list_header* a = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {5, 1});
    list_header* b = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {4, 1, 9});
    copies = 0;
    // b has three elements to a's two, so b is returned; nothing is copied, the nodes move, and
    // keysBySort shows a's elements joined b's index.
    list_header* r = list_concat_FL(a, b);
    EXPECT_EQ(r, b);
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(keys(r), (Keys{5, 1, 4, 1, 9}));
    EXPECT_EQ(keysBySort(r), (Keys{1, 1, 4, 5, 9}));
    list_check(r);

    // a set and a list make a list; an empty first argument just goes
    list_header* s = set(COMPARE_INDUCES_ORDER, {1, 2});
    // s has two elements to r's five, so r is returned, stays LIST_NORMAL and now holds seven.
    r = list_concat_FL(s, r);
    EXPECT_EQ(r->modus, LIST_NORMAL);
    EXPECT_EQ(list_length(r), 7);
    list_check(r);
    list_header* empty = list_create(LIST_NORMAL);
    // An empty first argument, even one with an exception function and an open iterator, is
    // consumed and r comes back.
    list_registerExcFct(empty, 1, nullptr);
    list_first(empty);
    EXPECT_EQ(list_concat_FL(empty, r), r);
    EXPECT_EQ(list_concat_FL(r, list_create(LIST_UNIQUE)), r);
    list_free(r);
}

TEST_F(ListSetOps, IntersectionKeepsTheSmallerSet)
{
    for (unsigned state : kStates) {
        SCOPED_TRACE(state);
        excCalls.clear();
        list_header* big = set(state, {1, 2, 3, 4, 5}, 1);
        list_header* small = set(state, {4, 9, 2}, 2);
        registerAllRecorders(small);
        // Copies the elements of the smaller set found in the larger, in the smaller set's order
        // with its tag plus 100; neither argument changes, so no exception call is logged.
        list_header* copy = set_intersection(big, small);
        EXPECT_EQ(keys(copy), (Keys{4, 2}));
        EXPECT_EQ(tags(copy), (Keys{102, 102}));
        EXPECT_TRUE(excCalls.empty());

        // The in-place form returns the smaller set with 9 removed and consumes big, which is not
        // freed again.
        list_header* r = set_intersection_FS(big, small);
        EXPECT_EQ(r, small);
        EXPECT_EQ(keys(r), (Keys{4, 2}));
        // with an index on both sides the deletion is direct; otherwise through an iterator
        EXPECT_EQ(excCalls, state == COMPARE_INDUCES_ORDER ? Calls{} : Calls{"5:9"});
        list_free(r);

        list_header *a = set(state, {1, 2}), *b = set(state, {2, 3});
        EXPECT_EQ(set_intersection_FS(a, b), b); // equal sizes: the second
        EXPECT_EQ(keys(b), (Keys{2}));
        list_free(b);
        list_free(copy);

        a = set(state, {});
        b = set(state, {1});
        // With sizes 0 and 1 the empty set is returned and b is consumed.
        EXPECT_EQ(set_intersection_FS(a, b), a);
        list_free(a);
    }
}

TEST_F(ListSetOps, Difference)
{
    for (unsigned state : kStates) {
        SCOPED_TRACE(state);
        excCalls.clear();
        list_header* a = set(state, {1, 2, 3});
        list_header* b = set(state, {2, 4});
        // Both leave a and b unchanged and, for these inputs, yield a's elements that are not in
        // b.
        list_header* minus = set_minus(a, b);
        list_header* negation = set_negation(a, b);
        EXPECT_EQ(keys(minus), (Keys{1, 3}));
        EXPECT_EQ(keys(negation), (Keys{1, 3}));
        EXPECT_EQ(keys(a), (Keys{1, 2, 3}));
        EXPECT_EQ(keys(b), (Keys{2, 4}));
        registerAllRecorders(a);
        EXPECT_EQ(set_minus_FS(a, b), a); // b is consumed
        EXPECT_EQ(keys(a), (Keys{1, 3}));
        EXPECT_EQ(excCalls, (Calls{"5:2"}));
        for (list_header* l : {a, minus, negation})
            list_free(l);
    }
}

TEST_F(ListSetOps, SubsetAndEquality)
{
    list_header* empty = set(COMPARE_INDUCES_ORDER, {});
    list_header* a = set(COMPARE_INDUCES_ORDER, {1, 2});
    list_header* one = set(COMPARE_INDUCES_NO_ORDER, {1});
    list_header* ba = set(COMPARE_INDUCES_NO_ORDER, {2, 1});
    // set_isSubset(x, y) returns 1 when every element of x is in y; here the empty set counts as a
    // subset of one.
    EXPECT_EQ(set_isSubset(empty, one), 1);
    compares = 0;
    // a is longer than one, so the answer comes from the lengths alone, with no comparison.
    EXPECT_EQ(set_isSubset(a, one), 0);
    EXPECT_EQ(compares, 0);
    EXPECT_EQ(set_isSubset(one, a), 1);
    EXPECT_EQ(set_isSubset(a, ba), 1);

    EXPECT_EQ(set_isEqual(a, ba), 1);
    list_header* copy = set_dup(a);
    EXPECT_EQ(set_isEqual(a, copy), 1);
    list_header* la = makeList(LIST_NORMAL, COMPARE_INDUCES_NO_ORDER, {1, 2});
    list_header* lb = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {2, 1});
    list_header* lc = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {1, 2});
    EXPECT_EQ(list_isEqual(la, lb), 0); // the order counts in a list
    EXPECT_EQ(list_isEqual(la, lc), 1);
    EXPECT_EQ(list_isEqual(la, a), 0); // a list is no set
    list_setCompare(lc, compareMod10, COMPARE_INDUCES_ORDER);
    EXPECT_EQ(list_isEqual(la, lc), 1); // both functions agree
    list_append_FA(la, make(3));
    list_append_FA(lc, make(13));
    EXPECT_EQ(list_isEqual(la, lc), 0); // 3 and 13 differ for la's function
    list_header* empty2 = set(COMPARE_INDUCES_ORDER, {});
    EXPECT_EQ(list_isEqual(empty, empty2), 1);
    for (list_header* l : {empty, empty2, a, copy, one, ba, la, lb, lc})
        list_free(l);
}

TEST_F(ListSetOps, UniqueTurnsAListIntoASet)
{
    list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {3, 1, 3, 2, 1});
    registerAllRecorders(list);
    // list_uniqueFA keeps one element per key in first-occurrence order, returns the same list and
    // switches it to LIST_UNIQUE.
    EXPECT_EQ(list_uniqueFA(list), list);
    EXPECT_EQ(list->modus, LIST_UNIQUE);
    EXPECT_EQ(keys(list), (Keys{3, 1, 2}));
    // Each dropped duplicate logs two calls; with an order-inducing compare they come by key, 1
    // before 3.
    EXPECT_EQ(excCalls, (Calls{"1:1", "5:1", "1:3", "5:3"})); // sort order
    list_check(list);
    list_free(list);

    excCalls.clear();
    list = makeList(LIST_NORMAL, COMPARE_INDUCES_NO_ORDER, {3, 1, 3, 2, 1});
    registerAllRecorders(list);
    list_uniqueFA(list);
    EXPECT_EQ(keys(list), (Keys{3, 1, 2}));
    EXPECT_EQ(excCalls, (Calls{"1:3", "5:3", "1:1", "5:1"})); // list order
    list_free(list);

    list = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {});
    list_uniqueFA(list);
    EXPECT_EQ(list->modus, LIST_UNIQUE);
    list_free(list);
}

TEST_F(ListSetOps, ResortRebuildsTheIndexKeepingEquals)
{
    list_header* set1 = set(COMPARE_INDUCES_ORDER, {1, 2, 3});
    for (list_node* n = set1->first; n; n = n->next)
        static_cast<Item*>(n->DATA)->key = 5 - keyOf(n->DATA) % 2; // 4, 5, 4
    // The keys were changed behind the index; set_resort rebuilds it, and keysBySort shows the new
    // order with both 4s kept.
    set_resort(set1);
    EXPECT_EQ(keys(set1), (Keys{4, 5, 4})); // nothing is deleted
    EXPECT_EQ(keysBySort(set1), (Keys{4, 4, 5}));
    list_free(set1);
}

TEST_F(ListSetOps, ToString)
{
    list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_NO_ORDER, {});
    // An empty list gives an empty string; each result is heap memory the caller frees with
    // std::free.
    char* text = list_toString(list, itemText, ", ");
    EXPECT_STREQ(text, "");
    std::free(text);
    for (int k : {1, 22, 333})
        list_append_FA(list, make(k));
    text = set_toString(list, itemText, ", ");
    EXPECT_STREQ(text, "1, 22, 333");
    std::free(text);
    text = list_toString(list, itemText, nullptr);
    EXPECT_STREQ(text, "122333");
    std::free(text);
    for (int k = 0; k < 2000; k++)
        list_append_FA(list, make(k % 10));
    text = list_toString(list, itemText, "-");
    // Worked length: 6 characters from 1, 22 and 333, plus 2000 single digits, plus 2002
    // separators between 2003 elements, gives 4008.
    EXPECT_EQ(std::string(text).size(), 4008u);
    std::free(text);
    list_free(list);
}

} // namespace
