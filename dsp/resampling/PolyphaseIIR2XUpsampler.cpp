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

    // The first section takes each input sample in both lanes; the sections run in
    // groups, and the output buffer carries the pairs from one group to the next.
    double* memoryIn = inputMemory[channel].getData();
    double* memoryOut = outputMemory[channel].getData();
    runChain(memoryIn, memoryOut, frames, [in](int k) { return _mm_set1_pd(in[k]); }, out);
}

void PolyphaseIIR2XUpsampler<double, InstructionSet::SSE2>::processPair(const double* inL, const double* inR,
                                                                      double* outL, double* outR, int frames)
{
    if (frames <= 0)
        return;
    if (sections == 0)
    {
        process(0, inL, outL, frames);
        process(1, inR, outR, frames);
        return;
    }
    if (pairKernel == PairKernel::avx)
        runChainPairAvx(frames, inL, inR, true, outL, outR);
    else
        runChainPair(frames, [inL](int k) { return _mm_set1_pd(inL[k]); },
                     [inR](int k) { return _mm_set1_pd(inR[k]); }, outL, outR);
}

} // namespace tarvex
