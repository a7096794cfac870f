#include "dsp/resampling/PolyphaseIIR2XUpsampler.h"

namespace tarvex {

void PolyphaseIIR2XUpsampler<double, InstructionSet::SSE2>::process(int channel, const double* in, double* out, int frames)
{
    if (frames <= 0)
        return;
    if (sections == 0)
    {
        for (int k = 0; k < frames; ++k)
            _mm_storeu_pd(out + 2 * k, _mm_set1_pd(in[k]));
        return;
    }

    // Section by section over the whole block: the output buffer carries the
    // pairs from one section to the next.
    double* memoryIn = inputMemory[channel].getData();
    double* memoryOut = outputMemory[channel].getData();
    {
        const __m128d a = coefficientPair(0);
        __m128d x1 = _mm_load_pd(memoryIn);
        __m128d y1 = _mm_load_pd(memoryOut);
        for (int k = 0; k < frames; ++k)
        {
            const __m128d x = _mm_set1_pd(in[k]);
            const __m128d y = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(x, y1), a), x1);
            _mm_storeu_pd(out + 2 * k, y);
            x1 = x;
            y1 = y;
        }
        _mm_store_pd(memoryIn, x1);
        _mm_store_pd(memoryOut, y1);
    }
    for (int i = 1; i < sections; ++i)
        runSection(coefficientPair(i), memoryIn + 2 * i, memoryOut + 2 * i, out, out, frames);
}

} // namespace tarvex
