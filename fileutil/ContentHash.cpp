/*
 * Keeps two polynomial hashes of a byte string modulo the prime 2^61 - 1, one per base, plus its
 * length: each byte v updates h to h * base + (v + 1). In that form the hashes of two parts
 * combine into the hash of their concatenation through base^length, and a known suffix is removed
 * again with the inverse power. Tables of per-byte contributions let add take eight bytes per
 * multiplication.
 */
#include "ContentHash.h"

#include <cstdio>

namespace {

const std::uint64_t kHashModulus = (std::uint64_t(1) << 61) - 1;
const std::uint64_t kHashBases[2] = {0x0a3f1c5e7b9d2468, 0x05d2b7e4c91f3a6b};

// Reduces a value below 2^128 using 2^61 ≡ 1: the first fold leaves less than 2^68, the second
// less than 2^61 + 2^7, so one subtraction lands in 0 to 2^61 - 2.
std::uint64_t reduceHash(unsigned __int128 value)
{
    value = (value & kHashModulus) + (value >> 61);
    const std::uint64_t folded =
        static_cast<std::uint64_t>(value & kHashModulus) + static_cast<std::uint64_t>(value >> 61);
    return folded >= kHashModulus ? folded - kHashModulus : folded;
}

// Square and multiply: exponent 5 (binary 101) picks up base and base^4, giving base^5; exponent 0
// gives 1.
std::uint64_t hashPower(std::uint64_t base, std::uint64_t exponent)
{
    std::uint64_t result = 1;
    for (; exponent != 0; exponent >>= 1) {
        if ((exponent & 1) != 0) {
            result = reduceHash(static_cast<unsigned __int128>(result) * base);
        }
        base = reduceHash(static_cast<unsigned __int128>(base) * base);
    }
    return result;
}

// For each base, each place j of an eight-byte step and each byte value v: (v + 1) * base^(7 - j),
// so that a step costs eight look-ups and one multiplication instead of eight multiplications.
// Each entry is below 2^61: eight of them add up without overflow.
struct HashTables
{
    std::uint64_t doubleStep[2];
    std::uint64_t step[2];
    std::uint64_t base[2];
    std::uint64_t place[2][8][256];
    HashTables()
    {
        for (int k = 0; k < 2; ++k) {
            doubleStep[k] = hashPower(kHashBases[k], 16);
            step[k] = hashPower(kHashBases[k], 8);
            // Through reduceHash, so the byte-wise loop multiplies by the base reduced below the
            // modulus.
            base[k] = hashPower(kHashBases[k], 1);
            for (int j = 0; j < 8; ++j) {
                const std::uint64_t power =
                    hashPower(kHashBases[k], static_cast<std::uint64_t>(7 - j));
                for (int v = 0; v < 256; ++v) {
                    place[k][j][v] = reduceHash(static_cast<unsigned __int128>(power) *
                                                static_cast<std::uint64_t>(v + 1));
                }
            }
        }
    }
};

} // namespace

// Each byte counts as its value + 1, so that leading zero bytes change the hash.
void ContentHash::add(const char* data, std::size_t size)
{
    // Built once, on the first call; the place tables hold 2 * 8 * 256 eight-byte entries, 32 KiB.
    static const HashTables tables;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    std::uint64_t h0 = value[0];
    std::uint64_t h1 = value[1];
    std::size_t i = 0;
    const std::uint64_t(*t0)[256] = tables.place[0];
    const std::uint64_t(*t1)[256] = tables.place[1];
    // Sixteen bytes a step: the multiplication that carries the hash on is the only one each step
    // waits for.
    for (; i + 16 <= size; i += 16) {
        const unsigned char* b = bytes + i;
        // Eight bytes turn h into h * b^8 plus the sum of (v_j + 1) * b^(7 - j), which the
        // look-ups supply; each sum stays below 8 * 2^61 = 2^64.
        const std::uint64_t high0 = t0[0][b[0]] + t0[1][b[1]] + t0[2][b[2]] + t0[3][b[3]] +
                                    t0[4][b[4]] + t0[5][b[5]] + t0[6][b[6]] + t0[7][b[7]];
        const std::uint64_t low0 = t0[0][b[8]] + t0[1][b[9]] + t0[2][b[10]] + t0[3][b[11]] +
                                   t0[4][b[12]] + t0[5][b[13]] + t0[6][b[14]] + t0[7][b[15]];
        const std::uint64_t high1 = t1[0][b[0]] + t1[1][b[1]] + t1[2][b[2]] + t1[3][b[3]] +
                                    t1[4][b[4]] + t1[5][b[5]] + t1[6][b[6]] + t1[7][b[7]];
        const std::uint64_t low1 = t1[0][b[8]] + t1[1][b[9]] + t1[2][b[10]] + t1[3][b[11]] +
                                   t1[4][b[12]] + t1[5][b[13]] + t1[6][b[14]] + t1[7][b[15]];
        // The old hash moves by b^16 and the first eight bytes by b^8 past the second eight; all
        // terms stay below 2^126, inside reduceHash's range.
        h0 = reduceHash(static_cast<unsigned __int128>(h0) * tables.doubleStep[0] +
                        static_cast<unsigned __int128>(high0) * tables.step[0] + low0);
        h1 = reduceHash(static_cast<unsigned __int128>(h1) * tables.doubleStep[1] +
                        static_cast<unsigned __int128>(high1) * tables.step[1] + low1);
    }
    for (; i + 8 <= size; i += 8) {
        const unsigned char* b = bytes + i;
        const std::uint64_t sum0 = t0[0][b[0]] + t0[1][b[1]] + t0[2][b[2]] + t0[3][b[3]] +
                                   t0[4][b[4]] + t0[5][b[5]] + t0[6][b[6]] + t0[7][b[7]];
        const std::uint64_t sum1 = t1[0][b[0]] + t1[1][b[1]] + t1[2][b[2]] + t1[3][b[3]] +
                                   t1[4][b[4]] + t1[5][b[5]] + t1[6][b[6]] + t1[7][b[7]];
        h0 = reduceHash(static_cast<unsigned __int128>(h0) * tables.step[0] + sum0);
        h1 = reduceHash(static_cast<unsigned __int128>(h1) * tables.step[1] + sum1);
    }
    // Leftover bytes one by one, so the hash is the same however the data is split over calls.
    for (; i < size; ++i) {
        h0 = reduceHash(static_cast<unsigned __int128>(h0) * tables.base[0] + bytes[i] + 1u);
        h1 = reduceHash(static_cast<unsigned __int128>(h1) * tables.base[1] + bytes[i] + 1u);
    }
    value[0] = h0;
    value[1] = h1;
    length += size;
}

void ContentHash::add(const ContentHash& after)
{
    for (int k = 0; k < 2; ++k) {
        // With h(ab) = h(a) * base^len(b) + h(b), the head is shifted by the length of the tail
        // before the tail's hash is added.
        const std::uint64_t shifted = reduceHash(static_cast<unsigned __int128>(value[k]) *
                                                 hashPower(kHashBases[k], after.length));
        value[k] = reduceHash(static_cast<unsigned __int128>(shifted) + after.value[k]);
    }
    length += after.length;
}

bool ContentHash::dropSuffix(const ContentHash& suffix)
{
    if (suffix.length > length) {
        return false;
    }
    for (int k = 0; k < 2; ++k) {
        // head * base^n + suffix = value, so head = (value - suffix) * base^-n; the modulus is
        // prime, so base^-1 = base^(modulus - 2).
        const std::uint64_t difference = value[k] >= suffix.value[k]
                                             ? value[k] - suffix.value[k]
                                             : value[k] + kHashModulus - suffix.value[k];
        const std::uint64_t inverse = hashPower(kHashBases[k], kHashModulus - 2);
        value[k] = reduceHash(static_cast<unsigned __int128>(difference) *
                              hashPower(inverse, suffix.length));
    }
    length -= suffix.length;
    return true;
}

bool ContentHash::operator==(const ContentHash& other) const
{
    // Equal values with different lengths still compare unequal.
    return value[0] == other.value[0] && value[1] == other.value[1] && length == other.length;
}

std::string ContentHash::hex() const
{
    // Each value is below 2^61 and fits 16 hex digits; 32 digits plus the terminator need 33
    // chars.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(value[0]),
                  static_cast<unsigned long long>(value[1]));
    return text;
}
