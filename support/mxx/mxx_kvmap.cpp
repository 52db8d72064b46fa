/*
 * Maps each key to one value. Entries sit in a listlib list whose compare looks only at keys. Each
 * entry holds a pointer to its map, so the list's compare and free callbacks reach the map's
 * compare and free functions. Put searches for the key, then appends a new entry or replaces the
 * value. Remove deletes through an iterator, so the list's free callback releases the entry
 * together with its key and value.
 */
#include "mxx_kvmap.h"

#include <stdint.h>
#include <stdlib.h>

#include "errorlib.h"

static void *kvmap_alloc(size_t size, const char *what)
{
  // calloc zeroes the map, so compare, key_free and value_free start unset; a failed allocation
  // throws through errorlib.
  void *p = calloc(1, size);
  if (!p)
    errorlib_throw_printf(ERRORLIB_NOT_ENOUGH_MEMORY, "%s: allocation failed!\n", what);
  return p;
}

/* Keys without a compare function are compared as words, never subtracted: a difference cut to
 * int would misorder keys and could call different keys equal. */
static int entry_compare(const mxx_kvmap_entry *stored, const mxx_kvmap_entry *given)
{
  const mxx_kvmap_t *map = stored->map;
  if (map && map->compare)
    return map->compare(stored->key, given->key);
  uintptr_t a = (uintptr_t)stored->key;
  uintptr_t b = (uintptr_t)given->key;
  return a == b ? 0 : (a < b ? -1 : 1);
}

static int entry_compare_fct(void *stored, void *given)
{
  return entry_compare((const mxx_kvmap_entry *)stored, (const mxx_kvmap_entry *)given);
}

static void entry_free_fct(void *item)
{
  mxx_kvmap_entry *entry = (mxx_kvmap_entry *)item;
  if (entry->map->key_free)
    entry->map->key_free(entry->key);
  if (entry->map->value_free)
    entry->map->value_free(entry->value);
  free(entry);
}

/* The stored entry with a key equal to key, or null. */
static mxx_kvmap_entry *find_entry(const mxx_kvmap_t *map, const void *key)
{
  // The stack probe carries the key and the map, so entry_compare can reach the map's compare; its
  // value is never read.
  mxx_kvmap_entry probe = {(void *)key, NULL, (mxx_kvmap_t *)map};
  list_iterator *it = list_find(map->entries, &probe);
  if (!it)
    return NULL;
  mxx_kvmap_entry *entry = (mxx_kvmap_entry *)it_value_NC(it);
  // Only the iterator is freed; the entry stays in the list.
  it_free(it);
  return entry;
}

mxx_kvmap_t *mxx_kvmap_create(void)
{
  mxx_kvmap_t *map = (mxx_kvmap_t *)kvmap_alloc(sizeof(mxx_kvmap_t), "mxx_kvmap_create");
  map->entries = list_create(LIST_NORMAL);
  list_setCompare(map->entries, entry_compare_fct, COMPARE_INDUCES_ORDER);
  // entry_free_fct runs whenever the list releases an entry, freeing its key and value through the
  // map's functions first.
  list_setFree(map->entries, entry_free_fct);
  return map;
}

void mxx_kvmap_set_compare(mxx_kvmap_t *map, mxx_kvmap_compare_fct compare, unsigned int state)
{
  map->compare = compare;
  // The list keeps entry_compare_fct as its compare; only the map's key compare and the list's
  // compare state change.
  list_setCompare(map->entries, entry_compare_fct, state);
}

void mxx_kvmap_set_key_free(mxx_kvmap_t *map, mxx_kvmap_free_fct fct) { map->key_free = fct; }

void mxx_kvmap_set_value_free(mxx_kvmap_t *map, mxx_kvmap_free_fct fct) { map->value_free = fct; }

void mxx_kvmap_put(mxx_kvmap_t *map, void *key, void *value)
{
  mxx_kvmap_entry *entry = find_entry(map, key);
  if (!entry) {
    entry = (mxx_kvmap_entry *)kvmap_alloc(sizeof(mxx_kvmap_entry), "mxx_kvmap_put");
    entry->key = key;
    entry->value = value;
    entry->map = map;
    // A new entry adopts both key and value.
    list_append_FA(map->entries, entry);
    return;
  }
  /* The same pointer handed in again is still in use by the entry: never free it. */
  if (map->key_free && key != entry->key)
    map->key_free(key);
  if (map->value_free && value != entry->value)
    map->value_free(entry->value);
  entry->value = value;
}

int mxx_kvmap_contains(const mxx_kvmap_t *map, const void *key)
{
  return find_entry(map, key) ? 1 : 0;
}

void *mxx_kvmap_get(const mxx_kvmap_t *map, const void *key)
{
  mxx_kvmap_entry *entry = find_entry(map, key);
  return entry ? entry->value : NULL;
}

void mxx_kvmap_remove(mxx_kvmap_t *map, const void *key)
{
  mxx_kvmap_entry probe = {(void *)key, NULL, map};
  list_iterator *it = list_find(map->entries, &probe);
  if (!it)
    return;
  // Deleting through the iterator makes the list call entry_free_fct on the entry.
  it = it_delete_FI(it);
  it_free(it);
}

void mxx_kvmap_free(mxx_kvmap_t *map)
{
  if (!map)
    return;
  list_free(map->entries);
  free(map);
}

// This is the map's own list, not a copy. Its elements are entries, read through the two accessors
// below.
list_header *mxx_kvmap_entries(const mxx_kvmap_t *map) { return map->entries; }

void *mxx_kvmap_entry_key(const mxx_kvmap_entry *entry) { return entry->key; }

void *mxx_kvmap_entry_value(const mxx_kvmap_entry *entry) { return entry->value; }
