// Iterators: the chain of live iterators, moves, searches and changes in place.
#include <gtest/gtest.h>

#include "listlib.h"
#include "listlib_test_items.h"

using namespace items;
using Keys = std::vector<int>;
using Calls = std::vector<std::string>;

namespace {

// SetUp resets the item helpers' counters. TearDown requires their live count to be back at zero,
// so every test must leave no element behind.
class ListIterator : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { EXPECT_EQ(live, 0); }
};

// An empty list gives no iterator from either first or lastBySort. Iterators appear in the list's
// chain only once elements exist.
TEST_F(ListIterator, ChainOfLiveIterators)
{
    list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {});
    EXPECT_EQ(list_first(list), nullptr);
    EXPECT_EQ(list_lastBySort(list), nullptr);
    EXPECT_EQ(iteratorCount(list), 0);

    list_append_FA(list, make(1));
    list_append_FA(list, make(2));
    list_iterator* a = list_first(list);
    list_iterator* b = it_next(a);
    list_iterator* c = it_dup(b);
    // The chain is headed by the newest iterator. it_dup adds c in front of b and a.
    EXPECT_EQ(list->iterators, c); // the newest leads the chain
    EXPECT_EQ(iteratorCount(list), 3);
    EXPECT_EQ(it_isEqual(b, c), 1);
    EXPECT_EQ(it_isEqual(a, c), 0);
    EXPECT_EQ(it_getList(c), list);
    EXPECT_EQ(it_getSet(a), list);

    it_free(b); // from the middle
    EXPECT_EQ(iteratorCount(list), 2);
    // Stepping past the last element frees the iterator and returns null. The chain drops from two
    // to one.
    EXPECT_EQ(it_next_FI(c), nullptr); // past the end: freed
    EXPECT_EQ(iteratorCount(list), 1);
    EXPECT_EQ(list->iterators, a);
    EXPECT_EQ(it_prev(a), nullptr);
    EXPECT_EQ(it_isFirst(a), 1);
    EXPECT_EQ(it_isLast(a), 0);
    it_free(nullptr);
    // The iterator from list_last is never freed by hand. list_free removes it together with a.
    list_last(list);
    list_free(list); // takes the two left with it
}

TEST_F(ListIterator, ValuesAndCopies)
{
    list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_NO_ORDER, {4});
    list_iterator* it = list_first(list);
    EXPECT_EQ(it_value_NC(it), list->first->DATA);
    void* copy = it_value(it);
    EXPECT_NE(copy, list->first->DATA);
    EXPECT_EQ(keyOf(copy), 4);
    freeItem(copy); // the caller's
    list_free(list);
}

// Tags record list positions 0 to 6. Sort order is by key, and equal keys keep their indexing
// order: 1(t6), 2(t1), 2(t3), 5(t0), 5(t5), 8(t2), 9(t4). The backward walk is the exact reverse.
TEST_F(ListIterator, SortOrderWalksBothWays)
{
    list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {5, 2, 8, 2, 9, 5, 1});
    int tag = 0;
    for (list_node* n = list->first; n; n = n->next)
        static_cast<Item*>(n->DATA)->tag = tag++;
    Keys forward, backward;
    for (list_iterator* it = list_firstBySort(list); it; it = it_nextBySort_FI(it))
        forward.push_back(tagOf(it_value_NC(it)));
    for (list_iterator* it = list_lastBySort(list); it; it = it_prevBySort_FI(it))
        backward.push_back(tagOf(it_value_NC(it)));
    // Both walks end by freeing their last iterator through the _FI moves. Only first and next,
    // made below, remain in the chain.
    EXPECT_EQ(forward, (Keys{6, 1, 3, 0, 5, 2, 4}));
    EXPECT_EQ(backward, (Keys{4, 2, 5, 0, 3, 1, 6}));
    list_iterator* first = list_firstBySort(list);
    EXPECT_EQ(it_isFirstBySort(first), 1);
    list_iterator* next = it_nextBySort(first);
    EXPECT_EQ(it_isFirstBySort(next), 0);
    EXPECT_EQ(tagOf(it_value_NC(next)), 1);
    EXPECT_EQ(it_prevBySort(first), nullptr);
    EXPECT_EQ(iteratorCount(list), 2);
    list_free(list);
}

// it_find starts searching after its own node. Searching from the first 3 for its own value
// therefore finds the 3 at position 2, not itself.
TEST_F(ListIterator, FindSkipsItsOwnElement)
{
    list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {3, 1, 3, 2, 3});
    list_iterator* it = list_first(list); // on the first 3
    list_iterator* found = it_find(it, it_value_NC(it));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->node, list->first->next->next);
    Item one{1, 0}, four{4, 0};
    // From position 2, the backward search for 1 finds position 1, and the forward search finds
    // nothing. Each plain search returns a new iterator, and the one returned here is never freed.
    EXPECT_EQ(it_findBackward(found, &one)->node, list->first->next);
    EXPECT_EQ(it_find(found, &one), nullptr);
    found = it_find_FI(found, found->node->DATA);
    EXPECT_EQ(found->node, list->last);
    EXPECT_EQ(it_find_FI(found, &four), nullptr); // nothing: freed
    it = it_findBackward_FI(it, &one);
    EXPECT_EQ(it, nullptr);
    // it_findBackward_FI from position 0 has nothing before it, so it frees it and returns null.
    EXPECT_EQ(iteratorCount(list), 1); // the one it_findBackward made
    list_free(list);
}

// Each deletion is recorded as slot:key in excCalls, and the freed element's key in freedKeys.
// Deleting the first element moves the iterator to 2. Deleting the last element frees it and
// returns null.
TEST_F(ListIterator, DeleteMovesOnOrFrees)
{
    list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {1, 2, 3});
    registerAllRecorders(list);
    list_iterator* it = list_first(list);
    it = it_delete_FI(it);
    EXPECT_EQ(keyOf(it_value_NC(it)), 2);
    it = it_next_FI(it);
    EXPECT_EQ(it_delete_FI(it), nullptr); // the last one
    EXPECT_EQ(keys(list), (Keys{2}));
    EXPECT_EQ(keyOf(list->last->DATA), 2);
    EXPECT_EQ(list->last->next, nullptr);
    EXPECT_EQ(excCalls, (Calls{"5:1", "5:3"}));
    EXPECT_EQ(freedKeys, (Keys{1, 3}));
    EXPECT_EQ(iteratorCount(list), 0);
    list_check(list);
    list_free(list);
}

// A walk that inserts behind every element never visits what it inserted.
TEST_F(ListIterator, InsertBehindEachElement)
{
    // it_insertElem_FA inserts behind the iterator and returns it moved to the element that
    // followed before the insertion. The walk therefore never sees 11, 21 or 31, and it ends with
    // null after 30.
    for (unsigned state : {COMPARE_INDUCES_NO_ORDER, COMPARE_INDUCES_ORDER}) {
        SCOPED_TRACE(state);
        list_header* list = makeList(LIST_NORMAL, state, {10, 20, 30});
        list_iterator* it = list_first(list);
        while (it)
            it = it_insertElem_FA(it, make(keyOf(it_value_NC(it)) + 1));
        EXPECT_EQ(keys(list), (Keys{10, 11, 20, 21, 30, 31}));
        EXPECT_EQ(keyOf(list->last->DATA), 31);
        EXPECT_EQ(iteratorCount(list), 0);

        it = list_first(list);
        Item mine{15, 0};
        // The plain form copies mine into the list and leaves it where it is. It returns a new
        // iterator on the element after the inserted copy, which is 11.
        list_iterator* made = it_insertElem(it, &mine); // the iterator passed in stays
        EXPECT_EQ(it->node, list->first);
        EXPECT_EQ(keyOf(it_value_NC(made)), 11);
        // The _FI form also inserts right behind 10, so this second copy comes before the first
        // one. It returns the iterator on the element that followed, the first 15.
        it = it_insertElem_FI(it, &mine);
        EXPECT_EQ(keyOf(it_value_NC(it)), 15); // the copy inserted first
        EXPECT_EQ(keys(list), (Keys{10, 15, 15, 11, 20, 21, 30, 31}));
        if (state == COMPARE_INDUCES_ORDER) {
            EXPECT_EQ(keysBySort(list), (Keys{10, 11, 15, 15, 20, 21, 30, 31}));
            list_check(list);
        }
        list_free(list);
    }
}

// The set already holds 3, so the adopted element is freed and only slot 6 is reported. The
// iterator still moves on as if it had been inserted.
TEST_F(ListIterator, InsertIntoSetDropsAnEqualSilently)
{
    list_header* set = makeList(LIST_UNIQUE, COMPARE_INDUCES_ORDER, {1, 2, 3});
    registerAllRecorders(set);
    list_iterator* it = list_first(set);
    it = it_insertElem_FA(it, make(3));
    EXPECT_EQ(keyOf(it_value_NC(it)), 2); // moved one on
    EXPECT_EQ(excCalls, (Calls{"6:3"}));  // no slot 1
    EXPECT_EQ(freedKeys, (Keys{3}));
    EXPECT_EQ(set_card(set), 3);
    it = it_next_FI(it);
    // Even when the insertion behind the last element is dropped, the iterator is freed and null
    // is returned.
    EXPECT_EQ(it_insertElem_FA(it, make(2)), nullptr); // behind the last: freed
    list_free(set);
}

// Changing 5 to 10 leaves list order at 1, 10, 9 while sort order becomes 1, 9, 10. The recorded
// calls are two slot-6 calls with 10 and one slot-5 call with the old 5.
TEST_F(ListIterator, ChangeValue)
{
    // a list: the new value takes the old one's place in list order and its own in sort order
    list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {1, 5, 9});
    registerAllRecorders(list);
    list_iterator* it = it_next(list_first(list));
    it = it_changeValue_FA(it, make(10));
    EXPECT_EQ(keyOf(it_value_NC(it)), 10);
    EXPECT_EQ(keys(list), (Keys{1, 10, 9}));
    EXPECT_EQ(keysBySort(list), (Keys{1, 9, 10}));
    EXPECT_EQ(excCalls, (Calls{"6:10", "6:10", "5:5"}));
    Item mine{0, 0};
    it = it_changeValue_FI(it, &mine);
    EXPECT_EQ(keys(list), (Keys{1, 0, 9}));
    list_check(list);
    list_free(list);

    for (unsigned state : {COMPARE_INDUCES_NO_ORDER, COMPARE_INDUCES_ORDER}) {
        SCOPED_TRACE(state);
        excCalls.clear();
        list_header* set = makeList(LIST_UNIQUE, state, {1, 5, 9});
        registerAllRecorders(set);
        // a value present elsewhere: the element at the iterator merges into it
        it = list_first(set);
        // The new 9 (tag 7) is dropped and the existing 9 keeps tag 0. The element at the iterator
        // (1) is deleted, and null comes back.
        EXPECT_EQ(it_changeValue_FA(it, make(9, 7)), nullptr);
        EXPECT_EQ(keys(set), (Keys{5, 9}));
        EXPECT_EQ(tags(set), (Keys{0, 0}));
        EXPECT_EQ(excCalls, (Calls{"1:9", "5:1"}));
        // a value equal to the one it replaces: replaced, not lost
        it = list_first(set);
        // Replacing 5 with an equal 5 keeps the position. The new element's tag 8 shows that the
        // old element was swapped out and the new one was not discarded.
        it = it_changeValue_FA(it, make(5, 8));
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(keys(set), (Keys{5, 9}));
        EXPECT_EQ(tags(set), (Keys{8, 0}));
        it_free(it);
        list_check(set);
        list_free(set);
    }
}

// The key is edited behind the list's back. it_resort moves the element only in sort order, so
// list order still starts with it.
TEST_F(ListIterator, ResortAfterKeyChangedInPlace)
{
    list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {1, 5, 9});
    list_iterator* it = list_first(list);
    static_cast<Item*>(it_value_NC(it))->key = 7;
    it_resort(it);
    EXPECT_EQ(keysBySort(list), (Keys{5, 7, 9}));
    EXPECT_EQ(keys(list), (Keys{7, 5, 9}));
    list_check(list);
    list_free(list);
}

// p stands on 2 and q on 4. The sublist covers both ends whichever argument comes first.
TEST_F(ListIterator, SubListInEitherOrder)
{
    list_header* list = makeList(LIST_UNIQUE, COMPARE_INDUCES_ORDER, {1, 2, 3, 4, 5});
    registerAllRecorders(list);
    Item two{2, 0}, four{4, 0};
    list_iterator* p = list_find(list, &two);
    list_iterator* q = list_find(list, &four);
    list_header* forward = it_subList(p, q);
    EXPECT_EQ(keys(forward), (Keys{2, 3, 4}));
    // Building the sublist moves the earlier iterator onto the later one's node. That is why p
    // ends on 4 and it_subList(p, p) then yields only {4}.
    EXPECT_EQ(p->node, q->node); // the earlier one walked to the later one
    it_free(p);
    p = list_find(list, &two);
    list_header* backward = it_subList(q, p);
    EXPECT_EQ(keys(backward), (Keys{2, 3, 4}));
    EXPECT_EQ(p->node, q->node);
    list_header* single = it_subList(p, p);
    EXPECT_EQ(keys(single), (Keys{4}));
    // The sublist takes the modus and the compare state but no exception functions. excCalls stays
    // empty because copying the elements triggers none of them.
    EXPECT_EQ(backward->modus, LIST_UNIQUE);
    EXPECT_EQ(backward->compareState, COMPARE_INDUCES_ORDER);
    EXPECT_EQ(backward->exceptionFunctions, nullptr);
    EXPECT_TRUE(excCalls.empty());
    list_check(backward);
    list_free(forward);
    list_free(backward);
    list_free(single);
    list_free(list);
}

} // namespace
