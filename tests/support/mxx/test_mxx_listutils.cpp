/*
 * Checks the mxx list value accessors on a null list, an empty list and a three-item list whose
 * items are small integers cast to pointers. An index at or past the length gives null, and
 * reading values must leave the list's length unchanged and its iterators field null.
 */
#include <gtest/gtest.h>

#include <stdint.h>

#include "listlib.h"
#include "mxx_listutils.h"

namespace {

// Turns an integer into a pointer so list items can be compared by value without allocating
// anything.
void* word(uintptr_t v)
{
    return (void*)v;
}

TEST(MxxListUtils, ValuesOfNullEmptyAndFilledLists)
{
    EXPECT_EQ(mxx_list_first_value(NULL), nullptr);
    EXPECT_EQ(mxx_list_last_value(NULL), nullptr);
    EXPECT_EQ(mxx_list_nth_value(NULL, 0), nullptr);

    list_header* empty = list_create(LIST_NORMAL);
    EXPECT_EQ(mxx_list_first_value(empty), nullptr);
    EXPECT_EQ(mxx_list_last_value(empty), nullptr);
    EXPECT_EQ(mxx_list_nth_value(empty, 0), nullptr);
    list_free(empty);

    list_header* list = list_create(LIST_NORMAL);
    for (uintptr_t v : {10u, 20u, 30u})
        list_append_FA(list, word(v));
    EXPECT_EQ(mxx_list_first_value(list), word(10));
    EXPECT_EQ(mxx_list_last_value(list), word(30));
    EXPECT_EQ(mxx_list_nth_value(list, 0), mxx_list_first_value(list));
    EXPECT_EQ(mxx_list_nth_value(list, 1), word(20));
    EXPECT_EQ(mxx_list_nth_value(list, 2), word(30));
    EXPECT_EQ(mxx_list_nth_value(list, 3), nullptr); // the length
    EXPECT_EQ(mxx_list_nth_value(list, 0xFFFFFFFFu), nullptr);
    // the list is left as it was and keeps no iterator
    EXPECT_EQ(list_length(list), 3);
    EXPECT_EQ(list->iterators, nullptr);
    list_free(list);
}

} // namespace
