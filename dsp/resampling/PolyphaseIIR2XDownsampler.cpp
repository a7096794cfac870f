/*
 * Halves the rate chunk by chunk. Each chunk of input pairs runs through the all-pass chain into a
 * stack scratch. Then path A's result for pair k and the carried path B result for pair k − 1 are
 * halved and summed into one output. The carry and the section memories stay per channel across
 * calls, so splitting a signal into blocks changes no output.
 */
#include "dsp/resampling/PolyphaseIIR2XDownsampler.h"

namespace tarvex {

void PolyphaseIIR2XDownsampler<double, InstructionSet::SSE2>::clearState()
{
    PolyphaseIIR2XResampler<double, InstructionSet::SSE2>::clearState();
    for (double& value : carried)
        value = 0.0;
}

void PolyphaseIIR2XDownsampler<double, InstructionSet::SSE2>::process(int channel, const double* in, double* out, int frames)
{
    alignas(16) double scratch[2 * chunkPairs];
    double* memoryIn = inputMemory[channel].getData();
    double* memoryOut = outputMemory[channel].getData();
    double carry = carried[channel];

    // Groups of sections, a chunk of pairs at a time: the same arithmetic as
    // sample by sample, without a block-sized buffer.
    for (int done = 0; done < frames;)
    {
        const int pairs = frames - done < chunkPairs ? frames - done : chunkPairs;
        const double* source = in + 2 * done;
        // With no sections the pairs pass unchanged, so output k averages inputs 2k and 2k − 1.
        // For 1, 3, 5, 7 after a zero carry, this gives 0.5, then 4.
        if (sections == 0)
        {
            for (int k = 0; k < 2 * pairs; ++k)
                scratch[k] = source[k];
        }
        else
        {
            runChain(memoryIn, memoryOut, pairs, [source](int k) { return _mm_loadu_pd(source + 2 * k); }, scratch);
        }
        // The scratch is full before out is written, and the writes stay below the next chunk's
        // first input, so out may alias the start of in.
        for (int k = 0; k < pairs; ++k)
        {
            out[done + k] = 0.5 * scratch[2 * k] + carry;
            carry = 0.5 * scratch[2 * k + 1];
        }
        done += pairs;
    }
    carried[channel] = carry;
}

void PolyphaseIIR2XDownsampler<double, InstructionSet::SSE2>::processPair(const double* inL, const double* inR,
                                                                        double* outL, double* outR, int frames)
{
    // With no sections the pair kernels would leave the scratch unfilled, so each channel takes
    // process's copy path instead.
    if (sections == 0)
    {
        process(0, inL, outL, frames);
        process(1, inR, outR, frames);
        return;
    }
    alignas(16) double scratchL[2 * chunkPairs];
    alignas(16) double scratchR[2 * chunkPairs];
    double carryL = carried[0], carryR = carried[1];
    for (int done = 0; done < frames;)
    {
        const int pairs = frames - done < chunkPairs ? frames - done : chunkPairs;
        const double* sourceL = inL + 2 * done;
        const double* sourceR = inR + 2 * done;
        // Both kernels give the same bits. The downsampler feeds a pair per frame, so broadcast is
        // off.
        if (pairKernel == PairKernel::avx)
            runChainPairAvx(pairs, sourceL, sourceR, false, scratchL, scratchR);
        else
            runChainPair(pairs, [sourceL](int k) { return _mm_loadu_pd(sourceL + 2 * k); },
                         [sourceR](int k) { return _mm_loadu_pd(sourceR + 2 * k); }, scratchL, scratchR);
        for (int k = 0; k < pairs; ++k)
        {
            outL[done + k] = 0.5 * scratchL[2 * k] + carryL;
            carryL = 0.5 * scratchL[2 * k + 1];
            outR[done + k] = 0.5 * scratchR[2 * k] + carryR;
            carryR = 0.5 * scratchR[2 * k + 1];
        }
        done += pairs;
    }
    carried[0] = carryL;
    carried[1] = carryR;
}

} // namespace tarvex
