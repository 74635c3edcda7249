// A small, fast generator whose sequence is fixed for all time, so that a register made from
// one seed is the same on every machine and Qt version.
#pragma once

#include <cstdint>

namespace gen {

inline std::uint64_t mix64(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next()
    {
        m_state += 0x9E3779B97F4A7C15ull;
        return mix64(m_state);
    }
    // Uniform in [0, n); n > 0. The slight bias of the modulo does not matter here.
    std::uint32_t below(std::uint32_t n) { return std::uint32_t(next() % n); }
    int between(int lo, int hi) { return lo + int(below(std::uint32_t(hi - lo + 1))); }
    bool chance(double p) { return double(next() >> 11) * 0x1.0p-53 < p; }

private:
    std::uint64_t m_state;
};

} // namespace gen
