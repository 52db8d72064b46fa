/* listlib: the process-wide node pool. Nodes are carved out of blocks of 100 and never go back
 * to the system one by one; released nodes are reused last-in first-out. */
#include <stddef.h>

#include "listlib_internal.h"
#include "util.h"

namespace {

const int kBlockNodes = 100;
const int kGrowStep = 100;

struct NodePool {
  list_node *block;  /* current block */
  list_node **slots; /* one entry per node of all blocks so far */
  int slotCapacity;
  int position; /* last slot handed out */
  list_node **released;
  int releasedCapacity;
  int releasedTop; /* -1 when empty */
  list_node **oldBlocks;
  int oldBlockCount;
  int oldBlockCapacity;
};

NodePool *pool = nullptr;

/* Capacity after one growth step: by 100 while small, then in proportion, so that growing the
 * tables stays linear over a million nodes (still a multiple of 100). */
int grownCapacity(int capacity)
{
  int step = capacity / 2;
  step -= step % kGrowStep;
  return capacity + (step > kGrowStep ? step : kGrowStep);
}

void fillSlots(list_node *block, int from)
{
  for (int k = 0; k < kBlockNodes; k++)
    pool->slots[from + k] = &block[k];
}

void createPool(int position)
{
  pool = (NodePool *)util_malloc(sizeof(NodePool));
  pool->slotCapacity = kBlockNodes;
  pool->slots = (list_node **)util_malloc(pool->slotCapacity * sizeof(list_node *));
  pool->releasedCapacity = kGrowStep;
  pool->released = (list_node **)util_malloc(pool->releasedCapacity * sizeof(list_node *));
  pool->releasedTop = -1;
  pool->block = (list_node *)util_malloc(kBlockNodes * sizeof(list_node));
  fillSlots(pool->block, 0);
  pool->position = position;
  pool->oldBlocks = nullptr;
  pool->oldBlockCount = 0;
  pool->oldBlockCapacity = 0;
}

/* Makes room for slots up to at least position: the current block joins the old ones and a
 * new block fills the next 100 slots. */
void list_poolGrow()
{
  int filled = pool->oldBlockCount * kBlockNodes + kBlockNodes;
  if (filled + kBlockNodes > pool->slotCapacity) {
    int capacity = grownCapacity(pool->slotCapacity);
    pool->slots = (list_node **)util_realloc(pool->slots, capacity * sizeof(list_node *));
    pool->slotCapacity = capacity;
  }
  if (pool->oldBlockCount == pool->oldBlockCapacity) {
    pool->oldBlockCapacity = pool->oldBlockCapacity ? 2 * pool->oldBlockCapacity : 16;
    pool->oldBlocks =
        (list_node **)util_realloc(pool->oldBlocks, pool->oldBlockCapacity * sizeof(list_node *));
  }
  pool->oldBlocks[pool->oldBlockCount++] = pool->block;
  pool->block = (list_node *)util_malloc(kBlockNodes * sizeof(list_node));
  fillSlots(pool->block, filled);
}

} // namespace

void list_poolInit(void)
{
  if (!pool)
    createPool(-1);
}

list_node *list_nodeAlloc(void)
{
  if (!pool) {
    createPool(0);
    return pool->slots[0];
  }
  if (pool->releasedTop >= 0)
    return pool->released[pool->releasedTop--];
  pool->position++;
  if (pool->position >= pool->oldBlockCount * kBlockNodes + kBlockNodes)
    list_poolGrow();
  return pool->slots[pool->position];
}

void list_nodeRelease(list_node *node)
{
  if (pool->releasedTop + 1 == pool->releasedCapacity) {
    int capacity = grownCapacity(pool->releasedCapacity);
    pool->released = (list_node **)util_realloc(pool->released, capacity * sizeof(list_node *));
    pool->releasedCapacity = capacity;
  }
  pool->released[++pool->releasedTop] = node;
}

void list_poolFree(void)
{
  if (!pool)
    return;
  util_free(pool->slots);
  util_free(pool->released);
  util_free(pool->block);
  for (int i = 0; i < pool->oldBlockCount; i++)
    util_free(pool->oldBlocks[i]);
  util_free(pool->oldBlocks);
  util_free(pool);
  pool = nullptr;
}
