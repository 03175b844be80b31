// The odd primes from 3 to 7919 (the 2nd to the 1000th prime), ascending.
//
// Predelay and the three input diffusers take their lengths from this table. It is built at
// compile time and shared, read only, by every engine instance.
#pragma once

#include <array>
#include <cstdint>

namespace fenmoor {

constexpr int primeCount = 999;

namespace detail {
constexpr std::array<int32_t, primeCount> makePrimes()
{
    std::array<int32_t, primeCount> table{};
    int found = 0;
    for (int32_t candidate = 3; found < primeCount; candidate += 2) {
        bool isPrime = true;
        for (int32_t d = 3; d * d <= candidate; d += 2) {
            if (candidate % d == 0) {
                isPrime = false;
                break;
            }
        }
        if (isPrime) table[found++] = candidate;
    }
    return table;
}
}  // namespace detail

inline constexpr std::array<int32_t, primeCount> prime = detail::makePrimes();

static_assert(prime[0] == 3 && prime[998] == 7919, "prime table spans 3..7919");

}  // namespace fenmoor
