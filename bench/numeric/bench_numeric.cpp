// Time per operation of the exact numeric library next to GMP and MPFR doing the same work on
// the same operands: big-integer arithmetic and text, double operations in every rounding mode,
// decimal pairs to double, and decimal text. Each figure is the minimum and the median over
// several rounds.
#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "num_float.h"
#include "num_float_ops.h"
#include "num_float_text.h"
#include "num_integer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every timed body stores its result here; the volatile store keeps the compiler from dropping the
// work. Doubles are copied in bit for bit through a const_cast.
volatile uint64_t sink;

struct Figure
{
    double minimum, median;
};

// ns per operation of body(i) over n operations, over rounds rounds.
Figure measure(int rounds, size_t n, const std::function<void(size_t)>& body)
{
    // One time per round, in nanoseconds per operation; these are sorted so that front() is the
    // minimum.
    std::vector<double> times;
    for (int r = 0; r < rounds; r++) {
        Clock::time_point start = Clock::now();
        for (size_t i = 0; i < n; i++)
            body(i);
        times.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                        double(n));
    }
    std::sort(times.begin(), times.end());
    // The median is the element at size/2, which for 5 rounds is the third fastest and for 4
    // rounds is the upper of the middle two.
    return Figure{times.front(), times[times.size() / 2]};
}

void row(const char* what, Figure ours, Figure theirs, const char* other)
{
    std::printf("%-34s %10.1f %10.1f   %-5s %10.1f %10.1f\n", what, ours.minimum, ours.median,
                other, theirs.minimum, theirs.median);
}

// The first digit is 1 to 9, so the text has exactly count digits with no leading zero; this also
// makes every divisor built from it nonzero.
std::string randomDigits(std::mt19937_64& rng, int count)
{
    std::string digits(1, char('1' + rng() % 9));
    for (int d = 1; d < count; d++)
        digits.push_back(char('0' + rng() % 10));
    return digits;
}

} // namespace

int main(int argc, char** argv)
{
    // Defaults are 200000 operations per round and 5 rounds; strtoull and atoi give 0 for
    // non-numeric text.
    size_t n = argc > 1 ? size_t(std::strtoull(argv[1], nullptr, 10)) : 200000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    std::mt19937_64 rng(1912);
    std::printf("%zu operations per round, %d rounds; ns per operation, minimum and median\n", n,
                rounds);
    std::printf("%-34s %10s %10s   %-5s %10s %10s\n", "operation", "min", "median", "", "min",
                "median");

    // Big integers of 1 to 10 limbs.
    const size_t pool = 1024;
    // Both libraries are built from the same decimal strings, so each operation works on equal
    // values; operands cycle through the pool by i % pool.
    std::vector<NumInteger> a, b;
    std::vector<mpz_t> ga(pool), gb(pool);
    for (size_t i = 0; i < pool; i++) {
        std::string x = randomDigits(rng, 1 + int(rng() % 96));
        std::string y = randomDigits(rng, 1 + int(rng() % 48));
        a.emplace_back(x.c_str(), 10u);
        b.emplace_back(y.c_str(), 10u);
        mpz_init_set_str(ga[i], x.c_str(), 10);
        mpz_init_set_str(gb[i], y.c_str(), 10);
    }
    NumInteger r, q, rest;
    mpz_t gr, gq;
    mpz_inits(gr, gq, nullptr);
    row("integer add",
        measure(rounds, n,
                [&](size_t i) {
                    // assign copies the operand into r inside the timed body, while mpz_add writes
                    // straight into gr, so the copy counts only against this side.
                    r.assign(a[i % pool]).add(b[i % pool]);
                    sink = r.length;
                }),
        measure(rounds, n,
                [&](size_t i) {
                    mpz_add(gr, ga[i % pool], gb[i % pool]);
                    sink = mpz_size(gr);
                }),
        "GMP");
    row("integer multiply",
        measure(rounds, n,
                [&](size_t i) {
                    r.assign(a[i % pool]).multiply(b[i % pool]);
                    sink = r.length;
                }),
        measure(rounds, n,
                [&](size_t i) {
                    mpz_mul(gr, ga[i % pool], gb[i % pool]);
                    sink = mpz_size(gr);
                }),
        "GMP");
    row("integer divide with remainder",
        measure(rounds, n,
                [&](size_t i) {
                    // Divisors come from randomDigits and are never zero; GMP's tdiv truncates the
                    // quotient toward zero.
                    a[i % pool].divide_with_remainder(b[i % pool], q, rest);
                    sink = q.length;
                }),
        measure(rounds, n,
                [&](size_t i) {
                    mpz_tdiv_qr(gq, gr, ga[i % pool], gb[i % pool]);
                    sink = mpz_size(gq);
                }),
        "GMP");
    // 200 bytes are enough for the longest 96-digit operand and its terminator; the text rows run
    // n / 4 operations.
    char text[200];
    row("integer to decimal text",
        measure(
            rounds, n / 4,
            [&](size_t i) { sink = uintptr_t(a[i % pool].write_digits(text, sizeof text, 10)); }),
        measure(rounds, n / 4,
                [&](size_t i) {
                    mpz_get_str(text, 10, ga[i % pool]);
                    sink = uint8_t(text[0]);
                }),
        "GMP");

    // Doubles: random finite operands, the four modes in turn.
    std::vector<double> da(pool), db(pool);
    for (size_t i = 0; i < pool; i++) {
        do {
            uint64_t bits = rng();
            std::memcpy(&da[i], &bits, sizeof bits);
            // Shifting right by one clears the sign bit, so about half the divisors are positive;
            // the loop retries until both operands are finite and the divisor is nonzero.
            bits = rng() >> (rng() % 2);
            std::memcpy(&db[i], &bits, sizeof bits);
        } while (!std::isfinite(da[i]) || !std::isfinite(db[i]) || db[i] == 0);
    }
    // Indexed by i % 4, as num_double_apply's mode argument is, so both sides step through four
    // modes on consecutive operations.
    const mpfr_rnd_t rnd[] = {MPFR_RNDN, MPFR_RNDD, MPFR_RNDU, MPFR_RNDZ};
    // A 53-bit precision, these exponent limits, and mpfr_check_range followed by
    // mpfr_subnormalize make MPFR round as binary64 does, subnormals included.
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    mpfr_t fx, fy, fr;
    mpfr_inits2(53, fx, fy, fr, nullptr);
    // Index op selects both this name and the MPFR call in the ternary below, so the two orders
    // must match.
    const char* names[] = {"double multiply", "double add", "double divide", "double subtract"};
    for (int op = 0; op < 4; op++) {
        Figure ours = measure(rounds, n, [&](size_t i) {
            double v = num_double_apply(op, int(i % 4), da[i % pool], db[i % pool]);
            std::memcpy(const_cast<uint64_t*>(&sink), &v, sizeof v);
        });
        Figure theirs = measure(rounds, n, [&](size_t i) {
            mpfr_rnd_t mode = rnd[i % 4];
            // Converting a double into a 53-bit mpfr_t is exact, so the mode has no effect here.
            mpfr_set_d(fx, da[i % pool], mode);
            mpfr_set_d(fy, db[i % pool], mode);
            int t = op == 0   ? mpfr_mul(fr, fx, fy, mode)
                    : op == 1 ? mpfr_add(fr, fx, fy, mode)
                    : op == 2 ? mpfr_div(fr, fx, fy, mode)
                              : mpfr_sub(fr, fx, fy, mode);
            // The ternary value t is passed on, so the subnormal rounding does not round a second
            // time.
            t = mpfr_check_range(fr, t, mode);
            mpfr_subnormalize(fr, t, mode);
            double v = mpfr_get_d(fr, mode);
            std::memcpy(const_cast<uint64_t*>(&sink), &v, sizeof v);
        });
        row(names[op], ours, theirs, "MPFR");
    }

    // Decimal pairs of up to 20 digits with exponents -330 to 300.
    std::vector<std::string> decimals(pool);
    std::vector<NumInteger> dn, dk;
    for (size_t i = 0; i < pool; i++) {
        std::string digits = randomDigits(rng, 1 + int(rng() % 20));
        // rng() % 630 lies in 0 to 629, so k ranges from -330 to 299.
        int k = int(rng() % 630) - 330;
        // MPFR gets the same value as text, so its time includes parsing, while NumFloat starts
        // from ready-made NumIntegers.
        decimals[i] = digits + "e" + std::to_string(k);
        dn.emplace_back(digits.c_str(), 10u);
        dk.emplace_back(k);
    }
    row("decimal pair to double",
        measure(rounds, n / 10,
                [&](size_t i) {
                    // The NumFloat is constructed inside the timed body, with the rounding mode i
                    // % 4, so its construction is part of each figure.
                    NumFloat v(kNumDoubleFormat, uint32_t(i % 4));
                    v.from_decimal(dn[i % pool], dk[i % pool]);
                    sink = v.significand.length;
                }),
        measure(rounds, n / 10,
                [&](size_t i) {
                    mpfr_rnd_t mode = rnd[i % 4];
                    int t = mpfr_strtofr(fr, decimals[i % pool].c_str(), nullptr, 10, mode);
                    t = mpfr_check_range(fr, t, mode);
                    mpfr_subnormalize(fr, t, mode);
                    sink = uint64_t(mpfr_get_exp(fr));
                }),
        "MPFR");

    // Scientific text with 16 digits of random doubles.
    row("double to scientific text",
        measure(rounds, n / 10,
                [&](size_t i) {
                    NumFloat v;
                    v.from_double(da[i % pool]);
                    sink = to_scientific_text(v, 16).size();
                }),
        measure(rounds, n / 10,
                [&](size_t i) {
                    mpfr_set_d(fx, da[i % pool], MPFR_RNDN);
                    sink = uint64_t(mpfr_snprintf(text, sizeof text, "%.16Re", fx));
                }),
        "MPFR");

    // The mpz_t and mpfr_t values must be cleared by hand; the NumInteger vectors are released by
    // their destructors.
    mpfr_clears(fx, fy, fr, nullptr);
    mpz_clears(gr, gq, nullptr);
    for (size_t i = 0; i < pool; i++) {
        mpz_clear(ga[i]);
        mpz_clear(gb[i]);
    }
    return 0;
}
