/*
 * Tests a key-value map whose entries are kept in a listlib list. put replaces the value stored
 * under an equal key, and get, contains and remove find keys through the map's compare function
 * when one is set. Optional key and value free functions release whatever the map drops.
 * string_map sets up a map of heap strings compared with strcmp, and record_free logs each
 * released string in order, so tests can check which key or value was freed and when. The last
 * test sets neither compare nor free functions, so keys must be told apart by their whole word.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "listlib.h"
#include "mxx_kvmap.h"

namespace {

std::vector<std::string> freed;
void record_free(void* item)
{
    freed.push_back((const char*)item);
    free(item);
}

int string_compare(const void* a, const void* b)
{
    return strcmp((const char*)a, (const char*)b);
}

mxx_kvmap_t* string_map()
{
    // strcmp orders the keys; both free functions record, so keys and values must be heap strings.
    mxx_kvmap_t* map = mxx_kvmap_create();
    mxx_kvmap_set_compare(map, string_compare, COMPARE_INDUCES_ORDER);
    mxx_kvmap_set_key_free(map, record_free);
    mxx_kvmap_set_value_free(map, record_free);
    return map;
}

TEST(MxxKvmap, PutWithAnEqualKeyReplacesTheValue)
{
    freed.clear();
    mxx_kvmap_t* map = string_map();
    mxx_kvmap_put(map, strdup("k"), strdup("first"));
    mxx_kvmap_put(map, strdup("k"), strdup("second"));
    EXPECT_EQ(list_length(mxx_kvmap_entries(map)), 1);
    EXPECT_STREQ((const char*)mxx_kvmap_get(map, "k"), "second");
    // the second key and the old value went to the free functions
    EXPECT_EQ(freed, (std::vector<std::string>{"k", "first"}));
    mxx_kvmap_free(map);
    // Freeing the map then releases the key kept from the first put and the second value.
    EXPECT_EQ(freed, (std::vector<std::string>{"k", "first", "k", "second"}));
}

TEST(MxxKvmap, PuttingTheStoredPointersAgainFreesNothing)
{
    freed.clear();
    mxx_kvmap_t* map = string_map();
    char* key = strdup("k");
    char* value = strdup("v");
    mxx_kvmap_put(map, key, value);
    mxx_kvmap_put(map, key, value);
    EXPECT_TRUE(freed.empty());
    EXPECT_STREQ((const char*)mxx_kvmap_get(map, "k"), "v");
    mxx_kvmap_free(map);
    // Only the one key and one value are freed, at map free.
    EXPECT_EQ(freed.size(), 2u);
}

TEST(MxxKvmap, ContainsGetRemoveAndEntries)
{
    freed.clear();
    mxx_kvmap_t* map = string_map();
    for (const char* k : {"b", "a", "c"})
        mxx_kvmap_put(map, strdup(k), strdup((std::string("v") + k).c_str()));
    EXPECT_EQ(mxx_kvmap_contains(map, "a"), 1);
    EXPECT_EQ(mxx_kvmap_contains(map, "z"), 0);
    EXPECT_EQ(mxx_kvmap_get(map, "z"), nullptr);

    std::vector<std::string> keys;
    for (list_iterator* it = list_first(mxx_kvmap_entries(map)); it; it = it_next_FI(it)) {
        mxx_kvmap_entry* e = (mxx_kvmap_entry*)it_value_NC(it);
        keys.push_back((const char*)mxx_kvmap_entry_key(e) + std::string("=") +
                       (const char*)mxx_kvmap_entry_value(e));
    }
    // Entries keep insertion order, not strcmp order.
    EXPECT_EQ(keys, (std::vector<std::string>{"b=vb", "a=va", "c=vc"}));

    mxx_kvmap_remove(map, "a");
    // remove frees the key first, then the value.
    EXPECT_EQ(freed, (std::vector<std::string>{"a", "va"}));
    EXPECT_EQ(mxx_kvmap_contains(map, "a"), 0);
    mxx_kvmap_remove(map, "a"); // absent: nothing
    EXPECT_EQ(freed.size(), 2u);
    EXPECT_EQ(list_length(mxx_kvmap_entries(map)), 2);
    mxx_kvmap_free(map);
    // Two from the removal, plus the remaining two keys and two values.
    EXPECT_EQ(freed.size(), 6u);
}

TEST(MxxKvmap, WordKeysWithoutCompareFunction)
{
    mxx_kvmap_t* map = mxx_kvmap_create();
    // high differs from 5 only above bit 31; with no compare set, all three keys still stay apart.
    uintptr_t high = ((uintptr_t)1 << 32) + 5;
    mxx_kvmap_put(map, (void*)high, (void*)1);
    mxx_kvmap_put(map, (void*)(uintptr_t)5, (void*)2);
    mxx_kvmap_put(map, (void*)(uintptr_t) ~(uintptr_t)0, (void*)3);
    EXPECT_EQ(list_length(mxx_kvmap_entries(map)), 3);
    EXPECT_EQ(mxx_kvmap_get(map, (void*)high), (void*)1);
    EXPECT_EQ(mxx_kvmap_get(map, (void*)(uintptr_t)5), (void*)2);
    EXPECT_EQ(mxx_kvmap_get(map, (void*)(uintptr_t) ~(uintptr_t)0), (void*)3);
    mxx_kvmap_free(map);
    // A null map is accepted.
    mxx_kvmap_free(NULL);
}

} // namespace
