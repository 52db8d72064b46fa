// Time per operation of an indexed listlib set and list at two sizes, to show that insert,
// find and delete stay logarithmic. Keys are pointer-sized values compared with
// list_comparePointers, as goalgen and the XML layer use them.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "listlib.h"

namespace {

using Clock = std::chrono::steady_clock;

// Running total of every comparison made through countingCompare; only the set uses that function,
// so the list's comparisons are never counted.
long compareCalls = 0;

// Installed on the set in place of list_comparePointers, so that the comparisons per descent can
// be derived from compareCalls.
int countingCompare(void* stored, void* other)
{
    compareCalls++;
    return list_comparePointers(stored, other);
}

// Nanoseconds elapsed since start, divided by the operation count; with ops of 0 the double
// division gives NaN rather than trapping.
double nsPerOp(Clock::time_point start, size_t ops)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / double(ops);
}

// The integer key itself is passed as the pointer value, so keys order the same way as the
// numbers.
void* keyAt(const std::vector<uintptr_t>& keys, size_t i)
{
    return reinterpret_cast<void*>(keys[i]);
}

// The eight results in the order run fills them; main's minimum loop and printf index v[0] to v[7]
// by this order.
struct Figures
{
    double v[8];
};

Figures run(size_t n)
{
    // A fixed seed gives the same keys and probe order on every call with the same n, so the
    // best-of-three compares identical work.
    std::mt19937_64 rng(42);
    std::vector<uintptr_t> keys(n);
    std::iota(keys.begin(), keys.end(), uintptr_t(1));
    // Keys 1 to n times an odd constant stay distinct and nonzero, because multiplying by an odd
    // number is invertible modulo the word size.
    for (uintptr_t& k : keys)
        k *= 2654435761u; // spread over the word
    std::shuffle(keys.begin(), keys.end(), rng);
    // The same keys in a second order, so every lookup hits and each delete removes exactly one
    // present key.
    std::vector<uintptr_t> probe = keys;
    std::shuffle(probe.begin(), probe.end(), rng);

    list_header* set = set_create();
    set_setCompare(set, countingCompare, COMPARE_INDUCES_ORDER);
    // Counting covers the n inserts and the n lookups but not the deletes; e.g. at 17 compares per
    // descent, n = 10000 gives 510000 calls, and 510000 / 30000 = 17.
    compareCalls = 0;
    auto t = Clock::now();
    for (size_t i = 0; i < n; i++)
        set_insertElem_FA(set, keyAt(keys, i));
    double insertSet = nsPerOp(t, n);

    t = Clock::now();
    size_t found = 0;
    for (size_t i = 0; i < n; i++)
        found += set_isElem(set, keyAt(probe, i));
    double findSet = nsPerOp(t, n);
    // an insert into a set descends twice (uniqueness test, then the index), a lookup once
    double comparesPerFind = double(compareCalls) / double(3 * n);

    t = Clock::now();
    for (size_t i = 0; i < n; i++)
        set_deleteElem_FS(set, keyAt(probe, i));
    double deleteSet = nsPerOp(t, n);
    // Every probe must have been found and the set emptied; otherwise no figures are printed and
    // the process exits with status 1.
    if (found != n || set_card(set) != 0) {
        std::fprintf(stderr, "wrong result\n");
        std::exit(1);
    }
    list_free(set);

    list_header* list = list_create(LIST_NORMAL);
    list_setCompare(list, list_comparePointers, COMPARE_INDUCES_ORDER);
    t = Clock::now();
    for (size_t i = 0; i < n; i++)
        list_append_FA(list, keyAt(keys, i));
    double insertList = nsPerOp(t, n);

    t = Clock::now();
    for (size_t i = 0; i < n; i++) {
        // The figure covers the lookup and the removal together; the list shrinks as the loop
        // runs, and the iterator returned by it_delete_FI is released with it_free.
        list_iterator* it = list_find(list, keyAt(probe, i));
        it_free(it_delete_FI(it));
    }
    double findDeleteList = nsPerOp(t, n);
    list_free(list);

    // std::set gets the same keys in the same insert and erase orders as the listlib set.
    std::set<uintptr_t> reference;
    t = Clock::now();
    for (size_t i = 0; i < n; i++)
        reference.insert(keys[i]);
    double insertStd = nsPerOp(t, n);
    t = Clock::now();
    for (size_t i = 0; i < n; i++)
        reference.erase(probe[i]);
    double eraseStd = nsPerOp(t, n);

    return Figures{{insertSet, findSet, deleteSet, insertList, findDeleteList, comparesPerFind,
                    insertStd, eraseStd}};
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; i++)
        sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    // Without arguments, two sizes a hundredfold apart; for a logarithmic cost the time per
    // operation should rise only by about log2(1000000) / log2(10000) ≈ 1.5.
    if (sizes.empty())
        sizes = {10000, 1000000};
    // best of three runs: the machine may be busy with other work
    for (size_t n : sizes) {
        // Each figure takes its own minimum, so one printed row can combine figures from different
        // runs.
        Figures best = run(n);
        for (int r = 0; r < 2; r++) {
            Figures f = run(n);
            for (int i = 0; i < 8; i++)
                best.v[i] = std::min(best.v[i], f.v[i]);
        }
        const double* v = best.v;
        std::printf("%9zu elements: set insert %7.1f ns, set find %7.1f ns, set delete %7.1f ns, "
                    "list append %7.1f ns, list find+delete %7.1f ns\n"
                    "%9s compares per descent %.1f; std::set insert %7.1f ns, erase %7.1f ns\n",
                    n, v[0], v[1], v[2], v[3], v[4], "", v[5], v[6], v[7]);
    }
    return 0;
}
