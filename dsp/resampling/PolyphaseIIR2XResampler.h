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

protected:
    // Pairs live in calloc'ed blocks, whose alignment covers a vector on x86-64.
    static_assert(alignof(__m128d) <= alignof(std::max_align_t), "calloc must align vectors");

    // One all-pass section over `pairs` (A, B) pairs: y = (x − y1)·a + x1.
    // `in` and `out` may be the same buffer. Memories stay in registers for the loop.
    static inline void runSection(__m128d a, double* memoryIn, double* memoryOut, const double* in, double* out, int pairs)
    {
        __m128d x1 = _mm_load_pd(memoryIn);
        __m128d y1 = _mm_load_pd(memoryOut);
        for (int k = 0; k < pairs; ++k)
        {
            const __m128d x = _mm_loadu_pd(in + 2 * k);
            const __m128d y = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(x, y1), a), x1);
            _mm_storeu_pd(out + 2 * k, y);
            x1 = x;
            y1 = y;
        }
        _mm_store_pd(memoryIn, x1);
        _mm_store_pd(memoryOut, y1);
    }

    __m128d coefficientPair(int section) const { return _mm_load_pd(coefficients.getData() + 2 * section); }

    int sections;
    // All three hold one (path A, path B) pair per section, 16-byte aligned.
    HeapBlock<double> coefficients;
    HeapBlock<double> inputMemory[numChannels];  // previous input of each section
    HeapBlock<double> outputMemory[numChannels]; // previous output of each section
};

} // namespace tarvex
