#pragma once

#include <algorithm>

namespace tarvex {

// One channel in one plain double, with the lane kernels' interface: lets a kernel
// written for lanes run a part of a chain that has no partner.
struct SingleLane
{
    static constexpr int width = 1;

    double v;

    static SingleLane of(double value) noexcept { return { value }; }
    static SingleLane all(double value) noexcept { return { value }; }
    void storeTo(double* lanes) const noexcept { lanes[0] = v; }

    friend SingleLane operator+(SingleLane a, SingleLane b) noexcept { return { a.v + b.v }; }
    friend SingleLane operator-(SingleLane a, SingleLane b) noexcept { return { a.v - b.v }; }
    friend SingleLane operator*(SingleLane a, SingleLane b) noexcept { return { a.v * b.v }; }

    // std::clamp(v, lo, hi).
    friend SingleLane clampLanes(SingleLane v, SingleLane lo, SingleLane hi) noexcept
    {
        return { std::clamp(v.v, lo.v, hi.v) };
    }

    // std::min(std::max(v, lo), hi).
    friend SingleLane limitLanes(SingleLane v, SingleLane lo, SingleLane hi) noexcept
    {
        return { std::min(std::max(v.v, lo.v), hi.v) };
    }
};

} // namespace tarvex
