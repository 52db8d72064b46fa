// The sorted index (shape, equal chains, removal) and the node pool.
#include <gtest/gtest.h>

#include <cstdlib>

#include "listlib.h"
#include "listlib_test_items.h"

using namespace items;
using Keys = std::vector<int>;

namespace {

class ListIndex : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { EXPECT_EQ(live, 0); }
};

list_node* nodeWithTag(list_header* list, int tag)
{
    for (list_node* n = list->first; n; n = n->next)
        if (tagOf(n->DATA) == tag)
            return n;
    return nullptr;
}

TEST_F(ListIndex, ThreeAscendingKeysBalanceAroundTheMiddle)
{
    list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {1, 2, 3});
    ASSERT_NE(list->root, nullptr);
    EXPECT_EQ(keyOf(list->root->DATA), 2);
    EXPECT_EQ(keyOf(list->root->leftson->DATA), 1);
    EXPECT_EQ(keyOf(list->root->rightson->DATA), 3);
    EXPECT_EQ(list->root->father, nullptr);
    EXPECT_EQ(list->root->leftLength, 1);
    EXPECT_EQ(list->root->rightLength, 1);
    EXPECT_EQ(AVL_check(list, list->root), 2);
    list_check(list);

    // removing the root: its successor, the right son here, takes its place
    list_iterator* it = list_find(list, list->root->DATA);
    it_free(it_delete_FI(it));
    EXPECT_EQ(keyOf(list->root->DATA), 3);
    EXPECT_EQ(keyOf(list->root->leftson->DATA), 1);
    list_check(list);
    list_free(list);
}

TEST_F(ListIndex, EqualElementsFormAChainInIndexOrder)
{
    list_header* list = list_create(LIST_NORMAL);
    list_setCompare(list, compareItems, COMPARE_INDUCES_ORDER);
    list_setFree(list, freeItem);
    list_append_FA(list, make(5, 1));
    list_append_FA(list, make(9, 9));
    list_prepend_FA(list, make(5, 2));
    list_append_FA(list, make(5, 3));
    list_node *a = nodeWithTag(list, 1), *a1 = nodeWithTag(list, 2), *a2 = nodeWithTag(list, 3);

    EXPECT_EQ(a->equalfather, a);
    EXPECT_EQ(a->equalson, a1);
    EXPECT_EQ(a1->equalson, a2);
    EXPECT_EQ(a1->equalfather, a);
    EXPECT_EQ(a2->equalfather, a);
    EXPECT_EQ(list->root->leftLength + list->root->rightLength, 1); // the tree did not grow
    EXPECT_EQ(AVL_nextBySort(a), a1);
    EXPECT_EQ(AVL_nextBySort(a2), nodeWithTag(list, 9));
    EXPECT_EQ(AVL_prevBySort(a2), a1);
    EXPECT_EQ(AVL_prevBySort(a1), a);
    EXPECT_EQ(AVL_prevBySort(a), nullptr);
    EXPECT_EQ(AVL_find(list, a2->DATA), a);

    // the first chain member becomes the tree node; nothing else moves
    list_node* rootBefore = list->root;
    list_node* nine = nodeWithTag(list, 9);
    list_node* nineFather = nine->father;
    list_iterator* it = list_find(list, a->DATA);
    it_free(it_delete_FI(it));
    EXPECT_EQ(a1->equalfather, a1);
    EXPECT_EQ(a1->equalson, a2);
    EXPECT_EQ(a2->equalfather, a1);
    EXPECT_EQ(AVL_prevBySort(a2), a1);
    EXPECT_EQ(list->root, rootBefore == a ? a1 : rootBefore);
    EXPECT_EQ(nine->father, nineFather == a ? a1 : nineFather);
    list_check(list);

    // a chain member in the middle and at the end
    list_append_FA(list, make(5, 4));
    list_node* a3 = nodeWithTag(list, 4);
    it = list_find(list, a1->DATA);
    it = it_find_FI(it, a2->DATA); // stands on a2
    it_free(it_delete_FI(it));
    EXPECT_EQ(a1->equalson, a3);
    EXPECT_EQ(AVL_prevBySort(a3), a1);
    EXPECT_EQ(AVL_lastBySort(list), nine);
    list_check(list);
    list_free(list);
}

TEST_F(ListIndex, LastBySortIsTheLastOfTheGreatestEquals)
{
    list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {7, 3, 7, 1, 7}, 0);
    int tag = 0;
    for (list_node* n = list->first; n; n = n->next)
        static_cast<Item*>(n->DATA)->tag = tag++;
    EXPECT_EQ(tagOf(AVL_lastBySort(list)->DATA), 4);
    EXPECT_EQ(tagOf(AVL_firstBySort(list)->DATA), 3);
    list_iterator* last = list_lastBySort(list);
    EXPECT_EQ(it_isLastBySort(last), 1);
    list_iterator* tree = list_find(list, last->node->DATA); // the tree node of that chain
    EXPECT_EQ(it_isLastBySort(tree), 0);
    list_free(list);
}

// Inserting in ascending order, then removing from both ends and the middle, keeps the tree
// balanced and consistent at every step.
TEST_F(ListIndex, StaysBalancedUnderSequentialInsertAndRemove)
{
    list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {});
    for (int k = 0; k < 1000; k++)
        list_append_FA(list, make(k));
    int height = AVL_check(list, list->root);
    EXPECT_LE(height, 14); // 1.44 log2(1000)
    list_check(list);
    for (int round = 0; round < 300; round++) {
        Item probe{round * 3 % 1000, 0};
        list_iterator* it = list_find(list, &probe);
        if (it)
            it_free(it_delete_FI(it));
        it_free(it_delete_FI(list_first(list)));
        it_free(it_delete_FI(list_last(list)));
    }
    list_check(list);
    for (list_node* n = list->first; n; n = n->next) {
        if (n->equalfather == n) {
            ASSERT_LE(std::abs(n->leftLength - n->rightLength), 1);
        }
    }
    list_free(list);
}

// Each test program has the pool to itself; start from a fresh one.
TEST(ListPool, BlocksOfHundredAndLastInFirstOut)
{
    list_poolFree();
    list_node* first = list_nodeAlloc();
    std::vector<list_node*> nodes{first};
    for (int k = 1; k < 101; k++)
        nodes.push_back(list_nodeAlloc());
    for (int k = 0; k < 100; k++)
        EXPECT_EQ(nodes[k], first + k) << k;
    EXPECT_TRUE(nodes[100] < first || nodes[100] >= first + 100); // a second block

    list_nodeRelease(nodes[5]);
    list_nodeRelease(nodes[7]);
    EXPECT_EQ(list_nodeAlloc(), nodes[7]);
    EXPECT_EQ(list_nodeAlloc(), nodes[5]);
    EXPECT_EQ(list_nodeAlloc(), nodes[100] + 1);

    // more than a hundred released nodes at once
    for (list_node* n : nodes)
        list_nodeRelease(n);
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        EXPECT_EQ(list_nodeAlloc(), *it);
    list_poolFree();

    list_poolInit(); // hands out nothing itself: the first node is still slot 0
    list_node* again = list_nodeAlloc();
    EXPECT_EQ(list_nodeAlloc(), again + 1);
    list_poolFree();
}

} // namespace
