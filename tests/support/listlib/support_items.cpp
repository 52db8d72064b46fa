/*
 * Counters and helpers behind the listlib test items. make allocates an item with malloc and
 * counts it as live, and freeItem is the only function that uncounts one, so live returns to zero
 * only when every made item has been freed exactly once. copyItem builds a new item whose tag is
 * 100 higher, so tags show which elements are copies. The compare functions count their calls, and
 * makeList wires compare, free and copy into a list before handing it the items. The recorders
 * append "slot:key" text to excCalls. reset clears every counter and both vectors between tests.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "listlib_test_items.h"

namespace items {

int live = 0;
int copies = 0;
int frees = 0;
int compares = 0;
std::vector<int> freedKeys;
std::vector<std::string> excCalls;

void reset()
{
    live = copies = frees = compares = 0;
    freedKeys.clear();
    excCalls.clear();
}

Item* make(int key, int tag)
{
    Item* item = static_cast<Item*>(std::malloc(sizeof(Item)));
    item->key = key;
    item->tag = tag;
    live++;
    return item;
}

int keyOf(void* element)
{
    // A null element reads as key -1, so the compare functions order it before any key that is not
    // negative.
    return element ? static_cast<Item*>(element)->key : -1;
}

int tagOf(void* element)
{
    return element ? static_cast<Item*>(element)->tag : -1;
}

int compareItems(void* stored, void* other)
{
    compares++;
    int a = keyOf(stored);
    int b = keyOf(other);
    return a < b ? -1 : (a > b ? 1 : 0);
}

int compareMod10(void* stored, void* other)
{
    compares++;
    // Keys 13 and 23 both reduce to 3 and compare equal; a null element reduces to -1.
    int a = keyOf(stored) % 10;
    int b = keyOf(other) % 10;
    return a < b ? -1 : (a > b ? 1 : 0);
}

void freeItem(void* element)
{
    // Calls with null are counted in frees, but they neither change live nor record a key.
    frees++;
    if (!element)
        return;
    freedKeys.push_back(keyOf(element));
    live--;
    std::free(element);
}

void* copyItem(void* element)
{
    copies++;
    if (!element)
        return nullptr;
    // A tag of 0 becomes 100 in the copy, and a copy of that copy gets 200.
    return make(keyOf(element), tagOf(element) + 100);
}

char* itemText(void* element)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", keyOf(element));
    // The returned text comes from strdup, so the caller frees it.
    return strdup(buffer);
}

list_header* makeList(unsigned modus, unsigned state, const std::vector<int>& keyList, int tag)
{
    list_header* list = list_create(modus);
    list_setCompare(list, compareItems, state);
    list_setFree(list, freeItem);
    list_setCopy(list, copyItem);
    // Items go in through the adopting append, so the list frees them along with itself.
    for (int key : keyList)
        list_append_FA(list, make(key, tag));
    return list;
}

std::vector<int> keys(list_header* list)
{
    std::vector<int> out;
    for (list_node* n = list->first; n; n = n->next)
        out.push_back(keyOf(n->DATA));
    return out;
}

std::vector<int> keysBySort(list_header* list)
{
    std::vector<int> out;
    for (list_iterator* it = list_firstBySort(list); it; it = it_nextBySort_FI(it))
        out.push_back(keyOf(it_value_NC(it)));
    return out;
}

std::vector<int> tags(list_header* list)
{
    std::vector<int> out;
    for (list_node* n = list->first; n; n = n->next)
        out.push_back(tagOf(n->DATA));
    return out;
}

int iteratorCount(list_header* list)
{
    int count = 0;
    for (list_iterator* it = list->iterators; it; it = it->next)
        count++;
    return count;
}

namespace {

void record(int slot, int key)
{
    excCalls.push_back(std::to_string(slot) + ":" + std::to_string(key));
}

void exc1(void*, void* element, int)
{
    record(1, keyOf(element));
}
void exc2(void*, void* element, int)
{
    record(2, keyOf(element));
}
void exc3(void*, void* element, int)
{
    record(3, keyOf(element));
}
void exc4(void*, void* element, int)
{
    record(4, keyOf(element));
}
// Slot 5 gets an iterator as its first argument, so the key is read from the iterator's value.
void exc5(void* it, void*, int)
{
    record(5, keyOf(it_value_NC(static_cast<list_iterator*>(it))));
}
void exc6(void*, void* element, int)
{
    record(6, keyOf(element));
}

} // namespace

void registerAllRecorders(list_header* list)
{
    list_registerExcFct(list, 1, exc1);
    list_registerExcFct(list, 2, exc2);
    list_registerExcFct(list, 3, exc3);
    list_registerExcFct(list, 4, exc4);
    list_registerExcFct(list, 5, exc5);
    list_registerExcFct(list, 6, exc6);
}

} // namespace items
