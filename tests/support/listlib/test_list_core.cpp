// Lists and sets: creation, settings, insertion, lookup, deletion and ownership of elements.
#include <gtest/gtest.h>

#include <cstdint>

#include "listlib.h"
#include "listlib_test_items.h"

using namespace items;
using Keys = std::vector<int>;

namespace {

class ListCore : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    // Every test frees what it made: no element may outlive its list, none may be freed twice
    // (the sanitizer build catches the second).
    void TearDown() override { EXPECT_EQ(live, 0) << "elements leaked"; }
};

TEST_F(ListCore, CreateStartsEmptyWithoutFunctions)
{
    list_header* list = list_create(7); // the modus is stored unchanged
    EXPECT_EQ(list->modus, 7u);
    EXPECT_EQ(list_length(list), 0);
    EXPECT_EQ(list_isEmpty(list), 1);
    EXPECT_EQ(list_isSorted(list), 0);
    EXPECT_EQ(list_getCompare(list), nullptr);
    EXPECT_EQ(list_getFree(list), nullptr);
    EXPECT_EQ(list_getCopy(list), nullptr);
    EXPECT_EQ(list_getExcFct(list, 1), nullptr);
    list_free(list);

    list_header* set = set_create();
    EXPECT_EQ(set->modus, LIST_UNIQUE);
    set_setCompare(set, compareItems, COMPARE_INDUCES_ORDER);
    EXPECT_EQ(set_getCompare(set), compareItems);
    EXPECT_EQ(set_isSorted(set), 1);
    EXPECT_EQ(set_card(set), 0);
    set_free(set);
}

// The in-place forms adopt (_FA) or copy (_FL); the plain forms leave the list alone and
// return a new one. In both orders, with and without an index.
TEST_F(ListCore, InsertionFormsAndOwnership)
{
    for (unsigned state : {COMPARE_INDUCES_NO_ORDER, COMPARE_INDUCES_ORDER}) {
        SCOPED_TRACE(state);
        list_header* list = makeList(LIST_NORMAL, state, {2});
        list_append_FA(list, make(3));
        list_prepend_FA(list, make(1));
        Item* mine = make(4);
        EXPECT_EQ(list_append_FL(list, mine), list);
        list_prepend_FL(list, mine);
        EXPECT_EQ(keys(list), (Keys{4, 1, 2, 3, 4}));
        EXPECT_EQ(tags(list), (Keys{100, 0, 0, 0, 100}));

        copies = 0;
        list_header* appended = list_append(list, mine);
        list_header* prepended = list_prepend(list, mine);
        EXPECT_EQ(keys(list), (Keys{4, 1, 2, 3, 4}));
        EXPECT_EQ(keys(appended), (Keys{4, 1, 2, 3, 4, 4}));
        EXPECT_EQ(keys(prepended), (Keys{4, 4, 1, 2, 3, 4}));
        EXPECT_EQ(copies, 12); // 5 + 1 per new list
        if (state == COMPARE_INDUCES_ORDER) {
            EXPECT_EQ(keysBySort(appended), (Keys{1, 2, 3, 4, 4, 4}));
            list_check(appended);
            list_check(prepended);
        }
        list_free(appended);
        list_free(prepended);
        list_free(list);
        freeItem(mine);
    }
}

// A rejected element sees slot 3 (2 when prepending) and then slot 1, and is freed; the stored
// one stays.
TEST_F(ListCore, SetRejectsEqualElement)
{
    for (unsigned state : {COMPARE_INDUCES_NO_ORDER, COMPARE_INDUCES_ORDER}) {
        SCOPED_TRACE(state);
        frees = 0;
        excCalls.clear();
        list_header* set = makeList(LIST_UNIQUE, state, {5, 7});
        registerAllRecorders(set);
        set_insertElem_FA(set, make(7, 1));
        list_prepend_FA(set, make(5, 1));
        Item* mine = make(5, 2);
        set_insertElem_FS(set, mine);
        EXPECT_EQ(excCalls, (std::vector<std::string>{"3:7", "1:7", "2:5", "1:5", "3:5", "1:5"}));
        EXPECT_EQ(tags(set), (Keys{0, 0}));
        EXPECT_EQ(set_card(set), 2);
        EXPECT_EQ(frees, 3);
        list_header* bigger = set_insertElem(set, mine);
        EXPECT_EQ(keys(bigger), (Keys{5, 7}));
        list_free(bigger);
        list_free(set);
        freeItem(mine);
    }
}

// A set that gets a coarser compare function keeps the first of each group of equals, in list
// order; the others go through exception function 5 and the free function.
TEST_F(ListCore, SetCompareDropsLaterEquals)
{
    for (unsigned state : {COMPARE_INDUCES_NO_ORDER, COMPARE_INDUCES_ORDER}) {
        SCOPED_TRACE(state);
        list_header* set = makeList(LIST_UNIQUE, state, {13, 2, 23, 12, 3});
        registerAllRecorders(set);
        set_setCompare(set, compareMod10, state);
        EXPECT_EQ(keys(set), (Keys{13, 2}));
        if (state == COMPARE_INDUCES_ORDER) { // equal chains, deleted in list order
            EXPECT_EQ(excCalls, (std::vector<std::string>{"5:23", "5:12", "5:3"}));
            EXPECT_EQ(freedKeys, (Keys{23, 12, 3}));
        } else { // each element's later equals in turn
            EXPECT_EQ(excCalls, (std::vector<std::string>{"5:23", "5:3", "5:12"}));
            EXPECT_EQ(freedKeys, (Keys{23, 3, 12}));
        }
        list_check(set);
        list_free(set);
        excCalls.clear();
        freedKeys.clear();
    }

    list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {3, 1, 3});
    list_setCompare(list, compareMod10, COMPARE_INDUCES_ORDER); // a list keeps its equals
    EXPECT_EQ(keysBySort(list), (Keys{1, 3, 3}));
    list_setCompare(list, nullptr, COMPARE_INDUCES_ORDER);
    EXPECT_EQ(list_isSorted(list), 0);
    EXPECT_EQ(list->root, nullptr);
    list_free(list);
}

TEST_F(ListCore, FindReturnsFirstEqual)
{
    for (unsigned state : {COMPARE_INDUCES_NO_ORDER, COMPARE_INDUCES_ORDER}) {
        SCOPED_TRACE(state);
        list_header* list = list_create(LIST_NORMAL);
        list_setFree(list, freeItem);
        list_setCompare(list, compareItems, state);
        for (int tag = 0; tag < 3; tag++)
            list_append_FA(list, make(tag == 1 ? 9 : 4, tag));
        list_append_FA(list, make(4, 3));
        list_iterator* it = list_find(list, list->last->DATA);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(tagOf(it_value_NC(it)), 0);
        EXPECT_EQ(list->iterators, it);
        EXPECT_EQ(list_isElem(list, list->first->next->DATA), 1);
        Item absent{5, 0};
        EXPECT_EQ(list_find(list, &absent), nullptr);
        EXPECT_EQ(set_isElem(list, &absent), 0);
        EXPECT_EQ(iteratorCount(list), 1);
        list_free(list); // frees the iterator too
    }
}

TEST_F(ListCore, DeleteAllElements)
{
    list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {3, 1, 2});
    registerAllRecorders(list);
    list_header* empty = list_deleteAllElements(list);
    EXPECT_EQ(keys(list), (Keys{3, 1, 2}));
    EXPECT_EQ(list_length(empty), 0);
    EXPECT_EQ(empty->compare, compareItems);
    EXPECT_EQ(empty->compareState, COMPARE_INDUCES_ORDER);
    EXPECT_EQ(empty->copy, copyItem);
    EXPECT_EQ(empty->free, freeItem);
    EXPECT_TRUE(excCalls.empty()); // the copy has no exception functions

    EXPECT_EQ(list_deleteAllElements_FL(list), list);
    EXPECT_EQ(excCalls, (std::vector<std::string>{"5:3", "5:1", "5:2"}));
    EXPECT_EQ(list_length(list), 0);
    EXPECT_EQ(list->first, nullptr);
    EXPECT_EQ(list->last, nullptr);
    EXPECT_EQ(list->root, nullptr);
    EXPECT_EQ(iteratorCount(list), 0);
    list_append_FA(list, make(8)); // still usable
    list_check(list);
    list_free(list);
    list_free(empty);
}

TEST_F(ListCore, SetDeleteElem)
{
    for (unsigned state : {COMPARE_INDUCES_NO_ORDER, COMPARE_INDUCES_ORDER}) {
        SCOPED_TRACE(state);
        list_header* set = makeList(LIST_UNIQUE, state, {1, 2, 3});
        registerAllRecorders(set);
        Item two{2, 9};
        EXPECT_EQ(set_deleteElem_FS(set, &two), set);
        EXPECT_EQ(keys(set), (Keys{1, 3}));
        EXPECT_EQ(excCalls, (std::vector<std::string>{"4:2", "5:2"}));

        Item* absent = make(7);
        frees = 0;
        set_deleteElem_FA(set, absent); // not found: the caller keeps it
        EXPECT_EQ(frees, 0);
        EXPECT_EQ(excCalls.back(), "4:7");
        set_deleteElem_FA(set, make(3)); // found: both go
        EXPECT_EQ(keys(set), (Keys{1}));
        EXPECT_EQ(frees, 2);

        Item one{1, 0};
        list_header* without = set_deleteElem(set, &one);
        EXPECT_EQ(keys(set), (Keys{1}));
        EXPECT_EQ(set_card(without), 0);
        list_header* same = set_deleteElem(set, absent);
        EXPECT_EQ(keys(same), (Keys{1}));
        frees = 0;
        set_deleteElem_FA(set, set->first->DATA); // the stored element itself: freed once
        EXPECT_EQ(set_card(set), 0);
        EXPECT_EQ(frees, 1);
        list_free(without);
        list_free(same);
        list_free(set);
        freeItem(absent);
        excCalls.clear();
    }
}

TEST_F(ListCore, FreeSkipsNullElementsAndIgnoresNull)
{
    list_free(nullptr);
    list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_NO_ORDER, {1});
    list_append_FA(list, nullptr);
    list_append_FA(list, make(2));
    list_first(list); // iterators the caller still holds go with the list
    list_last(list);
    frees = 0;
    list_free(list);
    EXPECT_EQ(frees, 2);
}

TEST_F(ListCore, ComparePointersOrdersUnsignedWords)
{
    const uintptr_t top = uintptr_t(1) << (sizeof(void*) * 8 - 1);
    struct Case
    {
        uintptr_t a, b;
        int expected;
    } cases[] = {
        {0, 0, 0},
        {1, 2, -1},
        {2, 1, 1},
        {top, 1, 1}, // the top bit makes it greater, not negative
        {1, top, -1},
        {top, top + 1, -1},
        {0x100000000u, 0, 1}, // differ only above 32 bits: a subtraction cut to int says 0
        {0, 0x100000000u, -1},
        {top, top, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list_comparePointers((void*)c.a, (void*)c.b), c.expected) << c.a << " " << c.b;

    list_header* set = set_create();
    set_setCompare(set, list_comparePointers, COMPARE_INDUCES_ORDER);
    set_setCopy(set, list_copyPointers);
    set_insertElem_FA(set, (void*)0x100000000u);
    set_insertElem_FA(set, (void*)0); // distinct although the low 32 bits are equal
    set_insertElem_FS(set, (void*)0);
    EXPECT_EQ(set_card(set), 2);
    EXPECT_EQ(list_copyPointers(set), set);
    EXPECT_EQ(list_normalFA(set), set);
    EXPECT_EQ(set->modus, LIST_NORMAL);
    list_free(set);
}

TEST_F(ListCore, ExceptionTable)
{
    list_header* list = list_create(LIST_NORMAL);
    registerAllRecorders(list);
    EXPECT_NE(list_getExcFct(list, 5), nullptr);
    EXPECT_EQ(list_getExcFct(list, 0), nullptr);
    EXPECT_EQ(list_getExcFct(list, 7), nullptr);
    list_registerExcFct(list, 5, nullptr);
    EXPECT_EQ(list_getExcFct(list, 5), nullptr);
    list_free(list);
}

} // namespace
