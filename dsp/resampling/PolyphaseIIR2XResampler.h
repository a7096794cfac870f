#pragma once

#include "core/HeapBlock.h"
#include "core/Uncopyable.h"
#include "dsp/resampling/InstructionSet.h"

#include <cstddef>
#include <emmintrin.h>

namespace tarvex {

template <typename SampleType, InstructionSet instructionSet>
class PolyphaseIIR2XResampler;

// Common part of the 2x half-band up- and down-sampler: two chains of
// first-order all-pass sections (path A and path B) that run side by side in
// the two lanes of one vector, one coefficient pair per section, and the
// section memories of two independent channels.
template <>
class PolyphaseIIR2XResampler<double, InstructionSet::SSE2> : private Uncopyable
{
public:
    static constexpr int numChannels = 2;

    // Set-up time, any thread; allocates. `coefficients` holds 2·sections
    // values as the designer writes them (path A, path B, path A, …), which is
    // exactly one (A, B) vector per section. Memories start cleared.
    PolyphaseIIR2XResampler(const double* coefficients, int sections);

    // Any thread, between blocks: zeroes every section memory of both channels.
    virtual void clearState();
    // Any thread, between blocks: zeroes the coefficients (every section becomes a delay).
    virtual void clearCoefficients();
    // Host's other threads, between blocks. Frames of the lower rate per block;
    // the kernels need no buffers of their own, so nothing happens.
    virtual void setBlockSize(int frames);
    virtual ~PolyphaseIIR2XResampler() = default;

    // Any thread.
    int getNumSections() const { return sections; }

    // Forms of the both-channel kernels (processPair); both give the same bits. `avx` runs
    // both channels' (A, B) pairs as one four-lane vector, where the CPU has AVX.
    enum class PairKernel
    {
        sse2,
        avx
    };
    // Any thread.
    static bool supports(PairKernel kernel) noexcept;
    // Between blocks. A kernel this CPU lacks leaves the current one; construction picks
    // the fastest.
    void setPairKernel(PairKernel kernel) noexcept
    {
        if (supports(kernel))
            pairKernel = kernel;
    }
    PairKernel getPairKernel() const noexcept { return pairKernel; }

protected:
    // Pairs live in calloc'ed blocks, whose alignment covers a vector on x86-64.
    static_assert(alignof(__m128d) <= alignof(std::max_align_t), "calloc must align vectors");

    // One all-pass section over (A, B) pairs: y = (x − y1)·a + x1.
    // G consecutive sections at once, pair by pair. Each section's recurrence waits on its
    // own previous output only, so the processor overlaps the G chains; every section
    // computes exactly what it computes alone. `input(k)` gives the first section's pair k.
    template <int G, typename Input>
    static inline void runSections(const __m128d* a, double* memoryIn, double* memoryOut, int pairs, Input input,
                                   double* out)
    {
        __m128d x1[G], y1[G], c[G];
        for (int g = 0; g < G; ++g)
        {
            c[g] = a[g];
            x1[g] = _mm_load_pd(memoryIn + 2 * g);
            y1[g] = _mm_load_pd(memoryOut + 2 * g);
        }
        for (int k = 0; k < pairs; ++k)
        {
            __m128d x = input(k);
            for (int g = 0; g < G; ++g)
            {
                const __m128d y = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(x, y1[g]), c[g]), x1[g]);
                x1[g] = x;
                y1[g] = y;
                x = y;
            }
            _mm_storeu_pd(out + 2 * k, x);
        }
        for (int g = 0; g < G; ++g)
        {
            _mm_store_pd(memoryIn + 2 * g, x1[g]);
            _mm_store_pd(memoryOut + 2 * g, y1[g]);
        }
    }

    static constexpr int maxGroup = 4;

    // The group of `count` (1 … maxGroup) sections from `first` on, fed by `input`.
    template <typename Input>
    void runGroup(int first, int count, double* memoryIn, double* memoryOut, int pairs, Input input, double* out) const
    {
        __m128d a[maxGroup];
        for (int g = 0; g < count; ++g)
            a[g] = coefficientPair(first + g);
        double* mi = memoryIn + 2 * first;
        double* mo = memoryOut + 2 * first;
        switch (count)
        {
            case 1: runSections<1>(a, mi, mo, pairs, input, out); break;
            case 2: runSections<2>(a, mi, mo, pairs, input, out); break;
            case 3: runSections<3>(a, mi, mo, pairs, input, out); break;
            default: runSections<4>(a, mi, mo, pairs, input, out); break;
        }
    }

    // The whole chain: the first group fed by `input` into `out`, the others over `out` in place.
    template <typename Input>
    void runChain(double* memoryIn, double* memoryOut, int pairs, Input input, double* out) const
    {
        const auto inPlace = [out](int k) { return _mm_loadu_pd(out + 2 * k); };
        for (int i = 0; i < sections;)
        {
            const int count = sections - i < maxGroup ? sections - i : maxGroup;
            if (i == 0)
                runGroup(i, count, memoryIn, memoryOut, pairs, input, out);
            else
                runGroup(i, count, memoryIn, memoryOut, pairs, inPlace, out);
            i += count;
        }
    }

    // Both channels' chains in one loop, G sections at a time: twice the independent
    // recurrences for the processor to overlap, each computing what it computes alone.
    template <int G, typename InputL, typename InputR>
    void runSectionsPair(int first, int pairs, InputL inputL, InputR inputR, double* outL, double* outR) const
    {
        double* memory[4] = { inputMemory[0].getData() + 2 * first, outputMemory[0].getData() + 2 * first,
                              inputMemory[1].getData() + 2 * first, outputMemory[1].getData() + 2 * first };
        __m128d c[G], xl[G], yl[G], xr[G], yr[G];
        for (int g = 0; g < G; ++g)
        {
            c[g] = coefficientPair(first + g);
            xl[g] = _mm_load_pd(memory[0] + 2 * g);
            yl[g] = _mm_load_pd(memory[1] + 2 * g);
            xr[g] = _mm_load_pd(memory[2] + 2 * g);
            yr[g] = _mm_load_pd(memory[3] + 2 * g);
        }
        for (int k = 0; k < pairs; ++k)
        {
            __m128d l = inputL(k), r = inputR(k);
            for (int g = 0; g < G; ++g)
            {
                const __m128d ol = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(l, yl[g]), c[g]), xl[g]);
                const __m128d orr = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(r, yr[g]), c[g]), xr[g]);
                xl[g] = l;
                yl[g] = ol;
                xr[g] = r;
                yr[g] = orr;
                l = ol;
                r = orr;
            }
            _mm_storeu_pd(outL + 2 * k, l);
            _mm_storeu_pd(outR + 2 * k, r);
        }
        for (int g = 0; g < G; ++g)
        {
            _mm_store_pd(memory[0] + 2 * g, xl[g]);
            _mm_store_pd(memory[1] + 2 * g, yl[g]);
            _mm_store_pd(memory[2] + 2 * g, xr[g]);
            _mm_store_pd(memory[3] + 2 * g, yr[g]);
        }
    }

    // runChain for both channels at once; fewer sections per group keep the memories of
    // both channels in registers.
    template <typename InputL, typename InputR>
    void runChainPair(int pairs, InputL inputL, InputR inputR, double* outL, double* outR) const
    {
        constexpr int pairGroup = 2;
        const auto inPlaceL = [outL](int k) { return _mm_loadu_pd(outL + 2 * k); };
        const auto inPlaceR = [outR](int k) { return _mm_loadu_pd(outR + 2 * k); };
        for (int i = 0; i < sections;)
        {
            const int count = sections - i < pairGroup ? sections - i : pairGroup;
            if (i == 0 && count == 1)
                runSectionsPair<1>(i, pairs, inputL, inputR, outL, outR);
            else if (i == 0)
                runSectionsPair<pairGroup>(i, pairs, inputL, inputR, outL, outR);
            else if (count == 1)
                runSectionsPair<1>(i, pairs, inPlaceL, inPlaceR, outL, outR);
            else
                runSectionsPair<pairGroup>(i, pairs, inPlaceL, inPlaceR, outL, outR);
            i += count;
        }
    }

    // runChainPair with PairKernel::avx, from `inL` and `inR`: a pair per frame, or with
    // `broadcast` one sample per frame for both paths. Compiled for AVX alone
    // (PolyphaseIIR2XResamplerAvx.cpp), so only for a CPU that has it.
    void runChainPairAvx(int pairs, const double* inL, const double* inR, bool broadcast, double* outL,
                         double* outR) const;

    __m128d coefficientPair(int section) const { return _mm_load_pd(coefficients.getData() + 2 * section); }

    int sections;
    PairKernel pairKernel;
    // All three hold one (path A, path B) pair per section, 16-byte aligned.
    HeapBlock<double> coefficients;
    HeapBlock<double> inputMemory[numChannels];  // previous input of each section
    HeapBlock<double> outputMemory[numChannels]; // previous output of each section
};

} // namespace tarvex
