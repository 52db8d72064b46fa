// Test elements for listlib: heap items with a key (what compare looks at) and a tag (which
// copy or original it is), with counters for every copy, free and compare call, and a recorder
// for exception-function calls. Every live item is counted, so a test can prove that a list
// freed exactly what it owned.
#ifndef GOALCOV_TESTS_SUPPORT_LISTLIB_LISTLIB_TEST_ITEMS_H
#define GOALCOV_TESTS_SUPPORT_LISTLIB_LISTLIB_TEST_ITEMS_H

#include <string>
#include <vector>

#include "listlib.h"

struct Item
{
    int key;
    int tag;
};

namespace items {

extern int live;     // items allocated and not yet freed
extern int copies;   // calls of copyItem
extern int frees;    // calls of freeItem
extern int compares; // calls of compareItems
extern std::vector<int> freedKeys;

void reset();
Item* make(int key, int tag = 0);
int keyOf(void* element);
int tagOf(void* element);

int compareItems(void* stored, void* other);
// An ordering by key modulo 10: keys that differ by a multiple of 10 are equal.
int compareMod10(void* stored, void* other);
void freeItem(void* element);
void* copyItem(void* element);
char* itemText(void* element);

// A list or set of items with compare, free and copy set.
list_header* makeList(unsigned modus, unsigned state, const std::vector<int>& keys, int tag = 0);
// Keys in list order / in sort order.
std::vector<int> keys(list_header* list);
std::vector<int> keysBySort(list_header* list);
std::vector<int> tags(list_header* list);
// Number of live iterators in the list's chain.
int iteratorCount(list_header* list);

// Records exception-function calls as "slot:key" (slot 5 reports the key at the iterator).
extern std::vector<std::string> excCalls;
void registerAllRecorders(list_header* list);

} // namespace items

#endif
