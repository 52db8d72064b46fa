/* Key/value map: entries kept in a listlib list ordered by the key compare, so lookups go
 * through listlib's sorted index. */
#ifndef GOALCOV_SUPPORT_MXX_MXX_KVMAP_H
#define GOALCOV_SUPPORT_MXX_MXX_KVMAP_H

#include "listlib.h"

/* (stored key, given key) -> <0, 0, >0 */
typedef int (*mxx_kvmap_compare_fct)(const void *stored, const void *given);
typedef void (*mxx_kvmap_free_fct)(void *item);

typedef struct mxx_kvmap {
  mxx_kvmap_compare_fct compare; /* null: the keys themselves are compared */
  mxx_kvmap_free_fct key_free;
  mxx_kvmap_free_fct value_free;
  list_header *entries;
} mxx_kvmap_t;

typedef struct mxx_kvmap_entry {
  void *key;
  void *value;
  mxx_kvmap_t *map;
} mxx_kvmap_entry;

/* Empty map without key compare or free functions; allocation failure raises
 * ERRORLIB_NOT_ENOUGH_MEMORY. */
mxx_kvmap_t *mxx_kvmap_create(void);
/* Sets the key compare; state is COMPARE_INDUCES_ORDER or COMPARE_INDUCES_NO_ORDER. */
void mxx_kvmap_set_compare(mxx_kvmap_t *map, mxx_kvmap_compare_fct compare, unsigned int state);
void mxx_kvmap_set_key_free(mxx_kvmap_t *map, mxx_kvmap_free_fct fct);
void mxx_kvmap_set_value_free(mxx_kvmap_t *map, mxx_kvmap_free_fct fct);
/* Adopts key and value. An equal key already present keeps its entry: the key given is freed and
 * the entry's old value is freed and replaced. */
void mxx_kvmap_put(mxx_kvmap_t *map, void *key, void *value);
int mxx_kvmap_contains(const mxx_kvmap_t *map, const void *key);
/* The value of the entry with an equal key, or null. */
void *mxx_kvmap_get(const mxx_kvmap_t *map, const void *key);
/* Deletes (and frees) the entry with an equal key; nothing when none. */
void mxx_kvmap_remove(mxx_kvmap_t *map, const void *key);
/* Frees every entry with its key and value, then the map. Null does nothing. */
void mxx_kvmap_free(mxx_kvmap_t *map);
/* The entry list itself (elements are mxx_kvmap_entry *), still owned by the map. */
list_header *mxx_kvmap_entries(const mxx_kvmap_t *map);
void *mxx_kvmap_entry_key(const mxx_kvmap_entry *entry);
void *mxx_kvmap_entry_value(const mxx_kvmap_entry *entry);

#endif
