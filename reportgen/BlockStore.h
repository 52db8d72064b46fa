// Objects appended one after the other into blocks of 2 MiB that never move: addresses stay
// valid as the store grows, and a block costs a few huge-page faults where a heap node per one or
// two objects costs a page fault every few objects.
#ifndef GOALCOV_REPORTGEN_BLOCKSTORE_H
#define GOALCOV_REPORTGEN_BLOCKSTORE_H

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "FlatStringMap.h"

template <typename T> class BlockStore {
public:
    BlockStore() = default;
    ~BlockStore() { clear(); }
    BlockStore(const BlockStore&) = delete;
    BlockStore& operator=(const BlockStore&) = delete;

    size_t size() const { return count; }
    T& operator[](size_t index) { return blocks[index / perBlock][index % perBlock]; }
    const T& operator[](size_t index) const { return blocks[index / perBlock][index % perBlock]; }
    T& back() { return (*this)[count - 1]; }

    template <typename... Args> T& emplace_back(Args&&... args) {
        if (count == blocks.size() * perBlock) {
            blocks.reserve(blocks.size() + 1);
            blocks.push_back(reinterpret_cast<T*>(bytes.allocate(blockBytes)));
        }
        T* item = new (blocks.back() + count % perBlock) T(std::forward<Args>(args)...);
        ++count;
        return *item;
    }

    void clear() {
        for (size_t index = count; index > 0; --index)
            (*this)[index - 1].~T();
        for (T* block : blocks)
            bytes.deallocate(reinterpret_cast<unsigned char*>(block), blockBytes);
        blocks.clear();
        count = 0;
    }

private:
    static constexpr size_t blockBytes = size_t{2} << 20;
    static constexpr size_t perBlock = blockBytes / sizeof(T);
    static_assert(perBlock > 0 && alignof(T) <= alignof(std::max_align_t));

    std::vector<T*> blocks;
    size_t count = 0;
    HugePageAllocator<unsigned char> bytes;
};

#endif
