/*
 * Each key hashes to one bucket in a fixed array: hash modulo bucket count. A bucket is a growing
 * array filled from index 0 to last_index. Insert appends without looking for the key, so equal
 * keys can stand side by side. Lookups scan only that bucket, comparing with the key compare.
 * Remove needs both key and value to compare equal and fills the gap with the bucket's last entry.
 * The free functions, set after creation, run on remove and on free. A CRC-32 built from a
 * compile-time table gives the hash for string keys.
 */
#include "mxx_hashtable.h"

#include <string.h>

#include "listlib.h"
#include "mxx_messenger.h"
#include "util.h"

/* The words themselves are compared rather than subtracted: a difference cut to int could call
 * two different keys equal. */
static int compare_words(const void *stored, const void *given)
{
  uintptr_t a = (uintptr_t)stored;
  uintptr_t b = (uintptr_t)given;
  return a == b ? 0 : (a < b ? -1 : 1);
}

static mxx_hashtable_bucket *bucket_of(const mxx_hashtable_t *table, const void *key)
{
  // The int hash is cast to unsigned before the modulo, so a negative hash still gives a valid
  // index; e.g. a hash of -1 becomes 4294967295, which with 10 buckets lands in bucket 5.
  unsigned int h = (unsigned int)table->hash(key);
  return &table->buckets[h % (unsigned int)table->bucket_count];
}

mxx_hashtable_t *mxx_hashtable_create(int bucket_count, mxx_hashtable_hash_fct hash,
                                      mxx_hashtable_compare_fct key_compare,
                                      mxx_hashtable_compare_fct value_compare)
{
  mxx_hashtable_t *table = (mxx_hashtable_t *)util_calloc(1, sizeof(mxx_hashtable_t));
  table->bucket_count = bucket_count;
  table->hash = hash;
  // With the word compare, keys match only when the pointers are the same, so two separate copies
  // of one string are different keys unless a string compare is passed.
  table->key_compare = key_compare ? key_compare : compare_words;
  table->value_compare = value_compare ? value_compare : compare_words;
  table->buckets =
      (mxx_hashtable_bucket *)util_calloc((size_t)bucket_count, sizeof(mxx_hashtable_bucket));
  // calloc leaves capacity at 0 and entries null; last_index -1 marks the bucket empty, so the
  // first insert sees index 0 equal to capacity 0 and allocates.
  for (int i = 0; i < bucket_count; i++)
    table->buckets[i].last_index = -1;
  return table;
}

void mxx_hashtable_set_key_free(mxx_hashtable_t *table, mxx_hashtable_free_fct fct)
{
  table->key_free = fct;
}

void mxx_hashtable_set_value_free(mxx_hashtable_t *table, mxx_hashtable_free_fct fct)
{
  table->value_free = fct;
}

void mxx_hashtable_insert(mxx_hashtable_t *table, void *key, void *value)
{
  mxx_hashtable_bucket *bucket = bucket_of(table, key);
  // The next free slot is one past the last entry. When it equals the capacity, the bucket grows
  // by MXX_HASHTABLE_GROWTH; e.g. a bucket with 11 entries (last_index 10, capacity 11) grows to
  // 22 on the twelfth insert.
  int elem_index = bucket->last_index + 1;
  int max_elem_nr = bucket->capacity;
  if (elem_index == max_elem_nr) {
    bucket->capacity += MXX_HASHTABLE_GROWTH;
    max_elem_nr = bucket->capacity;
    bucket->entries = (mxx_hashtable_entry *)util_realloc(
        bucket->entries, (size_t)bucket->capacity * sizeof(mxx_hashtable_entry));
  }
  if (!(elem_index <= max_elem_nr))
    mxx_assert_func("elem_index <= max_elem_nr", "mxx_hashtable", __LINE__);
  bucket->entries[elem_index].key = key;
  bucket->entries[elem_index].value = value;
  bucket->last_index = elem_index;
}

void *mxx_hashtable_lookup(const mxx_hashtable_t *table, const void *key)
{
  const mxx_hashtable_bucket *bucket = bucket_of(table, key);
  // The scan runs in entry order, so the earliest matching entry still in the bucket wins.
  for (int i = 0; i <= bucket->last_index; i++)
    if (table->key_compare(bucket->entries[i].key, key) == 0)
      return bucket->entries[i].value;
  return NULL;
}

list_header *mxx_hashtable_lookup_all(const mxx_hashtable_t *table, const void *key)
{
  // The list is created even when no key matches, so the caller gets an empty list and must free
  // it.
  list_header *result = list_create(LIST_NORMAL);
  const mxx_hashtable_bucket *bucket = bucket_of(table, key);
  for (int i = 0; i <= bucket->last_index; i++)
    if (table->key_compare(bucket->entries[i].key, key) == 0)
      list_append_FA(result, bucket->entries[i].value);
  return result;
}

list_header *mxx_hashtable_values(const mxx_hashtable_t *table)
{
  list_header *result = list_create(LIST_NORMAL);
  // Values come bucket by bucket in index order, so the list follows hash placement, not overall
  // insertion order.
  for (int b = 0; b < table->bucket_count; b++) {
    const mxx_hashtable_bucket *bucket = &table->buckets[b];
    for (int i = 0; i <= bucket->last_index; i++)
      list_append_FA(result, bucket->entries[i].value);
  }
  return result;
}

int mxx_hashtable_remove(mxx_hashtable_t *table, const void *key, const void *value)
{
  mxx_hashtable_bucket *bucket = bucket_of(table, key);
  int last_elem = bucket->last_index;
  for (int elem_index = 0; elem_index <= last_elem; elem_index++) {
    mxx_hashtable_entry *entry = &bucket->entries[elem_index];
    // Both key and value must match, so with the default word compare the exact value pointer is
    // needed to remove an entry.
    if (table->key_compare(entry->key, key) != 0 || table->value_compare(entry->value, value) != 0)
      continue;
    // The stored key and value are released, not the ones passed in.
    if (table->key_free)
      table->key_free(entry->key);
    if (table->value_free)
      table->value_free(entry->value);
    if (elem_index != last_elem) {
      if (!(elem_index < last_elem))
        mxx_assert_func("elem_index < last_elem", "mxx_hashtable", __LINE__);
      *entry = bucket->entries[last_elem];
    }
    bucket->last_index = last_elem - 1;
    return 1;
  }
  return 0;
}

void mxx_hashtable_free(mxx_hashtable_t *table)
{
  if (!table)
    return;
  for (int b = 0; b < table->bucket_count; b++) {
    mxx_hashtable_bucket *bucket = &table->buckets[b];
    for (int i = 0; i <= bucket->last_index; i++) {
      if (table->key_free)
        table->key_free(bucket->entries[i].key);
      if (table->value_free)
        table->value_free(bucket->entries[i].value);
    }
    // Buckets that were never filled free a null entries pointer.
    util_free(bucket->entries);
  }
  util_free(table->buckets);
  util_free(table);
}

/* The register takes each byte's bits lowest first and shifts left with the polynomial
 * 0x04C11DB7; a table of the eight steps per byte gives the same value as going bit by bit. Its
 * index is the register's top byte against the byte with its bits reversed. */
namespace {

struct crc_table {
  uint32_t steps[256];
  unsigned char reversed[256];
  constexpr crc_table() : steps(), reversed()
  {
    for (int i = 0; i < 256; i++) {
      // The byte goes in the register's top byte and is shifted eight times, one bit at a time.
      uint32_t reg = (uint32_t)i << 24;
      for (int bit = 0; bit < 8; bit++)
        reg = (reg & 0x80000000u) ? (reg << 1) ^ 0x04C11DB7u : reg << 1;
      steps[i] = reg;
      unsigned char r = 0;
      // Bit k of i becomes bit 7-k; e.g. 0x01 gives 0x80 and 0x03 gives 0xC0.
      for (int bit = 0; bit < 8; bit++)
        if (i & (1 << bit))
          r |= (unsigned char)(0x80 >> bit);
      reversed[i] = r;
    }
  }
};

/* Built by the compiler: no caller can run before the table is filled. */
constexpr crc_table crc;

} // namespace

uint32_t mxx_crc32(const char *text)
{
  if (!text)
    return 0;
  uint32_t reg = 0;
  // The loop stops at the terminating NUL. The register starts at 0, so empty text gives 0.
  for (const unsigned char *p = (const unsigned char *)text; *p; p++)
    reg = (reg << 8) ^ crc.steps[(reg >> 24) ^ crc.reversed[*p]];
  return reg;
}

// The unsigned CRC cast to int can be negative; bucket_of casts it back to unsigned.
int mxx_hashtable_string_hash(const void *key) { return (int)mxx_crc32((const char *)key); }

int mxx_hashtable_string_compare(const void *stored, const void *given)
{
  return strcmp((const char *)stored, (const char *)given);
}
