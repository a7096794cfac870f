#pragma once

#include "dsp/resampling/PolyphaseIIR2XResampler.h"

namespace tarvex {

template <typename SampleType, InstructionSet instructionSet>
class PolyphaseIIR2XUpsampler;

// Doubles the rate: every input sample enters both paths, path A gives the
// even output sample and path B the odd one.
template <>
class PolyphaseIIR2XUpsampler<double, InstructionSet::SSE2> : public PolyphaseIIR2XResampler<double, InstructionSet::SSE2>
{
public:
    using PolyphaseIIR2XResampler<double, InstructionSet::SSE2>::PolyphaseIIR2XResampler;

    // Audio thread; allocates nothing. Reads `frames` samples of `in` and writes
    // 2·frames samples to `out`, with the memories of `channel` (0 or 1).
    // `out` must not overlap `in`.
    void process(int channel, const double* in, double* out, int frames);

    // Audio thread: both channels at once, each exactly as process() gives it.
    void processPair(const double* inL, const double* inR, double* outL, double* outR, int frames);
};

} // namespace tarvex
