// A hash map from byte strings to small values, laid out flat (open addressing, linear probing,
// each slot one cache line) so that a lookup in a big table costs about one memory access. The
// coverage dump looks up one goal per line, tens of millions of times.
#ifndef GOALCOV_REPORTGEN_FLATSTRINGMAP_H
#define GOALCOV_REPORTGEN_FLATSTRINGMAP_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif
#ifdef _WIN32
#include <malloc.h>
#endif

// Allocates big blocks on 2 MiB boundaries and asks for huge pages: random lookups over a table
// of tens of megabytes otherwise spend much of their time in page-table walks.
template <typename T> struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <typename U> HugePageAllocator(const HugePageAllocator<U>&) {}

    T* allocate(size_t n) {
        const size_t bytes = n * sizeof(T);
        constexpr size_t huge = size_t{2} << 20;
        if (bytes < huge)
            return static_cast<T*>(::operator new(bytes, std::align_val_t(alignof(T))));
#ifdef _WIN32
        // The C run time of Windows has no aligned_alloc; its own aligned blocks need
        // _aligned_free.
        void* block = _aligned_malloc((bytes + huge - 1) / huge * huge, huge);
#else
        void* block = std::aligned_alloc(huge, (bytes + huge - 1) / huge * huge);
#endif
        if (!block)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        madvise(block, bytes, MADV_HUGEPAGE);
#endif
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t n) {
        if (n * sizeof(T) < (size_t{2} << 20))
            ::operator delete(block, std::align_val_t(alignof(T)));
        else
#ifdef _WIN32
            _aligned_free(block);
#else
            std::free(block);
#endif
    }
    template <typename U> bool operator==(const HugePageAllocator<U>&) const {
        return true;
    }
    template <typename U> bool operator!=(const HugePageAllocator<U>&) const {
        return false;
    }
};

template <typename Value> class FlatStringMap {
public:
    // The hash under which key is stored; callers that know it early can prefetch its slot.
    static uint64_t hashOf(std::string_view key) {
        const uint64_t hash = std::hash<std::string_view>()(key);
        return hash == 0 ? 1 : hash;
    }
    void prefetch(uint64_t hash) const {
        if (!slots.empty())
            __builtin_prefetch(&slots[probeStart(hash)]);
    }

    // The value of key, or null.
    Value* find(std::string_view key) { return findIn(key, hashOf(key)); }
    // The same with the key's hash (hashOf) already known.
    Value* find(std::string_view key, uint64_t hash) { return findIn(key, hash); }
    const Value* find(std::string_view key) const {
        return const_cast<FlatStringMap*>(this)->find(key);
    }
    const Value* find(std::string_view key, uint64_t hash) const {
        return const_cast<FlatStringMap*>(this)->findIn(key, hash);
    }

    // The value of key, inserted as a copy of value when missing. The reference is valid until
    // the next insertion.
    Value& findOrInsert(std::string_view key, const Value& value = Value()) {
        return findOrInsert(key, hashOf(key), value);
    }
    // The same with the key's hash (hashOf) already known.
    Value& findOrInsert(std::string_view key, uint64_t hash, const Value& value = Value()) {
        if (Value* found = findIn(key, hash))
            return *found;
        if ((count + 1) * 2 > slots.size())
            grow();
        size_t i = probeStart(hash);
        while (slots[i].hash != 0)
            i = (i + 1) & mask();
        Slot* target = &slots[i];
        target->hash = hash;
        target->key.assign(key.data(), key.size());
        target->value = value;
        ++count;
        longest = std::max(longest, key.size());
        return target->value;
    }

    // Makes room for count entries in all, so that inserting them grows the table at most once.
    void reserve(size_t entries) {
        size_t wanted = slots.empty() ? 64 : slots.size();
        while (entries * 2 > wanted)
            wanted *= 2;
        if (wanted > slots.size())
            rehash(wanted);
    }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    // The length of the longest key; a longer text is no key.
    size_t longestKey() const { return longest; }

    // Calls visit(key, value) for every entry, in no particular order.
    template <typename Visit> void forEach(Visit visit) const {
        for (const Slot& slot : slots)
            if (slot.hash != 0)
                visit(slot.key, slot.value);
    }

private:
    struct alignas(64) Slot {
        uint64_t hash = 0; // 0: empty
        std::string key;
        Value value{};
    };

    size_t mask() const { return slots.size() - 1; }
    size_t probeStart(uint64_t hash) const { return static_cast<size_t>(hash) & mask(); }

    Value* findIn(std::string_view key, uint64_t hash) {
        if (slots.empty())
            return nullptr;
        for (size_t i = probeStart(hash); slots[i].hash != 0; i = (i + 1) & mask())
            if (slots[i].hash == hash && slots[i].key == key)
                return &slots[i].value;
        return nullptr;
    }

    void grow() { rehash(slots.empty() ? 64 : slots.size() * 2); }

    void rehash(size_t slotCount) {
        SlotVector old = std::move(slots);
        slots = SlotVector(slotCount);
        for (Slot& slot : old) {
            if (slot.hash == 0)
                continue;
            size_t i = probeStart(slot.hash);
            while (slots[i].hash != 0)
                i = (i + 1) & mask();
            slots[i].hash = slot.hash;
            slots[i].key = std::move(slot.key);
            slots[i].value = std::move(slot.value);
        }
    }

    using SlotVector = std::vector<Slot, HugePageAllocator<Slot>>;
    SlotVector slots;
    size_t count = 0;
    size_t longest = 0;
};

#endif
