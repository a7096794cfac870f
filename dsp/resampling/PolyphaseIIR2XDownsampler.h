#pragma once

#include "dsp/resampling/PolyphaseIIR2XResampler.h"

namespace tarvex {

template <typename SampleType, InstructionSet instructionSet>
class PolyphaseIIR2XDownsampler;

// Halves the rate: each pair of input samples enters the two paths (the even
// one path A, the odd one path B) and output k is half of path A's result for
// pair k plus half of path B's result for pair k − 1.
template <>
class PolyphaseIIR2XDownsampler<double, InstructionSet::SSE2> : public PolyphaseIIR2XResampler<double, InstructionSet::SSE2>
{
public:
    using PolyphaseIIR2XResampler<double, InstructionSet::SSE2>::PolyphaseIIR2XResampler;

    // Any thread, between blocks: also forgets the carried path B result.
    void clearState() override;

    // Audio thread; allocates nothing. Reads 2·frames samples of `in` and
    // writes `frames` samples to `out`, with the memories of `channel` (0 or 1).
    // `out` may be the start of `in`.
    void process(int channel, const double* in, double* out, int frames);

    // Audio thread: both channels at once, each exactly as process() gives it.
    void processPair(const double* inL, const double* inR, double* outL, double* outR, int frames);

private:
    // Pairs per pass of the section loops: the scratch stays on the stack and in L1.
    static constexpr int chunkPairs = 256;

    // Path B's half-scaled result of the previous pair: the missing half of the
    // next block's first output.
    double carried[numChannels] = {};
};

} // namespace tarvex
