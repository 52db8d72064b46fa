// Shared pieces of the numeric differential tests: the case count, seeded generators and the
// conversions between NumInteger and GMP's integers.
#ifndef GOALCOV_TESTS_SUPPORT_NUMERIC_NUMERIC_ORACLE_H
#define GOALCOV_TESTS_SUPPORT_NUMERIC_NUMERIC_ORACLE_H

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "num_integer.h"

namespace numtest {

// Cases per generated loop: the CI default, or GOALCOV_NUM_CASES for a long run. The count
// goes into the test's XML result as the property "cases" (the long run's rate).
inline long caseCount(long ciDefault)
{
    const char* text = std::getenv("GOALCOV_NUM_CASES");
    long n = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    n = n > 0 ? n : ciDefault;
    ::testing::Test::RecordProperty("cases", std::to_string(n));
    return n;
}

// An owning mpz_t.
struct Mpz
{
    mpz_t v;
    Mpz() { mpz_init(v); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    ~Mpz() { mpz_clear(v); }
};

inline void toMpz(mpz_t out, const NumInteger& value)
{
    mpz_import(out, value.length, -1, sizeof(uint32_t), 0, 0, value.limbs);
    if (value.is_negative())
        mpz_neg(out, out);
}

inline NumInteger fromMpz(const mpz_t in)
{
    NumInteger value;
    size_t bytes = (mpz_sizeinbase(in, 2) + 7) / 8;
    std::string buffer(bytes + 1, '\0');
    size_t written = 0;
    mpz_export(&buffer[0], &written, 1, 1, 1, 0, in);
    value.from_bytes(reinterpret_cast<const uint8_t*>(buffer.data()), written);
    if (mpz_sgn(in) < 0)
        value.negate();
    return value;
}

inline std::string mpzText(const mpz_t v)
{
    char* text = mpz_get_str(nullptr, 10, v);
    std::string result(text);
    void (*freeFunction)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freeFunction);
    freeFunction(text, result.size() + 1);
    return result;
}

// Operands of 0 to maxLimbs limbs, each limb a boundary value (0, 1, 0xFFFFFFFF, 0x80000000) or
// random, with a random sign.
inline NumInteger randomInteger(std::mt19937_64& rng, uint32_t maxLimbs)
{
    static const uint32_t kBoundary[] = {0u, 1u, 0xFFFFFFFFu, 0x80000000u};
    uint32_t n = uint32_t(rng() % (maxLimbs + 1));
    std::string bytes;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t limb = rng() % 3 == 0 ? kBoundary[rng() % 4] : uint32_t(rng());
        for (int b = 3; b >= 0; b--)
            bytes.push_back(char(limb >> (8 * b)));
    }
    NumInteger value;
    value.from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (rng() % 2 == 0)
        value.negate();
    return value;
}

} // namespace numtest

#endif
