/*
 * Tests a hash table that maps pointer-sized keys to values and a CRC-32 string hash. The table
 * picks a bucket from the key's hash, stores entries in a per-bucket array that grows as needed,
 * and keeps duplicate keys. Removal needs both key and value, and optional key and value free
 * functions run on removal and on table free. word() casts small integers to pointers so they can
 * serve as keys and values. identity_hash and constant_hash steer keys into chosen buckets to
 * force collisions, values_of reads and frees each list the table returns, and freed logs what the
 * free functions release, in order.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "listlib.h"
#include "mxx_hashtable.h"

namespace {

// Casts an integer to a pointer, so plain numbers serve as keys and values.
void* word(uintptr_t v)
{
    return (void*)v;
}

// The bucket follows the key's value: with 10007 buckets, 5 and 10012 (10007 + 5) both land in
// bucket 5.
int identity_hash(const void* key)
{
    return (int)(uintptr_t)key;
}
// Sends every key to one bucket: bucket 7 of 13, or the only bucket when the table has one.
int constant_hash(const void*)
{
    return 7;
}

// Reads a returned list and then frees it, so each list from lookup_all or values is released
// here.
std::vector<uintptr_t> values_of(list_header* list)
{
    std::vector<uintptr_t> out;
    for (list_iterator* it = list_first(list); it; it = it_next_FI(it))
        out.push_back((uintptr_t)it_value_NC(it));
    list_free(list);
    return out;
}

std::vector<std::string> freed;
void record_free(void* item)
{
    // Copied into a std::string before free releases the buffer.
    freed.push_back((const char*)item);
    free(item);
}

TEST(MxxHashtable, SameKeyTwiceKeepsBothInInsertionOrder)
{
    mxx_hashtable_t* t = mxx_hashtable_create(10007, identity_hash, NULL, NULL);
    mxx_hashtable_insert(t, word(42), word(1));
    mxx_hashtable_insert(t, word(42), word(2));
    // lookup gives the first value stored under the key; lookup_all gives every one, in insertion
    // order.
    EXPECT_EQ((uintptr_t)mxx_hashtable_lookup(t, word(42)), 1u);
    EXPECT_EQ(values_of(mxx_hashtable_lookup_all(t, word(42))), (std::vector<uintptr_t>{1, 2}));
    EXPECT_EQ(mxx_hashtable_lookup(t, word(43)), nullptr);
    EXPECT_TRUE(values_of(mxx_hashtable_lookup_all(t, word(43))).empty());
    mxx_hashtable_free(t);
}

TEST(MxxHashtable, CollidingKeysAreToldApartByTheKeyCompare)
{
    mxx_hashtable_t* t = mxx_hashtable_create(10007, identity_hash, NULL, NULL);
    mxx_hashtable_insert(t, word(5), word(500));
    mxx_hashtable_insert(t, word(10012), word(1001200));
    EXPECT_EQ(t->buckets[5].last_index, 1); // one bucket holds both
    EXPECT_EQ((uintptr_t)mxx_hashtable_lookup(t, word(5)), 500u);
    EXPECT_EQ((uintptr_t)mxx_hashtable_lookup(t, word(10012)), 1001200u);
    mxx_hashtable_free(t);
}

TEST(MxxHashtable, DefaultCompareDoesNotConfuseKeysThatDifferAboveBit31)
{
    mxx_hashtable_t* t = mxx_hashtable_create(1, constant_hash, NULL, NULL);
    // 9 and high differ only above bit 31 and share one bucket, so only a full-width key compare
    // tells them apart.
    uintptr_t high = ((uintptr_t)1 << 32) + 9;
    mxx_hashtable_insert(t, word(high), word(1));
    mxx_hashtable_insert(t, word(9), word(2));
    EXPECT_EQ((uintptr_t)mxx_hashtable_lookup(t, word(9)), 2u);
    EXPECT_EQ((uintptr_t)mxx_hashtable_lookup(t, word(high)), 1u);
    mxx_hashtable_free(t);
}

TEST(MxxHashtable, FullBucketGrowsByElevenEntries)
{
    mxx_hashtable_t* t = mxx_hashtable_create(13, constant_hash, NULL, NULL);
    mxx_hashtable_bucket* b = &t->buckets[7];
    EXPECT_EQ(b->capacity, 0);
    EXPECT_EQ(b->last_index, -1);
    for (uintptr_t k = 1; k <= 11; k++)
        mxx_hashtable_insert(t, word(k), word(k * 10));
    EXPECT_EQ(b->capacity, 11);
    // Eleven entries fill the first block; the twelfth grows capacity to 22 and sits at zero-based
    // index 11.
    mxx_hashtable_insert(t, word(12), word(120));
    EXPECT_EQ(b->capacity, 22);
    EXPECT_EQ(b->last_index, 11);
    for (uintptr_t k = 1; k <= 12; k++)
        EXPECT_EQ((uintptr_t)mxx_hashtable_lookup(t, word(k)), k * 10) << k;
    mxx_hashtable_free(t);
}

TEST(MxxHashtable, ValuesComeBucketByBucketInEntryOrder)
{
    mxx_hashtable_t* t = mxx_hashtable_create(3, identity_hash, NULL, NULL);
    mxx_hashtable_insert(t, word(2), word(20));
    mxx_hashtable_insert(t, word(4), word(40));
    mxx_hashtable_insert(t, word(3), word(30));
    mxx_hashtable_insert(t, word(1), word(10));
    // buckets: 0 -> {3}, 1 -> {4, 1}, 2 -> {2}
    EXPECT_EQ(values_of(mxx_hashtable_values(t)), (std::vector<uintptr_t>{30, 40, 10, 20}));
    mxx_hashtable_free(t);
}

TEST(MxxHashtable, RemoveTakesKeyAndValueAndMovesTheLastEntryIn)
{
    freed.clear();
    mxx_hashtable_t* t =
        mxx_hashtable_create(1, mxx_hashtable_string_hash, mxx_hashtable_string_compare, NULL);
    mxx_hashtable_set_key_free(t, record_free);
    mxx_hashtable_insert(t, strdup("a"), word(1));
    mxx_hashtable_insert(t, strdup("b"), word(2));
    mxx_hashtable_insert(t, strdup("c"), word(3));

    // Removal needs both key and value to match, and a failed remove frees nothing.
    EXPECT_EQ(mxx_hashtable_remove(t, "a", word(99)), 0); // value differs
    EXPECT_EQ(mxx_hashtable_remove(t, "x", word(1)), 0);
    EXPECT_TRUE(freed.empty());

    EXPECT_EQ(mxx_hashtable_remove(t, "a", word(1)), 1);
    EXPECT_EQ(freed, (std::vector<std::string>{"a"}));
    // The removed slot 0 took the last entry, c, so values now read 3 then 2; only the key was
    // freed, as no value free function is set.
    EXPECT_EQ(values_of(mxx_hashtable_values(t)), (std::vector<uintptr_t>{3, 2}));
    EXPECT_EQ(mxx_hashtable_lookup(t, "a"), nullptr);

    EXPECT_EQ(mxx_hashtable_remove(t, "b", word(2)), 1); // the last entry itself
    EXPECT_EQ(values_of(mxx_hashtable_values(t)), (std::vector<uintptr_t>{3}));

    mxx_hashtable_free(t);
    // Freeing the table releases the remaining key, c.
    EXPECT_EQ(freed, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(MxxHashtable, FreeReleasesEveryKeyAndValue)
{
    freed.clear();
    mxx_hashtable_t* t =
        mxx_hashtable_create(1007, mxx_hashtable_string_hash, mxx_hashtable_string_compare, NULL);
    mxx_hashtable_set_key_free(t, record_free);
    mxx_hashtable_set_value_free(t, record_free);
    for (int i = 0; i < 50; i++) {
        std::string k = "TC" + std::to_string(i);
        mxx_hashtable_insert(t, strdup(k.c_str()), strdup(("v" + k).c_str()));
    }
    EXPECT_STREQ((const char*)mxx_hashtable_lookup(t, "TC17"), "vTC17");
    mxx_hashtable_free(t);
    // 50 keys plus 50 values.
    EXPECT_EQ(freed.size(), 100u);
    // A null table is accepted.
    mxx_hashtable_free(NULL);
}

TEST(MxxCrc32, KnownValues)
{
    struct Case
    {
        const char* text;
        uint32_t crc;
    };
    const Case cases[] = {
        {"abc", 0x0B19A653u},
        {"a", 0x738AAD5Cu},
        {"123456789", 0x11B4BFB4u},
        {"\xff", 0xB1F740B4u}, // bytes above 127 are taken unsigned
        {"", 0u},
        {NULL, 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mxx_crc32(c.text), c.crc) << (c.text ? c.text : "(null)");
    // For "abc" the string hash equals mxx_crc32's value cast to int.
    EXPECT_EQ(mxx_hashtable_string_hash("abc"), (int)0x0B19A653);
}

} // namespace
