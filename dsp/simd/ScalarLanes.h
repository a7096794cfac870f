#pragma once

#include <algorithm>

namespace tarvex {

// Two channels side by side in plain doubles: the portable form of the lane kernels, and
// the reference the vector forms are held to. Every operation is the scalar expression
// the mono path evaluates, lane by lane.
struct ScalarLanes
{
    static constexpr int width = 2;

    double l, r;

    static ScalarLanes of(double first, double second) noexcept { return { first, second }; }
    static ScalarLanes all(double value) noexcept { return { value, value }; }
    void storeTo(double* lanes) const noexcept
    {
        lanes[0] = l;
        lanes[1] = r;
    }

    friend ScalarLanes operator+(ScalarLanes a, ScalarLanes b) noexcept { return { a.l + b.l, a.r + b.r }; }
    friend ScalarLanes operator-(ScalarLanes a, ScalarLanes b) noexcept { return { a.l - b.l, a.r - b.r }; }
    friend ScalarLanes operator*(ScalarLanes a, ScalarLanes b) noexcept { return { a.l * b.l, a.r * b.r }; }

    // std::clamp(v, lo, hi).
    friend ScalarLanes clampLanes(ScalarLanes v, ScalarLanes lo, ScalarLanes hi) noexcept
    {
        return { std::clamp(v.l, lo.l, hi.l), std::clamp(v.r, lo.r, hi.r) };
    }

    // std::min(std::max(v, lo), hi).
    friend ScalarLanes limitLanes(ScalarLanes v, ScalarLanes lo, ScalarLanes hi) noexcept
    {
        return { std::min(std::max(v.l, lo.l), hi.l), std::min(std::max(v.r, lo.r), hi.r) };
    }
};

} // namespace tarvex
