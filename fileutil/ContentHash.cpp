#include "ContentHash.h"

#include <cstdio>

namespace {

const std::uint64_t kHashModulus = (std::uint64_t(1) << 61) - 1;
const std::uint64_t kHashBases[2] = {0x0a3f1c5e7b9d2468, 0x05d2b7e4c91f3a6b};

std::uint64_t reduceHash(unsigned __int128 value)
{
    value = (value & kHashModulus) + (value >> 61);
    const std::uint64_t folded =
        static_cast<std::uint64_t>(value & kHashModulus) + static_cast<std::uint64_t>(value >> 61);
    return folded >= kHashModulus ? folded - kHashModulus : folded;
}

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

// The bases' powers 0 to 8, for hashing eight bytes at a time.
struct HashPowers
{
    std::uint64_t of[2][9];
    HashPowers()
    {
        for (int k = 0; k < 2; ++k) {
            for (int n = 0; n <= 8; ++n) {
                of[k][n] = hashPower(kHashBases[k], static_cast<std::uint64_t>(n));
            }
        }
    }
};

} // namespace

// Each byte counts as its value + 1, so that leading zero bytes change the hash.
void ContentHash::add(const char* data, std::size_t size)
{
    static const HashPowers powers;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    const std::uint64_t* const p0 = powers.of[0];
    const std::uint64_t* const p1 = powers.of[1];
    std::uint64_t h0 = value[0];
    std::uint64_t h1 = value[1];
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        unsigned __int128 sum0 = static_cast<unsigned __int128>(h0) * p0[8];
        unsigned __int128 sum1 = static_cast<unsigned __int128>(h1) * p1[8];
        for (int j = 0; j < 8; ++j) {
            const std::uint64_t digit = bytes[i + j] + 1u;
            sum0 += static_cast<unsigned __int128>(digit) * p0[7 - j];
            sum1 += static_cast<unsigned __int128>(digit) * p1[7 - j];
        }
        h0 = reduceHash(sum0);
        h1 = reduceHash(sum1);
    }
    for (; i < size; ++i) {
        h0 = reduceHash(static_cast<unsigned __int128>(h0) * p0[1] + bytes[i] + 1u);
        h1 = reduceHash(static_cast<unsigned __int128>(h1) * p1[1] + bytes[i] + 1u);
    }
    value[0] = h0;
    value[1] = h1;
    length += size;
}

void ContentHash::add(const ContentHash& after)
{
    for (int k = 0; k < 2; ++k) {
        const std::uint64_t shifted = reduceHash(static_cast<unsigned __int128>(value[k]) *
                                                 hashPower(kHashBases[k], after.length));
        value[k] = reduceHash(static_cast<unsigned __int128>(shifted) + after.value[k]);
    }
    length += after.length;
}

bool ContentHash::operator==(const ContentHash& other) const
{
    return value[0] == other.value[0] && value[1] == other.value[1] && length == other.length;
}

std::string ContentHash::hex() const
{
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(value[0]),
                  static_cast<unsigned long long>(value[1]));
    return text;
}
