// The both-channel all-pass chains compiled for AVX. Only this file's functions take the
// AVX target: every header they need comes first, so that no inline function shared with
// the rest of the program is compiled for AVX here. No FMA: each lane must round as the
// SSE2 kernels do.

#include "dsp/resampling/PolyphaseIIR2XResampler.h"

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx")

namespace tarvex {
namespace {

inline __m256d join(__m128d left, __m128d right)
{
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(left), right, 1);
}

// G consecutive sections over both channels' (A, B) pairs, lanes (left A, left B,
// right A, right B): the operations of runSectionsPair, one vector where it has two.
template <int G, bool broadcast>
void runSections(const double* coefficients, double* const* memory, int pairs, const double* inL, const double* inR,
                 double* outL, double* outR)
{
    __m256d c[G], x1[G], y1[G];
    for (int g = 0; g < G; ++g)
    {
        const __m128d pair = _mm_load_pd(coefficients + 2 * g);
        c[g] = join(pair, pair);
        x1[g] = join(_mm_load_pd(memory[0] + 2 * g), _mm_load_pd(memory[2] + 2 * g));
        y1[g] = join(_mm_load_pd(memory[1] + 2 * g), _mm_load_pd(memory[3] + 2 * g));
    }
    for (int k = 0; k < pairs; ++k)
    {
        __m256d x = broadcast ? _mm256_set_pd(inR[k], inR[k], inL[k], inL[k])
                              : join(_mm_loadu_pd(inL + 2 * k), _mm_loadu_pd(inR + 2 * k));
        for (int g = 0; g < G; ++g)
        {
            const __m256d y = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(x, y1[g]), c[g]), x1[g]);
            x1[g] = x;
            y1[g] = y;
            x = y;
        }
        _mm_storeu_pd(outL + 2 * k, _mm256_castpd256_pd128(x));
        _mm_storeu_pd(outR + 2 * k, _mm256_extractf128_pd(x, 1));
    }
    for (int g = 0; g < G; ++g)
    {
        _mm_store_pd(memory[0] + 2 * g, _mm256_castpd256_pd128(x1[g]));
        _mm_store_pd(memory[2] + 2 * g, _mm256_extractf128_pd(x1[g], 1));
        _mm_store_pd(memory[1] + 2 * g, _mm256_castpd256_pd128(y1[g]));
        _mm_store_pd(memory[3] + 2 * g, _mm256_extractf128_pd(y1[g], 1));
    }
}

template <bool broadcast>
void runSectionGroup(int count, const double* coefficients, double* const* memory, int pairs, const double* inL,
                     const double* inR, double* outL, double* outR)
{
    switch (count)
    {
        case 1: runSections<1, broadcast>(coefficients, memory, pairs, inL, inR, outL, outR); break;
        case 2: runSections<2, broadcast>(coefficients, memory, pairs, inL, inR, outL, outR); break;
        case 3: runSections<3, broadcast>(coefficients, memory, pairs, inL, inR, outL, outR); break;
        default: runSections<4, broadcast>(coefficients, memory, pairs, inL, inR, outL, outR); break;
    }
}

} // namespace

void PolyphaseIIR2XResampler<double, InstructionSet::SSE2>::runChainPairAvx(int pairs, const double* inL,
                                                                           const double* inR, bool broadcast,
                                                                           double* outL, double* outR) const
{
    // Four sections a group, as the one-channel chain: a vector now holds what it holds.
    constexpr int group = 4;
    for (int first = 0; first < sections; first += group)
    {
        const int count = sections - first < group ? sections - first : group;
        double* const memory[4] = { inputMemory[0].getData() + 2 * first, outputMemory[0].getData() + 2 * first,
                                    inputMemory[1].getData() + 2 * first, outputMemory[1].getData() + 2 * first };
        const double* coefficientsFrom = coefficients.getData() + 2 * first;
        // Later groups run over the output in place, a pair per frame.
        const double* fromL = first == 0 ? inL : outL;
        const double* fromR = first == 0 ? inR : outR;
        if (first == 0 && broadcast)
            runSectionGroup<true>(count, coefficientsFrom, memory, pairs, inL, inR, outL, outR);
        else
            runSectionGroup<false>(count, coefficientsFrom, memory, pairs, fromL, fromR, outL, outR);
    }
}

} // namespace tarvex

#pragma GCC pop_options
