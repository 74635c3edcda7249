// Picks an index with given relative weights through a table of slots, one look-up a pick.
#pragma once

#include "Random.h"

#include <cstdint>
#include <vector>

namespace gen {

class WeightedTable
{
public:
    explicit WeightedTable(const std::vector<double>& weights)
    {
        double total = 0;
        for (double w : weights)
            total += w;
        const std::size_t slots = 4096;
        double covered = 0;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            covered += weights[i];
            const auto end = std::size_t(covered / total * slots + 0.5);
            while (m_slots.size() < end)
                m_slots.push_back(int(i));
        }
        while (m_slots.size() < slots) // rounding
            m_slots.push_back(int(weights.size()) - 1);
    }

    int pick(Random& r) const { return m_slots[r.below(std::uint32_t(m_slots.size()))]; }

private:
    std::vector<int> m_slots;
};

} // namespace gen
