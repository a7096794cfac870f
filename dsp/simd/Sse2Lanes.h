#pragma once

#include "dsp/simd/SingleLane.h"

#include <emmintrin.h>

namespace tarvex {

// Two lanes of one SSE2 vector (the x86-64 baseline). Packed double arithmetic rounds as
// scalar arithmetic does, and nothing here contracts a multiply and an add, so each lane
// computes what ScalarLanes computes, bit for bit.
struct Sse2Lanes
{
    static constexpr int width = 2;
    using Half = SingleLane;

    __m128d v;

    static Sse2Lanes of(double first, double second) noexcept { return { _mm_set_pd(second, first) }; }
    static Sse2Lanes all(double value) noexcept { return { _mm_set1_pd(value) }; }
    void storeTo(double* lanes) const noexcept { _mm_storeu_pd(lanes, v); }

    Half low() const noexcept { return { _mm_cvtsd_f64(v) }; }
    Half high() const noexcept { return { _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)) }; }
    static Sse2Lanes join(Half low, Half high) noexcept { return of(low.v, high.v); }

    friend Sse2Lanes operator+(Sse2Lanes a, Sse2Lanes b) noexcept { return { _mm_add_pd(a.v, b.v) }; }
    friend Sse2Lanes operator-(Sse2Lanes a, Sse2Lanes b) noexcept { return { _mm_sub_pd(a.v, b.v) }; }
    friend Sse2Lanes operator*(Sse2Lanes a, Sse2Lanes b) noexcept { return { _mm_mul_pd(a.v, b.v) }; }

    // std::clamp(v, lo, hi): maxpd(a, b) is a > b ? a : b and minpd(a, b) is a < b ? a : b,
    // so a NaN passes through as it does in the scalar form.
    friend Sse2Lanes clampLanes(Sse2Lanes v, Sse2Lanes lo, Sse2Lanes hi) noexcept
    {
        return { _mm_min_pd(hi.v, _mm_max_pd(lo.v, v.v)) };
    }

    // std::min(std::max(v, lo), hi), NaN included.
    friend Sse2Lanes limitLanes(Sse2Lanes v, Sse2Lanes lo, Sse2Lanes hi) noexcept
    {
        return { _mm_min_pd(hi.v, _mm_max_pd(lo.v, v.v)) };
    }
};

} // namespace tarvex
