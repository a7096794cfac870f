#pragma once

#include <algorithm>

namespace tarvex {

// One channel in one plain double, with the two-lane kernels' interface: lets a kernel
// written for lane pairs run a part of a chain that has no partner. A pair's right value
// is dropped and right() repeats left(), so storing back to two targets writes the one
// value to both.
struct SingleLane
{
    double v;

    static SingleLane pair(double left, double) noexcept { return { left }; }
    static SingleLane all(double value) noexcept { return { value }; }
    double left() const noexcept { return v; }
    double right() const noexcept { return v; }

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
