/* libxml2's memory during a run. A big unit makes millions of small nodes, attributes and
 * strings that live until the process ends; the C library's allocator and the page faults of a
 * heap that grows 4 KiB at a time take a large part of the run. Small blocks are therefore cut
 * from one large mapping, backed by huge pages where the system allows it, and kept on a free
 * list per size when libxml2 frees them. Larger blocks, and any block that the C library handed
 * out (before the switch, or once the mapping is used up), stay with the C library. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <libxml/xmlmemory.h>

#include "goal_definition_internal.h"

namespace {

/* Address space only: pages are taken when first touched. */
const size_t largest_reserve = (size_t)1 << 35;
const size_t smallest_reserve = (size_t)1 << 28;
const size_t huge_page = (size_t)2 << 20;
/* Every block carries its size in the word in front of it; sizes are whole words. */
const size_t word = sizeof(size_t);
const size_t largest_block = 512;
const int class_count = (int)(largest_block / word) + 1;

struct free_block {
  free_block *next;
};

char *arena_start = NULL;
char *arena_next = NULL;
char *arena_end = NULL;
free_block *free_lists[class_count];
int installed = 0;

int in_arena(const void *block)
{
  return (const char *)block >= arena_start && (const char *)block < arena_end;
}

size_t block_size(const void *block)
{
  return ((const size_t *)block)[-1];
}

void *allocate(size_t size)
{
  size_t rounded = size ? (size + word - 1) / word * word : word;
  if (rounded > largest_block)
    return malloc(size);
  int size_class = (int)(rounded / word);
  free_block *reused = free_lists[size_class];
  if (reused) {
    free_lists[size_class] = reused->next;
    return reused;
  }
  if ((size_t)(arena_end - arena_next) < rounded + word)
    return malloc(size);
  size_t *header = (size_t *)arena_next;
  *header = rounded;
  arena_next += rounded + word;
  return header + 1;
}

void release(void *block)
{
  if (!block)
    return;
  if (!in_arena(block)) {
    free(block);
    return;
  }
  free_block *freed = (free_block *)block;
  int size_class = (int)(block_size(block) / word);
  freed->next = free_lists[size_class];
  free_lists[size_class] = freed;
}

void *reallocate(void *block, size_t size)
{
  if (!block)
    return allocate(size);
  if (!in_arena(block))
    return realloc(block, size);
  size_t old_size = block_size(block);
  if (size <= old_size)
    return block;
  void *moved = allocate(size);
  if (!moved)
    return NULL;
  memcpy(moved, block, old_size);
  release(block);
  return moved;
}

char *duplicate(const char *text)
{
  size_t length = strlen(text) + 1;
  char *copy = (char *)allocate(length);
  if (copy)
    memcpy(copy, text, length);
  return copy;
}

} // namespace

void gd_use_node_allocator(void)
{
#if defined(__SANITIZE_ADDRESS__)
  /* The address sanitizer must see every block to find errors in their use. */
  return;
#else
  if (installed)
    return;
  size_t reserve = largest_reserve;
  void *mapping = MAP_FAILED;
  while (mapping == MAP_FAILED && reserve >= smallest_reserve) {
    mapping = mmap(NULL, reserve, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED)
      reserve /= 2;
  }
  if (mapping == MAP_FAILED)
    return;
  //madvise(mapping, reserve, MADV_HUGEPAGE); /* a hint; without huge pages all still works */
  arena_start = (char *)mapping;
  arena_end = arena_start + reserve;
  uintptr_t aligned = ((uintptr_t)arena_start + huge_page - 1) & ~(uintptr_t)(huge_page - 1);
  arena_next = (char *)aligned;
  if (xmlMemSetup(release, allocate, reallocate, duplicate) != 0) {
    munmap(mapping, reserve);
    arena_start = arena_next = arena_end = NULL;
    return;
  }
  installed = 1;
#endif
}
