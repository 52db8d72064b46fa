/* mxx hash table: machine-word keys and values, caller-given bucket count, hash and compare
 * functions. Keys may stand in the table several times; entries keep their insertion order. */
#ifndef GOALCOV_SUPPORT_MXX_MXX_HASHTABLE_H
#define GOALCOV_SUPPORT_MXX_MXX_HASHTABLE_H

#include <stdint.h>

#include "listlib.h"

typedef int (*mxx_hashtable_hash_fct)(const void *key);
/* (stored, given) -> 0 when equal */
typedef int (*mxx_hashtable_compare_fct)(const void *stored, const void *given);
typedef void (*mxx_hashtable_free_fct)(void *item);

typedef struct mxx_hashtable_entry {
  void *key;
  void *value;
} mxx_hashtable_entry;

typedef struct mxx_hashtable_bucket {
  int capacity;   /* entries allocated */
  int last_index; /* index of the last entry, -1 while empty */
  mxx_hashtable_entry *entries;
} mxx_hashtable_bucket;

typedef struct mxx_hashtable {
  int bucket_count;
  mxx_hashtable_hash_fct hash;
  mxx_hashtable_compare_fct key_compare;
  mxx_hashtable_compare_fct value_compare;
  mxx_hashtable_free_fct key_free;
  mxx_hashtable_free_fct value_free;
  mxx_hashtable_bucket *buckets;
} mxx_hashtable_t;

/* Entries grow by this many when a bucket is full. */
#define MXX_HASHTABLE_GROWTH 11

/* New empty table. A null key or value compare compares the two words (0 when equal).
 * Allocation failures end the run through errorlib. */
mxx_hashtable_t *mxx_hashtable_create(int bucket_count, mxx_hashtable_hash_fct hash,
                                      mxx_hashtable_compare_fct key_compare,
                                      mxx_hashtable_compare_fct value_compare);
void mxx_hashtable_set_key_free(mxx_hashtable_t *table, mxx_hashtable_free_fct fct);
void mxx_hashtable_set_value_free(mxx_hashtable_t *table, mxx_hashtable_free_fct fct);

/* Appends (key, value) to the key's bucket without looking for the key; the table adopts both. */
void mxx_hashtable_insert(mxx_hashtable_t *table, void *key, void *value);
/* Value of the first entry with an equal key, or null (a stored null looks like a miss). */
void *mxx_hashtable_lookup(const mxx_hashtable_t *table, const void *key);
/* New LIST_NORMAL list of the values of all entries with an equal key, in entry order. */
list_header *mxx_hashtable_lookup_all(const mxx_hashtable_t *table, const void *key);
/* New LIST_NORMAL list of all values, bucket by bucket. The values stay the table's. */
list_header *mxx_hashtable_values(const mxx_hashtable_t *table);
/* Removes the first entry whose key and value compare equal, passing both to the free
 * functions; the bucket's last entry takes its place. 1 when removed, 0 when none. */
int mxx_hashtable_remove(mxx_hashtable_t *table, const void *key, const void *value);
/* Frees every key and value through the free functions, then the table. Null does nothing. */
void mxx_hashtable_free(mxx_hashtable_t *table);

/* CRC-32 (polynomial 0x04C11DB7, bits taken least significant first, no final XOR);
 * 0 for null or empty text. */
uint32_t mxx_crc32(const char *text);
/* Hash for string keys: mxx_crc32 of the key. */
int mxx_hashtable_string_hash(const void *key);
/* Key compare for string keys: strcmp of the two keys. */
int mxx_hashtable_string_compare(const void *stored, const void *given);

#endif
