#pragma once

#include "dsp/simd/Sse2Lanes.h"

#include <immintrin.h>

// Code for AVX is compiled for it function by function, so the build stays portable; it
// may run only where __builtin_cpu_supports("avx") holds. FMA stays off: a contracted
// multiply-add rounds once, not as the scalar chain does.
#define TARVEX_AVX_INLINE inline __attribute__((target("avx"), always_inline))

namespace tarvex {

// Four lanes of one AVX vector. As with Sse2Lanes, each lane rounds as the scalar
// expression does. Callable only from code compiled for AVX.
struct AvxLanes
{
    static constexpr int width = 4;
    using Half = Sse2Lanes;

    __m256d v;

    static TARVEX_AVX_INLINE AvxLanes of(double a, double b, double c, double d) noexcept
    {
        return { _mm256_set_pd(d, c, b, a) };
    }
    static TARVEX_AVX_INLINE AvxLanes all(double value) noexcept { return { _mm256_set1_pd(value) }; }
    TARVEX_AVX_INLINE void storeTo(double* lanes) const noexcept { _mm256_storeu_pd(lanes, v); }

    TARVEX_AVX_INLINE Half low() const noexcept { return { _mm256_castpd256_pd128(v) }; }
    TARVEX_AVX_INLINE Half high() const noexcept { return { _mm256_extractf128_pd(v, 1) }; }
    static TARVEX_AVX_INLINE AvxLanes join(Half low, Half high) noexcept
    {
        return { _mm256_insertf128_pd(_mm256_castpd128_pd256(low.v), high.v, 1) };
    }
};

TARVEX_AVX_INLINE AvxLanes operator+(AvxLanes a, AvxLanes b) noexcept { return { _mm256_add_pd(a.v, b.v) }; }
TARVEX_AVX_INLINE AvxLanes operator-(AvxLanes a, AvxLanes b) noexcept { return { _mm256_sub_pd(a.v, b.v) }; }
TARVEX_AVX_INLINE AvxLanes operator*(AvxLanes a, AvxLanes b) noexcept { return { _mm256_mul_pd(a.v, b.v) }; }

// std::clamp(v, lo, hi), NaN included, as Sse2Lanes explains.
TARVEX_AVX_INLINE AvxLanes clampLanes(AvxLanes v, AvxLanes lo, AvxLanes hi) noexcept
{
    return { _mm256_min_pd(hi.v, _mm256_max_pd(lo.v, v.v)) };
}

// std::min(std::max(v, lo), hi), NaN included.
TARVEX_AVX_INLINE AvxLanes limitLanes(AvxLanes v, AvxLanes lo, AvxLanes hi) noexcept
{
    return { _mm256_min_pd(hi.v, _mm256_max_pd(lo.v, v.v)) };
}

} // namespace tarvex
