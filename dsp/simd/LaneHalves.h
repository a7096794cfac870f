#pragma once

namespace tarvex {

// Four lanes as two two-lane halves side by side: the four-lane kernels on machines, or
// in forms, without a four-lane vector. Lanes 0 and 1 are the low half, 2 and 3 the high.
template <typename H>
struct LaneHalves
{
    static_assert(H::width == 2, "halves of two lanes");
    static constexpr int width = 4;
    using Half = H;

    H lo, hi;

    static LaneHalves of(double a, double b, double c, double d) noexcept { return { H::of(a, b), H::of(c, d) }; }
    static LaneHalves all(double value) noexcept { return { H::all(value), H::all(value) }; }
    void storeTo(double* lanes) const noexcept
    {
        lo.storeTo(lanes);
        hi.storeTo(lanes + H::width);
    }

    H low() const noexcept { return lo; }
    H high() const noexcept { return hi; }
    static LaneHalves join(H low, H high) noexcept { return { low, high }; }

    friend LaneHalves operator+(LaneHalves a, LaneHalves b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
    friend LaneHalves operator-(LaneHalves a, LaneHalves b) noexcept { return { a.lo - b.lo, a.hi - b.hi }; }
    friend LaneHalves operator*(LaneHalves a, LaneHalves b) noexcept { return { a.lo * b.lo, a.hi * b.hi }; }

    friend LaneHalves clampLanes(LaneHalves v, LaneHalves lo, LaneHalves hi) noexcept
    {
        return { clampLanes(v.lo, lo.lo, hi.lo), clampLanes(v.hi, lo.hi, hi.hi) };
    }

    friend LaneHalves limitLanes(LaneHalves v, LaneHalves lo, LaneHalves hi) noexcept
    {
        return { limitLanes(v.lo, lo.lo, hi.lo), limitLanes(v.hi, lo.hi, hi.hi) };
    }
};

} // namespace tarvex
